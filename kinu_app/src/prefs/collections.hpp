// Small collection builders, each turning one list into another for one caller: the canvas's
// element index and selection bounds, the start screen's recent-file details, the commands of an
// SVG import, the deletion of diagnostic recordings and the Classic timeline's layer list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "color.hpp"
#include "command.hpp"
#include "model.hpp"
#include "tools/element_index.hpp"

namespace kinu::app::prefs {

// Each element under its id; of two with the same id the later one wins.
tools::ElementIndex index_elements_by_id(const core::ElementList& elements);

// One recent file as the start screen shows it; `size` and `modified` exactly when it exists.
struct RecentFileInfo {
  std::optional<std::uint64_t> size;  // bytes
  std::string path;                   // as given
  std::optional<std::filesystem::file_time_type> modified;
  bool exists = false;  // its metadata could be read (links followed)
};
std::vector<RecentFileInfo> recent_file_info(std::vector<std::string> paths);

// What the start screen's loader threads share with it under one mutex: the details of the
// newest request. Requests are numbered 1, 2, 3 and so on; the state starts empty at 0.
struct LoaderState {
  std::vector<RecentFileInfo> entries;
  std::uint64_t generation = 0;
};
// Keeps the offered details only when they answer a newer request than the kept ones, so a slow
// older loader finishing last never overwrites a newer result. The caller holds the mutex.
void loader_state_reset(LoaderState& state, std::uint64_t generation,
                        std::vector<RecentFileInfo> entries);

// One "element.add" per element, in order, onto the given timeline, layer and frame.
void element_add_commands(std::vector<core::Element> elements, core::TimelineRef tl,
                          core::LayerId layer, std::uint32_t frame,
                          std::vector<core::Command>& out);

// Deletes each file; failures are skipped. Returns `count` plus the number deleted.
std::uint64_t delete_files_count(std::vector<std::filesystem::path> paths, std::uint64_t count);

// An element's box on the stage for the current frame: its own box and its transform.
struct StageElementBox {
  core::Rect box;  // in the element's own coordinates
  core::ElementId element;
  core::Affine transform;
};
// The running rectangle grown by the mapped corners of every selected box; a coordinate that is
// not a number never wins a minimum or a maximum.
core::Rect union_transformed_bounds(core::Rect running, std::span<const StageElementBox> boxes,
                                    std::span<const core::ElementId> selected);

// One row of the Classic timeline's layer list.
struct ClassicLayerEntry {
  struct Mask {
    std::optional<core::LayerId> parent;  // the mask layer's own parent
    std::string name;                     // the mask layer's name
  };
  std::optional<Mask> mask;  // when the layer is masked
  std::string name;
  core::LayerId id;
  int depth = 0;      // ancestors, at most 64
  core::Rgba8 color;  // premultiplied for drawing
  bool visible = true;
  bool locked = false;
  bool outline = false;
  core::LayerRole role = core::LayerRole::Normal;
  core::LayerKind kind = core::LayerKind::Normal;
};
// Every position must lie inside `layers`.
void classic_layer_entries(std::span<const std::size_t> positions, const core::LayerList& layers,
                           std::vector<ClassicLayerEntry>& out);

// Straight to premultiplied alpha, each channel c·a/255 rounded to the nearest.
core::Rgba8 premultiplied(core::Rgba8 colour);

}  // namespace kinu::app::prefs
