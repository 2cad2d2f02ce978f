// The tool cursors in a real window on a display of their own (the pointer is moved there, which
// must not disturb other tests' windows): the cursor the X server shows is read back and equals
// the image made for the kind, with its hot spot; it is handed over again when the cursor
// changes and when the pointer comes back over the window, and not otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/cursors.hpp"
#include "png_file.hpp"
#include "ui/context.hpp"
#include "ui/cursor_hook.hpp"
#include "ui/shell.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::canvas {
namespace {

constexpr const char* own_display_var = "KINU_CURSOR_OWN_DISPLAY";
constexpr int frames_to_settle = 4;
constexpr int give_up_after_frames = 600;

// What the window saw, for the checks after it closed.
struct Seen {
  std::optional<ui::CursorPixels> select, crosshair, back_in;
  std::uint64_t before = 0, after_select = 0, after_crosshair = 0, kept_crosshair = 0,
                while_out = 0, after_return = 0;
  bool pointer_left = false, pointer_returned = false, finished = false;
  std::uint64_t made = 0;
};

// One step of the script: runs each frame until it returns true.
using HookStep = std::function<bool(ui::Context&, void* window)>;

struct Driver : ui::AppInterface {
  void* window = nullptr;
  CursorUpdateState state;
  std::optional<ToolCursor> asked;
  std::vector<HookStep> steps;
  std::size_t step = 0;
  int frames = 0;
  int step_frames = 0;

  void update(ui::Context& ctx, ui::WindowFrame& frame) override {
    frame.request_repaint();
    if (++frames > give_up_after_frames || step >= steps.size()) {
      frame.close();
      return;
    }
    if (steps[step](ctx, window)) {
      ++step;
      step_frames = 0;
    } else {
      ++step_frames;
    }
    if (asked) widgets::pointer_asked_set(ctx, pack_cursor(*asked));
    tool_cursor_update(ctx, state, true, window);
  }
};

// The straight pixels of both images agree: alpha exactly, colour wherever the pixel is opaque.
::testing::AssertionResult same_image(const ui::CursorPixels& shown, const CursorImage& made) {
  if (shown.width != made.width || shown.height != made.height) {
    return ::testing::AssertionFailure() << "size " << shown.width << "x" << shown.height << " vs "
                                         << made.width << "x" << made.height;
  }
  if (shown.hot_x != made.hot_x || shown.hot_y != made.hot_y) {
    return ::testing::AssertionFailure() << "hot spot " << shown.hot_x << "," << shown.hot_y
                                         << " vs " << made.hot_x << "," << made.hot_y;
  }
  for (std::size_t i = 0; i < made.rgba.size(); i += 4) {
    const bool opaque = made.rgba[i + 3] == 255;
    for (std::size_t c = opaque ? 0 : 3; c < 4; ++c) {
      if (shown.rgba[i + c] != made.rgba[i + c]) {
        return ::testing::AssertionFailure()
               << "pixel " << i / 4 << " channel " << c << ": " << int{shown.rgba[i + c]} << " vs "
               << int{made.rgba[i + c]};
      }
    }
  }
  return ::testing::AssertionSuccess();
}

void run_in_own_display(Seen& seen) {
  Driver driver;
  const auto wait_frames = [&driver](int n) { return driver.step_frames >= n; };
  driver.steps = {
      [&](ui::Context&, void* w) {
        ui::move_system_pointer(w, 200, 150);
        return true;
      },
      [&](ui::Context& ctx, void*) {
        if (!ctx.pointer_pos()) return false;
        seen.before = ui::cursor_handovers();
        driver.asked = ToolCursor::of(CursorKind::Select);
        return true;
      },
      [&](ui::Context&, void* w) {
        if (!wait_frames(frames_to_settle)) return false;
        seen.select = ui::window_system_cursor(w);
        seen.after_select = ui::cursor_handovers();
        driver.asked = ToolCursor::of(CursorKind::Crosshair);
        return true;
      },
      [&](ui::Context&, void* w) {
        if (!wait_frames(frames_to_settle)) return false;
        seen.crosshair = ui::window_system_cursor(w);
        seen.after_crosshair = ui::cursor_handovers();
        return true;
      },
      [&](ui::Context&, void* w) {
        if (!wait_frames(frames_to_settle)) return false;
        seen.kept_crosshair = ui::cursor_handovers();
        ui::move_system_pointer(w, -200, -100);
        return true;
      },
      [&](ui::Context& ctx, void*) {
        if (ctx.pointer_pos()) return false;
        seen.pointer_left = true;
        return true;
      },
      [&](ui::Context&, void* w) {
        if (!wait_frames(frames_to_settle)) return false;
        seen.while_out = ui::cursor_handovers();
        ui::move_system_pointer(w, 120, 90);
        return true;
      },
      [&](ui::Context& ctx, void*) {
        if (!ctx.pointer_pos()) return false;
        seen.pointer_returned = true;
        return true;
      },
      [&](ui::Context&, void* w) {
        if (!wait_frames(frames_to_settle)) return false;
        seen.after_return = ui::cursor_handovers();
        seen.back_in = ui::window_system_cursor(w);
        seen.made = driver.state.cursors_made;
        seen.finished = true;
        return true;
      },
  };
  ui::WindowDesc desc;
  desc.title = "CursorHook";
  desc.inner_width = 640;
  desc.inner_height = 480;
  desc.min_width = 320;
  desc.min_height = 240;
  desc.activate = false;
  const auto dir =
      std::filesystem::temp_directory_path() / ("kinu-cursor-hook-" + std::to_string(::getpid()));
  auto result =
      ui::run_native(desc, dir / "window_state.ini",
                     [&](ui::CreationContext& cc)
                         -> std::expected<std::unique_ptr<ui::AppInterface>, ui::UiError> {
                       driver.window = cc.window;
                       struct Forward : ui::AppInterface {
                         Driver* d;
                         explicit Forward(Driver* driver) : d(driver) {}
                         void update(ui::Context& ctx, ui::WindowFrame& frame) override {
                           d->update(ctx, frame);
                         }
                       };
                       return std::make_unique<Forward>(&driver);
                     });
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(result.has_value()) << result.error().text;
}

void write_shot(const char* name, const ui::CursorPixels& c) {
  const char* dir = std::getenv("KINU_CURSOR_SHOT_DIR");
  if (dir == nullptr) return;
  ui::WindowImage image{c.width, c.height, c.rgba};
  EXPECT_TRUE(testing::write_png_file(std::filesystem::path(dir) / name, image));
}

TEST(CursorHook, ACustomCursorIsReadBackAndHandedOverOnChangeAndReentry) {
  if (std::getenv(own_display_var) == nullptr) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto log = std::filesystem::temp_directory_path() /
                     ("kinu-cursor-hook-" + std::to_string(::getpid()) + ".log");
    // Libraries preloaded for this test program (the sanitizer runtime) are handed to the copy
    // of it only: the virtual display's own programs must start without them.
    const char* preload = std::getenv("LD_PRELOAD");
    const std::string child_preload =
        preload != nullptr ? std::string("env LD_PRELOAD='") + preload + "' " : "";
    const std::string command =
        std::string(own_display_var) + "=1 LD_PRELOAD= xvfb-run -a -s '-screen 0 1024x768x24' " +
        child_preload + "'" + self + "' --gtest_filter=CursorHook.* >'" + log.string() + "' 2>&1";
    const int rc = std::system(command.c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(log);
    EXPECT_EQ(rc, 0) << text.str();
    return;
  }
  Seen seen;
  run_in_own_display(seen);
  ASSERT_TRUE(seen.finished);
  const auto select = tool_cursor_pixmap(ToolCursor::of(CursorKind::Select), 1.0f);
  const auto crosshair = tool_cursor_pixmap(ToolCursor::of(CursorKind::Crosshair), 1.0f);
  ASSERT_TRUE(select && crosshair);
  ASSERT_TRUE(seen.select && seen.crosshair && seen.back_in);
  EXPECT_TRUE(same_image(*seen.select, *select));
  EXPECT_TRUE(same_image(*seen.crosshair, *crosshair));
  EXPECT_TRUE(same_image(*seen.back_in, *crosshair));
  write_shot("cursor_select.png", *seen.select);
  write_shot("cursor_crosshair.png", *seen.crosshair);
  // One hand-over for the first cursor, one for the change, none while it stays, none while the
  // pointer is away, one when it comes back.
  EXPECT_EQ(seen.after_select, seen.before + 1);
  EXPECT_EQ(seen.after_crosshair, seen.before + 2);
  EXPECT_EQ(seen.kept_crosshair, seen.before + 2);
  EXPECT_TRUE(seen.pointer_left);
  EXPECT_EQ(seen.while_out, seen.before + 2);
  EXPECT_TRUE(seen.pointer_returned);
  EXPECT_EQ(seen.after_return, seen.before + 3);
  // Each cursor was made once; coming back used the cached one.
  EXPECT_EQ(seen.made, 2u);
}

}  // namespace
}  // namespace kinu::app::canvas
