// The timeline, layer and symbol actions: frame and keyframe edits, the frame clipboard, tweens,
// playback and navigation, new and deleted layers, the camera layer, symbols and Auto-Keyframe.
#include <algorithm>
#include <array>

#include "actions/action_lists.hpp"
#include "app/action_handlers.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "doc/frame_actions.hpp"
#include "doc/layer_add.hpp"
#include "doc/layer_ops.hpp"
#include "doc/timeline_drag.hpp"

namespace kinu::app {

namespace handlers {

using core::Command;

void frame_edit(App& app, MenuCommand action, ui::Context*) {
  const DocSession& s = app.active_doc();
  const core::TimelineRef tl = s.edit_context;
  std::vector<core::LayerId> layers = s.selected_layers();
  const auto [start, end] = frame_action_span(s);
  const bool blank = action.id == ActionId::InsertBlankKeyframe || action.id == ActionId::ConvertToBlankKeyframes;
  switch (action.id) {
    case ActionId::InsertFrame:
      app.apply_ui_command(Command::InsertFrames{tl, std::move(layers), start, end - start});
      return;
    case ActionId::RemoveFrame:
      app.apply_ui_command(Command::RemoveFrames{tl, std::move(layers), start, end - start});
      return;
    case ActionId::InsertKeyframe:
    case ActionId::InsertBlankKeyframe:
      if (end - start == 1) {
        app.apply_ui_command(Command::InsertKeyframe{tl, std::move(layers), start, blank});
      } else {
        app.apply_ui_command(Command::ConvertToKeyframes{tl, std::move(layers), start, end, blank});
      }
      return;
    case ActionId::ClearKeyframe:
      app.apply_ui_command(Command::ClearKeyframe{tl, std::move(layers), start, end});
      return;
    case ActionId::ClearFrames:
      app.apply_ui_command(Command::ClearFrames{tl, std::move(layers), start, end});
      return;
    case ActionId::ConvertToKeyframes:
    case ActionId::ConvertToBlankKeyframes:
      app.apply_ui_command(Command::ConvertToKeyframes{tl, std::move(layers), start, end, blank});
      return;
    case ActionId::ReverseFrames:
      app.apply_ui_command(Command::ReverseFrames{tl, std::move(layers), start, end});
      return;
    default:
      return;
  }
}

void copy_or_cut_frames(App& app, MenuCommand action, ui::Context*) {
  const DocSession& s = app.active_doc();
  const FrameSpan span = frame_action_span(s);
  // One block per target layer found in the current timeline, up to the first that gives none.
  core::FramesClip clip;
  for (core::ClipLayer& block : copy_selected_layer_frames(s.selected_layers(), s.current_timeline(), span.start, span.end)) {
    if (block.len == 0) break;
    clip.layers.push_back(std::move(block));
  }
  const std::size_t blocks = clip.layers.size();
  app.documents().frame_clipboard = FrameClipboard{std::move(clip), s.session_id};
  if (action.id == ActionId::CutFrames) {
    // A refused clear is reported by itself; the copy stays on the clipboard.
    app.apply_ui_command(Command::ClearFrames{s.edit_context, s.selected_layers(), span.start, span.end});
  }
  app.notice(NoticeLevel::Done, frames_copied_notice(span.end - span.start, blocks));
}

void paste_frames(App& app, MenuCommand action, ui::Context*) {
  if (!app.documents().frame_clipboard) return;
  core::FramesClip clip = app.documents().frame_clipboard->clip;
  const DocSession& s = app.active_doc();
  auto targets = frame_paste_targets(s, clip.layers.size());
  if (!targets) {
    app.notice(NoticeLevel::Warn, targets.error());
    return;
  }
  if (targets->empty()) return;
  app.apply_ui_command(Command::PasteFrames{s.edit_context, std::move(*targets), frame_paste_at(s), std::move(clip),
                                            action.id == ActionId::PasteOverwriteFrames, app.settings().prefs.paste_holds});
}

void set_tween(App& app, MenuCommand action, ui::Context*) {
  const DocSession& s = app.active_doc();
  std::vector<core::LayerId> layers = frame_target_layers(s);
  if (layers.empty()) return;
  std::optional<core::Tween> tween;
  if (action.id != ActionId::RemoveTween) {
    tween = core::Tween{action.id == ActionId::CreateShapeTween ? core::TweenKind::Shape : core::TweenKind::Classic, {}, {}};
  }
  app.apply_ui_command(Command::TweenSet{s.edit_context, std::move(layers), s.current_frame, tween});
}

void play_stop(App& app, MenuCommand, ui::Context*) {
  if (app.media().playback) {
    app.stop_playback();
  } else {
    app.start_playback();
  }
}

void step_frame(App& app, MenuCommand action, ui::Context*) {
  app.stop_playback();
  DocSession& s = app.active_doc_mut();
  switch (action.id) {
    case ActionId::NextFrame: s.set_frame(s.current_frame + 1); break;
    case ActionId::PrevFrame: s.set_frame(s.current_frame > 0 ? s.current_frame - 1 : 0); break;
    case ActionId::FirstFrame: s.set_frame(0); break;
    case ActionId::LastFrame: s.set_frame(core::timeline_length(s.current_timeline()) - 1); break;
    default: break;
  }
}

void step_keyframe(App& app, MenuCommand action, ui::Context*) {
  DocSession& s = app.active_doc_mut();
  const core::Layer* layer = s.active_layer();
  if (layer == nullptr) return;
  if (const auto to = neighbour_keyframe(*layer, s.current_frame, action.id == ActionId::NextKeyframe)) s.set_frame(*to);
}

void toggle_loop(App& app, MenuCommand, ui::Context*) {
  app.settings().prefs.loop_playback = !app.settings().prefs.loop_playback;
  app.settings().prefs.loop_chosen = true;
  app.settings().prefs_dirty = true;
}

void new_layer(App& app, MenuCommand action, ui::Context*) {
  core::LayerKind kind = core::LayerKind::Normal;
  if (action.id == ActionId::NewPaintLayer) kind = core::LayerKind::Raster;
  if (action.id == ActionId::NewAudioLayer) {
    if (!app.active_doc().edit_context.is_root()) {
      app.notice(NoticeLevel::Warn, "Audio layers live on the main timeline. Leave the symbol first.");
      return;
    }
    kind = core::LayerKind::Audio;
  }
  if (const auto made = app.add_layer(app.active_doc().active_layer_id, kind)) select_layer(app.active_doc_mut(), *made);
}

void new_camera_layer(App& app, MenuCommand, ui::Context*) {
  const DocSession& s = app.active_doc();
  if (!s.edit_context.is_root()) {
    app.notice(NoticeLevel::Warn, "The camera belongs to the main timeline. Leave the symbol first.");
    return;
  }
  const auto& layers = s.history.document().root.layers;
  const auto camera = std::find_if(layers.begin(), layers.end(),
                                   [](const core::SharedLayer& l) { return l->kind == core::LayerKind::Camera; });
  if (camera != layers.end()) {
    select_layer(app.active_doc_mut(), (*camera)->id);
    app.notice(NoticeLevel::Info, "This document already has a camera layer; it is now selected.");
    return;
  }
  const core::LayerId made{s.history.document().next_id};
  if (!app.apply_ui_command(Command::LayerCreate{core::TimelineRef::root(), std::nullopt, core::LayerKind::Camera, 0})) return;
  select_layer(app.active_doc_mut(), made);
  app.notice(NoticeLevel::Info,
             "Camera added. Set its position, zoom and rotation in Properties; keyframes and classic tweens animate it. "
             "View \u203a Camera Preview shows the result.");
}

void delete_layer(App& app, MenuCommand, ui::Context*) {
  const DocSession& s = app.active_doc();
  if (s.active_layer_id) app.apply_ui_command(Command::LayerDelete{s.edit_context, *s.active_layer_id});
}

void edit_selected_symbol(App& app, MenuCommand, ui::Context*) {
  if (const auto picked = selected_instance(app.active_doc())) {
    app.enter_symbol(picked->symbol);
    return;
  }
  app.notice(NoticeLevel::Warn, "Select a symbol instance to edit it (or double-click it, or use the Library).");
}

void edit_in_place(App& app, MenuCommand, ui::Context*) {
  if (const auto picked = selected_instance(app.active_doc())) app.edit_in_place(picked->layer, picked->element);
}

void exit_symbol(App& app, MenuCommand, ui::Context*) { app.leave_symbol(); }

void toggle_edit_symbols(App& app, MenuCommand, ui::Context* ctx) {
  if (app.active_doc().edit_context.is_root()) {
    app.run_action(ActionId::EditSelectedSymbol, ctx);
    return;
  }
  // Each leave pops one level; with an empty path the next one returns to the main timeline.
  while (!app.active_doc().edit_context.is_root()) app.leave_symbol();
}

void toggle_auto_keyframe(App& app, MenuCommand, ui::Context*) {
  const bool was_on = app.settings().prefs.auto_keyframe;
  app.settings().prefs.auto_keyframe = !was_on;
  app.settings().prefs_dirty = true;
  app.notice(NoticeLevel::Info, was_on ? "Auto-Keyframe off: a change at a held frame changes its keyframe (all its frames)."
                                       : "Auto-Keyframe on: a change at a held frame first makes it a keyframe.");
}

// Scrolls the timeline so that the current frame stands in the middle of the grid drawn last.
void centre_current_frame(App& app, MenuCommand, ui::Context*) {
  const DocSession& s = app.active_doc();
  app.views().timeline_states[s.session_id].frame_scroll = centred_frame_scroll(timeline_geometry_get(), s.current_frame);
}

void select_all_frames(App& app, MenuCommand, ui::Context*) {
  DocSession& s = app.active_doc_mut();
  const core::LayerList& layers = s.current_timeline();
  s.frame_selection = FrameSelection{layer_ids_collect(layers), 0, core::timeline_length(layers)};
}

}  // namespace handlers

std::optional<core::LayerId> App::add_layer(std::optional<core::LayerId> anchor, core::LayerKind kind) {
  if (documents().docs.empty()) return std::nullopt;
  const DocSession& s = active_doc();
  std::optional<std::string> name;
  if (settings().prefs.workspace == WorkspaceKind::Classic) name = classic_new_layer_name(s.current_timeline(), kind);
  LayerAddCommands made = add_layer_commands(s, anchor, kind, std::move(name));
  core::Command command;
  if (made.commands.size() == 1) {
    command = std::move(made.commands.front());
  } else {
    // Creating and moving into the folder is one undo step.
    std::string label = made.commands.front().label();
    command = core::Command::Batch{std::move(label), std::move(made.commands)};
  }
  if (!apply_ui_command(std::move(command))) return std::nullopt;
  if (!core::find_layer(active_doc().current_timeline(), made.id)) return std::nullopt;
  // The rows of the folders around it open, so the new layer shows.
  if (auto it = views().timeline_states.find(active_doc().session_id); it != views().timeline_states.end()) {
    reveal_layer(active_doc().current_timeline(), it->second.collapsed_folders, made.id);
  }
  return made.id;
}

}  // namespace kinu::app
