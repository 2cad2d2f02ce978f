// The application's start-up, step by step in its fixed order.
#include <algorithm>
#include <cstdlib>

#include "app/app.hpp"
#include "app/background_jobs.hpp"
#include "app/dialog_state.hpp"
#include "app/display.hpp"
#include "app/documents.hpp"
#include "app/early_open.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/visuals.hpp"
#include "app/window_services.hpp"
#include "archive/recovery.hpp"
#include "audio_cache.hpp"
#include "diag/recorder.hpp"
#include "eval.hpp"
#include "gui_script/player.hpp"
#include "jobs/thread.hpp"
#include "pointers/pen_hook.hpp"
#include "pointers/pen_touches.hpp"
#include "prefs/store.hpp"
#include "selftest/pen_selftest.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app {
namespace {

tools::ToolKind first_tool(const prefs::Prefs& prefs) {
  if (prefs.workspace == prefs::WorkspaceKind::Classic)
    return prefs.last_tool.value_or(tools::ToolKind::Selection);
  return tools::ToolKind::Brush;
}

std::vector<io::RecoveryEntry> scan_recovery_folders(
    const std::optional<std::filesystem::path>& current) {
  std::vector<std::filesystem::path> folders;
  if (current) folders.push_back(*current);
  if (auto legacy = io::legacy_recovery_dir()) folders.push_back(*legacy);
  std::vector<io::RecoveryEntry> found;
  for (const auto& folder : folders) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) continue;
    auto entries = io::scan_recovery(folder);
    found.insert(found.end(), std::make_move_iterator(entries.begin()),
                 std::make_move_iterator(entries.end()));
  }
  // Newest first; equal times keep the scan order.
  std::stable_sort(found.begin(), found.end(),
                   [](const io::RecoveryEntry& a, const io::RecoveryEntry& b) {
                     return a.meta.saved_unix > b.meta.saved_unix;
                   });
  return found;
}

std::string unavailable_audio_status(const std::string& reason) {
  return "Audio output unavailable: " + reason + " (playback runs silently)";
}

}  // namespace

void App::begin_audio_open(
    std::function<std::expected<audio::AudioOutput, audio::AudioError>()> open) {
  media().audio_opening = std::async(std::launch::async, [open = std::move(open)] {
    jobs::name_current_thread("kinu-audio-open");
    return open();
  });
}

void take_opened_audio(Media& media, bool wait) {
  if (!media.audio_opening.valid()) return;
  if (!wait && media.audio_opening.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return;
  auto out = media.audio_opening.get();
  if (out) {
    media.audio_status =
        "Audio: " + out->device_name() + " @ " + std::to_string(out->sample_rate()) + " Hz";
    media.audio_output = std::move(*out);
  } else {
    media.audio_status = unavailable_audio_status(out.error().text);
  }
}

void App::take_opened_audio(bool wait) { app::take_opened_audio(media(), wait); }

std::shared_ptr<EarlyProject> begin_early_open(const LaunchOptions& options) {
  if (options.project_paths.empty()) return nullptr;
  auto early = std::make_shared<EarlyProject>();
  early->path = options.project_paths.back();
  early->cache = render::new_render_cache();
  EarlyProject* e = early.get();
  early->opened = std::async(std::launch::async, [e] {
    jobs::name_current_thread("kinu-early-open");
    auto loaded = io::open_project(e->path);
    if (loaded) {
      // A session opens on the main timeline's first frame.
      const core::Document& doc = loaded->document;
      render::start_bitmap_decodes(e->cache, doc,
                                   core::evaluate(doc, core::TimelineRef::root(), 0, {}));
    }
    return loaded;
  });
  return early;
}

App::App() : App(prefs::Prefs{}) {}

App::App(prefs::Prefs p)
    : documents_(std::make_unique<Documents>()),
      settings_(std::make_unique<Settings>()),
      dialogs_(std::make_unique<DialogState>()),
      media_(std::make_unique<Media>()),
      jobs_(std::make_unique<BackgroundJobs>()),
      services_(std::make_unique<WindowServices>()),
      views_(std::make_unique<ViewStates>()) {
  settings().prefs = std::move(p);
  settings().keymap = keymap::resolve_keymap_for(settings().prefs);
  media().render_cache = render::new_render_cache();
  views().tool_state.tool = first_tool(settings().prefs);
}

App::~App() = default;

App::App(ui::CreationContext& context, LaunchOptions options, std::shared_ptr<EarlyProject> early)
    : App(prefs::prefs_load(), context, std::move(options), std::move(early)) {}

// 1-4. The preferences, the keymap of the preferred workspace, the first tool and the render
// cache, as for tests; the loader's notice stays in `loaded` for step 10.
App::App(prefs::PrefsLoad loaded, ui::CreationContext& context, LaunchOptions options,
         std::shared_ptr<EarlyProject> early)
    : App(std::move(loaded.prefs)) {
  // The loader's mark that the file must be rewritten.
  settings().prefs_dirty = settings().prefs.needs_save;
  // 5. The sound cache in the data folder's "audio-cache", else the per-user fallback folder.
  std::optional<std::filesystem::path> audio_folder;
  if (auto data = io::data_dir()) {
    audio_folder = *data / "audio-cache";
  } else {
    audio_folder = audio::audio_cache_fallback_dir();
  }
  media().sound_cache = std::make_unique<audio::SoundCache>(audio_folder, true);
  // 6. Where autosaves go.
  documents().recovery_folder = io::recovery_dir();
  // 7-8. The command line, the pen self test's report and the GUI script.
  services().launch = std::move(options);
  if (services().launch.screenshot) {
    services().screenshot_path = services().launch.screenshot->path;
    services().screenshot_frames_left = services().launch.screenshot->frames;
  }
  if (services().launch.pen_selftest_path)
    services().pen_test = std::make_unique<selftest::PenSelfTest>(
        selftest::PenSelfTest{.report_path = *services().launch.pen_selftest_path});
  if (services().launch.gui_script_path)
    services().gui_script = std::make_unique<gui_script::GuiScriptRun>(
        gui_script::load_gui_script(*services().launch.gui_script_path));
  // 10. The loader's warning.
  if (loaded.notice) notice(notices::NoticeLevel::Warn, *loaded.notice);
  // 11-13. Zoom, visuals and the pen plugin.
  if (context.ctx != nullptr) {
    apply_visuals(*context.ctx, settings().prefs);
    context.ctx->plugins().add(pointers::pen_touches_plugin_name, pointers::pen_touches_plugin());
  }
  // 14-15. The window onto the --display target.
  services().window = context.window;
  if (services().launch.display && services().window != nullptr) {
    auto placed = place_on_display(services().window, ui::enumerate_monitors(),
                                   *services().launch.display, default_window_size);
    if (!placed) notice(notices::NoticeLevel::Warn, "--display: " + placed.error());
  }
  // 16. The pen hook reads the window's pointer messages.
  if (settings().prefs.use_wm_pointer && services().window != nullptr) {
    if (auto hooked = pointers::install_pen_hook(services().window); !hooked) {
      notice(notices::NoticeLevel::Warn, "Pen input (WM_POINTER) unavailable: " + hooked.error() +
                                             ". The pen still works as a mouse without pressure.");
    }
  }
  // 17. Audio output, opened on a worker while the first frame is drawn.
  if (auto reason = audio::output_disabled_reason()) {
    media().audio_status = unavailable_audio_status(*reason);
  } else {
    begin_audio_open(audio::open_output);
  }
  // 18. A scripted run opens no file dialog.
  if (services().launch.gui_script_path) {
    set_scripted_run();
  }
  // 19-20. The projects named, else one new document.
  bool first_frame_decoding = false;  // the early open's decodes are those of the frame that shows
  for (std::size_t i = 0; i < services().launch.project_paths.size(); ++i) {
    const auto& path = services().launch.project_paths[i];
    if (early && i + 1 == services().launch.project_paths.size() && early->path == path) {
      auto opened = early->opened.get();
      first_frame_decoding = opened.has_value();
      // The images decoding since go on into this cache.
      media().render_cache.bitmap_decodes = std::move(early->cache.bitmap_decodes);
      open_path(path, std::move(opened));
    } else {
      open_path(path);
    }
  }
  if (documents().docs.empty()) {
    documents().docs.emplace_back(first_untitled_document(), std::nullopt);
    documents().docs.back().journal_sink = &diag::recorder_journal();
    documents().active = 0;
  }
  // The images the first frame shows decode on workers while the recovery scan and the window's
  // first layout run; the first render takes them.
  if (!services().launch.project_paths.empty() && !first_frame_decoding) {
    const doc::DocSession& s = active_doc();
    const core::Document& doc = s.history.document();
    render::start_bitmap_decodes(media().render_cache, doc,
                                 core::evaluate(doc, s.edit_context, s.current_frame, {}));
  }
  // 21-22. Recovery copies, then whether the start screen shows.
  documents().recovered_copies = scan_recovery_folders(documents().recovery_folder);
  dialogs().home_visible = services().launch.start_screen_wanted &&
                           (services().launch.start_screen_forced || settings().prefs.show_home) &&
                           services().launch.project_paths.empty() &&
                           documents().recovered_copies.empty();
  // 23. A recording when asked.
  if (services().launch.record_diagnostics || settings().prefs.diagnostics_recording) {
    start_recording(context.ctx != nullptr ? context.ctx->pixels_per_point() : 1.0);
  }
  // 24. The recovery dialog.
  if (!documents().recovered_copies.empty())
    dialogs().dialog = dialogs::dialog::RecoverUnsavedWork{documents().recovered_copies};
  // Without the faces of a last run (a first start), those of the first screen are baked before
  // the first frame, which draws each text at its own size as a repeat start's does.
  if (context.ctx != nullptr && !context.ctx->fonts().expects_faces() && !dialogs().dialog) {
    context.ctx->fonts().expect_faces(first_frame_faces(settings().prefs, dialogs().home_visible));
  }
}

}  // namespace kinu::app
