// Frame action targets, the frame copy, keyframe stepping and the selected instance.
#include "doc/frame_actions.hpp"

#include <algorithm>

namespace kinu::app::doc {

// Answers what a timeline frame action works on by reading the session: the span, the target
// layers, the place of a paste, the next keyframe and the selected symbol instance. A non-empty
// frame selection comes before the current frame, and its layers come before the active layer. The
// session is only read, except in select_layer, which rewrites its selection state.
bool layer_has_frames(const core::Layer& layer) {
  return layer.kind != core::LayerKind::Audio && layer.kind != core::LayerKind::Folder;
}

FrameSpan frame_action_span(const DocSession& session) {
  const auto& sel = session.frame_selection;
  if (sel && sel->end > sel->start) return {sel->start, sel->end};
  return {session.current_frame, session.current_frame + 1};
}

std::uint32_t frame_paste_at(const DocSession& session) {
  const auto& sel = session.frame_selection;
  return sel && sel->end > sel->start ? sel->start : session.current_frame;
}

std::vector<core::LayerId> frame_target_layers(const DocSession& session) {
  // Only the layer list is tested here, not the span. A selection with layers but start equal to
  // end still supplies its layers, while frame_action_span falls back to the current frame.
  if (session.frame_selection && !session.frame_selection->layers.empty())
    return session.frame_selection->layers;
  if (session.active_layer_id) return {*session.active_layer_id};
  return {};
}

std::expected<std::vector<core::LayerId>, std::string> frame_paste_targets(
    const DocSession& session, std::size_t count) {
  // The refusals ask this every frame: the first target is read in place, not copied out.
  std::optional<core::LayerId> first;
  if (const auto& sel = session.frame_selection; sel && !sel->layers.empty()) {
    first = sel->layers.front();
  } else {
    first = session.active_layer_id;
  }
  std::vector<core::LayerId> targets;
  if (!first) return targets;
  const core::LayerList& layers = session.current_timeline();
  const auto at = std::find_if(layers.begin(), layers.end(),
                               [&](const core::SharedLayer& l) { return l->id == *first; });
  // A first target that is not in the current timeline gives an empty list, not an error, so
  // callers must handle both results.
  if (at == layers.end()) return targets;
  for (auto it = at; it != layers.end() && targets.size() < count; ++it)
    targets.push_back((*it)->id);
  // With layers A, B, C, first target B and a count of 3, the walk collects B and C and the paste
  // is refused with "only 2 exist".
  if (targets.size() < count) {
    return std::unexpected("Paste needs " + std::to_string(count) +
                           " layers from the selected layer downward; only " +
                           std::to_string(targets.size()) + " exist.");
  }
  return targets;
}

std::string frames_copied_notice(std::uint32_t frames, std::size_t layers) {
  return "Copied " + std::to_string(frames) + " frame(s) from " + std::to_string(layers) +
         " layer(s)";
}

std::optional<std::uint32_t> neighbour_keyframe(const core::Layer& layer, std::uint32_t frame,
                                                bool after) {
  if (after) {
    const auto it = layer.keys.upper_bound(frame);
    if (it == layer.keys.end() || it->first >= layer.length) return std::nullopt;
    return it->first;
  }
  // Clamping to the length keeps keys past the end out of reach. With keys 0, 5 and 12 and length
  // 10, frame 20 searches from 10, lands on 12 and steps back to 5.
  auto it = layer.keys.lower_bound(std::min(frame, layer.length));
  if (it == layer.keys.begin()) return std::nullopt;
  return std::prev(it)->first;
}

void select_layer(DocSession& session, core::LayerId layer) {
  session.active_layer_id = layer;
  session.selection.clear();
  session.node_selection.reset();
  const std::uint32_t c = session.current_frame;
  // One frame on one layer; the anchor set next lets a following Shift-click extend from here.
  session.frame_selection = FrameSelection{{layer}, c, c + 1};
  session.range_anchor = std::pair{layer, c};
}

std::optional<SelectedInstance> selected_instance(const DocSession& session) {
  const core::Layer* layer = session.active_layer();
  if (layer == nullptr || session.selection.empty()) return std::nullopt;
  const auto key = layer->keyframe_at(session.current_frame);
  if (!key) return std::nullopt;
  // Stored order decides, not the order of selection; selected elements that are not instances are
  // passed over.
  for (const auto& e : key->key->elements) {
    const auto* inst = std::get_if<core::SymbolInstance>(&e->type);
    if (inst == nullptr) continue;
    if (std::find(session.selection.begin(), session.selection.end(), e->id()) ==
        session.selection.end())
      continue;
    return SelectedInstance{layer->id, e->id(), inst->symbol};
  }
  return std::nullopt;
}

}  // namespace kinu::app::doc
