// The GUI-script player: the start delay, one batch of input per frame, the log lines of steps
// and failures, exit, the stage-point mapping, colours and state steps, the screenshot writer,
// and the state report of a small document.
#include "gui_script/player.hpp"
#include "gui_script/state_report.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "doc/stage_view.hpp"
#include "util/png.hpp"

namespace kinu::app::gui_script {
namespace {

using core::Pt;
namespace fs = std::filesystem;

// The process id in the name keeps test processes running side by side apart. Clearing first
// matters because an aborted run never reaches its own removal, and a later process may get the
// same id; the folder is therefore empty on return.
fs::path fresh_folder(const std::string& tag) {
  fs::path dir =
      fs::temp_directory_path() / ("kinu-gui-script-" + tag + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Reads the bytes as they are, without newline translation. A file that cannot be opened reads as
// an empty string, so a missing log shows up as a failed comparison and not as an exception.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Stands in for the program behind the player: it keeps the colours, notices and exit requests the
// player hands over, so that a test can check them after the run. Nothing here acts on them; an
// exit is only counted.
class FakeHost final : public PlayerHost {
 public:
  explicit FakeHost(doc::DocSession* s) : session(s) {}
  doc::DocSession* active_session() override { return session; }
  // An absent colour leaves the current one as it is, which is how a `null` in a colours step
  // keeps stroke or fill.
  void set_colours(std::optional<core::Rgba8> s, std::optional<core::Rgba8> f) override {
    if (s) stroke = *s;
    if (f) fill = *f;
  }
  // Only the session and a fixed tool name go into the report, so two state steps in a row have
  // nothing in the host that could differ between them.
  core::json::Value state_report() override {
    StateInputs in;
    in.session = session;
    in.tool = "Selection";
    return gui_state_json(in);
  }
  void error_notice(std::string text) override { notices.push_back(std::move(text)); }
  void exit_program() override { ++exits; }

  // Not owned: the session has to outlive the host.
  doc::DocSession* session;
  // Stroke and fill start at different values, so a test can tell an untouched colour from one
  // that was set, and the two from each other.
  core::Rgba8 stroke{0, 0, 0, 255};
  core::Rgba8 fill{1, 2, 3, 255};
  std::vector<std::string> notices;
  int exits = 0;
};

// Gives each test its own folder, a stage area of known place, a session and a fake host. A test
// turns script text into a run with `run_of`, steps it to its end with `play`, then compares the
// frames' events, the log text and what the host recorded.
struct GuiScriptPlayer : ::testing::Test {
  void SetUp() override {
    dir = fresh_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A stage area of 800 × 600 points at (100, 50), the view at zoom 1 and pan (40, 40).
    doc::store_last_canvas_rect(ui::ScreenRect{{100, 50}, {900, 650}});
  }
  void TearDown() override {
    // The canvas rectangle is kept outside the fixture, so it would carry over into the next test
    // of this process, where points must not map before a layout is stored.
    doc::reset_last_canvas_rect();
    fs::remove_all(dir);
  }
  // The temporary stream is destroyed at the end of its statement, which flushes and closes the
  // file before it is loaded. Calling this again in one test overwrites the script, and the log
  // starts afresh with the new run.
  GuiScriptRun run_of(std::string script) {
    const fs::path path = dir / "steps.json";
    std::ofstream(path, std::ios::binary) << script;
    return load_gui_script(path);
  }
  // Frames until the run ends (at most `limit`), each frame's added events kept.
  std::vector<std::vector<ui::Event>> play(GuiScriptRun& run, std::size_t limit = 1000) {
    std::vector<std::vector<ui::Event>> frames;
    // The limit keeps a run that never finishes from hanging the test; the frame count then fails
    // the comparison instead.
    for (std::size_t i = 0; i < limit; ++i) {
      ui::RawInput input;
      // Two pixels a point makes a mix-up of window pixels and points visible in the expected
      // positions.
      input.pixels_per_point = 2;
      const bool more = play_frame(run, host, ctx, input);
      // The frame is kept before the end is checked, so the one that finishes the run counts too.
      // That is the last `+ 1` in the frame counts of the tests.
      frames.push_back(std::move(input.events));
      if (!more) break;
    }
    return frames;
  }
  std::string log() const { return read_text(dir / "steps.json.log"); }

  fs::path dir;
  doc::DocSession session{core::Document::create("Doc", 640, 480, 24, 1), std::nullopt};
  // Declared after the session, whose address it takes, so it is also destroyed before it.
  FakeHost host{&session};
  ui::Context ctx;
};

// Blanks and a newline around the array do not matter to the loader. The delay passes even when
// there is nothing to play, and the finish takes a frame of its own.
TEST_F(GuiScriptPlayer, AnEmptyScriptWaitsThirtyFramesThenFinishes) {
  GuiScriptRun run = run_of(" []\n");
  const auto frames = play(run);
  ASSERT_EQ(frames.size(), start_delay_frames + 1);
  for (const auto& f : frames) EXPECT_TRUE(f.empty());
  EXPECT_EQ(log(), "finished: 0 steps\n");
  EXPECT_TRUE(host.notices.empty());
}

// The window's own input of every frame is kept while a run plays, unchanged and first; the
// frame's batch follows it, so the user and the script both act, in that order.
TEST_F(GuiScriptPlayer, TheWindowsOwnInputIsKeptAndTheBatchFollowsIt) {
  GuiScriptRun run = run_of(R"([{"do": "click_px", "at": [40, 60]}])");
  const std::vector<ui::Event> window = {
      ui::PointerMovedEvent{{300, 200}},
      ui::PointerButtonEvent{{300, 200}, ui::PointerButton::Primary, true, {}},
      ui::KeyEvent{ui::Key::A, std::nullopt, true, false, {}}, ui::TextEvent{"x"},
      ui::FocusEvent{true}};
  std::vector<ui::Event> added;
  std::size_t frames = 0;
  // Written out instead of calling `play`, because here every frame must start with events of the
  // window's own.
  for (bool more = true; more && frames < 1000; ++frames) {
    ui::RawInput input;
    input.pixels_per_point = 2;
    input.events = window;
    more = play_frame(run, host, ctx, input);
    // Has to stop the test when it fails: the comparison and the iterator offset below both rely
    // on at least this many events being there.
    ASSERT_GE(input.events.size(), window.size()) << "frame " << frames;
    EXPECT_TRUE(std::equal(window.begin(), window.end(), input.events.begin()))
        << "frame " << frames;
    added.insert(added.end(), input.events.begin() + static_cast<std::ptrdiff_t>(window.size()),
                 input.events.end());
  }
  EXPECT_EQ(frames, start_delay_frames + 6u)
      << "the delay, the step, its four batches and the finish";
  // The click at window pixel (40, 60) is (20, 30) in points at two pixels a point.
  const ui::Vec2 at{20, 30};
  // One row for each of the click's four batches: move, press, release and an empty one. Each
  // opens with the state of the modifiers, here none held.
  const std::vector<ui::Event> clicked = {
      ui::ModifiersEvent{}, ui::PointerMovedEvent{at},
      ui::ModifiersEvent{}, ui::PointerButtonEvent{at, ui::PointerButton::Primary, true, {}},
      ui::ModifiersEvent{}, ui::PointerButtonEvent{at, ui::PointerButton::Primary, false, {}},
      ui::ModifiersEvent{}};
  EXPECT_EQ(added, clicked);
}

// A script that cannot be loaded still gives a run, one with no steps. It plays like an empty
// script, and the reason stands as the first line of its log.
TEST_F(GuiScriptPlayer, AScriptThatCannotBeReadLogsWhyAndRunsNoStep) {
  struct Row {
    const char* name;
    std::string text;  // none: no file
    std::string first_line;
  };
  // The last two rows fail at different stages: a map where the array of steps belongs, and bytes
  // that are not text at all. The first loads normally, so its log has no error line.
  const Row rows[] = {
      {"two byte-order marks are dropped", "\xEF\xBB\xBF\xEF\xBB\xBF[]", ""},
      {"a single step without the array", R"({"do": "exit"})",
       "ERROR could not read the script: invalid type: map, expected a sequence at line 1 column 0\n"},
      {"not UTF-8", "[\"\xFF\"]",
       "ERROR could not read the script: stream did not contain valid UTF-8\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GuiScriptRun run = run_of(row.text);
    EXPECT_TRUE(run.steps.empty());
    play(run);
    EXPECT_EQ(log(), row.first_line + "finished: 0 steps\n");
  }
  // This run is never played, so its log shows that the error is written while loading; the
  // finished line would come only from playing.
  GuiScriptRun missing = load_gui_script(dir / "none.json");
  EXPECT_EQ(read_text(dir / "none.json.log"),
            "ERROR could not read the script: No such file or directory\n");
}

TEST_F(GuiScriptPlayer, AKeyStepPlaysPressReleaseAndAnEmptyFrameOnePerFrame) {
  // The two steps use both spellings, an object with named fields and an array with the values in
  // order. The `true` after the key name in the array stands for Ctrl.
  GuiScriptRun run =
      run_of(R"([{"do": "key", "key": "K", "alt": true}, ["key", "ArrowRight", true]])");
  const auto frames = play(run);
  // 30 frames of delay, then per step: the step's frame and its three batches; then the end.
  ASSERT_EQ(frames.size(), start_delay_frames + 4 + 4 + 1);
  ui::Modifiers alt;
  alt.alt = true;
  const std::vector<ui::Event> press{ui::ModifiersEvent{alt},
                                     ui::KeyEvent{ui::Key::K, std::nullopt, true, false, alt}};
  const std::vector<ui::Event> release{ui::ModifiersEvent{alt},
                                       ui::KeyEvent{ui::Key::K, std::nullopt, false, false, alt}};
  // The frame that starts a step only logs and queues; its first input goes out one frame later.
  EXPECT_TRUE(frames[start_delay_frames].empty());
  EXPECT_EQ(frames[start_delay_frames + 1], press);
  EXPECT_EQ(frames[start_delay_frames + 2], release);
  // The closing batch reports no modifiers, so Alt does not stay held for the next step.
  EXPECT_EQ(frames[start_delay_frames + 3], std::vector<ui::Event>{ui::ModifiersEvent{}});
  // Ctrl sets both `ctrl` and `command` in the events.
  ui::Modifiers ctrl;
  ctrl.ctrl = true;
  ctrl.command = true;
  // The first step takes the frames at offsets 0 to 3 after the delay and the second starts at 4,
  // so its press is at 5. Element 0 of that batch is the modifiers event, the key comes after it.
  EXPECT_EQ(frames[start_delay_frames + 5][1],
            ui::Event(ui::KeyEvent{ui::Key::Right, std::nullopt, true, false, ctrl}));
  EXPECT_EQ(log(), "1: key K\n2: key ArrowRight\nfinished: 2 steps\n");
}

TEST_F(GuiScriptPlayer, AFailedStepSkipsTheRestWithItsNoticeAndTheRunStaysOpen) {
  struct Row {
    const char* name;
    std::string step;
    std::string message;
  };
  // The stage's (0, 0) lies at (140, 90) in the window, so (5000, 5000) falls right of and below
  // the area and (0, -500) lands at y = -410, above it. The row with the single point (9000, 1)
  // breaks two rules and reports the position, so points are mapped before they are counted. With
  // two bad colours the stroke is named, quoted with its blanks.
  const Row rows[] = {
      {"click off the stage", R"({"do": "click_doc", "at": [5000, 5000]})",
       "document point [5000.0, 5000.0] is not on the visible stage"},
      {"unknown key", R"({"do": "key", "key": "Nope\"\n"})", "unknown key name \"Nope\\\"\\n\""},
      {"drag off the stage", R"({"do": "drag_doc", "from": [0, 0], "to": [0, -500]})",
       "document points [0.0, 0.0] / [0.0, -500.0] are not on the visible stage"},
      {"one drag point", R"({"do": "drag_path_doc", "points": [[1, 1]]})",
       "drag_path_doc needs at least two points"},
      {"one drag point off the canvas", R"({"do": "drag_path_doc", "points": [[9000, 1]]})",
       "some drag_path_doc points are not on the visible stage"},
      {"zoom of 0", R"({"do": "zoom", "percent": 0, "at": [0, 0]})",
       "zoom: no stage yet, or a zoom of 0"},
      {"bad stroke and fill", R"({"do": "colors", "stroke": " #fff ", "fill": "blue"})",
       "colour ' #fff ' is not #rrggbb"},
      {"good stroke, bad fill", R"({"do": "colors", "stroke": "#ff8800", "fill": "blue"})",
       "colour 'blue' is not #rrggbb"},
      {"state in a missing folder", R"({"do": "state", "path": "/nonexistent-folder/s.json"})",
       "state /nonexistent-folder/s.json: No such file or directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The host is shared by all rows, so the notice of the previous one has to go first.
    host.notices.clear();
    // The exit step behind the failing one is the probe: had it run, the host would have counted
    // an exit.
    GuiScriptRun run = run_of("[" + row.step + R"(, {"do": "exit"}])");
    const auto frames = play(run);
    // One frame for the step that fails and one for the finish; nothing was queued in between. The
    // finished line counts the failed step but not the skipped one.
    EXPECT_EQ(frames.size(), start_delay_frames + 2);
    EXPECT_EQ(log(),
              "1: ERROR " + row.message + "; the remaining steps are skipped\nfinished: 1 steps\n");
    EXPECT_EQ(host.notices, std::vector<std::string>{"GUI script step 1: " + row.message});
    EXPECT_EQ(host.exits, 0);
    // Matters most for the good stroke with the bad fill: both texts are parsed before either
    // colour is set, so a failing step changes neither.
    EXPECT_EQ(host.stroke, (core::Rgba8{0, 0, 0, 255}));
  }
}

TEST_F(GuiScriptPlayer, ExitLogsAndClosesWithoutAFinishedLine) {
  GuiScriptRun run = run_of(R"([["exit"], ["wait"]])");
  const auto frames = play(run);
  // The exit step ends the run in its own frame, with no further frame for a finish, and the wait
  // behind it is neither run nor logged.
  EXPECT_EQ(frames.size(), start_delay_frames + 1);
  EXPECT_EQ(host.exits, 1);
  EXPECT_EQ(log(), "1: exit\n");
}

TEST_F(GuiScriptPlayer, StagePointsMapThroughTheViewOntoTheCanvas) {
  // The stage origin lies at the area's corner plus the pan.
  GuiScriptRun run =
      run_of(R"([{"do": "click_doc", "at": [10, 20.25], "right": true, "shift": true}])");
  const auto frames = play(run);
  ASSERT_EQ(frames.size(), start_delay_frames + 6);
  ui::Modifiers shift;
  shift.shift = true;
  // Area corner plus pan plus point at zoom 1: 100 + 40 + 10 = 150 across and 50 + 40 + 20.25 =
  // 110.25 down.
  const ui::Vec2 p{150, 110.25f};
  EXPECT_EQ(frames[start_delay_frames + 1],
            (std::vector<ui::Event>{ui::ModifiersEvent{shift}, ui::PointerMovedEvent{p}}));
  EXPECT_EQ(frames[start_delay_frames + 2],
            (std::vector<ui::Event>{
                ui::ModifiersEvent{shift},
                ui::PointerButtonEvent{p, ui::PointerButton::Secondary, true, shift}}));
  EXPECT_EQ(frames[start_delay_frames + 3],
            (std::vector<ui::Event>{
                ui::ModifiersEvent{shift},
                ui::PointerButtonEvent{p, ui::PointerButton::Secondary, false, shift}}));
  // The document point is logged in full, the window point to one decimal, which turns 110.25 into
  // 110.2.
  EXPECT_EQ(log(), "1: click_doc [10.0, 20.25] at window point [150.0 110.2]\nfinished: 1 steps\n");
  // The area's edges count as inside; beyond them, and before any layout, nothing maps.
  EXPECT_EQ(gui_step_point_to_window(session, Pt{760, 560}), (ui::Vec2{900, 650}));
  EXPECT_FALSE(gui_step_point_to_window(session, Pt{760.5, 560}));
  EXPECT_FALSE(gui_step_point_to_window(session, Pt{std::nan(""), 0}));
  doc::reset_last_canvas_rect();
  EXPECT_FALSE(gui_step_point_to_window(session, Pt{0, 0}));
}

// The number in the step is how many moves lie between press and release. Zero is played as one,
// since the pointer still has to reach the target.
TEST_F(GuiScriptPlayer, DragsMoveInEvenStepsEndingOnTheTarget) {
  struct Row {
    std::uint32_t steps;
    std::size_t moves;
  };
  for (const Row row : {Row{0, 1}, Row{1, 1}, Row{6, 6}}) {
    SCOPED_TRACE(row.steps);
    GuiScriptRun run =
        run_of(R"([["drag_doc", [0, 0], [30, 60], )" + std::to_string(row.steps) + "]]");
    const auto frames = play(run);
    // Move, press, the moves, release and an empty frame.
    ASSERT_EQ(frames.size(), start_delay_frames + 1 + 2 + row.moves + 2 + 1);
    // Offset 0 is the step's frame, 1 the move to the start and 2 the press, so the moves run from
    // 3 to 2 + `moves` and the release follows. The target (30, 60) is at (140 + 30, 90 + 60) =
    // (170, 150).
    const auto& last_move = frames[start_delay_frames + 2 + row.moves];
    EXPECT_EQ(last_move.back(), ui::Event(ui::PointerMovedEvent{ui::Vec2{170, 150}}));
    const auto& release = frames[start_delay_frames + 3 + row.moves];
    EXPECT_EQ(release.back(), ui::Event(ui::PointerButtonEvent{
                                  ui::Vec2{170, 150}, ui::PointerButton::Primary, false, {}}));
  }
}

TEST_F(GuiScriptPlayer, LongWaitsAndDragsAreMadeOneFrameAtATime) {
  // 4294967295 is the largest 32-bit count. Queuing a batch for each of those frames up front
  // would exhaust memory, so a wait or a drag has to stay a single pending entry that yields one
  // batch at a time.
  GuiScriptRun run =
      run_of(R"([["wait", 4294967295], ["drag_doc", [0, 0], [10, 10], 4294967295]])");
  // Without the delay the very first frame runs the wait step.
  run.delay = 0;
  ui::RawInput input;
  ASSERT_TRUE(play_frame(run, host, ctx, input));
  EXPECT_EQ(run.pending.size(), 1u);
  for (int i = 0; i < 3; ++i) {
    ui::RawInput frame;
    ASSERT_TRUE(play_frame(run, host, ctx, frame));
    // The modifiers event is added by `play_frame`: the batches taken straight from the queue
    // below have none.
    EXPECT_EQ(frame.events, std::vector<ui::Event>{ui::ModifiersEvent{}});
  }
  // Two empty frames, then a drag in two moves beginning with move 1: halfway at (5, 10), then the
  // target itself.
  std::deque<PendingInput> pending{EmptyFrames{2}, DragMoves{{0, 0}, {10, 20}, 2, 1, {}}};
  EXPECT_EQ(take_pending_batch(pending)->events.size(), 0u);
  EXPECT_EQ(take_pending_batch(pending)->events.size(), 0u);
  EXPECT_EQ(take_pending_batch(pending)->events,
            (std::vector<ui::Event>{ui::PointerMovedEvent{{5, 10}}}));
  EXPECT_EQ(take_pending_batch(pending)->events,
            (std::vector<ui::Event>{ui::PointerMovedEvent{{10, 20}}}));
  // Used-up entries leave the queue, and an empty queue gives no batch, which differs from a batch
  // without events.
  EXPECT_FALSE(take_pending_batch(pending));
}

TEST_F(GuiScriptPlayer, WindowPixelsAreDividedByThePixelsPerPoint) {
  GuiScriptRun run = run_of(
      R"([{"do": "click_px", "at": [10, 20], "right": true}, ["hover_px", [0.5, 3]], ["wait", 0]])");
  const auto frames = play(run);
  EXPECT_EQ(frames[start_delay_frames + 1].back(),
            ui::Event(ui::PointerMovedEvent{ui::Vec2{5, 10}}));
  // The log repeats the pixels as the script gave them, not the points they were turned into.
  EXPECT_EQ(
      log(),
      "1: click_px [10.0, 20.0] (right)\n2: hover_px [0.5, 3.0]\n3: wait 0\nfinished: 3 steps\n");
  // Click: four batches; hover: two; wait 0: none; each step a frame of its own.
  EXPECT_EQ(frames.size(), start_delay_frames + 5 + 3 + 1 + 1);
}

TEST_F(GuiScriptPlayer, ColoursAndZoomAct) {
  GuiScriptRun run = run_of(
      R"([{"do": "colors", "stroke": " ff8800 ", "fill": null}, ["colors", null, "#ff880080"], ["zoom", 12.5, [100, 50]]])");
  play(run);
  // The blanks around the text and the missing `#` are both accepted. The second step's `null`
  // stroke leaves this value standing, and its fill takes the alpha from the last two digits, 0x80
  // = 128.
  EXPECT_EQ(host.stroke, (core::Rgba8{255, 136, 0, 255}));
  EXPECT_EQ(host.fill, (core::Rgba8{255, 136, 0, 128}));
  EXPECT_DOUBLE_EQ(session.view.zoom, 0.125);
  // Zooming brings the given document point to the middle of the stage area: 100 + 800 / 2 = 500
  // and 50 + 600 / 2 = 350.
  EXPECT_EQ(doc::stage_to_screen(session.view, ui::Vec2{100, 50}, Pt{100, 50}),
            (ui::Vec2{500, 350}));
  EXPECT_EQ(log(),
            "1: colours stroke Some(\" ff8800 \") fill None\n"
            "2: colours stroke None fill Some(\"#ff880080\")\n"
            "3: zoom 12.5% at [100.0, 50.0]\n"
            "finished: 3 steps\n");
}

TEST_F(GuiScriptPlayer, AStateStepWritesTheReportAndIsTheSameTwice) {
  const std::string a = (dir / "a.json").string();
  const std::string b = (dir / "b.json").string();
  // The paths go into the JSON unescaped, which works as long as the temporary folder's path has
  // no quote or backslash.
  GuiScriptRun run = run_of("[[\"state\", \"" + a + "\"], [\"state\", \"" + b + "\"]]");
  play(run);
  const std::string text = read_text(a);
  EXPECT_EQ(text, read_text(b));
  auto parsed = core::json::parse(text);
  ASSERT_TRUE(parsed.has_value());
  // Parsing the file and writing it again indented must give the same bytes, so the file is the
  // JSON writer's own indented form with nothing added, not even a final newline.
  EXPECT_EQ(core::json::write(*parsed, core::json::indented), text);
  EXPECT_EQ(log(), "1: state " + a + "\n2: state " + b + "\nfinished: 2 steps\n");
}

TEST(GuiScriptLog, NumbersAndTextsTakeTheLogForms) {
  struct Row {
    std::string got;
    std::string want;
  };
  // Coordinates take the shortest digits that read back to the same value and keep a `.0` on whole
  // numbers; very small and very large ones switch to an exponent, between 9999999999999998.0 and
  // 1e16 at the upper end. A `float` is shortened as a `float`, so 0.1f stays 0.1. Percentages
  // have neither `.0` nor exponent. In quoted text a visible letter such as é is kept, while
  // control characters and the zero-width space are escaped.
  const Row rows[] = {
      {log_point(Pt{120, 45.5}), "[120.0, 45.5]"},
      {log_point(Pt{0.0001, -0.00001}), "[0.0001, -1e-5]"},
      {log_point(Pt{1e16, 9999999999999998.0}), "[1e16, 9999999999999998.0]"},
      {log_point(Pt{0.1, 1.0 / 3}), "[0.1, 0.3333333333333333]"},
      {log_point(WindowPx{0.1f, 1e20f}), "[0.1, 1e20]"},
      {log_percent(150), "150"},
      {log_percent(12.5), "12.5"},
      {log_percent(1e20), "100000000000000000000"},
      {log_quoted("a\"b\\c\t\r\n"), R"("a\"b\\c\t\r\n")"},
      {log_quoted(std::string("\0\x01\x7f", 3)), R"("\0\u{1}\u{7f}")"},
      {log_quoted("\xC3\xA9\xE2\x80\x8B"), "\"\xC3\xA9\\u{200b}\""},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, row.want);
}

TEST(GuiScriptColours, StepColoursParseOrNameTheirText) {
  // Unwraps a result that must be a success. The error text is only read when the expectation
  // fails, so it is never asked of a result that has none.
  auto colour = [](std::optional<std::string> text) {
    auto c = parse_step_colour(text);
    EXPECT_TRUE(c.has_value()) << c.error();
    return c.value_or(std::nullopt);
  };
  const core::Rgba8 orange{255, 136, 0, 255};
  // No text is not an error: it gives no colour, which leaves the host's one unchanged.
  EXPECT_EQ(colour(std::nullopt), std::nullopt);
  EXPECT_EQ(colour("#FF8800"), orange);
  EXPECT_EQ(colour("ff8800"), orange);
  EXPECT_EQ(colour("  #ff8800 "), orange);
  EXPECT_EQ(colour("#ff880080"), (core::Rgba8{255, 136, 0, 128}));
  // The three-digit short form is refused, and so are digits that are not hexadecimal. The message
  // quotes the text untrimmed, so the script's author can find it.
  EXPECT_EQ(parse_step_colour(std::string("#fff")).error(), "colour '#fff' is not #rrggbb");
  EXPECT_EQ(parse_step_colour(std::string(" #ggg000 ")).error(),
            "colour ' #ggg000 ' is not #rrggbb");
  EXPECT_EQ(state_step_error("out/s.json", "Permission denied"),
            "state out/s.json: Permission denied");
}

TEST(GuiScriptScreenshot, PixelsAreWrittenStraightAndAFailureWarns) {
  const fs::path dir = fresh_folder("shot");
  // Opaque and clear pixels are kept; a half-covered one is divided by its alpha.
  ui::WindowImage image{2, 1, {10, 20, 30, 255, 64, 32, 0, 128}};
  gui_screenshot_writer(dir / "a.png", image);
  const std::string bytes = read_text(dir / "a.png");
  auto decoded = io::decode_png(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 16);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->rgba, (std::vector<std::uint8_t>{10, 20, 30, 255, 128, 64, 0, 128}));

  ::testing::internal::CaptureStderr();
  // The writer does not create folders. It reports the failure as a warning on standard error and
  // returns normally.
  gui_screenshot_writer(dir / "missing" / "b.png", image);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[Warn] GUI script screenshot " + (dir / "missing" / "b.png").string() +
                     ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir / "missing"));
  fs::remove_all(dir);
}

// A screenshot goes to a temporary name and only then replaces the earlier picture: a write that
// fails half-way (here the file size limit of a child process) leaves the earlier one whole.
TEST(GuiScriptScreenshot, AWriteThatFailsHalfWayLeavesTheEarlierPictureWhole) {
  const fs::path dir = fresh_folder("shot_limit");
  const std::string earlier = "the earlier picture, left as it was";
  { std::ofstream(dir / "a.png", std::ios::binary) << earlier; }
  constexpr std::uint32_t side = 64;
  ui::WindowImage image{side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4, 0)};
  // Varied bytes keep the picture from shrinking to almost nothing. A PNG's signature and chunk
  // framing alone take 57 bytes, so the file is sure to pass the limit of 64 set below.
  for (std::size_t i = 0; i < image.rgba.size(); ++i)
    image.rgba[i] = static_cast<std::uint8_t>(i * 7919 % 251);
  // The limit applies to a whole process and, with its hard value lowered too, cannot be raised
  // again without privileges, so it is set in a child. The child leaves through `_exit`, which
  // skips the test framework's and the parent's exit handlers.
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::testing::internal::CaptureStderr();  // the warning is not this test's concern
    gui_screenshot_writer(dir / "a.png", image);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal, for instance by the one for the file size limit, fails here and is
  // not mistaken for a writer that coped with the error.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(read_text(dir / "a.png"), earlier);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1)
      << "no temporary stays";
  fs::remove_all(dir);
}

// A document with one layer whose key at frame 0 holds a stroked path without nodes and a
// gradient fill of no stops, a path with a half-transparent fill, and an instance with a value that
// is not finite; a second key at frame 3 ends at frame 4.
core::Document report_document() {
  core::Document doc = core::Document::create("Doc", 100, 100, 24, 1);
  // The layer and its key are held through shared pointers, so both are copied, changed as copies
  // and put back in place of the originals.
  auto layer = std::make_shared<core::Layer>(*doc.root.layers[0]);
  auto key = std::make_shared<core::Keyframe>(*layer->keys.at(0));
  core::VectorPath empty;
  empty.id = core::ElementId{7};
  empty.fill = core::Paint{core::Paint::Linear{}};
  core::VectorPath drawn;
  drawn.id = core::ElementId{8};
  core::PathNode a;
  a.p = Pt{1, 2};
  core::PathNode b;
  b.p = Pt{5, 10};
  drawn.contours = {core::Contour{{a, b}, false}};
  drawn.fill = core::Paint{core::Paint::Solid{core::Rgba8{255, 0, 0, 128}}};
  empty.stroke = core::StrokeStyle{};
  empty.stroke->paint = core::Paint{core::Paint::Solid{core::Rgba8{0, 0, 255, 255}}};
  core::SymbolInstance inst;
  inst.id = core::ElementId{9};
  // JSON has no infinity; the report has to show this as `null`.
  inst.xform.rot = std::numeric_limits<double>::infinity();
  inst.pivot = Pt{2, 3};
  // The report lists elements in this order: 7, 8, 9.
  key->elements = {std::make_shared<core::Element>(core::Element{empty}),
                   std::make_shared<core::Element>(core::Element{drawn}),
                   std::make_shared<core::Element>(core::Element{inst})};
  layer->keys[0] = key;
  layer->keys[3] = std::make_shared<core::Keyframe>();
  layer->length = 4;
  doc.root.layers[0] = layer;
  return doc;
}

TEST(GuiScriptState, TheReportDescribesTheActiveDocument) {
  StateInputs in;
  in.tool = "Brush";
  // Seven notices against a report that holds five: the newest come first, and `n2` and `n1` drop
  // out.
  for (int i = 1; i <= 7; ++i) in.notices.push_back("n" + std::to_string(i));
  doc::DocSession fresh(core::Document::create("New", 100, 100, 24, 1), std::nullopt);
  fresh.active_layer_id = core::LayerId{1};
  in.session = &fresh;
  // The whole text is compared, so the order of the keys and every default count. The layer's
  // length and name are taken from the document, which keeps the test free of what a new document
  // happens to use.
  EXPECT_EQ(
      core::json::write(gui_state_json(in)),
      R"({"fill_gaps":null,"frame":0,"frame_selection":null,"layer":1,"layers":[{"elements":[],"frames":)" +
          std::to_string(fresh.current_timeline()[0]->length) +
          R"(,"id":1,"keyframes":[1],"kind":"Normal","name":")" +
          fresh.current_timeline()[0]->name +
          R"("}],"notices":["n7","n6","n5","n4","n3"],"pointer":null,"pointer_real":false,"pointer_scale":100,)"
          R"("pointers_built":0,"pointers_cached":0,"selection":[],"timeline":"Root","tool":"Brush",)"
          R"("transform_box":null,"transform_point":null,"undo_len":0})");

  doc::DocSession s(report_document(), std::nullopt);
  // The frames count from 0 and the end is exclusive, so 0 and 1 select a single frame. The report
  // counts from 1 and includes the end, hence first 1 and last 1 below.
  s.frame_selection = doc::FrameSelection{{core::LayerId{1}}, 0, 1};
  const auto layers = gui_state_dump(s.current_timeline(), s);
  ASSERT_EQ(layers.size(), 1u);
  // Keys 0 and 3, counted from 1.
  EXPECT_EQ(core::json::write(*layers[0].find("keyframes")), "[1,4]");
  // A path without nodes has no bounds, and a gradient without stops is reported as black. Opaque
  // colours have six digits; the half-transparent fill adds its alpha, 128 = 0x80.
  EXPECT_EQ(
      core::json::write(*layers[0].find("elements")),
      R"([{"bounds":null,"contours":0,"fill":"#000000","id":7,"kind":"path","stroke":"#0000ff"},)"
      R"({"bounds":[1.0,2.0,5.0,10.0],"contours":1,"fill":"#ff000080","id":8,"kind":"path","stroke":null},)"
      R"({"id":9,"kind":"instance","pivot":[2.0,3.0],"xform":{"rot":null,"skx":0.0,"sky":0.0,"sx":1.0,"sy":1.0,"x":0.0,"y":0.0}}])");
  in.session = &s;
  EXPECT_EQ(core::json::write(*gui_state_json(in).find("frame_selection")),
            R"({"first":1,"last":1,"layers":[1]})");
  // Past the layer's end no key holds the frame; its keys are still listed.
  s.current_frame = 9;
  const auto past = gui_state_dump(s.current_timeline(), s);
  EXPECT_EQ(core::json::write(*past[0].find("elements")), "[]");
  EXPECT_EQ(core::json::write(*past[0].find("keyframes")), "[1,4]");
  // The selection's box, corner by corner through its matrix (a quarter turn, then 100 to the
  // right), and its transformation point, as the canvas gave them.
  s.current_frame = 0;
  s.selection = {core::ElementId{8}};
  // The matrix takes (x, y) to (100 - y, x), so the box's corner (1, 2) becomes (98, 1) and the
  // opposite one, (5, 10), becomes (90, 5). The corners are listed in order around the box, not as
  // a new upright rectangle.
  in.transform_box = tools::SelectionFrame{{1, 2, 5, 10}, core::Affine{0, 1, -1, 0, 100, 0}};
  in.transform_point = core::Pt{350, 280};
  const auto report = gui_state_json(in);
  EXPECT_EQ(core::json::write(*report.find("selection")), "[8]");
  EXPECT_EQ(core::json::write(*report.find("transform_box")),
            "[[98.0,1.0],[98.0,5.0],[90.0,5.0],[90.0,1.0]]");
  EXPECT_EQ(core::json::write(*report.find("transform_point")), "[350.0,280.0]");
}

}  // namespace
}  // namespace kinu::app::gui_script
