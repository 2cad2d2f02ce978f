// The drawing and layer-deletion checks on a session.
#include "doc/refusals.hpp"

#include <algorithm>

namespace kinu::app::doc {
namespace {

// Decides whether a layer can be drawn on and whether a set of layers may be deleted, answering
// with the sentence to show the user or with nothing when the action may go ahead. The drawing
// check looks at the layer itself and, through enclosing_folder, at the folders around it; the
// deletion check looks at what would remain. Both only read the timeline, and the first reason
// found is the one returned.
bool listed(std::span<const core::LayerId> ids, core::LayerId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The first enclosing folder, from the layer upwards, for which `matches` holds; other kinds of
// parent (a mask) are passed on the way up.
template <class Matches>
const core::Layer* enclosing_folder(const core::LayerList& timeline, const core::Layer& layer,
                                    Matches&& matches) {
  // The walk starts at the layer but tests only its parents, so the layer's own state has to be
  // checked separately. A parent missing from the list ends the walk with no match, and the level
  // limit ends it if parent links form a loop.
  const core::Layer* up = &layer;
  for (int level = 0; level < folder_walk_levels && up->parent; ++level) {
    up = layer_by_id(timeline, *up->parent);
    if (up == nullptr) return nullptr;
    if (up->kind == core::LayerKind::Folder && matches(*up)) return up;
  }
  return nullptr;
}

std::string quoted(const std::string& name) { return "'" + name + "'"; }

}  // namespace

std::optional<std::string> layer_draw_refusal(const core::LayerList& timeline,
                                              const core::Layer* active, std::uint32_t frame) {
  if (active == nullptr) return "Select a layer to draw on.";
  const core::Layer& layer = *active;
  if (layer.kind == core::LayerKind::Audio)
    return quoted(layer.name) + " is an audio layer; select a drawing layer.";
  if (layer.kind == core::LayerKind::Folder)
    return quoted(layer.name) + " is a folder; select a layer inside it to draw.";
  // The walks start at the layer's own entry: a layer outside the list has no folders.
  const bool in_list = layer_by_id(timeline, layer.id) == active;
  // Hidden states are checked before locked ones, and the layer before its folders, so a layer
  // that is both hidden and locked is reported as hidden first.
  if (!layer.visible) return "Layer " + quoted(layer.name) + " is hidden. Show it to draw.";
  if (in_list) {
    if (const auto* hidden =
            enclosing_folder(timeline, layer, [](const core::Layer& f) { return !f.visible; })) {
      return "Layer " + quoted(layer.name) + " is inside hidden folder " + quoted(hidden->name) +
             ". Show the folder to draw.";
    }
  }
  if (layer.locked) return "Layer " + quoted(layer.name) + " is locked. Unlock it to draw.";
  if (in_list) {
    if (const auto* locked =
            enclosing_folder(timeline, layer, [](const core::Layer& f) { return f.locked; })) {
      return "Layer " + quoted(layer.name) + " is inside locked folder " + quoted(locked->name) +
             ". Unlock the folder to draw.";
    }
  }
  if (!layer.keyframe_at(frame)) {
    // Frames count from 0 inside and from 1 in the message. Widening to 64 bits before adding 1
    // keeps the highest frame number from wrapping to 0.
    return "Layer " + quoted(layer.name) + " has no frame " +
           std::to_string(std::uint64_t{frame} + 1) +
           " yet. Insert a keyframe (F6/F7) or frame (F5) first.";
  }
  return std::nullopt;
}

std::optional<std::string> layer_draw_refusal(const DocSession& session) {
  return layer_draw_refusal(session.current_timeline(), session.active_layer(),
                            session.current_frame);
}

std::optional<std::string> layer_delete_refusal(const core::LayerList& timeline,
                                                std::span<const core::LayerId> ids) {
  // Only listed ids count as deleted: a child of a listed folder counts as kept unless it is
  // listed too. Unknown or repeated ids change nothing.
  const auto kept = [&](const core::SharedLayer& l) { return !listed(ids, l->id); };
  // This also holds for an empty timeline, which is therefore refused here.
  if (std::none_of(timeline.begin(), timeline.end(), kept))
    return "A timeline must keep at least one layer.";
  // Layers to be deleted pass the test, so only the remaining ones decide. With a folder and one
  // drawing layer, deleting the drawing layer is refused.
  const bool only_folders_kept = std::all_of(
      timeline.begin(), timeline.end(),
      [&](const core::SharedLayer& l) { return !kept(l) || l->kind == core::LayerKind::Folder; });
  if (only_folders_kept) return "A timeline must keep at least one layer that is not a folder.";
  return std::nullopt;
}

}  // namespace kinu::app::doc
