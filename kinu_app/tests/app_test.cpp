// The application object: start-up, the keys loop, actions, notices, autosaves, the job slot,
// the window title and the repaint cadence.
#include "actions/run.hpp"
#include "app/app.hpp"
#include "app/background_jobs.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/early_open.hpp"
#include "app/media.hpp"
#include "app/playback.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/window_services.hpp"
#include "archive/recovery.hpp"
#include "archive/save.hpp"
#include "codec/manifest.hpp"
#include "dialogs/slot.hpp"
#include "env_var.hpp"
#include "eval.hpp"
#include "home/start_screen.hpp"
#include "import/asset.hpp"
#include "tools/tool_state.hpp"
#include "util/png.hpp"
#include "timeline_classic/layer_props.hpp"
#include "widgets/ui_state.hpp"
#include "ui/headless.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"
#include "../../kinu_io/tests/watched_pipe.hpp"
#include "keymap/keymap.hpp"

#include <cstdlib>
#include <fstream>
#include <future>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

namespace kinu::app {
namespace {

using namespace std::chrono_literals;

// Tests the App object on two fixtures. StartUp builds it as the program does, from a creation
// context and launch options, with the config and data folders redirected through the environment,
// so the constructor reads whatever the test stored. Shell starts from a default App holding one
// saved scene and feeds it key events or calls its methods directly. Timed behaviour is driven by
// passed time points, a replaceable clock or shifted start times, and workers are held by promises
// or polled until done. fresh_dir supplies an empty temporary folder, with the process id in its
// name to keep concurrent runs apart.
std::filesystem::path fresh_dir(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kinu-app-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Start-up in folders of its own, without a window or audio device.
struct StartUp : ::testing::Test {
  std::filesystem::path dir = fresh_dir("start");
  ui::Context ctx;
  // Holds a pointer to the context above, which is declared first and so is constructed before it
  // and destroyed after it.
  ui::CreationContext creation{nullptr, &ctx};
  void SetUp() override {
    // The environment belongs to the whole process and is read when an App is constructed, so it
    // is set before the test body and taken back in TearDown, where the tests that follow would
    // otherwise inherit it.
    setenv("KINU_CONFIG_DIR", (dir / "config").c_str(), 1);
    setenv("KINU_DATA_DIR", (dir / "data").c_str(), 1);
    setenv("KINU_NO_AUDIO", "", 1);
    // An ofstream does not create missing folders, so without this store() would write nothing.
    std::filesystem::create_directories(dir / "config");
  }
  void TearDown() override {
    unsetenv("KINU_CONFIG_DIR");
    unsetenv("KINU_DATA_DIR");
    unsetenv("KINU_NO_AUDIO");
    std::filesystem::remove_all(dir);
  }
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // an App is constructed to read it.
  void store(const std::string& json) { std::ofstream(dir / "config" / "prefs.json") << json; }
};

TEST_F(StartUp, TheFreshDefaultIsClassicWithUntitledDash1) {
  LaunchOptions options;
  // No preferences are stored in this test, so everything checked below comes from the built-in
  // defaults.
  options.start_screen_wanted = true;
  App app(creation, options);
  ASSERT_EQ(app.documents().docs.size(), 1u);
  const core::Document& doc = app.active_doc().history.document();
  EXPECT_EQ(doc.name, "Untitled-1");
  EXPECT_EQ(doc.root.layers.front()->name, "Layer_1");
  EXPECT_EQ(doc.stage.width, 1920u);
  EXPECT_EQ(doc.stage.height, 1080u);
  EXPECT_EQ(doc.stage.fps.num, 24u);
  EXPECT_EQ(app.views().tool_state.tool, tools::ToolKind::Selection);
  EXPECT_EQ(app.settings().keymap, keymap::classic_default_keymap());
  EXPECT_TRUE(app.dialogs().home_visible);  // wanted, and show_home is on by default
  EXPECT_EQ(app.media().audio_status,
            "Audio output unavailable: disabled by KINU_NO_AUDIO (playback runs silently)");
  EXPECT_EQ(app.documents().recovery_folder, dir / "data" / "recovery");
  EXPECT_TRUE(ctx.plugins().contains("pen_touches"));
  EXPECT_FALSE(app.dialogs().dialog.has_value());
}

TEST_F(StartUp, StoredPreferencesChooseTheWorkspaceToolAndZoom) {
  struct Row {
    const char* name;
    std::string json;
    const char* doc_name;
    tools::ToolKind tool;
    float zoom;
  };
  // The zoom is held between 0.5 and 3: 7.0 becomes 3, 0.2 becomes 0.5 and 1.25 passes unchanged.
  // The workspace decides the rest. Classic takes up the tool of the last run, while Modern starts
  // with the brush even when another one is stored.
  const Row rows[] = {
      {"Modern", R"({"workspace": "modern", "workspace_settled": true, "ui_zoom": 7.0})",
       "Untitled 1", tools::ToolKind::Brush, 3.0f},
      {"Classic with a remembered tool",
       R"({"workspace": "classic", "workspace_settled": true, "last_tool": "Pen", "ui_zoom": 0.2})",
       "Untitled-1", tools::ToolKind::Pen, 0.5f},
      {"Modern ignores the remembered tool",
       R"({"workspace": "modern", "workspace_settled": true, "last_tool": "Pen", "ui_zoom": 1.25})",
       "Untitled 1", tools::ToolKind::Brush, 1.25f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Overwrites the file of the row before. The App of that row is already gone, as it lives
    // inside the loop body.
    store(row.json);
    App app(creation, LaunchOptions{});
    EXPECT_EQ(app.active_doc().history.document().name, row.doc_name);
    EXPECT_EQ(app.views().tool_state.tool, row.tool);
    EXPECT_FLOAT_EQ(ctx.zoom_factor(), row.zoom);
    EXPECT_FALSE(app.dialogs().home_visible);  // not wanted by these options
  }
}

TEST_F(StartUp, TheClassicWorkspaceBringsItsChromeAndFontsAndLeavingItTakesThemAway) {
  // The program's own stand-ins for the two system faces.
  testing::EnvVar fonts("KINU_FONTS_DIR", nullptr);
  testing::EnvVar root("SystemRoot", nullptr);
  store(R"({"workspace": "classic", "workspace_settled": true})");
  App app(creation, LaunchOptions{});
  auto expect_classic = [&](bool classic) {
    EXPECT_EQ(widgets::is_classic_chrome_on(ctx), classic);
    EXPECT_EQ(widgets::is_classic_fonts_on(ctx), classic);
    EXPECT_EQ(ctx.fonts().definitions().font_data.contains("Segoe UI"), classic);
    // Both styles are checked, not just the one in use, because switching the theme must not bring
    // back the sizes of the other workspace.
    for (bool dark : {true, false}) {
      SCOPED_TRACE(dark ? "dark style" : "light style");
      const ui::Style& style = *ctx.style_handle(dark);
      EXPECT_FLOAT_EQ(style.text_styles.at(ui::TextStyle::Small).size, classic ? 9 / 0.86f : 9);
      EXPECT_FLOAT_EQ(style.text_styles.at(ui::TextStyle::Heading).size, classic ? 12 / 0.86f : 18);
      EXPECT_EQ(style.spacing.button_padding, classic ? (ui::Vec2{12, 2}) : (ui::Vec2{8, 2}));
      EXPECT_EQ(style.tooltip_delay_secs, classic ? 1.0 : 0.5);
    }
  };
  {
    SCOPED_TRACE("at start-up");
    expect_classic(true);
  }
  struct Step {
    const char* name;
    prefs::WorkspaceKind workspace;
    bool dark;
    bool classic;  // chrome and fonts
  };
  const Step steps[] = {
      {"the light theme keeps them", prefs::WorkspaceKind::Classic, false, true},
      {"Modern", prefs::WorkspaceKind::Modern, false, false},
      {"Modern in the dark theme", prefs::WorkspaceKind::Modern, true, false},
      {"Classic again", prefs::WorkspaceKind::Classic, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    app.settings().prefs.workspace = step.workspace;
    app.settings().prefs.dark_theme = step.dark;
    // Changing the preferences does nothing by itself: the chrome and fonts follow when the next
    // frame runs its update, so each step runs one.
    ui::WindowFrame frame;
    ctx.begin_frame(frame, ui::RawInput{}, 1.0f);
    app.update_before_interface(ctx, frame);
    expect_classic(step.classic);
  }
}

// A first start's atlas is baked once, before the first frame, with the faces the first screen
// draws and no others: those that a start given one face of a last run ends with after drawing
// its first frame with stand-ins.
TEST_F(StartUp, AFirstStartBakesTheFacesOfItsFirstScreenBeforeTheFirstFrame) {
  testing::EnvVar fonts("KINU_FONTS_DIR", nullptr);
  testing::EnvVar root("SystemRoot", nullptr);
  struct Baked {
    std::uint64_t rebuilds = 0;
    std::string faces;
  };
  for (const bool start_screen : {false, true}) {
    SCOPED_TRACE(start_screen ? "the start screen" : "the workspace");
    auto three_frames = [&](bool first_start) {
      // Wiping the folders keeps the second run from finding files that the first one wrote; the
      // hint about the font face is then the one difference between them.
      std::filesystem::remove_all(dir / "config");
      std::filesystem::remove_all(dir / "data");
      std::filesystem::create_directories(dir / "config");
      // Declared before the App, which uses its context and therefore has to be destroyed first.
      ui::HeadlessFrames frames;
      // The interface face, as the window state of a last run would name it.
      if (!first_start) frames.context().fonts().expect_faces(std::string_view("0x1p+0 52 0 \n"));
      ui::CreationContext made{nullptr, &frames.context()};
      LaunchOptions options;
      options.start_screen_wanted = start_screen;
      App app(made, options);
      EXPECT_EQ(app.dialogs().home_visible, start_screen);
      for (int i = 0; i < 3; ++i) frames.frame(app, {}, {});
      return Baked{frames.context().fonts().rebuilds(),
                   frames.context().fonts().baked_faces_text()};
    };
    const Baked first = three_frames(true);
    const Baked other = three_frames(false);
    // With nothing known in advance, the faces are worked out before the first frame and baked
    // once. The other start bakes the single face it was told of, finds in the first frame that
    // more are needed and bakes again, ending with the same set.
    EXPECT_EQ(first.rebuilds, 1u);
    EXPECT_EQ(other.rebuilds, 2u) << "the other start's first frame drew with stand-ins";
    EXPECT_EQ(first.faces, other.faces);
  }
}

// The output opened on a worker: no status while it runs, its outcome in the first frame after.
TEST_F(StartUp, TheAudioOutputOpenedOnAWorkerShowsItsStatusInTheFrameAfterItEnds) {
  App app(creation, LaunchOptions{});
  // The constructor has already reported that audio is disabled. Clearing the text lets the checks
  // below see what the worker's outcome writes.
  app.media().audio_status.clear();
  // Keeps the worker waiting until the test releases it, so the first frame is certain to run
  // while the output is still being opened.
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  app.begin_audio_open([opened]() -> std::expected<audio::AudioOutput, audio::AudioError> {
    opened.wait();
    return std::unexpected(audio::AudioError::io("no audio output device found"));
  });
  const auto run_frame = [&] {
    ui::WindowFrame frame;
    ctx.begin_frame(frame, ui::RawInput{}, 1.0f);
    app.update_before_interface(ctx, frame);
  };
  run_frame();
  // The frame came back although the worker is still held, so it did not wait for the result.
  EXPECT_EQ(app.media().audio_status, "");
  gate.set_value();
  // A frame's update collects the result, and the future stops being valid once it has been taken.
  // The loop therefore has to keep running frames and not merely sleep.
  while (app.media().audio_opening.valid()) {
    std::this_thread::sleep_for(1ms);
    run_frame();
  }
  EXPECT_EQ(app.media().audio_status,
            "Audio output unavailable: no audio output device found (playback runs silently)");
  EXPECT_FALSE(app.media().audio_output.has_value());
}

// Play pressed before the worker has ended waits for it, so the run starts with the device known.
TEST_F(StartUp, PlaybackStartedWhileTheOutputOpensWaitsForIt) {
  App app(creation, LaunchOptions{});
  app.media().audio_status.clear();
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::atomic<bool> asked{false};
  app.begin_audio_open([opened, &asked]() -> std::expected<audio::AudioOutput, audio::AudioError> {
    asked = true;
    opened.wait();
    return std::unexpected(audio::AudioError::io("could not open audio stream: busy"));
  });
  // start_playback is going to block this thread until the output is open, so the gate must be
  // opened from another one. That thread first waits until the worker has begun, so the opening is
  // under way when the gate opens.
  std::thread release([&] {
    while (!asked) std::this_thread::sleep_for(1ms);
    gate.set_value();
  });
  app.start_playback();
  // Joined before the promise and the flag it refers to go out of scope.
  release.join();
  EXPECT_FALSE(app.media().audio_opening.valid());
  EXPECT_EQ(app.media().audio_status,
            "Audio output unavailable: could not open audio stream: busy (playback runs silently)");
  // A failed output does not prevent playback. It runs without sound, and timing must then not
  // rely on the audio clock.
  EXPECT_TRUE(app.media().playback.has_value());
  EXPECT_FALSE(app.media().use_audio_clock);
}

TEST_F(StartUp, AProjectThatDoesNotOpenIsReportedAndTheFirstDocumentMade) {
  LaunchOptions options;
  options.project_paths = {dir / "missing.kinu"};
  options.start_screen_wanted = true;
  options.start_screen_forced = true;
  App app(creation, options);
  // The failed path leaves no document behind, and the application needs one to work on, so a new
  // one takes its place.
  ASSERT_EQ(app.documents().docs.size(), 1u);
  EXPECT_FALSE(app.dialogs().home_visible);  // a named project wins over --start-screen
  ASSERT_FALSE(app.settings().messages.empty());
  EXPECT_EQ(app.settings().messages.front().level, notices::NoticeLevel::Error);
  EXPECT_TRUE(app.settings().messages.front().text.starts_with(
      "Could not open '" + (dir / "missing.kinu").string() + "': "))
      << app.settings().messages.front().text;
}

// Two noisy images placed on the first frame, saved where the start-up is to open them.
void save_bitmap_project(const std::filesystem::path& path) {
  core::Document doc = core::Document::create("Early", 64, 48, 24, 1);
  const core::LayerId layer = doc.root.layers.front()->id;
  // The two images are 19 by 13 and 27 by 18 pixels. The different sizes, and a shift that depends
  // on k, make sure that one cannot pass for the other.
  for (std::uint32_t k = 0; k < 2; ++k) {
    const std::uint32_t w = 19 + k * 8, h = 13 + k * 5;
    std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
      rgba[i] = static_cast<std::uint8_t>(i * 2654435761u >> (8 + k));
    auto asset = io::import_image_asset(*io::encode_png(w, h, rgba, true),
                                        "noise " + std::to_string(k), "n.png");
    ASSERT_TRUE(asset);
    // Read before the asset is added, because adding it uses up this id and the placement below
    // needs it.
    const core::AssetId id{doc.next_id};
    ASSERT_TRUE(doc.apply(core::Command::AssetAdd{std::move(*asset)}));
    // Frame 0, at x 20 and then 30, so both images take part in the first frame that the caller
    // renders.
    ASSERT_TRUE(doc.apply(
        core::Command::PlaceBitmap{core::TimelineRef::root(), layer, 0, id, {20.0 + 10 * k, 20}}));
  }
  ASSERT_TRUE(io::save_project(doc, path, false, std::nullopt));
}

// The project named last, read on a worker before the window exists, opens as one the studio
// reads itself: the same documents and notices, and the same first frame from its images.
TEST_F(StartUp, AProjectReadEarlyOpensAsOneReadByTheStudio) {
  save_bitmap_project(dir / "early.kinu");
  // The last path is the one read early. Using the good project twice covers an early read that
  // succeeds, and the missing file covers one that fails behind a project that opens.
  for (const char* name : {"early.kinu", "missing.kinu"}) {
    SCOPED_TRACE(name);
    LaunchOptions options;
    options.project_paths = {dir / "early.kinu", dir / name};
    App plain(creation, options);
    // The second App gets its own context, so the two share no interface state while they are
    // compared.
    ui::Context early_ctx;
    ui::CreationContext early_creation{nullptr, &early_ctx};
    App early(early_creation, options, begin_early_open(options));
    ASSERT_EQ(early.documents().docs.size(), plain.documents().docs.size());
    for (std::size_t i = 0; i < plain.documents().docs.size(); ++i) {
      EXPECT_TRUE(core::Document::eq_saved(early.documents().docs[i].history.document(),
                                           plain.documents().docs[i].history.document()));
      EXPECT_EQ(early.documents().docs[i].file_path, plain.documents().docs[i].file_path);
    }
    ASSERT_EQ(early.settings().messages.size(), plain.settings().messages.size());
    for (std::size_t i = 0; i < plain.settings().messages.size(); ++i)
      EXPECT_EQ(early.settings().messages[i].text, plain.settings().messages[i].text);
    render::RenderOptions frame;
    frame.width = 64;
    frame.height = 48;
    // Renders through the App's own cache, so that images made ready while opening are the ones
    // drawn.
    const auto first_frame = [&](App& app) {
      const core::Document& doc = app.active_doc().history.document();
      return render::render_to_pixmap(app.media().render_cache, doc,
                                      core::evaluate(doc, core::TimelineRef::root(), 0, {}), frame);
    };
    const auto want = first_frame(plain);
    const auto got = first_frame(early);
    ASSERT_TRUE(want && got);
    EXPECT_TRUE(*got == *want) << "the first frame's pixels differ";
    // Compared after both have rendered, so the caches have had the same use and a difference can
    // only come from how the project was opened.
    EXPECT_EQ(early.media().render_cache.notes, plain.media().render_cache.notes);
    EXPECT_EQ(early.media().render_cache.bitmap_cache.size(),
              plain.media().render_cache.bitmap_cache.size());
  }
}

TEST_F(StartUp, TheAutosaveIntervalIsTenSecondsAtLeastWhateverIsStored) {
  struct Row {
    const char* autosave_secs;
    bool after_ten_seconds;  // a copy is started then
  };
  // 0 is raised to ten seconds, so it behaves like 10. The large values must mean "not yet" and
  // not wrap around: 10000000000 seconds are 10^19 nanoseconds, more than a signed 64-bit count
  // can hold, and the last value is the largest unsigned 64-bit number.
  for (const Row& row : {Row{"0", true}, Row{"10", true}, Row{"10000000000", false},
                         Row{"18446744073709551615", false}}) {
    SCOPED_TRACE(row.autosave_secs);
    store(std::string(R"({"workspace_settled": true, "autosave_secs": )") + row.autosave_secs +
          "}");
    App app(creation, LaunchOptions{});
    ASSERT_TRUE(app.documents().recovery_folder.has_value());
    // The clock below captures this by reference, so assigning to it moves the time on without
    // waiting. Real time still passes underneath, and the 9 second step leaves a second of margin
    // for that.
    std::chrono::steady_clock::duration offset{};
    app.jobs().clock = [&] { return std::chrono::steady_clock::now() + offset; };
    ASSERT_TRUE(app.apply_ui_command(core::Command::DocumentRename{"Edited"}));
    const std::string id = app.active_doc().session_id;
    for (const auto& [after, started] :
         {std::pair{9s, false}, std::pair{10s, row.after_ten_seconds}}) {
      offset = after;
      app.schedule_autosaves();
      EXPECT_EQ(app.jobs().pending_autosaves.empty(), !started)
          << after.count() << " s after the edit";
      // Lets the worker finish writing before the file is looked for below.
      app.wait_for_autosaves(10s);
    }
    EXPECT_EQ(
        std::filesystem::exists(io::recovery_paths(*app.documents().recovery_folder, id).project),
        row.after_ten_seconds);
    // Removes the recovery copy, so nothing from this row is left for the next.
    app.prepare_exit();
  }
}

// Every single-precision number of the preferences, and a few other settings to keep.
constexpr const char* huge_singles = R"({
  "dark_theme": false, "ui_zoom": 1e39, "bucket_tolerance": 7, "polygon_sides": 9, "autosave_secs": 77,
  "recent_files": ["/films/a.kinu"], "workspace": "modern", "workspace_settled": true,
  "timeline_frame_width": 1e39, "classic_frame_width": 1e39,
  "brush": {"size": 5, "color": "#102030", "smoothing": 1e39, "min_width": 1e39, "pressure_gamma": 1e39,
            "taper_start": 1e39, "taper_end": 1e39},
  "pencil": {"size": 3, "color": "#000000", "smoothing": 1e39, "min_width": 1e39, "pressure_gamma": 1e39,
             "taper_start": 1e39, "taper_end": 1e39},
  "raster_brush": {"size": 12, "color": "#000000", "hardness": 1e39, "flow": 1e39, "opacity": 1e39, "spacing": 1e39},
  "onion": {"enabled": true, "opacity": 1e39},
  "classic_onion": {"opacity": 1e39}
})";

TEST_F(StartUp, HugeSingleNumbersLoseNoSettingOverTwoStarts) {
  // 1e39 is a valid double but lies beyond the largest single-precision number, about 3.4e38, so
  // it turns infinite when narrowed. JSON has no way to write infinity, so a value kept like that
  // could make the saved file unreadable at the next start.
  store(huge_singles);
  {
    App first(creation, LaunchOptions{});
    EXPECT_TRUE(first.settings().messages.empty()) << first.settings().messages.front().text;
    EXPECT_FLOAT_EQ(ctx.zoom_factor(), 3.0f) << "the zoom applied";
    first.settings().prefs_dirty = true;
    // 120 is a frame on which pending preferences are saved at once, so the time passed in the
    // call below does not matter.
    first.services().frame_count = 120;
    first.save_prefs_if_due(std::chrono::steady_clock::time_point{});
    EXPECT_TRUE(first.settings().messages.empty());
  }
  // The first App is gone by now, so this one can know the settings only from the file that was
  // written.
  App second(creation, LaunchOptions{});
  EXPECT_TRUE(second.settings().messages.empty()) << second.settings().messages.front().text;
  // The file with this name is where rejected preferences would be set aside; its absence shows
  // that the saved file was read normally.
  EXPECT_FALSE(std::filesystem::exists(dir / "config" / "prefs.json.bad"));
  const prefs::Prefs& p = second.settings().prefs;
  const prefs::Prefs defaults;
  EXPECT_FALSE(p.dark_theme);
  EXPECT_EQ(p.bucket_tolerance, 7u);
  EXPECT_EQ(p.polygon_sides, 9u);
  EXPECT_EQ(p.autosave_secs, 77u);
  EXPECT_EQ(p.recent_files, std::vector<std::string>{"/films/a.kinu"});
  EXPECT_EQ(p.workspace, prefs::WorkspaceKind::Modern);
  EXPECT_TRUE(p.onion.enabled);
  EXPECT_EQ(p.brush.size, 5.0);
  EXPECT_EQ(p.brush.color, (core::Rgba8{0x10, 0x20, 0x30, 255}));
  EXPECT_EQ(p.pencil.size, 3.0);
  // The zoom as applied; every other number as the default record has it.
  EXPECT_EQ(p.ui_zoom, 3.0f);
  EXPECT_EQ(p.timeline_frame_width, defaults.timeline_frame_width);
  EXPECT_EQ(p.classic_frame_width, defaults.classic_frame_width);
  // Brush and pencil have the same numeric fields, so one loop compares both with their own
  // defaults.
  for (const auto& [brush, fallback] :
       {std::pair{p.brush, defaults.brush}, std::pair{p.pencil, defaults.pencil}}) {
    EXPECT_EQ(brush.smoothing, fallback.smoothing);
    EXPECT_EQ(brush.min_width, fallback.min_width);
    EXPECT_EQ(brush.pressure_gamma, fallback.pressure_gamma);
    EXPECT_EQ(brush.taper_start, fallback.taper_start);
    EXPECT_EQ(brush.taper_end, fallback.taper_end);
  }
  EXPECT_EQ(p.raster_brush.hardness, defaults.raster_brush.hardness);
  EXPECT_EQ(p.raster_brush.flow, defaults.raster_brush.flow);
  EXPECT_EQ(p.raster_brush.opacity, defaults.raster_brush.opacity);
  EXPECT_EQ(p.raster_brush.spacing, defaults.raster_brush.spacing);
  EXPECT_EQ(p.onion.opacity, defaults.onion.opacity);
  ASSERT_TRUE(p.classic_onion.has_value());
  EXPECT_EQ(p.classic_onion->opacity, defaults.classic_onion->opacity);
}

// Frames come only for input and deadlines: a change must reach the disk without more of them.
TEST_F(StartUp, ChangedPreferencesAreSavedOnThe120thFrameOrSoonAfterTheChange) {
  const auto prefs_file = dir / "config" / "prefs.json";
  App app(creation, LaunchOptions{});
  const auto t0 = std::chrono::steady_clock::now();
  // Deletes the saved file so that finding one later proves a new save, and flips a real setting
  // so that there is something to write. The frame number chooses the rule that applies: multiples
  // of 120 save at once, others wait.
  const auto change = [&](std::uint64_t frame) {
    std::filesystem::remove(prefs_file);
    app.settings().prefs.show_home = !app.settings().prefs.show_home;
    app.settings().prefs_dirty = true;
    app.services().frame_count = frame;
  };

  change(7);
  // The returned time says how long the caller may wait before it has to call again; an empty
  // value means that nothing is pending.
  EXPECT_EQ(app.save_prefs_if_due(t0), 1500ms) << "the frame that finds it asks for one then";
  EXPECT_EQ(app.save_prefs_if_due(t0 + 1499ms), 1ms);
  EXPECT_FALSE(std::filesystem::exists(prefs_file));
  // Exactly 1500 ms is already due: the file is written in this call and the flag is cleared.
  EXPECT_EQ(app.save_prefs_if_due(t0 + 1500ms), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(prefs_file));
  EXPECT_FALSE(app.settings().prefs_dirty);
  EXPECT_EQ(app.save_prefs_if_due(t0 + 1600ms), std::nullopt) << "nothing changed since";

  // The 120th frame saves at once, as while frames are drawn.
  change(240);
  // 240 is a multiple of 120, so the save comes at once, without the 1500 ms wait.
  EXPECT_EQ(app.save_prefs_if_due(t0 + 2s), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(prefs_file));

  // The time counts from the frame that first found the change, not from the last save.
  change(241);
  EXPECT_EQ(app.save_prefs_if_due(t0 + 60s), 1500ms);
  // One second of the wait that began at 60 s has passed, so half a second is left and the save
  // falls at 61.5 s.
  EXPECT_EQ(app.save_prefs_if_due(t0 + 61s), 500ms);
  EXPECT_FALSE(std::filesystem::exists(prefs_file));
  EXPECT_EQ(app.save_prefs_if_due(t0 + 61500ms), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(prefs_file));
}

// The frame that finds a change asks for the frame that saves it, however long the idle repaint.
TEST_F(StartUp, AFrameThatFindsChangedPreferencesAsksForAnotherSoon) {
  ui::HeadlessFrames frames;
  ui::CreationContext made{nullptr, &frames.context()};
  App app(made, LaunchOptions{});
  // The first frames follow each other at once until the picture settles; the Classic workspace's
  // first one also keeps its tool among the preferences.
  for (int i = 0; i < 10 && frames.next_frame_in() == 0ms; ++i) frames.frame(app, {}, {});
  // Clears what the first frames may have marked as changed, so the next frame shows the plain
  // idle delay.
  app.settings().prefs_dirty = false;
  frames.frame(app, {}, {});
  // The idle delay is longer than the 1500 ms of a pending save. A delay within that limit further
  // down must therefore come from the changed preferences.
  EXPECT_GT(frames.next_frame_in(), 2s) << "idle";
  app.settings().prefs.show_home = !app.settings().prefs.show_home;
  app.settings().prefs_dirty = true;
  frames.frame(app, {}, {});
  EXPECT_GT(frames.next_frame_in(), 0ms);
  EXPECT_LE(frames.next_frame_in(), 1500ms);
}

TEST_F(StartUp, NamedPipesAreNeverOpenedForReading) {
  {
    SCOPED_TRACE("as the preferences file: the defaults, without a word");
    // Opening a named pipe for reading normally blocks until something writes to it, so a start-up
    // that tried would hang here. The file type has to be checked before the file is opened.
    io::testing::WatchedPipe pipe(dir / "config" / "prefs.json");
    ASSERT_TRUE(pipe.made());
    App app(creation, LaunchOptions{});
    EXPECT_TRUE(app.settings().messages.empty());
    EXPECT_EQ(app.settings().prefs, prefs::Prefs{});
    EXPECT_FALSE(pipe.opened_for_reading());
    // The pipe must not be treated as a damaged preferences file and moved aside either.
    EXPECT_FALSE(std::filesystem::exists(dir / "config" / "prefs.json.bad"));
  }
  // Takes the pipe away so that the second case starts without preferences and fails, if it does,
  // for the project alone.
  std::filesystem::remove(dir / "config" / "prefs.json");
  {
    SCOPED_TRACE("as a project named on the command line");
    io::testing::WatchedPipe pipe(dir / "pipe.kinu");
    ASSERT_TRUE(pipe.made());
    LaunchOptions options;
    options.project_paths = {dir / "pipe.kinu"};
    App app(creation, options);
    ASSERT_EQ(app.documents().docs.size(), 1u);
    ASSERT_FALSE(app.settings().messages.empty());
    EXPECT_EQ(app.settings().messages.front().level, notices::NoticeLevel::Error);
    EXPECT_EQ(app.settings().messages.front().text,
              "Could not open '" + (dir / "pipe.kinu").string() +
                  "': File error: 'pipe.kinu' is a named pipe, not a file");
    EXPECT_FALSE(pipe.opened_for_reading());
  }
}

// The application without start-up

struct Shell : ::testing::Test {
  App app;
  ui::Context ctx;
  ui::WindowFrame frame;

  void SetUp() override {
    app.documents().docs.emplace_back(core::fixture::scene(), std::nullopt);
    // Marks the scene as saved at its present revision; otherwise it would count as changed from
    // the start and its title would carry the star.
    app.documents().docs.front().history.set_saved_revision(
        app.documents().docs.front().history.revision());
  }
  doc::DocSession& session() { return app.active_doc_mut(); }
  // The events as one frame's input.
  void keys(std::vector<ui::Event> events) {
    ui::RawInput input;
    input.events = events;
    // The handler is given the events as the context holds them once the frame has begun, as in a
    // running frame, and not the vector passed in.
    ctx.begin_frame(frame, std::move(input), 1.0f);
    app.handle_keys(ctx, ctx.input().events);
  }
};

ui::Event key(ui::Key k, bool shift = false, bool ctrl = false, bool repeat = false) {
  ui::Modifiers m;
  m.shift = shift;
  // Sets the command modifier together with Ctrl, as the two go together outside macOS; a shortcut
  // may be matched against either.
  m.ctrl = m.command = ctrl;
  return ui::KeyEvent{k, k, true, repeat, m};
}

TEST_F(Shell, ShiftRightNudgesTheSelectionByTenAsOneCommand) {
  const auto& layer = *session().history.document().root.layers.front();
  ASSERT_FALSE(layer.keys.empty());
  std::vector<core::ElementId> ids;
  for (const auto& e : layer.keys.begin()->second->elements) ids.push_back(e->id());
  ASSERT_GE(ids.size(), 2u);
  session().active_layer_id = layer.id;
  session().selection = {ids[0], ids[1]};
  const std::size_t steps = session().history.undo_steps().size();
  keys({key(ui::Key::Right, true)});
  // Two elements move, but in a single command, so one undo takes both back.
  EXPECT_EQ(session().history.undo_steps().size(), steps + 1);
  keys({key(ui::Key::Right, false, true)});  // Ctrl+Right is bound to nothing: no move
  EXPECT_EQ(session().history.undo_steps().size(), steps + 1);
  keys({key(ui::Key::Left, false, false, true),
        key(ui::Key::Left, false, false, true)});  // each repeat moves
  // One step from the first nudge and one from each of the two repeats. The Ctrl+Right between
  // them added none.
  EXPECT_EQ(session().history.undo_steps().size(), steps + 3);
  keys({key(ui::Key::Escape)});
  EXPECT_TRUE(session().selection.empty());
}

TEST_F(Shell, KeysRunTheirActionsAndHeldKeysOnlyStepFrames) {
  app.views().tool_state.tool = tools::ToolKind::Selection;
  keys({key(ui::Key::E)});
  EXPECT_EQ(app.views().tool_state.tool, tools::ToolKind::Eraser);
  keys({key(ui::Key::V, false, false, true)});  // held: only Next and Previous Frame repeat
  EXPECT_EQ(app.views().tool_state.tool, tools::ToolKind::Eraser);
  app.views().tool_state.gesture = tools::gesture::Pan{};
  keys({key(ui::Key::H)});
  EXPECT_EQ(app.views().tool_state.tool, tools::ToolKind::Hand);
  EXPECT_TRUE(
      tools::gesture_idle(app.views().tool_state.gesture));  // choosing a tool drops the gesture
}

TEST_F(Shell, TheStartScreenRunsOnlyNewOpenAndQuit) {
  app.dialogs().home_visible = true;
  app.views().tool_state.tool = tools::ToolKind::Selection;
  keys({key(ui::Key::E)});
  // The key is swallowed without a notice: a shortcut that does not apply on the start screen is
  // not reported as refused.
  EXPECT_EQ(app.views().tool_state.tool, tools::ToolKind::Selection);
  EXPECT_TRUE(app.settings().messages.empty());
  keys({key(ui::Key::N, false, true)});  // New runs: its dialog opens over the start screen
  EXPECT_TRUE(app.settings().messages.empty());
  ASSERT_TRUE(app.dialogs().dialog.has_value());
  EXPECT_TRUE(std::holds_alternative<dialogs::dialog::NewDocument>(*app.dialogs().dialog));
  EXPECT_TRUE(app.dialogs().home_visible);  // New keeps the start screen
}

TEST_F(Shell, RunActionRefusesWithTheReasonAndClosesTheStartScreen) {
  app.dialogs().home_visible = true;
  app.run_action(actions::ActionId::Undo);
  EXPECT_FALSE(app.dialogs().home_visible);  // even a refused action closes it
  ASSERT_EQ(app.settings().messages.size(), 1u);
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Warn);
  EXPECT_EQ(app.settings().messages.back().text, "Undo: Nothing to undo.");
  app.run_action(actions::ActionId::ToggleOnion);
  EXPECT_TRUE(app.settings().prefs.onion.enabled);
  EXPECT_TRUE(app.settings().prefs_dirty);
  app.run_action(actions::ActionId::ToggleCameraPreview);
  // The preview is switched on even though there is no camera layer; the notice explains why the
  // picture does not change.
  EXPECT_TRUE(app.views().camera_preview);
  EXPECT_EQ(
      app.settings().messages.back().text,
      "There is no camera layer yet (Insert \u203a New Camera Layer); the preview shows the stage as is.");
}

TEST_F(Shell, EveryActionOfTheVocabularyHasItsHandler) {
  // Goes through the ids by number, so an action added to the vocabulary is covered without
  // touching this test. Being refused for a reason of its own is fine here; the general "not
  // available" reason is what an action without a handler gives.
  for (std::size_t i = 0; i < actions::action_count; ++i) {
    const actions::MenuCommand action(static_cast<actions::ActionId>(i));
    SCOPED_TRACE(actions::command_label(action));
    EXPECT_NE(app.action_refusal_reason(action),
              std::optional<std::string>(actions::not_available_reason));
  }
}

TEST_F(Shell, HomeStopsALoopingPlaybackCancelsTheGestureAndReadsTheRecentFilesAgain) {
  app.settings().prefs.loop_playback = true;
  app.start_playback();
  ASSERT_TRUE(app.media().playback.has_value());
  // 2.4 frames at 24 fps, and more on a loaded machine: the frame reached is the one to keep.
  app.media().playback->started -= 100ms;
  app.advance_playback(frame);
  const std::uint32_t reached = session().current_frame;
  ASSERT_NE(reached, 0u) << "the playback moved on";
  app.views().tool_state.gesture = tools::gesture::Pan{};
  // Stands for a list that was loaded earlier. Going home has to drop it, or the start screen
  // would go on showing the old files.
  app.dialogs().home->loads.loaded_paths = std::vector<std::string>{"/films/a.kinu"};
  const auto shown_details = app.dialogs().home->loads.details;
  app.run_action(actions::ActionId::ShowHome);
  EXPECT_TRUE(app.dialogs().home_visible);
  EXPECT_FALSE(app.media().playback.has_value());
  EXPECT_TRUE(tools::gesture_idle(app.views().tool_state.gesture));
  EXPECT_FALSE(app.dialogs().home->loads.loaded_paths.has_value())
      << "the next frame of the start screen loads them";
  EXPECT_NE(app.dialogs().home->loads.details, shown_details)
      << "the details shown before are gone";
  // Behind the start screen nothing moves on.
  app.advance_playback(frame);
  EXPECT_EQ(session().current_frame, reached);
}

TEST_F(Shell, ThePlaybackClockReadForALaterTimeGivesTheFrameShownThen) {
  // Ten frames at 24 fps from frame 0.
  struct Row {
    const char* name;
    bool loop;
    std::chrono::milliseconds after;
    std::uint32_t frame;
    bool stops;
  };
  // At 24 fps, 100 ms are 2.4 frames, which shows frame 2. 500 ms are 12 frames, past the ten
  // there are: without looping the last frame, 9, is held and the playback is to stop, while with
  // looping 12 wraps around to 2.
  for (const Row& row :
       {Row{"at the start", false, 0ms, 0, false}, Row{"2.4 frames on", false, 100ms, 2, false},
        Row{"past the end", false, 500ms, 9, true},
        Row{"past the end of a loop", true, 500ms, 2, false}}) {
    SCOPED_TRACE(row.name);
    app.settings().prefs.loop_playback = row.loop;
    app.start_playback();
    ASSERT_TRUE(app.media().playback.has_value());
    // Asks for a moment relative to the start, so the answer does not depend on how long the test
    // takes to get here.
    const auto at = app.playback_at(app.media().playback->started + row.after);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->frame, row.frame);
    EXPECT_EQ(at->stops, row.stops);
    app.stop_playback();
  }
  EXPECT_FALSE(app.playback_at(std::chrono::steady_clock::now())) << "nothing plays";
}

TEST_F(Shell, EscapeClosesTheDialogBeforeTheLayerPropertiesWindow) {
  const core::Layer& layer = *session().history.document().root.layers.front();
  const auto escape = [&] { keys({key(ui::Key::Escape)}); };
  timeline_classic::open_layer_properties(ctx, session(), layer);
  // With both open, one Escape must close one thing only, which is why the window is checked for
  // still showing afterwards.
  app.dialogs().dialog = dialogs::dialog::About{};
  escape();
  EXPECT_FALSE(app.dialogs().dialog.has_value()) << "the dialog takes precedence";
  EXPECT_TRUE(timeline_classic::layer_properties_showing(ctx));
  timeline_classic::open_layer_properties(ctx, session(), layer);  // still shown in the frame after
  escape();
  EXPECT_FALSE(timeline_classic::layer_properties_showing(ctx));
}

TEST_F(Shell, TitleEveryThirtyFramesAndTheRepaintCadence) {
  struct Row {
    std::uint64_t frame;
    bool set;
  };
  // The title is set on frame 1 and every 30 frames from there, at 31 and 61. Frame 30 itself is
  // not one of them, and the title stays the same throughout, so no other reason to set it comes
  // in.
  for (const Row& row :
       {Row{1, true}, Row{2, false}, Row{30, false}, Row{31, true}, Row{61, true}}) {
    SCOPED_TRACE(row.frame);
    ui::WindowFrame f;
    app.services().frame_count = row.frame;
    app.set_title(f);
    // The title is one of the frame's window commands; the shell applies it.
    EXPECT_EQ(f.title().has_value(), row.set);
    if (row.set) {
      EXPECT_EQ(*f.title(), "Scene \u2014 Velmora Zizuvora");
    }
  }
  EXPECT_EQ(app.idle_repaint_delay(), 5000ms);
  app.jobs().job = jobs::spawn_job("Export Audio (WAV)",
                                   [](jobs::JobContext&) -> jobs::JobResult { return "written."; });
  // While a job runs the repaint comes every 100 ms instead of every 5 seconds, so that its
  // progress and end are noticed soon.
  EXPECT_EQ(app.idle_repaint_delay(), 100ms);
  // Polling is what takes the finished job out of its slot. The limit of 10000 rounds keeps a
  // stuck job from hanging the test.
  for (int i = 0; i < 10000 && app.jobs().job; ++i) {
    app.poll_job();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(app.jobs().job.has_value());
  EXPECT_EQ(app.settings().messages.back().text, "Export Audio (WAV): written.");
  EXPECT_EQ(app.idle_repaint_delay(), 5000ms);
}

// Frames drawn on demand may be minutes apart: a title that changed is set in the frame it changes.
TEST_F(Shell, TitleFollowsTheDocumentInTheFrameItChanges) {
  const auto title_of_frame = [&](std::uint64_t frame) {
    ui::WindowFrame f;
    app.services().frame_count = frame;
    app.set_title(f);
    return f.title();
  };
  ASSERT_EQ(title_of_frame(1), "Scene \u2014 Velmora Zizuvora");
  EXPECT_EQ(title_of_frame(2), std::nullopt) << "unchanged";
  // With no saved revision at all the document counts as unsaved, which adds the star. Frame 3 is
  // not one of the regular title frames, so the change itself has to cause the update.
  session().history.set_saved_revision(std::nullopt);
  EXPECT_EQ(title_of_frame(3), "Scene* \u2014 Velmora Zizuvora");
  EXPECT_EQ(title_of_frame(4), std::nullopt);
  session().history.set_saved_revision(session().history.revision());
  EXPECT_EQ(title_of_frame(5), "Scene \u2014 Velmora Zizuvora")
      << "saved: no longer shown as unsaved";
  // Nothing has changed since frame 5, but frame 31 is a regular title frame and sets the same
  // text again.
  EXPECT_EQ(title_of_frame(31), "Scene \u2014 Velmora Zizuvora")
      << "and every 30th frame as before";
}

TEST_F(Shell, AutosavesOncePerIntervalAndOnlyAfterChanges) {
  const auto dir = fresh_dir("autosave");
  app.documents().recovery_folder = dir / "recovery";
  app.settings().prefs.autosave_secs = 3;  // acts as 10
  app.documents().docs.clear();
  app.documents().docs.emplace_back(core::Document::create("Sketch", 64, 48, 24, 1), std::nullopt);
  // Taken after the list of documents was rebuilt, since clearing it would leave an earlier
  // reference dangling.
  doc::DocSession& s = session();
  // A new document without changes is not autosaved, so an edit is needed first.
  ASSERT_TRUE(app.apply_ui_command(core::Command::DocumentRename{"Sketch 2"}));  // unsaved now
  app.settings().messages.clear();
  // Moving the last autosave back stands in for waiting. Nine seconds are more than the 3 in the
  // preferences but less than the least interval of ten, so nothing may start yet.
  s.last_autosave = std::chrono::steady_clock::now() - 9s;
  app.schedule_autosaves();
  EXPECT_TRUE(app.jobs().pending_autosaves.empty());
  s.last_autosave = std::chrono::steady_clock::now() - 11s;
  app.schedule_autosaves();
  ASSERT_EQ(app.jobs().pending_autosaves.size(), 1u);
  // The copy is written on a worker and stays pending until it is collected, so the loop collects
  // until the list is empty, for a limited number of rounds.
  for (int i = 0; i < 10000 && !app.jobs().pending_autosaves.empty(); ++i) {
    app.collect_autosaves();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(app.jobs().pending_autosaves.empty());
  EXPECT_TRUE(app.settings().messages.empty());  // a success is silent
  // The copy is named after the session id and not after the document, so documents with equal
  // names do not overwrite each other's copies.
  EXPECT_TRUE(std::filesystem::exists(dir / "recovery" /
                                      (io::sanitize_session_id(s.session_id) + ".kinu")));
  // Unchanged since that attempt: no second autosave however long it waits.
  s.last_autosave = std::chrono::steady_clock::now() - 60s;
  app.schedule_autosaves();
  EXPECT_TRUE(app.jobs().pending_autosaves.empty());
  // The orderly end removes the recovery copy of every open document.
  app.prepare_exit();
  EXPECT_FALSE(std::filesystem::exists(dir / "recovery" /
                                       (io::sanitize_session_id(s.session_id) + ".kinu")));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kinu::app
