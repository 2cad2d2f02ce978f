// The rows of the timeline panels and the lists they are built from: which layers have a row (a
// layer is hidden while a folder above it is collapsed), the record a row shows, folders above
// and inside a layer, the keyframe spans in view, and the per-layer commands of the layer menus.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "command.hpp"
#include "model.hpp"

namespace kinu::app::doc {

// Whether the layer at `index` (inside `layers`) has a row: false when one of its first 64
// ancestors is in `collapsed_folders`. A parent that names no layer of the list ends the chain;
// a collapsed folder's own row stays.
bool timeline_row_visible(const core::LayerList& layers,
                          const std::set<core::LayerId>& collapsed_folders, std::size_t index);

// The indices of the layers that have a row, ascending.
std::vector<std::size_t> collect_timeline_rows(const core::LayerList& layers,
                                               const std::set<core::LayerId>& collapsed_folders);

// What one row of the Modern timeline shows.
struct TimelineRow {
  std::string name;
  core::LayerId id;
  int depth = 0;  // folders above the layer, at most 64
  core::Rgba8 color;
  bool visible = true;
  bool locked = false;
  bool outline = false;
  core::LayerKind kind = core::LayerKind::Normal;
  core::LayerRole role = core::LayerRole::Normal;
};
// One record per index, in order; the indices are rows of `layers`.
std::vector<TimelineRow> timeline_row_map(const std::vector<std::size_t>& rows,
                                          const core::LayerList& layers);

// The folders (or masks) that hold the layer, nearest first, at most 64; none for an unknown id.
std::vector<core::LayerId> layer_ancestors_collect(const core::LayerList& layers,
                                                   core::LayerId layer);
// The direct children of the folder, in order.
std::vector<core::LayerId> folder_child_ids(const core::LayerList& layers, core::LayerId folder);
std::vector<core::LayerId> folder_layer_ids(const core::LayerList& layers);
core::LayerList non_audio_layers(const core::LayerList& layers);
// The layers at those indices, in the order of the indices; indices past the list are skipped.
core::LayerList layers_at_rows(const std::vector<std::size_t>& rows, const core::LayerList& layers);
// The ids of the layers at those indices of the active document's current timeline, in the
// order of the indices; indices past the list are skipped.
std::vector<core::LayerId> row_layer_ids(const std::vector<std::size_t>& rows,
                                         const core::LayerList& layers);

// One keyframe's stretch of a layer: from its frame to the next keyframe or the layer's end.
struct KeySpan {
  core::SharedKeyframe keyframe;  // shared, not copied
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // exclusive
  bool followed_by_key = false;
};
// The spans that overlap the frames [first, end) and are not empty, in frame order.
std::vector<KeySpan> visible_key_spans(const core::Layer& layer, std::uint32_t first,
                                       std::uint32_t end);

enum class LayerToggle : std::uint8_t { Outline, Visible, Locked };
// One "layer.set_props" per id with only that property, set to the opposite of `current`.
std::vector<core::Command> all_layers_toggle_commands(const std::vector<core::LayerId>& ids,
                                                      core::TimelineRef tl, LayerToggle property,
                                                      bool current);
// The label of their batch: "Hide All Layers" for visible and true, and so on.
std::string all_layers_toggle_label(LayerToggle property, bool current);
// "layer.set_props" with `locked` for the mask and every layer whose parent it is.
std::vector<core::Command> mask_lock_commands(const core::LayerList& layers, core::TimelineRef tl,
                                              core::LayerId mask, bool locked);
std::vector<core::Command> layer_delete_commands(const std::vector<core::LayerId>& ids,
                                                 core::TimelineRef tl);
std::vector<core::Command> layer_duplicate_commands(const std::vector<core::LayerId>& ids,
                                                    core::TimelineRef tl);

// 24 points of a closed ellipse 0.48 s wide and 0.36 s high centred in the rectangle
// (x0, y0)–(x1, y1), s being its shorter side.
std::array<core::Pt, 24> row_icon_ellipse_points(double x0, double y0, double x1, double y1);

}  // namespace kinu::app::doc
