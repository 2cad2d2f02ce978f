// The pointer layer: the tablets' valuator scales, refusals without a window or device, and in a
// real window a synthetic pen's frames as pointer messages through a subclass, with their pen
// information, coalesced history and the toolkit's own events.
#include "ui/pointer_os.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "ui/pointer_tablet.hpp"
#include "ui/shell.hpp"

namespace kinu::ui {
namespace {

TEST(PointerTablet, PressureAndTiltValuatorsOnThePenScales) {
  struct Row {
    const char* name;
    double value, min, max;
    std::uint32_t pressure;
  };
  // The valuator's range maps onto 0 to 1024 and values outside it are clamped: 1023.5 / 2047 *
  // 1024 = 512. An empty range has nothing to divide by and gives 0.
  const Row rows[] = {
      {"bottom", 0, 0, 2047, 0},
      {"top", 2047, 0, 2047, 1024},
      {"half", 1023.5, 0, 2047, 512},
      {"below the range", -5, 0, 100, 0},
      {"above the range", 500, 0, 100, 1024},
      {"empty range", 5, 5, 5, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(tablet_pressure(row.value, row.min, row.max), row.pressure);
  }
  EXPECT_EQ(tablet_tilt(-64), -64);
  // Tilt is rounded to whole degrees and limited to 90; a value that is not a number counts as
  // upright.
  EXPECT_EQ(tablet_tilt(63.4), 63);
  EXPECT_EQ(tablet_tilt(120), 90);
  EXPECT_EQ(tablet_tilt(std::nan("")), 0);
}

TEST(PointerLayer, RefusalsWithoutAWindowOrADevice) {
  // Its address serves as a handle that is not null but names no window.
  int not_a_window = 0;
  const auto subclassed = set_window_subclass(
      &not_a_window,
      [](NativeWindow, std::uint32_t, std::uintptr_t, std::intptr_t, std::uintptr_t,
         std::uintptr_t) { return std::intptr_t{0}; },
      1, 0);
  ASSERT_FALSE(subclassed);
  // 22 is EINVAL on Linux.
  EXPECT_EQ(subclassed.error().text, "Invalid argument (os error 22)");
  EXPECT_FALSE(create_synthetic_pointer_device(pointer_type::touch, 1, pointer_feedback_none));
  auto device = create_synthetic_pointer_device(pointer_type::pen, 1, pointer_feedback_none);
  ASSERT_TRUE(device);
  // Two frames for a device created with room for one pointer.
  PointerTypeInfo frames[2];
  frames[0].type = frames[1].type = pointer_type::pen;
  EXPECT_FALSE(inject_synthetic_pointer_input(*device, std::span(frames, 2)))
      << "more frames than pointers";
  destroy_synthetic_pointer_device(*device);
  // The old handle is passed once more to see that it is refused with an error, now with a single
  // frame, so the count cannot be the reason.
  const auto gone = inject_synthetic_pointer_input(*device, std::span(frames, 1));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().text, "Invalid argument (os error 22)");
  EXPECT_FALSE(input_desktop_name()) << "no window runs";
  EXPECT_EQ(foreground_window(), nullptr);
}

// One record per pointer message. Flags stay 0 and the history stays empty if the pen information
// cannot be read.
struct Seen {
  std::uint32_t message;
  std::uint32_t flags;
  std::vector<std::uint32_t> history_pressures;  // newest first
};
// Where recording_proc puts its records, as a plain function cannot capture the test's vector. It
// is dereferenced without a check, so it must be set before the window runs and cleared only after
// the run has ended.
std::vector<Seen>* seen = nullptr;

std::intptr_t recording_proc(NativeWindow window, std::uint32_t message, std::uintptr_t wparam,
                             std::intptr_t lparam, std::uintptr_t, std::uintptr_t) {
  // Selects a range of message numbers, so every pointer message lying between update and leave is
  // recorded.
  if (message >= window_message::pointer_update && message <= window_message::pointer_leave) {
    // The pointer id is in the low 16 bits of wparam.
    const auto id = static_cast<std::uint32_t>(wparam & 0xffff);
    Seen s{message, 0, {}};
    if (auto info = get_pointer_pen_info(id)) s.flags = info->pointer.pointer_flags;
    if (auto history = get_pointer_pen_info_history(id, 4096)) {
      for (const PenInfo& e : *history) s.history_pressures.push_back(e.pressure);
    }
    seen->push_back(s);
  }
  // Every message is passed on, recorded or not. The toolkit's own procedure makes its touch and
  // button events from the same messages, and the test checks those too.
  return def_subclass_proc(window, message, wparam, lparam);
}

TEST(PointerLayer, SyntheticFramesArriveAsPointerMessagesAndToolkitEvents) {
  // The rest needs a real window and therefore a display server.
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  std::vector<Seen> messages;
  seen = &messages;
  // The toolkit events with the frame whose input they arrived in.
  std::vector<std::pair<int, Event>> toolkit;
  struct App : AppInterface {
    std::vector<std::pair<int, Event>>* toolkit;
    NativeWindow window = nullptr;
    SyntheticPointerDevice* device = nullptr;
    int frame = 0;
    void raw_input_hook(Context&, RawInput& input) override {
      for (const Event& e : input.events) {
        if (std::holds_alternative<TouchEvent>(e) ||
            std::holds_alternative<PointerButtonEvent>(e) ||
            std::holds_alternative<PointerGoneEvent>(e)) {
          // The hook runs before update, which is where the counter is raised, so the frame this
          // input belongs to is frame + 1.
          toolkit->emplace_back(frame + 1, e);
        }
      }
    }
    void inject(std::uint32_t flags, std::uint32_t pressure, int x) {
      PointerTypeInfo info;
      info.type = pointer_type::pen;
      // Converted on every call, because injection takes screen positions while the test thinks in
      // window positions. The fixed height of 100 is also how the test later recognises its own
      // presses.
      const PixelPoint at = client_to_screen(window, {x, 100}).value_or(PixelPoint{});
      info.pen.pointer.pixel_location = at;
      info.pen.pointer.pointer_flags = flags;
      info.pen.pen_mask = pen_mask::pressure;
      info.pen.pressure = pressure;
      // ASSERT leaves only this function; the frames go on and the test still reaches its
      // clean-up.
      ASSERT_TRUE(inject_synthetic_pointer_input(device, std::span(&info, 1)));
    }
    void update(Context&, WindowFrame& f) override {
      ++frame;
      namespace fl = pointer_flag;
      // The pen's script, one step per frame from here: hover, touch down, three moves, lift,
      // leave range.
      if (frame == 3) inject(fl::in_range | fl::update, 0, 100);
      if (frame == 4) inject(fl::in_range | fl::in_contact | fl::down, 100, 100);
      if (frame == 5) {
        // Three updates before the next dispatch: one message, its history newest first.
        inject(fl::in_range | fl::in_contact | fl::update, 200, 110);
        inject(fl::in_range | fl::in_contact | fl::update, 300, 120);
        inject(fl::in_range | fl::in_contact | fl::update, 400, 130);
      }
      if (frame == 6) inject(fl::in_range | fl::up, 400, 130);
      // Without in_range the pen leaves. This one injection yields two messages, an update and
      // then a leave.
      if (frame == 7) inject(fl::update, 0, 130);
      // Repaints are requested so that frames keep coming without input. Closing only in frame 10
      // leaves time for the messages of frame 7 to arrive.
      if (frame < 10) {
        f.request_repaint();
      } else {
        f.close();
      }
    }
  } app;
  app.toolkit = &toolkit;
  WindowDesc desc;
  desc.title = "pointer layer";
  desc.activate = false;
  // The process id keeps the state files of test processes running side by side apart.
  const auto dir =
      std::filesystem::temp_directory_path() / ("kinu-ui-pointer-" + std::to_string(::getpid()));
  std::string subclass_error;
  auto result = run_native(
      desc, dir / "state.ini",
      [&](CreationContext& c) -> std::expected<std::unique_ptr<AppInterface>, UiError> {
        // The window exists by now but no frame has run, so the subclass, the property and the
        // device are ready before the first injection.
        app.window = c.window;
        // ASSERT cannot be used in a lambda that returns a value, so the error text is kept and
        // checked after the run.
        if (auto s = set_window_subclass(c.window, recording_proc, 0x4B494E55, 0); !s)
          subclass_error = s.error().text;
        set_window_prop(c.window, u"Property", 0x10019);
        app.device = *create_synthetic_pointer_device(pointer_type::pen, 1, pointer_feedback_none);
        // The window takes ownership of the object returned, while app lives on the test's stack
        // and is still needed after the run. This wrapper is what gets owned, and it passes the
        // calls on.
        struct Forward : AppInterface {
          AppInterface* app;
          explicit Forward(AppInterface* a) : app(a) {}
          void raw_input_hook(Context& ctx, RawInput& input) override {
            app->raw_input_hook(ctx, input);
          }
          void update(Context& ctx, WindowFrame& frame) override {
            // The cast holds because the wrapper is only ever given the App above. The property
            // must read back unchanged in every frame.
            EXPECT_EQ(window_prop(static_cast<App*>(app)->window, u"Property"), 0x10019u);
            app->update(ctx, frame);
          }
        };
        return std::make_unique<Forward>(&app);
      });
  // Clean-up comes before the first ASSERT, since a failing one returns at once and would leave
  // the directory, the device and the global pointer behind.
  std::filesystem::remove_all(dir);
  destroy_synthetic_pointer_device(app.device);
  seen = nullptr;
  ASSERT_TRUE(result.has_value()) << result.error().text;
  ASSERT_EQ(subclass_error, "");
  namespace m = window_message;
  namespace fl = pointer_flag;
  // Five steps give six messages: the three moves of frame 5 merge into one, and leaving range in
  // frame 7 makes two.
  ASSERT_EQ(messages.size(), 6u);
  EXPECT_EQ(messages[0].message, m::pointer_update);
  EXPECT_EQ(messages[1].message, m::pointer_down);
  EXPECT_EQ(messages[1].flags, fl::in_range | fl::in_contact | fl::down);
  EXPECT_EQ(messages[2].message, m::pointer_update);
  // Merging loses nothing: all three pressures are in the history.
  EXPECT_EQ(messages[2].history_pressures, (std::vector<std::uint32_t>{400, 300, 200}));
  EXPECT_EQ(messages[3].message, m::pointer_up);
  EXPECT_EQ(messages[4].message, m::pointer_update);
  EXPECT_EQ(messages[5].message, m::pointer_leave);
  // The toolkit's own procedure: a touch with a primary press and release for the contact. Other
  // windows of a parallel test run may add button and pointer-gone events of their own.
  std::vector<TouchEvent> touches;
  std::vector<bool> presses;
  std::vector<int> gone_frames;
  for (const auto& [frame, e] : toolkit) {
    if (const auto* t = std::get_if<TouchEvent>(&e)) touches.push_back(*t);
    // Only buttons at the pen's own height count, which leaves out events caused by other windows.
    if (const auto* b = std::get_if<PointerButtonEvent>(&e); b && b->pos.y == 100.0f)
      presses.push_back(b->pressed);
    if (std::holds_alternative<PointerGoneEvent>(e)) gone_frames.push_back(frame);
  }
  // Contact alone makes touches: one each for down, the merged move and up. Hovering in frame 3
  // and leaving range in frame 7 add none.
  ASSERT_EQ(touches.size(), 3u);
  EXPECT_EQ(touches[0].phase, TouchPhase::Start);
  // Force is the pressure as a fraction of the full 1024.
  EXPECT_EQ(touches[0].force, 100.0f / 1024.0f);
  EXPECT_EQ(touches[1].phase, TouchPhase::Move);
  EXPECT_EQ(touches[1].pos, (Vec2{130, 100})) << "a coalesced message moves to its newest entry";
  EXPECT_EQ(touches[2].phase, TouchPhase::End);
  EXPECT_EQ(presses, (std::vector<bool>{true, false}));
  // After the release (injected in frame 6) and on leaving range (frame 7), each in the next frame.
  EXPECT_NE(std::find(gone_frames.begin(), gone_frames.end(), 7), gone_frames.end());
  EXPECT_NE(std::find(gone_frames.begin(), gone_frames.end(), 8), gone_frames.end());
}

}  // namespace
}  // namespace kinu::ui
