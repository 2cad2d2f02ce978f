// The pen self test without a window: its plan, the measurement and its boundaries, the stroke
// it examines, the report's text, and the runs that end BLOCKED before or after the worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "pointers/pen_queue.hpp"
#include "selftest/pen_selftest.hpp"
#include "selftest/report.hpp"

namespace kinu::app::selftest {
namespace {

// Checks a self test that injects a planned pen stroke, measures the stroke the document recorded
// and writes a JSON report. The plan, the measurement, the search for the stroke and the report
// text are called as plain functions with built input. The run is stepped through
// run_pen_self_test, which keeps its state in a PenSelfTest between steps, and its thread start
// can be replaced by a lambda, so failures at the start or during the wait need no real thread.
// The run tests then read the report back from report_path and compare its text or its reason.
std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process id and the test's name keep test processes and tests out of each other's files.
// current_test_info() is null outside a running test, so an object of this type must be created
// inside a test body, not as a global. The folder and its contents go when the object leaves
// scope.
struct ReportFolder {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("kinu-selftest-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  ReportFolder() { std::filesystem::create_directories(path); }
  ~ReportFolder() { std::filesystem::remove_all(path); }
};

// The expected pressures lie on a straight line from 64 to 1024 over 119 intervals: 64 + 960 * 60
// / 119 is 548.03, so sample 60 has 548. The tilt fits a line from -30 to 30 the same way; samples
// 59 and 60 lie at about -0.25 and 0.25, and both round to 0.
TEST(PenSelfTestPlan, PressuresTiltsAndStagePointsOfTheStroke) {
  doc::DocView view;
  view.zoom = 1.0;
  view.pan = {0, 0};
  const auto plan = plan_pen_stroke(view, {0, 0}, {0, 0}, 1.0);
  // Fatal, because the rows below index the plan up to sample 119.
  ASSERT_EQ(plan.size(), stroke_sample_count);
  struct Row {
    std::size_t j;
    std::uint32_t pressure;
    std::int32_t tilt_x;
  };
  for (const Row row : {Row{0, 64, -30}, Row{59, 540, 0}, Row{60, 548, 0}, Row{119, 1024, 30}}) {
    SCOPED_TRACE(row.j);
    EXPECT_EQ(plan[row.j].pressure, row.pressure);
    EXPECT_EQ(plan[row.j].tilt_x, row.tilt_x);
    EXPECT_EQ(plan[row.j].tilt_y, 15);
  }
  // At zoom 1 without a pan the pixel is the stage point rounded, and the planned stage point that
  // pixel.
  EXPECT_EQ(plan[0].pixel_x, 500);
  EXPECT_EQ(plan[0].pixel_y, 540);
  // The even spacing from 500 to 1400 gives 500 + 900 * 60 / 119 = 953.78 here. The stage point
  // checked below is 954.0 and not 953.78, because a stroke can only be compared with the whole
  // pixel that was injected.
  EXPECT_EQ(plan[60].pixel_x, 954);
  EXPECT_EQ(plan[60].pixel_y, 537);
  EXPECT_NEAR(plan[60].stage_x, 954.0, 1e-9);
  EXPECT_NEAR(plan[119].stage_x, 1400.0, 1e-9);
  EXPECT_NEAR(plan[119].stage_y, 540.0, 1e-9);
}

// A stroke of n samples on the injected positions and pressures, moved by `offset` in x and
// `pressure_offset` in pressure, with the width factors given.
core::VectorPath stroke_of(const std::vector<PlannedPenSample>& injected, std::size_t n,
                           double offset, double pressure_offset, float first_w, float last_w) {
  core::VectorPath path;
  auto samples = std::make_shared<core::PenSamples>();
  // n must not exceed injected.size(). A smaller n gives a stroke that lost its last samples.
  for (std::size_t i = 0; i < n; ++i) {
    core::PenSample s;
    s.x = injected[i].stage_x + offset;
    s.y = injected[i].stage_y;
    // Injected pressure counts up to 1024 while a recorded sample holds a fraction, so 256 becomes
    // 0.25. The offset is added before the narrowing to float.
    s.pressure = static_cast<float>(injected[i].pressure / 1024.0 + pressure_offset);
    samples->push_back(s);
  }
  path.samples = samples;
  // The node count is 3 whatever n is, so tests can tell nodes and samples apart. The middle width
  // is fixed at 0.5, which leaves the first and last widths to decide whether the stroke varies.
  path.contours.push_back(
      {{core::PathNode{0, {0, 0}, {}, {}, first_w}, core::PathNode{1, {1, 0}, {}, {}, 0.5f},
        core::PathNode{2, {2, 0}, {}, {}, last_w}},
       false});
  return path;
}

TEST(PenSelfTestMeasure, TheBoundariesPassAndOneStepBeyondFails) {
  std::vector<PlannedPenSample> injected(4);
  for (std::size_t i = 0; i < injected.size(); ++i) {
    injected[i].stage_x = 100.0 * static_cast<double>(i);
    injected[i].stage_y = 50;
    injected[i].pressure = 256;
  }
  // Shared by the rows, so the loop must set pressure_reported anew for each of them.
  pointers::PenStats stats;
  stats.pressure_reported = true;
  struct Row {
    const char* name;
    std::size_t samples;
    double offset;
    double zoom;
    double pressure_offset;
    float first_w, last_w;
    bool pressure_reported;
    const char* status;
  };
  const Row rows[] = {
      {"exact", 4, 0.0, 1.0, 0.0, 0.2f, 1.0f, true, status_pass},
      {"position error times zoom exactly 1", 4, 0.5, 2.0, 0.0, 0.2f, 1.0f, true, status_pass},
      {"0.6 at zoom 2", 4, 0.6, 2.0, 0.0, 0.2f, 1.0f, true, status_fail},
      {"pressure error at the tolerance", 4, 0.0, 1.0, 0.00146484375, 0.2f, 1.0f, true,
       status_pass},
      {"equal widths", 4, 0.0, 1.0, 0.0, 0.5f, 0.5f, true, status_fail},
      {"one sample fewer", 3, 0.0, 1.0, 0.0, 0.2f, 1.0f, true, status_fail},
      {"no recorded samples", 0, 0.0, 1.0, 0.0, 0.2f, 1.0f, true, status_fail},
      {"no pressure reported", 4, 0.0, 1.0, 0.0, 0.2f, 1.0f, false, status_fail},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    core::VectorPath path =
        stroke_of(injected, row.samples, row.offset, row.pressure_offset, row.first_w, row.last_w);
    // stroke_of leaves an empty list for n = 0. Dropping the pointer tests a path without a sample
    // list at all, which must count as 0 samples and still report its nodes.
    if (row.samples == 0) path.samples.reset();
    stats.pressure_reported = row.pressure_reported;
    const PenSelfTestReport r =
        evaluate_pen_self_test(std::nullopt, injected, &path, row.zoom, stats);
    EXPECT_EQ(r.status, row.status);
    // A reason is present exactly when the status is not a pass. The std::string makes this a
    // comparison of text; two plain char pointers would be compared by address.
    EXPECT_EQ(r.reason.has_value(), std::string(row.status) != status_pass);
    EXPECT_EQ(r.stroke_samples, row.samples);
    EXPECT_EQ(r.injected_samples, 4u);
    EXPECT_EQ(r.nodes, 3u);
  }
}

TEST(PenSelfTestMeasure, AFailingStrokeExplainsItsMeasurement) {
  // Fixes the rounding of the figures: position error to three decimals (0.4123 gives 0.412), zoom
  // to two, pressure error to five (0.000977 gives 0.00098) and widths to one.
  EXPECT_EQ(
      measurement_reason(119, 120, 0.4123, 1.0, 0.000977, 0.2f, 1.0f, true),
      "samples 119/120 pos err 0.412 doc px (zoom 1.00), pressure err 0.00098, widths (0.2, 1.0), has_pressure "
      "true");
  std::vector<PlannedPenSample> injected(2);
  // Built from the injected samples themselves, so both errors are 0. What fails it is the equal
  // widths and the default stats, which report no pressure.
  core::VectorPath path = stroke_of(injected, 2, 0.0, 0.0, 1.0f, 1.0f);
  const PenSelfTestReport r =
      evaluate_pen_self_test(std::nullopt, injected, &path, 1.0, pointers::PenStats{});
  EXPECT_EQ(
      r.reason,
      "samples 2/2 pos err 0.000 doc px (zoom 1.00), pressure err 0.00000, widths (1.0, 1.0), "
      "has_pressure false");
}

TEST(PenSelfTestMeasure, ABlockerOrAMissingStrokeReportsNoStrokeFigures) {
  std::vector<PlannedPenSample> injected(3);
  // A complete stroke is passed along with the blocker, so the zero figures below show that the
  // blocker takes precedence and the stroke is not measured.
  core::VectorPath path = stroke_of(injected, 3, 0.0, 0.0, 0.2f, 1.0f);
  pointers::PenStats stats;
  stats.pointer_messages = 9;
  const PenSelfTestReport blocked =
      evaluate_pen_self_test(std::string(hover_missed_text), injected, &path, 1.0, stats);
  EXPECT_EQ(blocked.status, status_blocked);
  EXPECT_EQ(blocked.reason, hover_missed_text);
  EXPECT_EQ(blocked.stroke_samples, 0u);
  EXPECT_EQ(blocked.nodes, 0u);
  EXPECT_EQ(blocked.raw_pointer_messages, 9u)
      << "a worker's blocked report carries the pen state's counters";
  // Without a blocker a null stroke is a FAIL and not BLOCKED: the run took place but left nothing
  // to examine.
  const PenSelfTestReport none =
      evaluate_pen_self_test(std::nullopt, injected, nullptr, 1.0, stats);
  EXPECT_EQ(none.status, status_fail);
  EXPECT_EQ(none.reason, no_stroke_text);
}

// nullopt gives a layer with no key at frame 0, while an empty list gives a key that holds no
// elements. The search must cope with both.
core::SharedLayer layer_with(std::uint64_t id, core::LayerKind kind,
                             std::optional<core::ElementList> key0) {
  auto layer =
      std::make_shared<core::Layer>(core::Layer::create(core::LayerId{id}, "L", kind, {}, 1));
  // Replaces whatever keys create() made, so the layer holds the requested key or none.
  layer->keys = core::KeyMap{};
  if (key0) {
    auto key = std::make_shared<core::Keyframe>();
    key->elements = *key0;
    layer->keys[0] = key;
  }
  return layer;
}

core::SharedElement path_element(std::uint64_t id) {
  core::VectorPath p;
  p.id = core::ElementId{id};
  return std::make_shared<core::Element>(core::Element{std::move(p)});
}

// The list runs from the top layer down. In the first row the answer is 31 and not 30, because the
// last path in the key is the newest stroke. In the second row the search stops at layer 1, which
// is a drawing layer without a key, and does not go on to path 20 below it.
TEST(PenSelfTestStroke, TheFirstDrawingLayerFromTheTopIsTheOnlyOneExamined) {
  // Turns a null result into nullopt, so that found and missing strokes compare with the row in
  // one check.
  auto element_id = [](const core::VectorPath* p) {
    return p ? std::optional(p->id.value) : std::nullopt;
  };
  struct Row {
    const char* name;
    core::LayerList layers;
    std::optional<std::uint64_t> found;
  };
  const Row rows[] = {
      {"audio and folder layers are skipped",
       {layer_with(1, core::LayerKind::Audio, std::nullopt),
        layer_with(2, core::LayerKind::Folder, std::nullopt),
        layer_with(3, core::LayerKind::Normal,
                   core::ElementList{path_element(30), path_element(31)})},
       31},
      {"a first layer without a key at frame 0 hides a later stroke",
       {layer_with(1, core::LayerKind::Normal, std::nullopt),
        layer_with(2, core::LayerKind::Normal, core::ElementList{path_element(20)})},
       std::nullopt},
      {"an empty key", {layer_with(1, core::LayerKind::Normal, core::ElementList{})}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    core::Document doc = core::Document::create("T", 100, 100, 24, 1);
    doc.root.layers = row.layers;
    const doc::DocSession session(std::move(doc), std::nullopt);
    EXPECT_EQ(element_id(find_self_test_stroke(session)), row.found);
  }
}

// Compared as a whole string, so key order, indentation and number format are all fixed here, and
// a new report field needs a line in this text. Errors that were not measured are null, while
// counters are 0, so a reader can tell "not measured" from a perfect 0.
TEST(PenSelfTestReportText, TheEarlyBlockedReportKeyByKey) {
  const std::string expected = R"({
  "status": "BLOCKED",
  "reason": "no native window handle",
  "window_dpi": 0,
  "pixels_per_point": 0.0,
  "injected_samples": 0,
  "received_pen_samples": 0,
  "pen_messages": 0,
  "max_coalesced_batch": 0,
  "stroke_samples": 0,
  "max_position_error_px": null,
  "max_pressure_error": null,
  "tilt_received": false,
  "first_last_width_factor": [
    0.0,
    0.0
  ],
  "nodes": 0,
  "device_name": "",
  "hook_installed": false,
  "hook_error": null,
  "raw_pointer_messages": 0,
  "pointer_types_seen": [],
  "pen_info_failures": 0,
  "total_messages": 0,
  "mouse_messages": 0
})";
  EXPECT_EQ(report_json(blocked_report(no_window_text)), expected);
}

// 1.25, 0.0625 and 1.0 are exact in binary, so the float fields print without stray digits. The
// search strings run on to the comma and line break, so a value with extra digits would not match.
TEST(PenSelfTestReportText, APassingReportWritesNullReasonAndItsFigures) {
  PenSelfTestReport r;
  r.status = status_pass;
  r.window_dpi = 96;
  r.pixels_per_point = 1.25f;
  r.max_position_error_px = 0.25;
  r.max_pressure_error = 0.0005;
  r.first_width_factor = 0.0625f;
  r.last_width_factor = 1.0f;
  r.pointer_types_seen = {3};
  r.device_name = "Pen \"A\"";
  const std::string json = report_json(r);
  EXPECT_NE(json.find("  \"reason\": null,\n"), std::string::npos);
  EXPECT_NE(json.find("  \"pixels_per_point\": 1.25,\n"), std::string::npos);
  EXPECT_NE(json.find("  \"max_pressure_error\": 0.0005,\n"), std::string::npos);
  EXPECT_NE(json.find("  \"first_last_width_factor\": [\n    0.0625,\n    1.0\n  ],\n"),
            std::string::npos);
  EXPECT_NE(json.find("  \"pointer_types_seen\": [\n    3\n  ],\n"), std::string::npos);
  EXPECT_NE(json.find("  \"device_name\": \"Pen \\\"A\\\"\",\n"), std::string::npos);
  // The text ends at the closing brace, without a line break after it.
  EXPECT_EQ(json.back(), '}');
}

TEST(PenSelfTestReportText, AReportThatCannotBeWrittenSaysWhy) {
  ReportFolder dir;
  // The parent folder is absent on purpose: the writer must report that as an error and not create
  // the folder.
  const auto missing = dir.path / "no-folder" / "report.txt";
  const auto written = write_pen_selftest_report(missing, blocked_report("x"));
  // Fatal, because error() may be read only when the result holds no value.
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(report_write_error_text(missing, written.error()),
            "[Error] Pen self-test: could not write the report " + missing.string() +
                ": No such file or directory (os error 2)");
  const auto file = dir.path / "report.txt";
  ASSERT_TRUE(write_pen_selftest_report(file, blocked_report("x")));
  EXPECT_EQ(read_text(file), report_json(blocked_report("x")));
}

// Runs steps until the run finishes or `limit` steps have passed; the number of the finishing step.
struct Steps {
  PenSelfTest run;
  SelfTestScene scene;
  // Holds the finishing step as its last entry, which is where the tests look for the notice and
  // the exit status.
  std::vector<SelfTestStep> taken;

  // Steps count from 1, and -1 means the limit was reached first, so a run that hangs fails the
  // comparison and does not block the test.
  int until_finished(int limit) {
    for (int i = 1; i <= limit; ++i) {
      // A fresh frame per step: what must last from step to step has to live in run or scene.
      ui::WindowFrame frame;
      taken.push_back(run_pen_self_test(run, frame, scene));
      if (taken.back().finished) return i;
    }
    return -1;
  }
  bool prepared() const {
    return std::any_of(taken.begin(), taken.end(),
                       [](const SelfTestStep& s) { return s.prepare_brush; });
  }
};

TEST(PenSelfTestRun, WithoutAWindowHandleTheReportIsBlockedAtTheSixtySecondStep) {
  ReportFolder dir;
  Steps steps;
  steps.run.report_path = dir.path / "r.json";
  // The scene has no window. The handle is first needed at the end of the launch phase, after 31
  // steps of preparing and 31 of launching, hence 62.
  EXPECT_EQ(steps.until_finished(100), 62);
  EXPECT_TRUE(steps.prepared());
  EXPECT_EQ(steps.taken.back().error_notice, "Pen self-test: no native window handle");
  // A BLOCKED result still exits with 0 as long as its report was written; the next test covers
  // the other case.
  EXPECT_EQ(steps.taken.back().exit_status, 0);
  EXPECT_EQ(read_text(steps.run.report_path), report_json(blocked_report(no_window_text)));
}

TEST(PenSelfTestRun, ABlockedReportThatCannotBeWrittenAsksForAFailingExit) {
  ReportFolder dir;
  Steps steps;
  steps.run.report_path = dir.path / "missing" / "r.json";
  EXPECT_EQ(steps.until_finished(100), 62);
  EXPECT_EQ(steps.taken.back().exit_status, 1);
}

// A window handle the run only passes on; the canvas and the session are enough to plan.
struct LaunchedSteps : Steps {
  ReportFolder dir;
  int dummy_window = 0;
  doc::DocSession session{core::Document::create("T", 1920, 1080, 24, 1), std::nullopt};
  // scene keeps pointers to dummy_window and session, which are members of this object, so it must
  // stay where it was built: a copy would still point into the original.
  LaunchedSteps() {
    run.report_path = dir.path / "r.json";
    scene.window = &dummy_window;
    scene.canvas_rect = ui::ScreenRect{{0, 0}, {800, 600}};
    scene.session = &session;
  }
  // Needs a written report whose reason is a string; a null reason would leave the optional empty.
  std::string reason() const { return *blocked_report_reason(read_text(run.report_path)); }
  // The key includes the opening quotation mark, so a null reason is not found. The text ends at
  // the next quotation mark, so expected reasons must not contain one. For "reason": "lock" the
  // result is lock.
  static std::optional<std::string> blocked_report_reason(const std::string& json) {
    const std::string key = "\"reason\": \"";
    const auto at = json.find(key);
    if (at == std::string::npos) return std::nullopt;
    const auto end = json.find('"', at + key.size());
    return json.substr(at + key.size(), end - at - key.size());
  }
};

TEST(PenSelfTestRun, AWorkerThatCannotStartGivesABlockedReport) {
  LaunchedSteps steps;
  steps.run.start_thread = [](std::function<void()>) -> std::expected<void, std::string> {
    return std::unexpected(std::string("Resource temporarily unavailable (os error 11)"));
  };
  // The start fails within the launch's last step, so the run ends there with no waiting or
  // evaluating steps.
  EXPECT_EQ(steps.until_finished(100), 62);
  EXPECT_EQ(
      steps.reason(),
      "could not start the pen self-test thread: Resource temporarily unavailable (os error 11)");
  EXPECT_EQ(
      steps.taken.back().error_notice,
      "Pen self-test: could not start the pen self-test thread: Resource temporarily unavailable (os error 11)");
}

TEST(PenSelfTestRun, AWorkerThatNeverFinishesIsGivenUpAfterTheTimeLimit) {
  LaunchedSteps steps;
  // Claims success but drops the body, so no outcome is ever delivered and the time limit has to
  // end the run.
  steps.run.start_thread = [](std::function<void()>) -> std::expected<void, std::string> {
    return {};
  };
  steps.run.wait_limit = std::chrono::milliseconds(0);
  const int finished = steps.until_finished(400);
  // Past 62 because the launch succeeded and waiting began. The exact step is left open, as the
  // limit is a time and not a number of steps.
  EXPECT_GT(finished, 62);
  EXPECT_EQ(steps.reason(),
            "the pen self-test thread did not finish within 0 seconds; no result was measured");
  EXPECT_NE(read_text(steps.run.report_path).find("\"status\": \"BLOCKED\""), std::string::npos);
}

TEST(PenSelfTestRun, AnUnusableOutcomeLockIsReportedAsLock) {
  LaunchedSteps steps;
  steps.run.start_thread = [](std::function<void()>) -> std::expected<void, std::string> {
    return {};
  };
  // The worker's body is dropped here too, so the broken flag must be what ends the wait, at its
  // first step.
  steps.run.outcome->broken = true;
  // Prepare 31, Launch 31, one Wait step, Evaluate 41.
  EXPECT_EQ(steps.until_finished(400), 31 + 31 + 1 + 41);
  EXPECT_EQ(steps.reason(), "lock");
}

TEST(PenSelfTestRun, TheWorkersOwnBlockerIsReported) {
  LaunchedSteps steps;
  // No window is attached to the pointer layer here: the desktop cannot be opened.
  std::shared_ptr<SharedOutcome> outcome = steps.run.outcome;
  // Running the body inside the start call puts the outcome in place before the first Wait step.
  // That makes the step count fixed: one Wait step is enough.
  steps.run.start_thread = [](std::function<void()> body) -> std::expected<void, std::string> {
    body();  // at once, on this thread
    return {};
  };
  EXPECT_EQ(steps.until_finished(400), 31 + 31 + 1 + 41);
  EXPECT_EQ(
      steps.reason(),
      "the interactive desktop is not accessible (workstation locked or secure desktop active: "
      "No such device or address (os error 6)); no input was injected");
  // Read through the pointer copied before the run, so it does not depend on what run still holds.
  // The empty list backs the report's claim that no input was injected.
  EXPECT_TRUE(outcome->value.injected.empty());
}

}  // namespace
}  // namespace kinu::app::selftest
