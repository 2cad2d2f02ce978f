// The in-process window of the interface tests.
#include "ui_harness.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "png_file.hpp"
#include "ui/areas.hpp"
#include "ui/shell.hpp"

namespace kinu::app::testing {

// Points outside the image read its nearest edge pixel, and fractions are cut off: x = 10.9 reads
// column 10. The image must have at least one pixel.
std::array<int, 3> Pixels::at(float x, float y) const {
  const auto px = static_cast<std::size_t>(std::clamp(x, 0.0f, static_cast<float>(img.width - 1)));
  const auto py = static_cast<std::size_t>(std::clamp(y, 0.0f, static_cast<float>(img.height - 1)));
  // Rows follow each other without gaps, four bytes to a pixel: in an image 1600 wide, pixel (10,
  // 2) starts at byte (2 * 1600 + 10) * 4 = 12840. The fourth byte is left out of the result.
  const std::uint8_t* p = img.rgba.data() + (py * img.width + px) * 4;
  return {p[0], p[1], p[2]};
}

// A plain integer mean, not a perceived brightness: pure red gives 255 / 3 = 85.
int Pixels::grey(float x, float y) const {
  const auto c = at(x, y);
  return (c[0] + c[1] + c[2]) / 3;
}

// Takes the minimum over a block of three by three pixels. At the image's border the clamping in
// at() just reads edge pixels twice.
int Pixels::darkest_near(float x, float y) const {
  int least = 255;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx)
      least = std::min(least, grey(x + static_cast<float>(dx), y + static_cast<float>(dy)));
  }
  return least;
}

int Pixels::brightest_near(float x, float y) const {
  int most = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx)
      most = std::max(most, grey(x + static_cast<float>(dx), y + static_cast<float>(dy)));
  }
  return most;
}

// Looks only at whether the variable is set; a display that cannot be opened shows up later, as an
// error from run_window.
bool have_display() { return std::getenv("DISPLAY") != nullptr; }

bool run_window(const std::string& name, FrameScript& script, std::string* error) {
  ui::WindowDesc desc;
  desc.title = name;
  desc.activate = false;
  desc.icon = script.icon;
  desc.inner_width = script.width;
  desc.inner_height = script.height;
  // A script may ask for a window smaller than the default minimum, so the minimum is lowered to
  // fit; it is never raised.
  desc.min_width = std::min(desc.min_width, script.width);
  desc.min_height = std::min(desc.min_height, script.height);
  // The process id keeps test processes running side by side from sharing a window state file.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kinu-app-" + name + "-" + std::to_string(::getpid()));
  // Borrows the caller's script. The counter goes up in update, so the input hook, which comes
  // before it, passes frame + 1: both callbacks then see the same number for the same frame.
  struct App : ui::AppInterface {
    FrameScript* script;
    int frame = 0;
    explicit App(FrameScript* s) : script(s) {}
    void raw_input_hook(ui::Context&, ui::RawInput& input) override {
      // Only the script's input: other windows of a parallel test run come and go over this
      // one, and take its pointer and its focus (which lets go of every key held).
      input.events.clear();
      // Frames a sixtieth of a second apart, whatever the machine's load: a click or a typed
      // text must not turn into a long press because a loaded machine drew a frame slowly.
      input.time = script->clock ? script->clock(frame + 1) : (frame + 1) / 60.0;
      // Called after the clearing and the clock, so the script's events survive and it may still
      // change the time.
      if (script->input) script->input(frame + 1, input);
    }
    void update(ui::Context& ctx, ui::WindowFrame& f) override {
      ++frame;
      // The script draws first and the limit is tested second, so frame max_frames is still drawn
      // before the window closes.
      const bool more = script->draw(frame, ctx, f) && frame < script->max_frames;
      if (more) {
        f.request_repaint();
      } else {
        f.close();
      }
    }
  };
  auto result = ui::run_native(
      desc, dir / "window_state.ini",
      [&](ui::CreationContext& c) -> std::expected<std::unique_ptr<ui::AppInterface>, ui::UiError> {
        // Switched on before the first frame, because steps find their widgets through the
        // accessibility tree.
        c.ctx->set_accessibility(true);
        if (script.created) script.created(c);
        return std::make_unique<App>(&script);
      });
  // With an error code the removal does not throw, and a folder left behind does not fail the
  // test.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (!result && error) *error = result.error().text;
  return result.has_value();
}

std::optional<ui::WindowImage> screenshot_window(const std::string& name, int frames,
                                                 const std::function<void(int, ui::Context&)>& draw,
                                                 std::string* error) {
  std::optional<ui::WindowImage> image;
  FrameScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& f) {
    draw(frame, ctx);
    // Requested on exactly one frame. The image comes through a callback, so drawing goes on until
    // it is there; if it never comes, max_frames ends the run and the result is empty with no
    // error text.
    if (frame == frames)
      f.request_screenshot([&](ui::WindowImage shot) { image = std::move(shot); });
    return !image;
  };
  if (!run_window(name, script, error)) return std::nullopt;
  return image;
}

void WindowTest::SetUp() {
  if (!have_display()) GTEST_SKIP() << "no display";
}

void WindowTest::run(const char* name, FrameScript& script) {
  std::string error;
  ASSERT_TRUE(run_window(name, script, &error)) << error;
}

StepPlan& StepPlan::then(std::vector<ui::Event> events) {
  frames.push_back(std::move(events));
  return *this;
}

StepPlan& StepPlan::click(ui::Vec2 at) {
  return then({move_to(at), primary(at, true)}).then({primary(at, false)});
}

// The qualified name is needed: inside this method a bare key would mean the method itself.
StepPlan& StepPlan::key(ui::Key k, ui::Modifiers m) {
  return then({testing::key(k, true, m)}).then({testing::key(k, false, m)});
}

// Adds frames without events, so a pause can stand between two inputs of one plan, whereas the
// wait only comes after the last of them.
StepPlan& StepPlan::idle(int count) {
  for (int i = 0; i < count; ++i) frames.emplace_back();
  return *this;
}

StepPlan& StepPlan::after(int count) {
  wait = count;
  return *this;
}

// The widget is looked up when the step acts, so the click goes to where the latest layout put it.
// A null result gives no plan, and run_steps asks again on the next frame.
Step click_step(std::string name, std::function<const ui::AccessNode*(ui::Context&)> find,
                int wait) {
  return Step{"a click on '" + name + "'",
              [find = std::move(find), wait](ui::Context& ctx, ui::WindowFrame&) {
                const ui::AccessNode* node = find(ctx);
                return node ? std::optional(StepPlan{}.click(centre_of(*node)).after(wait))
                            : std::nullopt;
              }};
}

// Always returns a plan, so the check runs once; a failed expectation is recorded and not tried
// again.
Step check_step(std::function<void(ui::Context&)> check, int wait) {
  return Step{"a check", [check = std::move(check), wait](ui::Context& ctx, ui::WindowFrame&) {
                check(ctx);
                return std::optional(StepPlan{.wait = wait});
              }};
}

Step picture_step(std::string name, std::function<void(ui::WindowImage)> take, int wait) {
  return Step{"the picture " + name,
              [take = std::move(take), wait](ui::Context&, ui::WindowFrame& wf) {
                wf.request_screenshot(take);
                return std::optional(StepPlan{.wait = wait});
              }};
}

// The variable's name is kept as a bare pointer and read when the step acts, so it must live that
// long. Without the variable the step still waits as usual, which keeps the timing of the run the
// same.
Step shot_step(const char* folder_variable, std::string name, int wait) {
  return Step{
      "the picture " + name, [folder_variable, name, wait](ui::Context&, ui::WindowFrame& wf) {
        if (const char* folder = std::getenv(folder_variable)) {
          wf.request_screenshot(
              [path = std::filesystem::path(folder) / (name + ".png")](ui::WindowImage image) {
                EXPECT_TRUE(write_png_file(path, image)) << path;
              });
        }
        return std::optional(StepPlan{.wait = wait});
      }};
}

namespace {

// Walks depth first, testing a node before its children, and overwrites the result at each match,
// so the last match wins. The starting node itself is not tested, and an id without a node is
// passed over.
void find_last(const ui::AccessTree& tree, const ui::AccessNode& from,
               const std::function<bool(const ui::AccessNode&)>& accept,
               const ui::AccessNode*& found) {
  for (const ui::Id child : from.children) {
    const ui::AccessNode* n = tree.node(child);
    if (n == nullptr) continue;
    if (accept(*n)) found = n;
    find_last(tree, *n, accept, found);
  }
}

}  // namespace

const ui::AccessNode* last_matching(ui::Context& ctx,
                                    const std::function<bool(const ui::AccessNode&)>& accept) {
  const ui::AccessNode* found = nullptr;
  find_last(ctx.access(), ctx.access().root(), accept, found);
  return found;
}

const ui::AccessNode* last_named(ui::Context& ctx, std::string_view name,
                                 const std::function<bool(const ui::AccessNode&)>& accept) {
  return last_matching(ctx, [&](const ui::AccessNode& n) { return n.name == name && accept(n); });
}

// Each frame first takes the events planned for it, then draws, then lets at most one step act.
// That step's plan fills later frames and sets when the next may act.
StepsPlayed WindowTest::run_steps(const char* name, StepScript& steps) {
  StepsPlayed played;
  std::map<int, std::vector<ui::Event>> planned;
  // The earliest frame on which the next step may act; once all have acted, the start of the tail.
  int ready_at = steps.first;
  int waited = 0;
  FrameScript script;
  script.created = steps.created;
  script.max_frames = steps.max_frames;
  script.width = steps.width;
  script.height = steps.height;
  script.clock = steps.clock;
  script.input = [&](int frame, ui::RawInput& in) {
    if (const auto it = planned.find(frame); it != planned.end()) {
      in.events.insert(in.events.end(), it->second.begin(), it->second.end());
    }
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    if (steps.draw && !steps.draw(frame, ctx, wf)) return false;
    if (frame < ready_at) return true;
    // Also guards the indexing below. With ready_at 50 and a tail of 2, frames 50 and 51 carry on
    // and frame 52 closes the window.
    if (played.done == steps.steps.size()) return frame < ready_at + steps.tail;
    const Step& step = steps.steps[played.done];
    const std::optional<StepPlan> plan = step.act(ctx, wf);
    if (!plan) {
      // With a patience of 120, the step may decline 120 times; the next refusal fails the test.
      if (++waited <= steps.patience) return true;
      played.stuck = true;
      ADD_FAILURE() << "step " << played.done + 1 << " never acted: " << step.what;
      return false;
    }
    waited = 0;
    for (std::size_t i = 0; i < plan->frames.size(); ++i) {
      // Starts at the next frame because this frame's input has already been delivered.
      std::vector<ui::Event>& to = planned[frame + 1 + static_cast<int>(i)];
      to.insert(to.end(), plan->frames[i].begin(), plan->frames[i].end());
    }
    // A click planned on frame 10 presses on 11 and releases on 12; with a wait of 1 the next step
    // acts on 13. An empty plan moves on at least one frame, even with a wait of 0.
    ready_at = frame + static_cast<int>(plan->frames.size()) +
               std::max(plan->wait, plan->frames.empty() ? 1 : 0);
    ++played.done;
    return true;
  };
  run(name, script);
  // A run cut short by max_frames or by the script's own draw is not marked stuck; only the count
  // of steps done tells, so callers need all() to notice.
  return played;
}

void begin_test_panel(ui::Context& ctx, const char* id, ui::ScreenRect rect) {
  ui::begin_panel(ctx, id, rect);
}
void end_test_panel(ui::Context& ctx) { ui::end_panel(ctx); }

ui::Event move_to(ui::Vec2 at) { return ui::PointerMovedEvent{at}; }
ui::Event primary(ui::Vec2 at, bool down) {
  return ui::PointerButtonEvent{at, ui::PointerButton::Primary, down, {}};
}
ui::Event secondary(ui::Vec2 at, bool down) {
  return ui::PointerButtonEvent{at, ui::PointerButton::Secondary, down, {}};
}
ui::Event key(ui::Key k, bool down, ui::Modifiers m) { return ui::KeyEvent{k, k, down, false, m}; }
ui::Event typed(std::string text) { return ui::TextEvent{std::move(text)}; }

// Meant to be called on every frame with the same first; it adds nothing except on first and the
// frame after it.
void click_in_frames(int frame, ui::RawInput& in, ui::Vec2 at, int first) {
  if (frame == first) in.events.insert(in.events.end(), {move_to(at), primary(at, true)});
  if (frame == first + 1) in.events.push_back(primary(at, false));
}

ui::Vec2 centre_of(const ui::AccessNode& n) {
  return {static_cast<float>((n.bounds.left + n.bounds.right) / 2),
          static_cast<float>((n.bounds.top + n.bounds.bottom) / 2)};
}

}  // namespace kinu::app::testing
