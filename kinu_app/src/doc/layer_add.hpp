// Where a new layer goes in the edited timeline and the commands that make it there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command.hpp"
#include "doc/session.hpp"
#include "model.hpp"

namespace kinu::app::doc {

// The index the new layer takes (directly above its target) and the folder it joins.
struct LayerPlacement {
  std::optional<std::uint64_t> index;
  std::optional<core::LayerId> parent;
};
// Above the anchor, as its sibling; above the anchor's mask for audio, camera and folder layers;
// never inside a locked folder (then above the top-most locked folder around the anchor).
LayerPlacement new_layer_placement(const core::LayerList& layers,
                                   std::optional<core::LayerId> anchor, core::LayerKind kind);

struct LayerAddCommands {
  core::LayerId id;                     // the id the new layer will get
  std::vector<core::Command> commands;  // "layer.create", then a "layer.set_parent" into a folder
};
LayerAddCommands add_layer_commands(const DocSession& session, std::optional<core::LayerId> anchor,
                                    core::LayerKind kind, std::optional<std::string> name);

// The Classic workspace's name for a new drawing or paint layer: "Layer_{n}" with the smallest
// n from 1 that no layer has as its exact name, once some layer of the timeline is named
// "Layer_" and an unsigned 32-bit number (a leading "+" allowed); none otherwise.
std::optional<std::string> classic_new_layer_name(const core::LayerList& layers,
                                                  core::LayerKind kind);

}  // namespace kinu::app::doc
