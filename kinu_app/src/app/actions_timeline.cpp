// The timeline, layer and symbol actions: frame and keyframe edits, the frame clipboard, tweens,
// playback and navigation, new and deleted layers, the camera layer, symbols and Auto-Keyframe.
#include <algorithm>
#include <array>

#include "actions/action_lists.hpp"
#include "app/action_handlers.hpp"
#include "app/document_edits.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/playback.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "doc/frame_actions.hpp"
#include "doc/layer_add.hpp"
#include "doc/layer_ops.hpp"
#include "doc/timeline_drag.hpp"
#include "timeline_ui/state.hpp"

namespace kinu::app {

namespace handlers {

using core::Command;

// Turns the selected span and layers into one command per action. The span's end is exclusive:
// frames 4 to 6 are start 4 and end 7. Inserting and removing take the length, here 3, while the
// other span commands take the end itself.
void frame_edit(ActionContext& ac, actions::MenuCommand action) {
  const doc::DocSession& s = ac.documents.active_doc();
  const core::TimelineRef tl = s.edit_context;
  // The list is moved into the command, which is sound because each case builds just one command
  // and then returns.
  std::vector<core::LayerId> layers = s.selected_layers();
  const auto [start, end] = doc::frame_action_span(s);
  // Tells the blank variants from the ordinary ones, so each pair of actions can share a case
  // below.
  const bool blank = action.id == actions::ActionId::InsertBlankKeyframe ||
                     action.id == actions::ActionId::ConvertToBlankKeyframes;
  switch (action.id) {
    case actions::ActionId::InsertFrame:
      apply_ui_command(ac.documents, ac.settings,
                       Command::InsertFrames{tl, std::move(layers), start, end - start});
      return;
    case actions::ActionId::RemoveFrame:
      apply_ui_command(ac.documents, ac.settings,
                       Command::RemoveFrames{tl, std::move(layers), start, end - start});
      return;
    case actions::ActionId::InsertKeyframe:
    case actions::ActionId::InsertBlankKeyframe:
      // A span of one frame inserts a single keyframe; a longer one goes through the same
      // conversion as the Convert to Keyframes actions.
      if (end - start == 1) {
        apply_ui_command(ac.documents, ac.settings,
                         Command::InsertKeyframe{tl, std::move(layers), start, blank});
      } else {
        apply_ui_command(ac.documents, ac.settings,
                         Command::ConvertToKeyframes{tl, std::move(layers), start, end, blank});
      }
      return;
    case actions::ActionId::ClearKeyframe:
      apply_ui_command(ac.documents, ac.settings,
                       Command::ClearKeyframe{tl, std::move(layers), start, end});
      return;
    case actions::ActionId::ClearFrames:
      apply_ui_command(ac.documents, ac.settings,
                       Command::ClearFrames{tl, std::move(layers), start, end});
      return;
    case actions::ActionId::ConvertToKeyframes:
    case actions::ActionId::ConvertToBlankKeyframes:
      apply_ui_command(ac.documents, ac.settings,
                       Command::ConvertToKeyframes{tl, std::move(layers), start, end, blank});
      return;
    case actions::ActionId::ReverseFrames:
      apply_ui_command(ac.documents, ac.settings,
                       Command::ReverseFrames{tl, std::move(layers), start, end});
      return;
    default: return;
  }
}

// Cut is a copy followed by clearing the same span on the same layers. The clipboard is replaced
// before anything is cleared, so the frames are already kept when the clear runs.
void copy_or_cut_frames(ActionContext& ac, actions::MenuCommand action) {
  const doc::DocSession& s = ac.documents.active_doc();
  const doc::FrameSpan span = doc::frame_action_span(s);
  // One block per target layer found in the current timeline, up to the first that gives none.
  core::FramesClip clip;
  for (core::ClipLayer& block : actions::copy_selected_layer_frames(
           s.selected_layers(), s.current_timeline(), span.start, span.end)) {
    if (block.len == 0) break;
    clip.layers.push_back(std::move(block));
  }
  // Counted before the clip is moved into the clipboard, because the notice needs it afterwards.
  const std::size_t blocks = clip.layers.size();
  ac.documents.frame_clipboard = doc::FrameClipboard{std::move(clip), s.session_id};
  if (action.id == actions::ActionId::CutFrames) {
    // A refused clear is reported by itself; the copy stays on the clipboard.
    apply_ui_command(
        ac.documents, ac.settings,
        Command::ClearFrames{s.edit_context, s.selected_layers(), span.start, span.end});
  }
  // The notice gives the length of the span and the number of layer blocks: a span from 4 to 7 on
  // two layers reports 3 and 2.
  notice(ac.settings, notices::NoticeLevel::Done,
         doc::frames_copied_notice(span.end - span.start, blocks));
}

void paste_frames(ActionContext& ac, actions::MenuCommand action) {
  if (!ac.documents.frame_clipboard) return;
  // A copy is pasted and the clipboard keeps its own, so the same frames can be pasted again.
  core::FramesClip clip = ac.documents.frame_clipboard->clip;
  const doc::DocSession& s = ac.documents.active_doc();
  // The number of copied blocks decides how many target layers are asked for. The answer is either
  // a list or an error text, which is shown to the user as it is; an empty list ends the paste
  // without a notice.
  auto targets = doc::frame_paste_targets(s, clip.layers.size());
  if (!targets) {
    notice(ac.settings, notices::NoticeLevel::Warn, targets.error());
    return;
  }
  if (targets->empty()) return;
  // Pasting and overwriting are the same command with a flag, and the paste_holds preference is
  // read at the moment of pasting.
  apply_ui_command(
      ac.documents, ac.settings,
      Command::PasteFrames{s.edit_context, std::move(*targets), doc::frame_paste_at(s),
                           std::move(clip), action.id == actions::ActionId::PasteOverwriteFrames,
                           ac.settings.prefs.paste_holds});
}

// Creating and removing tweens share one command: a missing tween value means removal. It acts at
// the current frame on the target layers, and does nothing if there are none.
void set_tween(ActionContext& ac, actions::MenuCommand action) {
  const doc::DocSession& s = ac.documents.active_doc();
  std::vector<core::LayerId> layers = doc::frame_target_layers(s);
  if (layers.empty()) return;
  std::optional<core::Tween> tween;
  if (action.id != actions::ActionId::RemoveTween) {
    // Any action other than removal or Create Shape Tween gives a classic tween.
    tween = core::Tween{action.id == actions::ActionId::CreateShapeTween ? core::TweenKind::Shape
                                                                         : core::TweenKind::Classic,
                        {},
                        {}};
  }
  apply_ui_command(ac.documents, ac.settings,
                   Command::TweenSet{s.edit_context, std::move(layers), s.current_frame, tween});
}

void play_stop(ActionContext& ac, actions::MenuCommand) {
  if (ac.media.playback) {
    stop_playback(ac.documents, ac.media);
  } else {
    start_playback(ac.documents, ac.media, ac.settings);
  }
}

void step_frame(ActionContext& ac, actions::MenuCommand action) {
  // Playback is stopped before the current frame is read, so the step starts from a frame that
  // playback no longer moves.
  stop_playback(ac.documents, ac.media);
  doc::DocSession& s = ac.documents.active_doc_mut();
  switch (action.id) {
    case actions::ActionId::NextFrame: s.set_frame(s.current_frame + 1); break;
    case actions::ActionId::PrevFrame:
      // Stepping back from frame 0 stays at 0, and no negative or wrapped frame number is ever
      // computed.
      s.set_frame(s.current_frame > 0 ? s.current_frame - 1 : 0);
      break;
    case actions::ActionId::FirstFrame: s.set_frame(0); break;
    case actions::ActionId::LastFrame:
      // Frames count from 0, so a timeline of 24 frames ends at frame 23.
      s.set_frame(core::timeline_length(s.current_timeline()) - 1);
      break;
    default: break;
  }
}

void step_keyframe(ActionContext& ac, actions::MenuCommand action) {
  doc::DocSession& s = ac.documents.active_doc_mut();
  const core::Layer* layer = s.active_layer();
  if (layer == nullptr) return;
  // With no further keyframe in that direction the result is empty and the current frame stays
  // where it is.
  if (const auto to = doc::neighbour_keyframe(*layer, s.current_frame,
                                              action.id == actions::ActionId::NextKeyframe))
    s.set_frame(*to);
}

void toggle_loop(ActionContext& ac, actions::MenuCommand) {
  ac.settings.prefs.loop_playback = !ac.settings.prefs.loop_playback;
  // Records that the loop setting was chosen by hand. It stays set whichever way the toggle ends
  // up.
  ac.settings.prefs.loop_chosen = true;
  ac.settings.prefs_dirty = true;
}

// The kind follows from the action, with a normal layer as the default. The active layer serves as
// the anchor for the new one, which is selected only if it was really created.
void new_layer(ActionContext& ac, actions::MenuCommand action) {
  core::LayerKind kind = core::LayerKind::Normal;
  if (action.id == actions::ActionId::NewPaintLayer) kind = core::LayerKind::Raster;
  if (action.id == actions::ActionId::NewAudioLayer) {
    // Checked before anything is created, so a refused audio layer leaves the document and its
    // history unchanged.
    if (!ac.documents.active_doc().edit_context.is_root()) {
      notice(ac.settings, notices::NoticeLevel::Warn,
             "Audio layers live on the main timeline. Leave the symbol first.");
      return;
    }
    kind = core::LayerKind::Audio;
  }
  if (const auto made = add_layer(ac.documents, ac.views, ac.settings,
                                  ac.documents.active_doc().active_layer_id, kind))
    doc::select_layer(ac.documents.active_doc_mut(), *made);
}

// Keeps the document to one camera layer: if the main timeline already has one, it is selected
// instead of adding a second.
void new_camera_layer(ActionContext& ac, actions::MenuCommand) {
  const doc::DocSession& s = ac.documents.active_doc();
  if (!s.edit_context.is_root()) {
    notice(ac.settings, notices::NoticeLevel::Warn,
           "The camera belongs to the main timeline. Leave the symbol first.");
    return;
  }
  // The search covers the main timeline, which is also the one being edited, since the check above
  // has turned away every symbol.
  const auto& layers = s.history.document().root.layers;
  const auto camera = std::find_if(layers.begin(), layers.end(), [](const core::SharedLayer& l) {
    return l->kind == core::LayerKind::Camera;
  });
  if (camera != layers.end()) {
    doc::select_layer(ac.documents.active_doc_mut(), (*camera)->id);
    notice(ac.settings, notices::NoticeLevel::Info,
           "This document already has a camera layer; it is now selected.");
    return;
  }
  // The id is read before the command because creating the layer uses up the next id: if that is
  // 12, the camera layer becomes 12. Read afterwards, it would name a layer that does not exist.
  const core::LayerId made{s.history.document().next_id};
  if (!apply_ui_command(ac.documents, ac.settings,
                        Command::LayerCreate{core::TimelineRef::root(), std::nullopt,
                                             core::LayerKind::Camera, 0}))
    return;
  doc::select_layer(ac.documents.active_doc_mut(), made);
  notice(
      ac.settings, notices::NoticeLevel::Info,
      "Camera added. Set its position, zoom and rotation in Properties; keyframes and classic tweens animate it. "
      "View \u203a Camera Preview shows the result.");
}

void delete_layer(ActionContext& ac, actions::MenuCommand) {
  const doc::DocSession& s = ac.documents.active_doc();
  if (s.active_layer_id)
    apply_ui_command(ac.documents, ac.settings,
                     Command::LayerDelete{s.edit_context, *s.active_layer_id});
}

// Opens the symbol by itself, without the place where its instance stands. With no instance
// selected it explains what to do, while edit_in_place does nothing.
void edit_selected_symbol(ActionContext& ac, actions::MenuCommand) {
  if (const auto picked = doc::selected_instance(ac.documents.active_doc())) {
    enter_symbol(ac.documents, ac.media, ac.settings, picked->symbol);
    return;
  }
  notice(ac.settings, notices::NoticeLevel::Warn,
         "Select a symbol instance to edit it (or double-click it, or use the Library).");
}

void edit_in_place(ActionContext& ac, actions::MenuCommand) {
  // This calls the overload with five arguments, not the handler itself. It needs the layer and
  // the element as well, because it opens one particular instance and not just its symbol.
  if (const auto picked = doc::selected_instance(ac.documents.active_doc()))
    edit_in_place(ac.documents, ac.media, ac.settings, picked->layer, picked->element);
}

void exit_symbol(ActionContext& ac, actions::MenuCommand) {
  leave_symbol(ac.documents, ac.media, ac.settings);
}

void toggle_edit_symbols(ActionContext& ac, actions::MenuCommand) {
  if (ac.documents.active_doc().edit_context.is_root()) {
    // Going through the action gives the same behaviour as the menu entry, including its notice
    // when no instance is selected.
    run_action(ac, actions::ActionId::EditSelectedSymbol);
    return;
  }
  // Each leave pops one level; with an empty path the next one returns to the main timeline.
  while (!ac.documents.active_doc().edit_context.is_root())
    leave_symbol(ac.documents, ac.media, ac.settings);
}

void toggle_auto_keyframe(ActionContext& ac, actions::MenuCommand) {
  // Remembered before the switch because the notice is chosen by the old value: if it was on, the
  // text describes the new off state.
  const bool was_on = ac.settings.prefs.auto_keyframe;
  ac.settings.prefs.auto_keyframe = !was_on;
  ac.settings.prefs_dirty = true;
  notice(ac.settings, notices::NoticeLevel::Info,
         was_on
             ? "Auto-Keyframe off: a change at a held frame changes its keyframe (all its frames)."
             : "Auto-Keyframe on: a change at a held frame first makes it a keyframe.");
}

// Scrolls the timeline so that the current frame stands in the middle of the grid drawn last.
void centre_current_frame(ActionContext& ac, actions::MenuCommand) {
  const doc::DocSession& s = ac.documents.active_doc();
  // The subscript creates a timeline state for a session that has none yet, so the scroll position
  // is kept even then.
  ac.views.timeline_states[s.session_id].frame_scroll =
      doc::centred_frame_scroll(doc::timeline_geometry_get(), s.current_frame);
}

// Selects every layer of the timeline being edited, over its full length. For 24 frames the range
// is 0 to 24, its end one past the last frame.
void select_all_frames(ActionContext& ac, actions::MenuCommand) {
  doc::DocSession& s = ac.documents.active_doc_mut();
  const core::LayerList& layers = s.current_timeline();
  s.frame_selection =
      doc::FrameSelection{actions::layer_ids_collect(layers), 0, core::timeline_length(layers)};
}

}  // namespace handlers

// Builds the commands for a new layer, applies them as one undo step and returns the layer's id.
// The result is empty if no document is open, the edit was refused or the layer is not in the
// current timeline afterwards. Selecting the layer is left to the caller.
std::optional<core::LayerId> add_layer(Documents& documents, ViewStates& views, Settings& settings,
                                       std::optional<core::LayerId> anchor, core::LayerKind kind) {
  if (documents.docs.empty()) return std::nullopt;
  const doc::DocSession& s = documents.active_doc();
  // Only the Classic workspace picks a name here; otherwise the empty value leaves the naming to
  // add_layer_commands.
  std::optional<std::string> name;
  if (settings.prefs.workspace == prefs::WorkspaceKind::Classic)
    name = doc::classic_new_layer_name(s.current_timeline(), kind);
  doc::LayerAddCommands made = doc::add_layer_commands(s, anchor, kind, std::move(name));
  core::Command command;
  // A single command runs as it is. The other branch takes its label from the first command, so
  // the list must never be empty, and the label is copied out before the commands are moved into
  // the batch.
  if (made.commands.size() == 1) {
    command = std::move(made.commands.front());
  } else {
    // Creating and moving into the folder is one undo step.
    std::string label = made.commands.front().label();
    command = core::Command::Batch{std::move(label), std::move(made.commands)};
  }
  if (!apply_ui_command(documents, settings, std::move(command))) return std::nullopt;
  // The id was settled before the edit ran, so the lookup confirms that it names a real layer
  // before anyone selects it.
  if (!core::find_layer(documents.active_doc().current_timeline(), made.id)) return std::nullopt;
  // The rows of the folders around it open, so the new layer shows.
  if (auto it = views.timeline_states.find(documents.active_doc().session_id);
      it != views.timeline_states.end()) {
    // Opening folders changes only the view state, so it adds nothing to the undo history. A
    // session without a timeline state is skipped.
    doc::reveal_layer(documents.active_doc().current_timeline(), it->second.collapsed_folders,
                      made.id);
  }
  return made.id;
}

}  // namespace kinu::app
