// The per-frame update: its steps in their fixed order, the window title, the screenshot and the
// preference saves (the keys loop is app_keys.cpp, playback and the sound app_media.cpp, the
// autosaves and the job app_autosaves.cpp, the screen pick app_screen_pick.cpp and the pen self
// test app_pen_selftest.cpp).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/action_lists.hpp"
#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/screenshot.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/visuals.hpp"
#include "app/window_services.hpp"
#include "canvas/cursors.hpp"
#include "colour_ui/popup.hpp"
#include "diag/events/frame.hpp"
#include "diag/panic.hpp"
#include "diag/recorder.hpp"
#include "dialogs/slot.hpp"
#include "prefs/store.hpp"
#include "tools/tool_state.hpp"
#include "widgets/menu.hpp"

namespace kinu::app {
namespace {

constexpr std::uint64_t title_every_frames = 30;
constexpr std::uint64_t prefs_every_frames = 120;
// Frames come only for input and deadlines, so a change may see no 120th frame for hours: it is
// saved this long after a frame first found it, which puts it on disk within two seconds.
constexpr std::chrono::milliseconds prefs_save_after_ms{1500};

}  // namespace

void App::update(ui::Context& ctx, ui::WindowFrame& frame) {
  frame_ = &frame;
  update_before_interface(ctx, frame);
  // 20. Interface: the colour popup's shared values first, its screen pick after the dialogs.
  colour_ui::colour_popup_frame(ctx, settings().prefs.colour_outside_picks,
                                settings().prefs.own_swatches);
  draw_workspace(ctx);
  screen_pick_step(ctx);
  update_after_interface(ctx, frame);
  frame_ = nullptr;
}

void App::update_before_interface(ui::Context& ctx, ui::WindowFrame& frame) {
  // 1. Theme.
  const std::pair<bool, prefs::WorkspaceKind> look{settings().prefs.dark_theme,
                                                   settings().prefs.workspace};
  if (services().applied_visuals != look) {
    apply_visuals(ctx, settings().prefs);
    services().applied_visuals = look;
  }
  // 2. Count the frame; 3. the window's icons at its DPI.
  ++services().frame_count;
  if (services().window != nullptr) window_icon(services().window_icons, services().window);
  // 4-5. Tentative steps and pending merges.
  settle_documents();
  // 6. A long sound in preparation starts once ready; the audio output is taken once open.
  ready_sound_and_audio(frame);
  // 7. Popups open at the start of this frame.
  views().popup_open = widgets::any_popup_open();
  // 8-9. Diagnostics: the frame's changes into a running recording, then the recorder's stop.
  if (diag::diag_is_recording() && !documents().docs.empty()) {
    diag::events::FrameFacts facts;
    facts.docs = &documents().docs;
    facts.active = active_index();
    facts.tool = tools::tool_kind_names[static_cast<std::size_t>(views().tool_state.tool)];
    facts.workspace =
        settings().prefs.workspace == prefs::WorkspaceKind::Classic ? "Classic" : "Modern";
    facts.drag = tools::gesture_diag_name(views().tool_state.gesture);
    facts.canvas_rect = doc::last_canvas_rect();
    facts.input = &ctx.input();
    facts.text_focus = ctx.wants_keyboard_input();
    facts.now = std::chrono::steady_clock::now();
    diag::events::diag_frame(facts, *services().diag_state);
    diag::crash_for_test_when_asked();
  }
  if (auto stopped = diag::diag_take_stop_message()) {
    settings().prefs.diagnostics_recording = false;
    settings().prefs_dirty = true;
    notice_static(notices::NoticeLevel::Warn, *stopped);
  }
  // 10. The window's close request.
  if (frame.close_requested() && !services().exiting) {
    const bool unsaved =
        std::any_of(documents().docs.begin(), documents().docs.end(),
                    [](const doc::DocSession& s) { return !s.history.is_saved(); });
    if (unsaved) {
      frame.cancel_close();
      dialogs().dialog = dialogs::dialog::UnsavedOnExit{};
    } else {
      services().exiting = true;
      prepare_exit();
    }
  }
  // 11. Dropped files: each through the import by path, placed as Import to Stage places.
  if (!frame.dropped_files().empty()) {
    dialogs().home_visible = false;
    for (const auto& path : actions::dropped_file_paths(frame.dropped_files()))
      import_path(path, true);
  }
  // 12. The Pen tool's path check. 13. Keys.
  pen_path_auto_finish(ctx);
  handle_keys(ctx, ctx.input().events);
  // 14. Playback.
  advance_playback(frame);
  // 15. Autosaves.
  if (documents().recovery_folder) {
    schedule_autosaves();
    collect_autosaves();
  }
  // 16. The job's result.
  poll_job();
  // 17. The built-in demo, one step per frame.
  if (services().launch.demo_path) demo_step_once(ctx, frame);
  // 18. The pen self test, one step per frame; when it has written its report the program closes.
  if (services().pen_test) pen_self_test_step(ctx, frame);
  // 19. Title.
  set_title(frame);
}

void App::update_after_interface(ui::Context& ctx, ui::WindowFrame& frame) {
  views().text_focus_at_end = ctx.wants_keyboard_input();
  // The frame's cursor requests, after everything that may ask for one was drawn.
  canvas::tool_cursor_update(ctx, *views().cursor_state,
                             settings().prefs.workspace == prefs::WorkspaceKind::Classic,
                             services().window);
  // What was decoded ahead for the first frame and not taken by its render is not kept.
  if (services().frame_count == 1) drop_unused_decodes();
  // 21-22. Screenshot.
  screenshot_step(frame, ctx.waker());
  if (services().screenshot_done->exchange(false)) {
    services().screenshot_path.reset();
    if (services().launch.exit_after_screenshot) {
      services().exiting = true;
      prepare_exit();
      frame.close();
    }
  }
  // 23. The Classic workspace remembers its tool.
  if (settings().prefs.workspace == prefs::WorkspaceKind::Classic &&
      settings().prefs.last_tool != views().tool_state.tool) {
    settings().prefs.last_tool = views().tool_state.tool;
    settings().prefs_dirty = true;
  }
  // 24. Preferences, on the frame's clock: a test's frames, a fixed step apart, save at the same
  // frame however slowly a loaded machine draws them.
  const auto frame_time = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(ctx.time()));
  if (const auto wait = save_prefs_if_due(std::chrono::steady_clock::time_point{frame_time}))
    frame.request_repaint_after(*wait);
  // 25. Next frame.
  playback_repaint(frame);
  frame.request_repaint_after(idle_repaint_delay());
}

void App::settle_documents() {
  for (doc::DocSession& s : documents().docs) s.cancel_tentative_if_deselected();
  if (!tools::gesture_idle(views().tool_state.gesture)) return;
  std::vector<std::string> errors;
  for (doc::DocSession& s : documents().docs) {
    if (auto e = s.settle_pending_merge()) errors.push_back(e->display());
  }
  for (auto& e : errors) notice(notices::NoticeLevel::Warn, "Merge Drawing: " + e);
}

void App::set_title(ui::WindowFrame& frame) {
  if (documents().docs.empty()) return;
  std::string title =
      active_doc().title_for(settings().prefs.workspace == prefs::WorkspaceKind::Classic);
  title += " \u2014 ";
  title += app_title;
  if (diag::diag_is_recording()) title += " \u2014 recording diagnostics";
  // Every 30th frame as before, and in any frame whose title changed: frames drawn on demand may
  // be minutes apart, and a saved document must not show as unsaved meanwhile.
  if (services().frame_count % title_every_frames != 1 && title == services().window_title) return;
  services().window_title = title;
  frame.set_title(std::move(title));
}

std::optional<std::chrono::milliseconds> App::save_prefs_if_due(
    std::chrono::steady_clock::time_point now) {
  auto& seen = settings().prefs_dirty_seen;
  if (!settings().prefs_dirty) {
    seen.reset();
    return std::nullopt;
  }
  if (!seen) seen = now;
  if (services().frame_count % prefs_every_frames != 0 && now - *seen < prefs_save_after_ms)
    return std::chrono::ceil<std::chrono::milliseconds>(*seen + prefs_save_after_ms - now);
  if (auto saved = prefs::prefs_store(settings().prefs); !saved)
    notice(notices::NoticeLevel::Warn, "Could not save preferences: " + saved.error());
  // A failed save is tried again only after the next change.
  settings().prefs_dirty = false;
  seen.reset();
  return std::nullopt;
}

void App::screenshot_step(ui::WindowFrame& frame, const ui::Waker& waker) {
  if (!services().screenshot_path) return;
  if (services().screenshot_frames_left > 0) {
    --services().screenshot_frames_left;
    frame.request_repaint();
    return;
  }
  if (services().screenshot_requested) return;
  services().screenshot_requested = true;
  frame.request_screenshot(
      [path = *services().screenshot_path, done = services().screenshot_done,
       waker](ui::WindowImage image) { screenshot_writer(path, *done, waker, image); });
  frame.request_repaint();
}

}  // namespace kinu::app
