// Runs a toolkit window inside a test: the window's own pointer traffic is dropped, the
// test's input arrives through the raw-input hook frame by frame, and each frame draws
// what the test asks, with the accessibility tree built; a run of steps plays clicks, keys,
// checks and pictures one after another. Needs a display (Xvfb in CI).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/access.hpp"
#include "ui/context.hpp"
#include "ui/input.hpp"
#include "ui/shell.hpp"
#include "ui/window.hpp"

namespace kinu::app::testing {

struct FrameScript {
  // Input of frame `frame` (counted from 1), added to what the window sent.
  std::function<void(int frame, ui::RawInput&)> input;
  // Draws frame `frame`; false closes the window.
  std::function<bool(int frame, ui::Context&, ui::WindowFrame&)> draw;
  int max_frames = 600;  // a test that got stuck closes by itself
  int width = 1600;      // the window's inner size, points
  int height = 960;
  std::optional<ui::IconImage> icon;  // the window's icon
  // Runs once the window and its context exist, before the first frame.
  std::function<void(ui::CreationContext&)> created;
  // The input time of frame `frame`, seconds; unset: frames a sixtieth of a second apart.
  std::function<double(int frame)> clock;
};

// The pixels of a window screenshot, read at points (one pixel per point under Xvfb).
struct Pixels {
  const ui::WindowImage& img;
  std::array<int, 3> at(float x, float y) const;
  int grey(float x, float y) const;
  // The darkest or brightest grey within a pixel of the point: thin anti-aliased lines cover it
  // partly.
  int darkest_near(float x, float y) const;
  int brightest_near(float x, float y) const;
};

bool have_display();
// Runs the script in its own window; false (with the error in `error`) when no window could run.
bool run_window(const std::string& name, FrameScript& script, std::string* error = nullptr);

// Steps: a window test's scripted run, one step after another.

// The input a step plans, one entry per frame from the frame after its own, and the frames the
// next step waits after the last of them (after the step's own frame when it plans none; at
// least one frame either way).
struct StepPlan {
  std::vector<std::vector<ui::Event>> frames;
  int wait = 1;
  StepPlan& then(std::vector<ui::Event> events);
  // Moves there and presses in one frame, releases in the next.
  StepPlan& click(ui::Vec2 at);
  // Presses in one frame, releases in the next.
  StepPlan& key(ui::Key k, ui::Modifiers m = {});
  StepPlan& idle(int frames);
  StepPlan& after(int frames);
};

// Acts after a frame was drawn, once the step before has had its frames: its plan, or none when
// it cannot act yet (its widget has not shown), to be asked again in the next frame.
struct Step {
  std::string what;  // named in the failure of a step that never acts
  std::function<std::optional<StepPlan>(ui::Context&, ui::WindowFrame&)> act;
};

struct StepScript {
  std::vector<Step> steps;
  // Draws every frame (counted from 1) before its step acts; false closes the window.
  std::function<bool(int frame, ui::Context&, ui::WindowFrame&)> draw;
  // Runs once the window and its context exist, before the first frame.
  std::function<void(ui::CreationContext&)> created;
  int first = 4;       // the frame of the first step: a layout settles in its first frames
  int patience = 120;  // frames one step may wait to act before the run fails
  int tail = 2;        // frames drawn after the last step's wait
  int max_frames = 600;
  int width = 1600;  // the window's inner size, points
  int height = 960;
  std::function<double(int frame)> clock;  // as in `FrameScript`
};

struct StepsPlayed {
  std::size_t done = 0;  // steps that acted
  bool stuck = false;    // one waited past its patience; the test has failed, naming it
  bool all(const StepScript& script) const { return !stuck && done == script.steps.size(); }
};

// A click on the widget `find` gives, once it shows; `name` names it in a failure.
Step click_step(std::string name, std::function<const ui::AccessNode*(ui::Context&)> find,
                int wait);
Step check_step(std::function<void(ui::Context&)> check, int wait);
// A picture of the window handed to `take` once the step's frame is drawn; `name` names it in
// a failure.
Step picture_step(std::string name, std::function<void(ui::WindowImage)> take, int wait);
// A picture of the window saved as {name}.png in the folder the environment variable names,
// when it is set.
Step shot_step(const char* folder_variable, std::string name, int wait);
// The last node in drawing order named `name` that `accept` takes: a dialog's widget, drawn
// after the workspace's, over one of the same name.
const ui::AccessNode* last_named(ui::Context& ctx, std::string_view name,
                                 const std::function<bool(const ui::AccessNode&)>& accept);
// The last node in drawing order that `accept` takes.
const ui::AccessNode* last_matching(ui::Context& ctx,
                                    const std::function<bool(const ui::AccessNode&)>& accept);

// A fixture for tests that run windows: skipped without a display; `run` and `run_steps` fail
// the test when no window could run.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void run(const char* name, FrameScript& script);
  StepsPlayed run_steps(const char* name, StepScript& script);
};

// Runs `draw` in its own window every frame and returns the window's image taken after frame
// `frames`; none (with the error in `error`) when no window could run.
std::optional<ui::WindowImage> screenshot_window(
    const std::string& name, int frames, const std::function<void(int frame, ui::Context&)>& draw,
    std::string* error = nullptr);

// Opens a background panel over `rect` for the frame's widgets; close it with `end_test_panel`.
void begin_test_panel(ui::Context& ctx, const char* id, ui::ScreenRect rect);
void end_test_panel(ui::Context& ctx);

// Input helpers: events at a point of the window, in points.
ui::Event move_to(ui::Vec2 at);
ui::Event primary(ui::Vec2 at, bool down);
ui::Event secondary(ui::Vec2 at, bool down);
ui::Event key(ui::Key k, bool down, ui::Modifiers m = {});
ui::Event typed(std::string text);
// A primary click at `at`: the pointer moves there and presses in frame `first`, releases in the
// next.
void click_in_frames(int frame, ui::RawInput& in, ui::Vec2 at, int first);
// The centre of a widget's bounds in the accessibility tree, where a click lands on it.
ui::Vec2 centre_of(const ui::AccessNode& n);

}  // namespace kinu::app::testing
