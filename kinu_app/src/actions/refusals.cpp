// The refusal checks of the actions, in the order each action asks them, and action_refusal,
// which asks the check of the action's row in the action table.
#include "actions/refusals.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "actions/action_lists.hpp"
#include "actions/action_table.hpp"
#include "actions/refusal_checks.hpp"
#include "command_targets.hpp"
#include "doc/frame_actions.hpp"
#include "doc/refusals.hpp"

namespace kinu::app::actions {
namespace {

// A rotation this small counts as none.
constexpr double rotation_epsilon_deg = 1e-6;

// The static is built on the first call and lives on, so the reference action_refusal passes to a
// check stays valid and repeated menu queries do not build a new session each time.
const doc::DocSession& empty_session() {
  static const doc::DocSession none(core::Document{}, std::nullopt);
  return none;
}

constexpr const char* no_selection = "Select something on the stage first.";
constexpr const char* no_layer = "Select a layer first.";
constexpr const char* no_frames = "Select a layer with frames: folders and sound layers have none.";

// The frame targets found in the current timeline, in their order.
core::LayerList frame_targets(const doc::DocSession& s) {
  return selected_layers_collect(s.selected_layers(), s.current_timeline());
}

// The order matters: a missing layer is reported first, then a one-frame span is let through, and
// only longer spans are tested for layers with frames and handed to check_convert.
std::optional<std::string> keyframe_insert_refusal(const doc::DocSession& s, bool blank) {
  if (s.active_layer() == nullptr) return no_layer;
  const doc::FrameSpan range = doc::frame_action_span(s);
  // A span from 5 to 6 passes here whatever the kind of its layers. Adding in 64 bits keeps start
  // + 1 from wrapping when start is the largest value of a narrower type.
  if (std::uint64_t{range.end} == std::uint64_t{range.start} + 1) return std::nullopt;
  if (!targets_have_frames(s)) return no_frames;
  return core::frames::check_convert(frame_targets(s), range.start, range.end, blank);
}

// Unlike keyframe_insert_refusal, this has no way out for a one-frame span: targets must have
// frames and check_convert is asked for every length.
std::optional<std::string> convert_refusal(const doc::DocSession& s, bool blank) {
  if (!targets_have_frames(s)) return no_frames;
  const doc::FrameSpan range = doc::frame_action_span(s);
  return core::frames::check_convert(frame_targets(s), range.start, range.end, blank);
}

std::optional<std::string> clear_keyframe_refusal(const doc::DocSession& s) {
  if (s.active_layer() == nullptr) return no_layer;
  const doc::FrameSpan range = doc::frame_action_span(s);
  auto why = core::frames::explain_no_key_to_clear(frame_targets(s), range.start, range.end);
  // With no target found there is nothing it could clear, and nothing to explain either.
  if (why && why->empty()) return std::nullopt;
  // What is left is either nothing or a reason with words in it; an empty text returned here would
  // count as a refusal that tells the user nothing.
  return why;
}

std::optional<std::string> reverse_refusal(const doc::DocSession& s) {
  if (!targets_have_frames(s)) return no_frames;
  const doc::FrameSpan range = doc::frame_action_span(s);
  return core::frames::check_reverse(frame_targets(s), range.start, range.end);
}

std::optional<std::string> paste_frames_refusal(
    const doc::DocSession& s, const std::optional<FrameClipboardView>& clipboard) {
  // A missing clipboard view and a view with a null clip both count as nothing copied. This has to
  // come before the dereference below.
  if (!clipboard || clipboard->clip == nullptr) return "Copy frames first (Ctrl+Alt+C).";
  const core::FramesClip& clip = *clipboard->clip;
  // The origin of the clip is asked before the targets, because it rules out the whole paste
  // whichever layers are selected.
  if (auto why = frame_paste_refusal(clip, clipboard->session_id, s.session_id)) return why;
  // Too few layers is left to the paste itself, which says how many it needs.
  const auto targets = doc::frame_paste_targets(s, clip.layers.size());
  if (!targets) return std::nullopt;
  // Targets and copied layers are matched by position, so the order of `targets` decides which
  // layer is tested against which block.
  return first_paste_refusal(*targets, clip.layers, s.current_timeline());
}

// Refused when every target layer's key at the current frame already is in `state`.
std::optional<std::string> tween_refusal(const doc::DocSession& s, KeyTween state,
                                         std::string_view middle) {
  const core::LayerList layers =
      selected_frame_layers_collect(s.selected_layers(), s.current_timeline());
  // Without this return, an empty list of states would make any_of false and lead to a refusal
  // that names no layer.
  if (layers.empty()) return std::nullopt;
  const auto states = key_tween_states(layers, s.current_frame);
  // One layer in another state is enough to let the action run. Asked for Classic, the states
  // Classic and None pass, while Classic and Classic are refused. No result from key_tween_states
  // lets it run too.
  if (!states ||
      std::any_of(states->begin(), states->end(), [&](KeyTween k) { return k != state; })) {
    return std::nullopt;
  }
  // Frames count from zero inside and from one in the text, so current_frame 11 reads "Frame 12".
  // The sum is made in 64 bits so that the largest frame number does not wrap to 0.
  std::string text =
      "Frame " + std::to_string(std::uint64_t{s.current_frame} + 1) + std::string(middle);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (i > 0) text += ", ";
    text += layers[i]->name;
  }
  return text + ".";
}

std::optional<std::string> delete_layer_refusal(const doc::DocSession& s) {
  const core::Layer* layer = s.active_layer();
  if (layer == nullptr) return no_layer;
  // The span views the id inside the layer as a list of one; nothing is copied, so it is good only
  // for this call.
  return doc::layer_delete_refusal(s.current_timeline(), std::span(&layer->id, 1));
}

// The active layer's key at the current frame; null without one.
const core::Keyframe* active_key(const doc::DocSession& s) {
  // The pointer returned is borrowed from the session's data; callers read it within their own
  // check and do not keep it.
  const core::Layer* layer = s.active_layer();
  if (layer == nullptr) return nullptr;
  const auto at = layer->keyframe_at(s.current_frame);
  return at ? at->key : nullptr;
}

std::optional<std::string> lines_to_fills_refusal(const doc::DocSession& s) {
  // No active layer, no key at the frame and a selection without a stroked path all end in the
  // same message below.
  if (const core::Keyframe* key = active_key(s);
      key != nullptr && selection_has_stroked_path(key->elements, s.selection)) {
    return std::nullopt;
  }
  return "Select a line (a stroke) on the stage first: its area becomes a filled shape.";
}

std::optional<std::string> arrange_refusal(const doc::DocSession& s, core::ArrangeOp to) {
  if (s.selection.empty()) return no_selection;
  // Without a key there are no elements to order, so no reason is given even though the selection
  // is not empty.
  if (const core::Keyframe* key = active_key(s))
    return core::selection_message(key->elements, s.selection, to);
  return std::nullopt;
}

std::optional<std::string> export_audio_refusal(const core::Document& doc) {
  // Only the layers of the root timeline are looked at, and an audio layer counts only when it
  // holds at least one clip.
  const auto& layers = doc.root.layers;
  const bool any = std::any_of(layers.begin(), layers.end(), [](const core::SharedLayer& l) {
    return l->kind == core::LayerKind::Audio && !l->clips.empty();
  });
  if (any) return std::nullopt;
  return "The document has no audio clips.";
}

// The search stops at the first camera key without a view, which is what makes a repair possible.
// A document with no camera layer, or none with keys, gets the same message as one whose keys all
// have views.
std::optional<std::string> repair_camera_refusal(const core::Document& doc) {
  for (const auto& layer : doc.root.layers) {
    if (layer->kind != core::LayerKind::Camera) continue;
    for (const auto& [frame, key] : layer->keys) {
      if (!key->camera) return std::nullopt;
    }
  }
  return "Every camera keyframe has a view: there is nothing to repair.";
}

}  // namespace

bool targets_have_frames(const doc::DocSession& session) {
  const core::LayerList& timeline = session.current_timeline();
  // The selection holds ids, which may name a layer that is not in the current timeline; such an
  // id counts as a layer without frames.
  const auto with_frames = [&](core::LayerId id) {
    const core::Layer* layer = doc::layer_by_id(timeline, id);
    return layer != nullptr && doc::layer_has_frames(*layer);
  };
  // A frame selection with layers decides alone. If it holds only folders the answer is false,
  // even when the active layer has frames; the active layer is asked only when there is no such
  // selection.
  if (const auto& fs = session.frame_selection; fs && !fs->layers.empty()) {
    return std::any_of(fs->layers.begin(), fs->layers.end(), with_frames);
  }
  const core::Layer* active = session.active_layer();
  return active != nullptr && doc::layer_has_frames(*active);
}

std::optional<std::string> frame_paste_refusal(const core::FramesClip& clip,
                                               std::string_view clip_session,
                                               std::string_view target_session) {
  const auto placed = [](const core::SharedElement& e) {
    return std::holds_alternative<core::SymbolInstance>(e->type) ||
           std::holds_alternative<core::BitmapElement>(e->type);
  };
  // The nested searches go through layers, keys and elements and stop at the first symbol instance
  // or bitmap. An empty clip finds none and so may be pasted anywhere.
  const bool holds_placed =
      std::any_of(clip.layers.begin(), clip.layers.end(), [&](const core::ClipLayer& block) {
        return std::any_of(block.keys.begin(), block.keys.end(), [&](const auto& entry) {
          return std::any_of(entry.second.elements.begin(), entry.second.elements.end(), placed);
        });
      });
  // The session ids matter only for clips with placed elements: a clip of plain paths passes
  // between documents, and one with a bitmap passes only when the ids are equal.
  if (!holds_placed || clip_session == target_session) return std::nullopt;
  return "Frames that hold symbols or bitmaps can only be pasted into the document they came from, for now.";
}

std::optional<std::string> clear_guides_refusal(const doc::DocSession& session) {
  // The context is asked first because the guides tested below belong to the stage, not to the
  // symbol being edited; inside a symbol the user is sent back to the main timeline even if there
  // are no guides.
  if (!session.edit_context.is_root())
    return "Guides belong to the main timeline. Return to Scene 1 to clear them.";
  if (!session.history.document().stage.guides.empty()) return std::nullopt;
  return "There are no guides. Turn on View \u203a Rulers and drag from a ruler onto the stage to add one.";
}

std::expected<core::AlignPlan, std::string> align_selection_check(const doc::DocSession& session,
                                                                  bool to_stage,
                                                                  bool auto_keyframe) {
  const core::Layer* layer = session.active_layer();
  if (layer == nullptr) return std::unexpected(std::string(no_layer));
  // The last argument is the preference turned round: with Auto-Keyframe off it is true, which
  // asks align_precheck to refuse a frame in the middle of a tween.
  auto plan =
      core::align_precheck(session.history.document(), session.edit_context, layer->id,
                           session.current_frame, session.selection, to_stage, !auto_keyframe);
  if (!plan) return std::unexpected(plan.error().display());
  // The local result has another error type than the one returned, so the plan is moved out of it
  // into a new expected.
  return std::move(*plan);
}

std::optional<std::string> align_op_refusal(const std::expected<core::AlignPlan, std::string>& plan,
                                            core::AlignOp op) {
  // A failed plan gives its own reason for every operation, and it must be tested before the plan
  // is dereferenced below.
  if (!plan) return plan.error();
  // The alignment is run as a trial: its result is dropped and only a failure is read. The plan is
  // const, so one plan can serve many operations in turn.
  if (auto trial = core::align_elements(*plan, op); !trial) return trial.error().display();
  return std::nullopt;
}

std::optional<std::string> action_refusal(const RefusalView& view, MenuCommand action) {
  const RefusalCheck check = action_row(action.id).refusal;
  // A row without a check means the action is never refused here.
  if (check == nullptr) return std::nullopt;
  // Passing the empty session in place of null lets each check take a reference and skip a null
  // test of its own. With no document open, Undo then answers "Nothing to undo." unless a pen path
  // is open.
  return check(view, view.session != nullptr ? *view.session : empty_session(), action);
}

bool selection_has_stroked_path(const core::ElementList& elements,
                                std::span<const core::ElementId> selected) {
  // The walk follows the elements rather than the selection, so a selected id that is not among
  // `elements` is simply never met.
  for (const core::SharedElement& e : elements) {
    if (std::find(selected.begin(), selected.end(), e->id()) == selected.end()) continue;
    const auto* path = std::get_if<core::VectorPath>(&e->type);
    if (path != nullptr && path->stroke) return true;
  }
  return false;
}

std::optional<std::string> first_paste_refusal(std::span<const core::LayerId> targets,
                                               std::span<const core::ClipLayer> copied,
                                               const core::LayerList& layers) {
  // With three copied layers and two targets, only the first two pairs are tested; the bound also
  // keeps both indexes in range.
  const std::size_t pairs = std::min(targets.size(), copied.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    const core::Layer* layer = doc::layer_by_id(layers, targets[i]);
    if (layer == nullptr) continue;
    // The failing pair with the lowest index supplies the text; later pairs are not tested.
    if (auto ok = core::check_paste_targets(*layer, copied[i]); !ok) return ok.error().display();
  }
  return std::nullopt;
}

namespace refuse {

std::optional<std::string> undo(const RefusalView& view, const doc::DocSession& s, MenuCommand) {
  if (s.history.undo_steps().empty() && !view.pen_path_open) return "Nothing to undo.";
  return std::nullopt;
}

std::optional<std::string> redo(const RefusalView& view, const doc::DocSession& s, MenuCommand) {
  // The open path is asked before the history, so its message wins even when there is nothing to
  // redo.
  if (view.pen_path_open) return "Finish the pen path (Enter) or cancel it (Esc) first.";
  if (s.history.redo_steps().empty()) return "Nothing to redo.";
  return std::nullopt;
}

std::optional<std::string> selection(const RefusalView&, const doc::DocSession& s, MenuCommand) {
  if (s.selection.empty()) return no_selection;
  return std::nullopt;
}

std::optional<std::string> stage_cut(const RefusalView&, const doc::DocSession& s, MenuCommand) {
  // An empty selection is reported before the state of the layer, so the layer's reason appears
  // only once there is something to cut.
  if (s.selection.empty()) return no_selection;
  return doc::layer_draw_refusal(s);
}

std::optional<std::string> stage_paste(const RefusalView& view, const doc::DocSession& s,
                                       MenuCommand) {
  if (!view.stage_clipboard) return "Copy something on the stage first.";
  return doc::layer_draw_refusal(s);
}

std::optional<std::string> frames(const RefusalView&, const doc::DocSession& s, MenuCommand) {
  if (!targets_have_frames(s)) return no_frames;
  return std::nullopt;
}

std::optional<std::string> insert_keyframe(const RefusalView&, const doc::DocSession& s,
                                           MenuCommand action) {
  // Both keyframe actions share this check, and the id alone tells them apart; any id other than
  // the blank one is treated as the plain insert.
  return keyframe_insert_refusal(s, action.id == ActionId::InsertBlankKeyframe);
}

std::optional<std::string> clear_keyframe(const RefusalView&, const doc::DocSession& s,
                                          MenuCommand) {
  return clear_keyframe_refusal(s);
}

std::optional<std::string> convert_to_keyframes(const RefusalView&, const doc::DocSession& s,
                                                MenuCommand action) {
  return convert_refusal(s, action.id == ActionId::ConvertToBlankKeyframes);
}

std::optional<std::string> reverse_frames(const RefusalView&, const doc::DocSession& s,
                                          MenuCommand) {
  return reverse_refusal(s);
}

std::optional<std::string> paste_frames(const RefusalView& view, const doc::DocSession& s,
                                        MenuCommand) {
  return paste_frames_refusal(s, view.frame_clipboard);
}

std::optional<std::string> classic_tween(const RefusalView&, const doc::DocSession& s,
                                         MenuCommand) {
  // The text starts and ends with a space because tween_refusal joins it directly between the
  // frame number and the layer names.
  return tween_refusal(s, KeyTween::Classic, " already has a classic tween on ");
}

std::optional<std::string> shape_tween(const RefusalView&, const doc::DocSession& s, MenuCommand) {
  return tween_refusal(s, KeyTween::Shape, " already has a shape tween on ");
}

std::optional<std::string> remove_tween(const RefusalView&, const doc::DocSession& s, MenuCommand) {
  // Here the state asked for is None, so the action is refused only when no target has a tween;
  // one tweened layer among several lets it run.
  return tween_refusal(s, KeyTween::None, " has no tween to remove on ");
}

std::optional<std::string> delete_layer(const RefusalView&, const doc::DocSession& s, MenuCommand) {
  return delete_layer_refusal(s);
}

std::optional<std::string> lines_to_fills(const RefusalView&, const doc::DocSession& s,
                                          MenuCommand) {
  return lines_to_fills_refusal(s);
}

std::optional<std::string> edit_in_place(const RefusalView&, const doc::DocSession& s,
                                         MenuCommand) {
  if (!doc::selected_instance(s)) return "Select a symbol instance on the stage first.";
  return std::nullopt;
}

std::optional<std::string> exit_symbol(const RefusalView&, const doc::DocSession& s, MenuCommand) {
  if (s.edit_context.is_root()) return "You are already on the main timeline.";
  return std::nullopt;
}

std::optional<std::string> view_rotation(const RefusalView&, const doc::DocSession& s,
                                         MenuCommand) {
  // The absolute value treats both directions alike, and the limit itself still counts as
  // unrotated: 0.000001 and -0.000001 are refused, 0.5 is not.
  if (std::abs(s.view.rotation) <= rotation_epsilon_deg)
    return "The stage is not rotated (View \u203a Rotate View rotates it).";
  return std::nullopt;
}

std::optional<std::string> arrange(const RefusalView&, const doc::DocSession& s,
                                   MenuCommand action) {
  // Front is the starting value and the default case keeps it, so any action id without a case of
  // its own is checked as a move to the front.
  core::ArrangeOp to = core::ArrangeOp::Front;
  switch (action.id) {
    case ActionId::ArrangeForward: to = core::ArrangeOp::Forward; break;
    case ActionId::ArrangeBackward: to = core::ArrangeOp::Backward; break;
    case ActionId::ArrangeBack: to = core::ArrangeOp::Back; break;
    default: break;
  }
  return arrange_refusal(s, to);
}

std::optional<std::string> export_audio(const RefusalView&, const doc::DocSession& s, MenuCommand) {
  return export_audio_refusal(s.history.document());
}

std::optional<std::string> repair_camera(const RefusalView&, const doc::DocSession& s,
                                         MenuCommand) {
  return repair_camera_refusal(s.history.document());
}

std::optional<std::string> clear_guides(const RefusalView&, const doc::DocSession& s, MenuCommand) {
  return clear_guides_refusal(s);
}

std::optional<std::string> align(const RefusalView& view, const doc::DocSession& s,
                                 MenuCommand action) {
  // With a plan from the caller, align_to_stage and auto_keyframe are not read here, so that plan
  // must have been made with the same preferences and for the same selection.
  if (view.align_plan != nullptr) return align_op_refusal(*view.align_plan, action.align_op());
  // Without one, the plan is worked out anew for each query; the temporary lives until
  // align_op_refusal returns, and the reason is returned as a string of its own.
  return align_op_refusal(align_selection_check(s, view.align_to_stage, view.auto_keyframe),
                          action.align_op());
}

}  // namespace refuse

}  // namespace kinu::app::actions
