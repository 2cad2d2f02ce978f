// Pen input in the studio's own window through the pointer layer's synthetic pen: the hook
// queues the injected samples, the canvas draws them with the Brush, and the stroke's pressures
// and widths are read back from the document; then the whole pen self test in the window.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/app.hpp"
#include "app/view_states.hpp"
#include "app/window_services.hpp"
#include "doc/stage_view.hpp"
#include "env_var.hpp"
#include "pointers/pen_hook.hpp"
#include "pointers/pen_queue.hpp"
#include "selftest/pen_selftest.hpp"
#include "studio_prefs.hpp"
#include "tools/tool_state.hpp"
#include "ui/pointer_os.hpp"
#include "ui_harness.hpp"

namespace kinu::app {
namespace {

using testing::FrameScript;

// Preferences that let the tests compare the stroke with the injected input number by number.
prefs::Prefs selftest_prefs() {
  prefs::Prefs prefs = testing::modern_studio_prefs();
  prefs.object_drawing = true;
  // Smoothing would move the samples away from the positions and pressures that were sent.
  prefs.brush.smoothing = 0.0f;
  // The lightest contact has a width factor of 100 / 1024, about 0.1, which a higher minimum would
  // hide.
  prefs.brush.min_width = 0.0f;
  prefs.brush_as_fill = false;
  return prefs;
}

// Window tests with a temporary configuration directory. The pen state is shared by the whole
// process, so it is cleared before each test, to keep earlier pens out of the statistics, and
// again afterwards.
struct PenGui : testing::WindowTest {
  testing::TempConfigDir config{"pen-gui"};
  void SetUp() override {
    testing::WindowTest::SetUp();
    pointers::pen_state_reset();
    pointers::pen_device_cache_reset();
  }
  void TearDown() override { pointers::pen_state_reset(); }
};

// The screen pixel of a stage point of the active document, as the self test plans it.
ui::PixelPoint screen_pixel(const App& app, ui::NativeWindow window, float ppp, core::Pt stage) {
  // The canvas rectangle comes from a frame already drawn and is used without a check, so the
  // canvas must have been shown before this is called.
  const ui::Vec2 w =
      doc::stage_to_screen(app.active_doc().view, doc::last_canvas_rect()->min, stage);
  const ui::PixelPoint origin = ui::client_to_screen(window, {0, 0}).value_or(ui::PixelPoint{});
  // The window's origin is already in pixels, so only the offset within the window is scaled and
  // then rounded to the nearest pixel.
  return {origin.x + static_cast<std::int32_t>(std::lround(w.x * ppp)),
          origin.y + static_cast<std::int32_t>(std::lround(w.y * ppp))};
}

TEST_F(PenGui, ASyntheticPenStrokeKeepsItsPressuresAndWidensWithThem) {
  App app(selftest_prefs());
  app.add_document(app.first_untitled_document());
  app.views().tool_state.tool = tools::ToolKind::Brush;
  ui::NativeWindow window = nullptr;
  ui::SyntheticPointerDevice* device = nullptr;
  // The frames before this one give the window time to draw its canvas, whose rectangle the pen
  // positions depend on.
  constexpr int first_frame = 20;
  // With the first touch this makes 21 contact frames: one down and twenty updates.
  constexpr int moves = 20;
  std::vector<std::uint32_t> pressures;  // of the contact frames, in order
  // Kept for a check after the run, because a fatal assertion inside the callback would leave only
  // the callback.
  std::string hook_error;
  FrameScript script;
  script.max_frames = 200;
  script.created = [&](ui::CreationContext& c) {
    window = c.window;
    app.services().window = c.window;
    if (auto hooked = pointers::install_pen_hook(window); !hooked) hook_error = hooked.error();
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    app.update(ctx, wf);
    // The device is created one frame before the first contact. If that fails it stays null,
    // nothing is injected and the count of pressures fails later.
    if (frame == first_frame - 1) {
      auto created =
          ui::create_synthetic_pointer_device(ui::pointer_type::pen, 1, ui::pointer_feedback_none);
      if (created) device = *created;
    }
    const int step = frame - first_frame;
    // Steps 0 to 22 inject one sample each. The frames after them, up to frame 80, let the canvas
    // take in what is still queued.
    if (device == nullptr || step < 0 || step > moves + 2) return frame < 80;
    // Along the stage from (600, 500) to (1300, 500), pressure from 100 to 1000.
    const int along = std::min(step, moves);
    // The position stops at the last contact point for the lift and the step after it. Halfway, at
    // step 10, x is 600 + 700 * 10 / 20 = 950.
    const core::Pt at{600.0 + 700.0 * along / moves, 500.0};
    ui::PointerTypeInfo info;
    info.type = ui::pointer_type::pen;
    info.pen.pointer.pointer_type = ui::pointer_type::pen;
    info.pen.pointer.pixel_location = screen_pixel(app, window, ctx.pixels_per_point(), at);
    info.pen.pen_mask = ui::pen_mask::pressure | ui::pen_mask::tilt_x | ui::pen_mask::tilt_y;
    // Whole-number arithmetic without loss, as 900 / 20 is 45: step 1 gives 145, step 10 gives 550
    // and step 20 gives 1000.
    info.pen.pressure = static_cast<std::uint32_t>(100 + 900 * along / moves);
    namespace f = ui::pointer_flag;
    // A contact goes through down, updates, up and a last update out of range. The flags set here
    // suit the moves, and the lines below replace them for the first step and the last two.
    std::uint32_t flags = f::in_range | f::in_contact | f::update;
    if (step == 0) flags = f::in_range | f::in_contact | f::down;
    if (step == moves + 1) flags = f::in_range | f::up;
    if (step == moves + 2) flags = f::update;  // out of range
    info.pen.pointer.pointer_flags = flags;
    // The lift has no contact flag, so its pressure is not recorded and the list matches the
    // expected samples one to one.
    if (flags & f::in_contact) pressures.push_back(info.pen.pressure);
    EXPECT_TRUE(ui::inject_synthetic_pointer_input(device, std::span(&info, 1)));
    return frame < 80;
  };
  run("pen stroke", script);
  ui::destroy_synthetic_pointer_device(device);
  ASSERT_EQ(hook_error, "");
  ASSERT_EQ(pressures.size(), static_cast<std::size_t>(moves + 1));

  const pointers::PenStats stats = pointers::pen_stats_snapshot();
  EXPECT_TRUE(stats.hook_installed);
  EXPECT_TRUE(stats.pressure_reported);
  EXPECT_TRUE(stats.tilt_reported);
  EXPECT_EQ(stats.pointer_types, std::vector<std::uint32_t>{ui::pointer_type::pen});
  EXPECT_EQ(stats.device_name, "Synthetic pen");
  // A lower bound: 21 contacts and the lift make 22, and further messages are allowed.
  EXPECT_GE(stats.pen_messages, static_cast<std::uint64_t>(moves + 2));

  const core::VectorPath* stroke = selftest::find_self_test_stroke(app.active_doc());
  ASSERT_NE(stroke, nullptr);
  ASSERT_TRUE(stroke->samples);
  // The lift at the last contact point adds no sample of its own.
  ASSERT_EQ(stroke->samples->size(), pressures.size());
  for (std::size_t i = 0; i < pressures.size(); ++i) {
    SCOPED_TRACE(i);
    // Pressure is stored as a fraction of 1024, so the first sample is 100 / 1024, about 0.098.
    EXPECT_FLOAT_EQ((*stroke->samples)[i].pressure, static_cast<float>(pressures[i]) / 1024.0f);
    // Positions were rounded to whole pixels before injection, so x is compared with a tolerance
    // of one stage unit.
    EXPECT_NEAR((*stroke->samples)[i].x, 600.0 + 700.0 * static_cast<double>(i) / moves, 1.0);
  }
  ASSERT_FALSE(stroke->contours.empty());
  const std::vector<core::PathNode>& nodes = stroke->contours.front().nodes;
  // With fewer than two nodes the first and the last would be the same, and the loop below would
  // compare nothing.
  ASSERT_GE(nodes.size(), 2u);
  // The fit averages the width factors of neighbouring samples a little.
  EXPECT_NEAR(nodes.front().w, 100.0f / 1024.0f, 0.05f);
  EXPECT_NEAR(nodes.back().w, 1000.0f / 1024.0f, 0.05f);
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    EXPECT_GE(nodes[i].w, nodes[i - 1].w) << "the width grows with the pressure, node " << i;
  }
}

// Returns an empty string if the file cannot be opened, which the caller then reports as a missing
// report.
std::string read_report_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(PenGui, ThePenSelfTestDrawsItsStrokeAndPasses) {
  App app(selftest_prefs());
  app.add_document(app.first_untitled_document());
  const auto report = std::filesystem::path(config.path()) / "report.txt";
  // The app owns the self test and advances it from its update; the pointer is empty once the test
  // has ended.
  app.services().pen_test =
      std::make_unique<selftest::PenSelfTest>(selftest::PenSelfTest{.report_path = report});
  FrameScript script;
  // The draw callback never asks to stop, so this limit ends the run if the self test does not
  // close the window.
  script.max_frames = 20000;
  script.created = [&](ui::CreationContext& c) {
    app.services().window = c.window;
    ASSERT_TRUE(pointers::install_pen_hook(c.window));
  };
  script.draw = [&](int, ui::Context& ctx, ui::WindowFrame& wf) {
    app.update(ctx, wf);
    return true;  // the self test closes the window
  };
  run("pen self test", script);
  EXPECT_FALSE(app.services().pen_test);
  const std::string json = read_report_file(report);
  ASSERT_FALSE(json.empty());
  // Windows of a parallel test run on the same display may cover this one or take its focus.
  if (json.find("not the foreground window") != std::string::npos ||
      json.find("is not covered") != std::string::npos) {
    // Skipping leaves the test at once, so the checks of the stroke below are not reached.
    GTEST_SKIP() << "another window was in the way: " << json;
  }
  EXPECT_NE(json.find("\"status\": \"PASS\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"injected_samples\": 120,"), std::string::npos) << json;
  EXPECT_EQ(app.views().tool_state.tool, tools::ToolKind::Brush);
  const core::VectorPath* stroke = selftest::find_self_test_stroke(app.active_doc());
  ASSERT_NE(stroke, nullptr);
  ASSERT_TRUE(stroke->samples);
  // Must hold before the sample at index 60 is read.
  ASSERT_EQ(stroke->samples->size(), selftest::stroke_sample_count);
  EXPECT_FLOAT_EQ(stroke->samples->front().pressure, 64.0f / 1024.0f);
  // An even rise from 64 to 1024 over the 119 gaps between 120 samples gives 64 + 960 * 60 / 119,
  // about 548, at index 60.
  EXPECT_FLOAT_EQ((*stroke->samples)[60].pressure, 548.0f / 1024.0f);
  EXPECT_FLOAT_EQ(stroke->samples->back().pressure, 1.0f);
  EXPECT_NEAR(stroke->samples->front().x, 500.0, 1.0);
  EXPECT_NEAR(stroke->samples->back().x, 1400.0, 1.0);
  // Compares only the two ends of the contour; the test above checks the growth node by node.
  EXPECT_LT(stroke->contours.front().nodes.front().w, stroke->contours.front().nodes.back().w);
}

}  // namespace
}  // namespace kinu::app
