// Frame and keyframe commands over the selected layers: inserting and removing frames, keyframes,
// converting, clearing and reversing ranges, exposures and labels; and pasting and moving frames
// with the camera views they need. The key-table edits themselves are in frames.cpp.
#include "command_exec.hpp"

#include "eval.hpp"
#include "text.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kinu::core::exec {

namespace {

// Frames count from 0 in the code and from 1 in messages, so frame 0 reads "1". The 64-bit
// parameter keeps the addition from wrapping for the largest 32-bit frame.
std::string frame_text(std::uint64_t frame) { return std::to_string(frame + 1); }

// Main-timeline camera layers without any keyframe among the listed ids: they get the stage
// view on every keyframe the edit gives them.
std::vector<LayerId> camera_layers_without_keys(const Document& doc, TimelineRef tl,
                                                const Command::Layers& ids) {
  // Has to run before the edit: afterwards these layers may hold keyframes and would no longer be
  // recognised as having started empty. Ids are returned rather than pointers, so the result stays
  // usable whatever the edit does to the layers.
  std::vector<LayerId> found;
  // Timelines other than the main one give an empty list, which makes the later fill_camera_views
  // call do nothing for them.
  if (!tl.is_root()) return found;
  for (const auto& layer : doc.root.layers) {
    if (layer->kind == LayerKind::Camera && layer->keys.empty() &&
        std::find(ids.begin(), ids.end(), layer->id) != ids.end()) {
      found.push_back(layer->id);
    }
  }
  return found;
}

// Document::fill_camera_views
void fill_camera_views(Document& doc, const std::vector<LayerId>& noted) {
  // The second half of the pair with camera_layers_without_keys: called after the edit with the
  // ids noted before it. Only keyframes that lack a view get the stage view, so views the edit
  // brought along are kept.
  const CameraState view = stage_view(doc);
  for (auto& slot : doc.root.layers) {
    if (std::find(noted.begin(), noted.end(), slot->id) == noted.end()) continue;
    // Looks through the shared layer first, so a layer whose keyframes all have views, or that has
    // none, is not made private for nothing.
    const bool missing = std::any_of(slot->keys.begin(), slot->keys.end(),
                                     [](const auto& e) { return !e.second->camera; });
    if (!missing) continue;
    for (auto& [frame, key] : shared_layer_mut(slot).keys.mut()) {
      if (!key->camera) shared_keyframe_mut(key).camera = view;
    }
  }
}

// What a multi-layer command works on, as prepared by frame_targets. The slots point into the
// timeline's layer list, so layers must not be added to or removed from that list while they are
// in use.
struct FrameTargets {
  // The listed layers' slots, in the order listed; a kind makes a layer private only when it
  // changes it, so layers it passes over stay shared with other copies of the document.
  std::vector<SharedLayer*> slots;
  // Camera layers that had no keyframe before the edit, to be handed to fill_camera_views once the
  // edit is done.
  std::vector<LayerId> cameras;
};

// Returns the slot in the list and not the layer itself, because shared_layer_mut needs the slot
// to put a private copy in place. Null means that no layer has this id.
SharedLayer* slot_of(LayerList& layers, LayerId id) {
  const auto it = std::find_if(layers.begin(), layers.end(),
                               [id](const SharedLayer& l) { return l->id == id; });
  return it == layers.end() ? nullptr : &*it;
}

// The common start of the multi-layer kinds: the timeline for change, the camera layers noted,
// an empty selection refused, every listed layer looked up.
std::expected<FrameTargets, CoreError> frame_targets(Document& doc, TimelineRef tl,
                                                     const Command::Layers& ids) {
  // The timeline is resolved before the selection is looked at, so an unknown timeline is reported
  // even when nothing is selected.
  const auto layers = doc.timeline_mut(tl);
  if (!layers) return std::unexpected(layers.error());
  FrameTargets targets;
  targets.cameras = camera_layers_without_keys(doc, tl, ids);
  if (ids.empty()) return refuse("Nothing is selected.");
  for (LayerId id : ids) {
    SharedLayer* slot = slot_of(**layers, id);
    // The id is known to be absent here; find_layer is called only to get its error for a missing
    // layer.
    if (!slot) return std::unexpected(find_layer(**layers, id).error());
    targets.slots.push_back(slot);
  }
  return targets;
}

// The read-only form, for the kinds that check the selection before they change anything.
std::expected<LayerList, CoreError> listed_layers(const Document& doc, TimelineRef tl,
                                                  const Command::Layers& ids) {
  // Copies the shared pointers, not the layers, so the checks made on the result leave every layer
  // shared.
  const auto layers = doc.timeline(tl);
  if (!layers) return std::unexpected(layers.error());
  if (ids.empty()) return refuse("Nothing is selected.");
  LayerList found;
  for (LayerId id : ids) {
    const auto it = std::find_if((*layers)->begin(), (*layers)->end(),
                                 [id](const SharedLayer& l) { return l->id == id; });
    if (it == (*layers)->end()) return std::unexpected(find_layer(**layers, id).error());
    found.push_back(*it);
  }
  return found;
}

std::string join_names(const std::vector<std::string>& names) {
  // The separator goes before each name but the first: A and B give "A, B", and an empty list
  // gives an empty text.
  std::string text;
  for (const auto& name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

// The functions in frames.cpp report failure as plain text; this turns that text into the
// CoreError the commands return.
std::expected<void, CoreError> frame_edit(std::expected<void, std::string> done) {
  if (!done) return refuse(std::move(done.error()));
  return {};
}

// An entry in the key table at or past the layer's length does not count as a keyframe. With
// length 5, an entry at frame 5 gives false.
bool key_starts_at(const Layer& layer, std::uint32_t frame) {
  return frame < layer.length && layer.keys.contains(frame);
}

}  // namespace

// Inserts the same number of frames at the same position in each listed layer that holds frames. A
// mixed selection is accepted and its frameless layers are passed over; only a selection made up
// entirely of such layers is refused.
Result run(Document& doc, const Command::InsertFrames& k) {
  if (auto ok = check_frame_count(k.count); !ok) return std::unexpected(ok.error());
  auto targets = frame_targets(doc, k.tl, k.layers);
  if (!targets) return std::unexpected(targets.error());
  const auto& slots = targets->slots;
  if (std::none_of(slots.begin(), slots.end(),
                   [](const SharedLayer* l) { return holds_frames(**l); })) {
    return refuse("Audio layers have no frames; select a drawing layer to insert frames.");
  }
  for (SharedLayer* slot : slots) {
    if (holds_frames(**slot)) frames::insert_frames(shared_layer_mut(*slot), k.at, k.count);
  }
  fill_camera_views(doc, targets->cameras);
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::RemoveFrames& k) {
  if (auto ok = check_frame_count(k.count); !ok) return std::unexpected(ok.error());
  auto targets = frame_targets(doc, k.tl, k.layers);
  if (!targets) return std::unexpected(targets.error());
  // A layer that ends at or before the start has nothing to remove and stays shared: with length
  // 10, a start of 10 skips it and a start of 9 does not. The command succeeds even if every layer
  // is skipped.
  for (SharedLayer* slot : targets->slots) {
    if (holds_frames(**slot) && k.start < (*slot)->length)
      frames::remove_frames(shared_layer_mut(*slot), k.start, k.count);
  }
  return ApplyOutcome{};
}

// Adds a keyframe on each listed layer that lacks one at this frame. Layers that already have one
// are collected by name, and whether they cause a refusal or just a message depends on whether
// another layer got its keyframe.
Result run(Document& doc, const Command::InsertKeyframe& k) {
  auto targets = frame_targets(doc, k.tl, k.layers);
  if (!targets) return std::unexpected(targets.error());
  // Camera keyframes always copy the view, so a blank one there is a copy too.
  const auto blank_on = [&](const Layer& layer) {
    return k.blank && layer.kind != LayerKind::Camera;
  };
  // One local counter serves all the layers, so each edit continues from the ids the previous one
  // used. It is written back only after the loop, so an error inside the loop leaves the
  // document's counter as it was.
  std::uint64_t ids = doc.next_id;
  std::vector<std::string> skipped;
  std::size_t inserted = 0;
  for (SharedLayer* slot : targets->slots) {
    if (!holds_frames(**slot)) continue;
    if (key_starts_at(**slot, k.at)) {
      skipped.push_back((*slot)->name);
      continue;
    }
    Layer& layer = shared_layer_mut(*slot);
    if (auto ok = frame_edit(frames::insert_keyframe(layer, k.at, blank_on(layer), ids)); !ok) {
      return std::unexpected(ok.error());
    }
    ++inserted;
  }
  // Taking the larger value means that the document's id counter can never move backwards.
  doc.next_id = std::max(doc.next_id, ids);

  // With frame 4 on layers A and B: if both have a keyframe there, the refusal names frame 5 on
  // "A, B". If only A has one, B gets its keyframe and the outcome's message names A.
  if (inserted == 0) {
    if (skipped.empty()) return refuse("No drawing layer was selected.");
    return refuse("Frame " + frame_text(k.at) + " is already a keyframe on " + join_names(skipped) +
                  ".");
  }
  fill_camera_views(doc, targets->cameras);
  ApplyOutcome outcome;
  if (!skipped.empty()) outcome.message = "Already a keyframe on: " + join_names(skipped);
  return outcome;
}

Result run(Document& doc, const Command::ClearKeyframe& k) {
  // Without an end the command covers a single frame: at 7 the range is 7 up to, but not
  // including, 8.
  const std::uint32_t end = k.end ? *k.end : k.at + 1;
  if (auto ok = check_frame_range(k.at, end); !ok) return std::unexpected(ok.error());
  auto targets = frame_targets(doc, k.tl, k.layers);
  if (!targets) return std::unexpected(targets.error());

  std::vector<std::string> first_kept;
  std::size_t cleared = 0;
  for (SharedLayer* slot : targets->slots) {
    // Notes layers whose keyframe at frame 0 falls in the range, so that the outcome can say why
    // it is still there. This is apart from the clearing below and does not count towards it.
    if (k.at == 0 && (*slot)->length != 0 && (*slot)->keys.contains(0))
      first_kept.push_back((*slot)->name);
    // The keys are looked up before the layer is made private, so a layer with none to clear in
    // the range stays shared.
    const auto keys = frames::keys_in_range(**slot, k.at, end);
    if (keys.empty()) continue;
    Layer& layer = shared_layer_mut(*slot);
    for (std::uint32_t frame : keys) {
      if (auto ok = frame_edit(frames::clear_keyframe(layer, frame)); !ok)
        return std::unexpected(ok.error());
      ++cleared;
    }
  }
  // Nothing was cleared, so the command is refused. The layers are read afresh to find a specific
  // reason, with the general sentence as the fallback when there is none.
  if (cleared == 0) {
    const auto layers = doc.timeline(k.tl);
    if (!layers) return std::unexpected(layers.error());
    const auto why = frames::explain_no_key_to_clear(layers_by_ids(k.layers, **layers), k.at, end);
    return refuse(why ? *why : "There is no keyframe to clear in the selected frames.");
  }
  ApplyOutcome outcome;
  // Reached only after at least one keyframe was cleared, so this message accompanies a success
  // and never stands in for a refusal.
  if (!first_kept.empty()) {
    outcome.message = "The first keyframe stays on " + join_names(first_kept) +
                      " (a layer always starts with a keyframe).";
  }
  return outcome;
}

// Runs check_convert over all the listed layers first, through read-only access. A refusal from it
// therefore comes before the timeline is opened for change and before any layer is converted.
Result run(Document& doc, const Command::ConvertToKeyframes& k) {
  if (auto ok = check_frame_range(k.start, k.end); !ok) return std::unexpected(ok.error());
  const auto listed = listed_layers(doc, k.tl, k.layers);
  if (!listed) return std::unexpected(listed.error());
  if (auto already = frames::check_convert(*listed, k.start, k.end, k.blank))
    return refuse(std::move(*already));

  auto targets = frame_targets(doc, k.tl, k.layers);
  if (!targets) return std::unexpected(targets.error());
  // Shared by all layers of the loop, so the ids given out for one layer are not given out again
  // for the next.
  std::uint64_t ids = doc.next_id;
  for (SharedLayer* slot : targets->slots) {
    if (!holds_frames(**slot)) continue;
    auto done = frame_edit(
        frames::convert_to_keyframes(shared_layer_mut(*slot), k.start, k.end, k.blank, ids));
    if (!done) return std::unexpected(done.error());
  }
  doc.next_id = std::max(doc.next_id, ids);
  fill_camera_views(doc, targets->cameras);
  return ApplyOutcome{};
}

// Clears the range on each listed layer that holds frames and passes over the others without a
// message. The edit draws on the id counter, and camera layers that began without keyframes have
// any missing views filled in afterwards.
Result run(Document& doc, const Command::ClearFrames& k) {
  if (auto ok = check_frame_range(k.start, k.end); !ok) return std::unexpected(ok.error());
  auto targets = frame_targets(doc, k.tl, k.layers);
  if (!targets) return std::unexpected(targets.error());
  std::uint64_t ids = doc.next_id;
  for (SharedLayer* slot : targets->slots) {
    if (!holds_frames(**slot)) continue;
    if (auto ok = frame_edit(frames::clear_frames(shared_layer_mut(*slot), k.start, k.end, ids));
        !ok) {
      return std::unexpected(ok.error());
    }
  }
  doc.next_id = std::max(doc.next_id, ids);
  fill_camera_views(doc, targets->cameras);
  return ApplyOutcome{};
}

// Like the conversion, this asks for a reason to refuse over the whole selection before opening
// the timeline for change. Layers with too few frames in the range are then passed over one by
// one.
Result run(Document& doc, const Command::ReverseFrames& k) {
  if (auto ok = check_frame_range(k.start, k.end); !ok) return std::unexpected(ok.error());
  const auto listed = listed_layers(doc, k.tl, k.layers);
  if (!listed) return std::unexpected(listed.error());
  if (auto same = frames::check_reverse(*listed, k.start, k.end)) return refuse(std::move(*same));

  auto targets = frame_targets(doc, k.tl, k.layers);
  if (!targets) return std::unexpected(targets.error());
  std::uint64_t ids = doc.next_id;
  for (SharedLayer* slot : targets->slots) {
    // The end is cut to the layer's length, and a layer with fewer than two frames in the range is
    // skipped. With length 6 and range 5 to 9, e is 6, which is not above 5 + 1, so it is skipped;
    // from start 4 two frames remain and are reversed. The 64-bit sum cannot wrap.
    const std::uint32_t e = std::min(k.end, (*slot)->length);
    if (!holds_frames(**slot) || std::uint64_t{e} <= std::uint64_t{k.start} + 1) continue;
    frames::reverse_frames(shared_layer_mut(*slot), k.start, k.end, ids);
  }
  doc.next_id = std::max(doc.next_id, ids);
  return ApplyOutcome{};
}

// Works on one layer, not a selection. The rules for a valid end are those of
// frames::set_span_end, whose text becomes the refusal.
Result run(Document& doc, const Command::SetSpanEnd& k) {
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  const auto layer = find_layer_mut(**layers, k.layer);
  if (!layer) return std::unexpected(layer.error());
  if (auto ok = frame_edit(frames::set_span_end(**layer, k.key, k.end)); !ok)
    return std::unexpected(ok.error());
  return ApplyOutcome{};
}

// Sets the label of an existing keyframe and never creates one. Position and text are both checked
// before the keyframe is touched.
Result run(Document& doc, const Command::SetLabel& k) {
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  const auto layer = find_layer_mut(**layers, k.layer);
  if (!layer) return std::unexpected(layer.error());
  if (!key_starts_at(**layer, k.frame)) {
    return refuse("Frame labels belong to keyframes; frame " + frame_text(k.frame) +
                  " is not a keyframe.");
  }
  // The text is measured as given, before trimming, so surrounding spaces count towards the limit
  // and a line break is refused even at either end.
  if (char_count(k.label) > name_limit_chars ||
      k.label.find_first_of("\r\n") != std::string::npos) {
    return refuse("Frame labels must be a single line of at most " +
                  std::to_string(name_limit_chars) + " characters.");
  }
  // The at() lookup cannot fail, because key_starts_at has already found this frame in the table.
  // A label of white space alone is stored as an empty one.
  shared_keyframe_mut((*layer)->keys.mut().at(k.frame)).label =
      std::string(trim_white_space(k.label));
  return ApplyOutcome{};
}

}  // namespace kinu::core::exec

namespace kinu::core {

// Reduces the copied keyframes to three facts, whether they hold paint, vector elements or camera
// views, and lets the target's kind decide which of them it accepts. Keyframes with none of the
// three can go to raster, normal and camera layers, while audio and folder layers refuse whatever
// the clip holds.
std::expected<void, CoreError> check_paste_targets(const Layer& target, const ClipLayer& clip) {
  bool paint = false;
  bool vector = false;
  bool camera = false;
  for (const auto& [offset, key] : clip.keys) {
    camera = camera || key.camera.has_value();
    for (const auto& element : key.elements) {
      (std::holds_alternative<Raw>(element->type) ? paint : vector) = true;
    }
  }
  // The texts are made only for a refusal: the menus ask this every frame.
  const auto refuse = [&](std::string_view rest) {
    return std::unexpected(
        CoreError::invalid("Layer " + single_quoted(target.name) + std::string(rest)));
  };
  constexpr std::string_view not_camera =
      " is not the camera layer; camera frames can only go to the camera layer.";
  switch (target.kind) {
    case LayerKind::Raster:
      if (vector) return refuse(" is a paint layer; vector frames can only go to drawing layers.");
      if (camera) return refuse(not_camera);
      return {};
    case LayerKind::Audio:
      return std::unexpected(CoreError::invalid("Cannot paste frames into audio layer " +
                                                single_quoted(target.name) + "."));
    // Keyframes without a camera view are accepted here, since fill_pasted_camera_views gives them
    // one before they are pasted.
    case LayerKind::Camera:
      if (paint || vector)
        return refuse(" is the camera layer; frames with drawings or paint cannot go there.");
      return {};
    case LayerKind::Normal:
      if (paint) return refuse(" is a drawing layer; paint frames can only go to paint layers.");
      if (camera) return refuse(not_camera);
      return {};
    case LayerKind::Folder:
      return refuse(" is a folder; frames can only go to drawing, paint or camera layers.");
  }
  // Reached only if the kind matches none of the cases above.
  return {};
}

}  // namespace kinu::core

namespace kinu::core::exec {

// Paste and move

namespace {

using ClipKeys = std::vector<std::pair<std::uint32_t, Keyframe>>;

// Layer::fill_pasted_camera_views: camera keyframes arriving without a view take the one the
// camera layer has where they land, or that of a camera keyframe before them among them.
std::size_t fill_pasted_camera_views(const Layer& target, std::uint32_t at, ClipKeys& keys,
                                     CameraState fallback) {
  // Other kinds of layer need no view, so their keyframes are left alone and the count stays 0.
  if (target.kind != LayerKind::Camera) return 0;
  CameraState running = fallback;
  // Finds the last keyframe at or before the landing frame. With keys at 0 and 10, landing at 12
  // takes the view of 10 and landing at 5 that of 0. If the first key comes after the landing
  // frame, or the key found has no view, the fallback stands.
  if (auto it = target.keys.upper_bound(at); it != target.keys.begin()) {
    --it;
    if (it->second->camera) running = *it->second->camera;
  }
  std::size_t filled = 0;
  // Each view found carries on to the keyframes after it, so the keys must be in frame order.
  // Starting from view V, the sequence none, A, none becomes V, A, A and counts 2 filled.
  for (auto& [offset, key] : keys) {
    if (key.camera) {
      running = *key.camera;
    } else {
      key.camera = running;
      ++filled;
    }
  }
  return filled;
}

// Shared by paste and move. With nothing filled in, the outcome has no message.
ApplyOutcome camera_fill_outcome(std::size_t filled, std::uint32_t at) {
  ApplyOutcome outcome;
  if (filled != 0) {
    outcome.message =
        std::to_string(filled) +
        " keyframe(s) reached the camera layer without a camera view; each now holds the view the "
        "camera layer had at frame " +
        frame_text(at) +
        ", where the frames landed, or that of a camera keyframe before it among those frames.";
  }
  return outcome;
}

// The paste's own checks of the copied keyframes, which come from outside the document.
std::expected<void, CoreError> check_clip_keys(const Document& doc, TimelineRef tl,
                                               const FramesClip& clip) {
  // Tween, camera and motion values are checked key by key, while the elements of all clip layers
  // are gathered into one list so that check_new_elements judges them together.
  ElementList elements;
  for (const auto& layer : clip.layers) {
    for (const auto& [offset, key] : layer.keys) {
      if (key.tween && has_non_finite(key.tween->ease))
        return refuse("Ease values must be finite numbers.");
      if (key.camera && !is_valid(*key.camera)) {
        return refuse("Camera values must be finite and the zoom between 1% and 10000%.");
      }
      if (key.motion && !nodes_all_finite(key.motion->contour.nodes)) {
        return refuse("A motion path needs at least two distinct, finite points.");
      }
      elements.insert(elements.end(), key.elements.begin(), key.elements.end());
    }
  }
  return check_new_elements(doc, tl, elements);
}

// One clip layer onto one target: the target checks, the camera views, the frames.
std::expected<std::size_t, CoreError> paste_onto(Layer& target, std::uint32_t at, ClipLayer clip,
                                                 bool overwrite, bool hold, CameraState fallback,
                                                 std::uint64_t& ids) {
  // The order matters: the kind check comes before any change, and the views are filled while the
  // target still has its own keyframes, because pasting may replace the one the view is taken
  // from. The clip is taken by value, so filling it leaves the caller's copy alone.
  if (auto ok = check_paste_targets(target, clip); !ok) return std::unexpected(ok.error());
  const std::size_t filled = fill_pasted_camera_views(target, at, clip.keys, fallback);
  if (auto ok = frame_edit(frames::paste_frames(target, at, clip, overwrite, hold, ids)); !ok) {
    return std::unexpected(ok.error());
  }
  return filled;
}

}  // namespace

// Pastes clip layer i onto target layer i, which is why the two counts must match. The clip is
// checked as a whole before the timeline is opened for change.
Result run(Document& doc, const Command::PasteFrames& k) {
  if (k.clip.layers.empty()) return refuse("There are no copied frames to paste.");
  if (k.clip.layers.size() != k.layers.size()) {
    return refuse("The clipboard holds frames from " + std::to_string(k.clip.layers.size()) +
                  " layer(s) but " + std::to_string(k.layers.size()) +
                  " target layer(s) were given.");
  }
  if (auto ok = check_clip_keys(doc, k.tl, k.clip); !ok) return std::unexpected(ok.error());

  // Noted before the loop, since a paste gives an empty camera layer keyframes and it would then
  // no longer count as empty.
  const auto cameras = camera_layers_without_keys(doc, k.tl, k.layers);
  std::uint64_t ids = doc.next_id;
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());
  std::size_t filled = 0;
  for (std::size_t i = 0; i < k.layers.size(); ++i) {
    const auto target = find_layer_mut(**layers, k.layers[i]);
    if (!target) return std::unexpected(target.error());
    // The stage view is the last resort, for a camera layer that has no view at or before the
    // landing frame.
    const auto n =
        paste_onto(**target, k.at, k.clip.layers[i], k.overwrite, k.hold, stage_view(doc), ids);
    if (!n) return std::unexpected(n.error());
    filled += *n;
  }
  doc.next_id = std::max(doc.next_id, ids);
  fill_camera_views(doc, cameras);
  return camera_fill_outcome(filled, k.at);
}

// Moves in three separate passes: copy all sources, vacate all sources, then paste all. A layer
// may be both source and destination, as when A and B swap frames; done pair by pair, A's frames
// would land on B before B's had been copied.
Result run(Document& doc, const Command::MoveFrames& k) {
  if (auto ok = check_frame_range(k.start, k.end); !ok) return std::unexpected(ok.error());
  if (k.layers.empty() || k.layers.size() != k.to_layers.size()) {
    return refuse("Moving frames needs the same number of source and destination layers.");
  }
  // Only the destinations are noted, as they are the layers that gain keyframes.
  const auto cameras = camera_layers_without_keys(doc, k.tl, k.to_layers);
  std::uint64_t ids = doc.next_id;
  const auto layers = doc.timeline_mut(k.tl);
  if (!layers) return std::unexpected(layers.error());

  std::vector<Layer*> sources;
  std::vector<ClipLayer> clips;
  for (LayerId id : k.layers) {
    const auto source = find_layer_mut(**layers, id);
    if (!source) return std::unexpected(source.error());
    sources.push_back(*source);
    // These clips come from the document's own layers, so they do not go through check_clip_keys
    // as pasted ones do.
    clips.push_back(frames::copy_layer_frames(**source, k.start, k.end));
  }
  for (Layer* source : sources) frames::vacate_frames(*source, k.start, k.end);

  std::size_t filled = 0;
  for (std::size_t i = 0; i < k.to_layers.size(); ++i) {
    const auto target = find_layer_mut(**layers, k.to_layers[i]);
    if (!target) return std::unexpected(target.error());
    // The two flags are overwrite and hold, which a move always sets, whereas PasteFrames takes
    // them from the command. Each clip is used once and can be moved out of the list.
    const auto n =
        paste_onto(**target, k.to, std::move(clips[i]), true, true, stage_view(doc), ids);
    if (!n) return std::unexpected(n.error());
    filled += *n;
  }
  doc.next_id = std::max(doc.next_id, ids);
  fill_camera_views(doc, cameras);
  return camera_fill_outcome(filled, k.to);
}

}  // namespace kinu::core::exec
