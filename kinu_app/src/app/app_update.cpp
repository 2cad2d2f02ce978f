// The per-frame update: its steps in their fixed order, playback, autosaves, the job slot, the
// window title, the screenshot and the preference saves (the keys loop is app_keys.cpp).
#include <algorithm>
#include <cstdio>
#include <thread>
#include <variant>

#include "actions/action_lists.hpp"
#include "app/app.hpp"
#include "app/background_jobs.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/memory.hpp"
#include "app/playback.hpp"
#include "app/screenshot.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/visuals.hpp"
#include "app/window_services.hpp"
#include "archive/recovery.hpp"
#include "audio_cache.hpp"
#include "canvas/cursors.hpp"
#include "canvas/stage_ahead.hpp"
#include "canvas/stage_image.hpp"
#include "colour_ui/popup.hpp"
#include "colour_ui/screen_pick.hpp"
#include "diag/events/frame.hpp"
#include "diag/panic.hpp"
#include "diag/recorder.hpp"
#include "feature/outbox.hpp"
#include "prefs/store.hpp"
#include "selftest/pen_selftest.hpp"
#include "ui/frame_settle.hpp"
#include "widgets/menu.hpp"

namespace kinu::app {
namespace {

constexpr std::uint64_t title_every_frames = 30;
constexpr std::uint64_t prefs_every_frames = 120;
// Frames come only for input and deadlines, so a change may see no 120th frame for hours: it is
// saved this long after a frame first found it, which puts it on disk within two seconds.
constexpr std::chrono::milliseconds prefs_save_after_ms{1500};
constexpr auto busy_repaint = std::chrono::milliseconds(100);
constexpr auto sound_repaint = std::chrono::milliseconds(500);
// How soon an idle window looks again for the audio output being opened.
constexpr auto audio_open_repaint = std::chrono::milliseconds(50);
// The longest a frame of playback waits on the GUI thread for the next picture rendered ahead to
// be due; a longer wait leaves the window to its input until then.
constexpr auto hold_wait_limit = std::chrono::milliseconds(100);
// How soon a stopped run looks again whether its renders ahead have given up their caches.
constexpr auto release_poll = std::chrono::milliseconds(50);

// While playback runs, the next frame: when the clock comes to the next picture rendered ahead,
// else at once.
void playback_repaint(const Documents& documents, const Media& media, ui::WindowFrame& frame) {
  if (!media.playback) return;
  if (media.stage_ahead && !documents.docs.empty()) {
    if (const auto due = canvas::ahead_next_due(*media.stage_ahead, documents.active_doc())) {
      // No frame between: nothing the window shows changes before the next picture.
      const auto now = std::chrono::steady_clock::now();
      if (*due > now) {
        frame.request_repaint_after(std::chrono::ceil<std::chrono::milliseconds>(*due - now));
        return;
      }
    }
  }
  frame.request_repaint();
}

}  // namespace

bool App::only_unblocking_dialog() const {
  return dialogs().dialog &&
         std::holds_alternative<dialogs::dialog::PenDiagnostics>(*dialogs().dialog);
}

void App::update(ui::Context& ctx, ui::WindowFrame& frame) {
  frame_ = &frame;
  update_before_interface(ctx, frame);
  // 20. Interface: the colour popup's shared values first, its screen pick after the dialogs.
  colour_ui::colour_popup_frame(ctx, settings().prefs.colour_outside_picks,
                                settings().prefs.own_swatches);
  draw_workspace(ctx);
  colour_ui::screen_colour_pick(ctx, [this, &ctx](std::uint64_t width, std::uint64_t height,
                                                  float scale) {
    feature::Outbox out;
    const auto sources =
        documents().docs.empty() ? std::nullopt : canvas::stage_sources(feature_context(ctx, out));
    auto picture = sources
                       ? canvas::stage_image(*sources, media().render_cache, width, height, scale)
                       : std::nullopt;
    return picture ? std::optional<render::Pixmap>(std::move(picture->pixmap)) : std::nullopt;
  });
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
  if (media().sound_cache && media().sound_cache->preparing_count() > 0)
    frame.request_repaint_after(sound_repaint);
  take_opened_audio(false);
  if (media().audio_opening.valid()) frame.request_repaint_after(audio_open_repaint);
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
  if (services().pen_test) {
    selftest::SelfTestScene scene;
    scene.window = services().window;
    scene.canvas_rect = doc::last_canvas_rect();
    scene.session = documents().docs.empty() ? nullptr : &active_doc();
    scene.pixels_per_point = ctx.pixels_per_point();
    const selftest::SelfTestStep step =
        selftest::run_pen_self_test(*services().pen_test, frame, scene);
    if (step.prepare_brush) {
      views().tool_state.tool = tools::ToolKind::Brush;
      // In memory only: the stroke must follow the samples exactly, and stay a stroke whose nodes
      // carry the pressure's width factors (a stroke made as a fill keeps none to measure).
      settings().prefs.brush.smoothing = 0.0f;
      settings().prefs.brush.min_width = 0.0f;
      settings().prefs.brush_as_fill = false;
    }
    if (step.error_notice) notice(notices::NoticeLevel::Error, *step.error_notice);
    if (step.exit_status != 0) request_exit_status(step.exit_status);
    if (step.finished) {
      services().pen_test.reset();
      services().exiting = true;
      prepare_exit();
      frame.close();
    }
  }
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
  if (services().frame_count == 1) render::drop_bitmap_decodes(media().render_cache);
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
  playback_repaint(documents(), media(), frame);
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

void App::set_playing_flag_off() {
  if (media().audio_output) media().audio_output->stop();
}

std::optional<PlaybackAt> App::playback_at(std::chrono::steady_clock::time_point at) const {
  const std::optional<PlaybackClock> clock = playback_clock(documents(), media(), settings());
  if (!clock) return std::nullopt;
  return clock->at(at);
}

void App::advance_playback(ui::WindowFrame& frame) {
  // A render ahead of a run that has stopped is dropped and its memory given back.
  canvas::StageAhead* const ahead = media().stage_ahead.get();
  if (!media().playback && ahead) ahead->stop();
  // Once they have, the pages a run left free go back to the system; otherwise every run's
  // caches, of sizes the edits in between change, would leave their pieces in the arenas.
  if (!media().playback && media().return_memory_after_run) {
    if (ahead && ahead->busy()) {
      frame.request_repaint_after(release_poll);
    } else {
      return_free_memory();
      media().return_memory_after_run = false;
    }
  }
  auto now = std::chrono::steady_clock::now();
  std::optional<PlaybackAt> at = playback_at(now);
  if (!at) return;
  doc::DocSession& s = active_doc_mut();
  std::uint32_t frame_now = at->frame;
  if (ahead && !at->stops) {
    canvas::AheadChoice choice = canvas::ahead_choice(*ahead, s, at->frame, now);
    if (choice.kind == canvas::AheadChoice::Kind::Hold && choice.until - now <= hold_wait_limit) {
      // A frame that comes before the next picture is due (another repaint asked for it: a GUI
      // script's wait, an animation) waits for the picture and reads the clock again, instead of
      // drawing the frame shown once more beside the render.
      std::this_thread::sleep_until(choice.until);
      now = std::chrono::steady_clock::now();
      at = playback_at(now);
      if (!at) return;
      frame_now = at->frame;
      choice = at->stops ? canvas::AheadChoice{} : canvas::ahead_choice(*ahead, s, at->frame, now);
    }
    if (choice.kind == canvas::AheadChoice::Kind::Hold) {
      // Rendered before its time: the window sleeps until the clock shows it.
      frame.request_repaint_after(std::chrono::ceil<std::chrono::milliseconds>(choice.until - now));
      return;
    }
    if (choice.kind == canvas::AheadChoice::Kind::Show) frame_now = choice.frame;
  }
  if (frame_now > media().last_played_frame + std::uint64_t{1})
    media().skipped_frames += frame_now - media().last_played_frame - 1;
  media().last_played_frame = frame_now;
  if (s.current_frame != frame_now) {
    s.current_frame = frame_now;
    s.fix_context();
  }
  if (!at->stops) {
    // With renders ahead, the next frame comes when the clock comes to the next of them, which is
    // known once the canvas has taken this one (`playback_repaint`).
    if (!ahead || !ahead->planned()) frame.request_repaint();
    return;
  }
  set_playing_flag_off();
  media().playback.reset();
  s.hold_frame_selection_at(frame_now);
}

void App::schedule_autosaves() {
  if (!documents().recovery_folder) return;
  const auto now = jobs().clock();
  for (doc::DocSession& s : documents().docs) {
    if (s.history.is_saved() || s.history.revision() == s.autosave_revision) continue;
    if (!jobs::autosave_interval_passed(now - s.last_autosave, settings().prefs.autosave_secs))
      continue;
    const bool pending =
        std::any_of(jobs().pending_autosaves.begin(), jobs().pending_autosaves.end(),
                    [&](const PendingAutosave& p) { return p.session_id == s.session_id; });
    if (pending) continue;
    s.last_autosave = now;
    s.autosave_revision = s.history.revision();
    jobs().pending_autosaves.push_back(PendingAutosave{
        s.session_id, jobs::spawn_autosave(*documents().recovery_folder, s.session_id,
                                           s.history.document(), s.file_path)});
  }
}

void App::collect_autosaves() {
  for (auto it = jobs().pending_autosaves.begin(); it != jobs().pending_autosaves.end();) {
    auto message = it->autosave.result.try_recv();
    if (!message && message.error() == jobs::RecvError::Empty) {
      ++it;
      continue;
    }
    // A copy of a document closed or saved after its snapshot, or written while the program
    // ends, is nobody's unsaved work: it must not be offered at the next start.
    const bool open =
        std::any_of(documents().docs.begin(), documents().docs.end(),
                    [&](const doc::DocSession& s) { return s.session_id == it->session_id; });
    if ((it->autosave.discard->load() || !open) && documents().recovery_folder) {
      io::delete_recovery_files(*documents().recovery_folder, it->session_id);
    } else if (!message) {
      // A worker gone without its result counts as a failed autosave; the next change retries.
      notice(notices::NoticeLevel::Error, jobs::autosave_failure_text(jobs::worker_ended_text));
    } else if (!*message) {
      notice(notices::NoticeLevel::Error, jobs::autosave_failure_text(message->error()));
    }
    it = jobs().pending_autosaves.erase(it);
  }
}

void App::poll_job() {
  if (!jobs().job) return;
  auto reported = jobs::poll_job(*jobs().job);
  if (!reported) return;
  jobs().job.reset();
  notice(reported->level, std::move(reported->text));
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

std::chrono::milliseconds App::idle_repaint_delay() const {
  return jobs().job || !jobs().pending_autosaves.empty() ? busy_repaint : ui::idle_repaint_delay();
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
