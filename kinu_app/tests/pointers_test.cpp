// The pen queue's bounds, pointer ids, button bytes and sample times, and the pen touch filter.
#include "pointers/pen_queue.hpp"
#include "pointers/pen_hook.hpp"
#include "pointers/pen_touches.hpp"

#include <stdexcept>

#include "ui/context.hpp"

#include <gtest/gtest.h>

namespace kinu::app::pointers {
namespace {

// Checks the pen input path in three parts: the queue and state filled by pen_queue_push, the
// filter that rewrites a frame's touch and click events, and the hook's conversion of pointer
// entries into samples. Samples pushed in one place are read back through the drain, pop, contact
// and stats calls, all over one shared state, so tests that use it run in a fixture that resets
// it. Most filter tests bring their own byte queue instead and need no reset. Pointer id 7 is the
// default pen throughout, in samples and touches alike.
RawPenSample sample(double x, std::uint8_t phase = pen_phase::move, std::uint32_t id = 7,
                    bool barrel = false) {
  RawPenSample s;
  s.x = x;
  s.phase = phase;
  s.pointer_id = id;
  s.barrel = barrel;
  return s;
}

// The pen state outlives each test object, so it is cleared on both sides: before, against
// leftovers from other code, and after, so a full queue or an unusable state does not reach the
// next test.
struct PenQueue : ::testing::Test {
  void SetUp() override { pen_state_reset(); }
  void TearDown() override { pen_state_reset(); }
};

// Pushes x = 0 to 200,000, one more than fits. Only x = 0 is lost, and the total still counts it.
TEST_F(PenQueue, AFullQueueDropsTheOldestAndCountsIt) {
  for (std::size_t i = 0; i < pen_queue_max + 1; ++i)
    pen_queue_push(sample(static_cast<double>(i)));
  EXPECT_EQ(pen_stats_snapshot().dropped, 1u);
  // The literal numbers pin the queue's size, so changing pen_queue_max means changing this test
  // as well.
  EXPECT_EQ(pen_stats_snapshot().samples_total, 200'001u);
  const auto drained = pen_queue_drain();
  ASSERT_EQ(drained.size(), 200'000u);
  EXPECT_EQ(drained.front().x, 1.0);  // the first push went
  EXPECT_EQ(drained.back().x, 200'000.0);
  EXPECT_TRUE(pen_queue_drain().empty());
  // Draining empties the queue but leaves the last sample in the stats.
  EXPECT_EQ(pen_stats_snapshot().last_sample->x, 200'000.0);
}

// If the repeated 3 took a second slot, it would push out 1 and the 9 would then push out 2, so
// the loop below would fail at id 2.
TEST_F(PenQueue, KeepsTheLastEightPointerIds) {
  EXPECT_FALSE(is_pen_pointer(1));  // before the first sample
  for (std::uint32_t id = 1; id <= 8; ++id) pen_queue_push(sample(0, pen_phase::hover, id));
  pen_queue_push(sample(0, pen_phase::hover, 3));  // already listed: stays where it is
  pen_queue_push(sample(0, pen_phase::hover, 9));  // a ninth: the oldest goes
  EXPECT_FALSE(is_pen_pointer(1));
  for (std::uint32_t id = 2; id <= 9; ++id) EXPECT_TRUE(is_pen_pointer(id)) << id;
  // The list now holds 2 to 9, so a tenth id pushes out 2 and 3 becomes the oldest.
  pen_queue_push(sample(0, pen_phase::hover, 10));
  EXPECT_FALSE(is_pen_pointer(2));
  EXPECT_TRUE(is_pen_pointer(3));
}

TEST_F(PenQueue, RecentTimesKeepTheLastSecondButNeverFewerThanTwo) {
  struct Row {
    std::vector<double> pushed;
    std::vector<double> kept;
  };
  // The window is measured back from the newest time. With 1.6 as the newest, 0.5 is 1.1 seconds
  // old and goes; with 1.0 as the newest, 0.0 is exactly one second old and stays. A gap of 50
  // seconds still leaves two times, enough to form an interval.
  const Row rows[] = {
      {{0.0, 0.5, 1.2, 1.6}, {1.2, 1.6}},
      {{0.0, 50.0}, {0.0, 50.0}},
      {{0.0, 0.4, 0.8, 1.0}, {0.0, 0.4, 0.8, 1.0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pushed.size());
    // SetUp runs once per test, not per row, so without this the previous row's times would mix
    // into the next.
    pen_state_reset();
    for (double t : row.pushed) {
      RawPenSample s = sample(0);
      s.time = t;
      pen_queue_push(s);
    }
    EXPECT_EQ(pen_stats_snapshot().recent_times, row.kept);
  }
}

TEST_F(PenQueue, ButtonBytesAndContact) {
  struct Row {
    const char* name;
    RawPenSample s;
    std::uint8_t byte;
    std::uint8_t contact;
  };
  // The barrel decides the byte even without contact, while contact depends on the phase alone. A
  // move counts as contact although no down came first. Move and hover give the same none that an
  // empty queue gives.
  const Row rows[] = {
      {"down", sample(0, pen_phase::down), pen_button::plain, pen_contact::yes},
      {"down with the barrel", sample(0, pen_phase::down, 7, true), pen_button::barrel,
       pen_contact::yes},
      {"down without contact", sample(0, pen_phase::down_no_contact), pen_button::no_touch,
       pen_contact::no},
      {"down without contact, barrel", sample(0, pen_phase::down_no_contact, 7, true),
       pen_button::barrel, pen_contact::no},
      {"move", sample(0, pen_phase::move), pen_button::none, pen_contact::yes},
      {"hover", sample(0, pen_phase::hover), pen_button::none, pen_contact::no},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pen_state_reset();
    pen_queue_push(row.s);
    EXPECT_EQ(pen_contact_state(7), row.contact);
    EXPECT_EQ(pen_button_pop(), row.byte);
    // The first pop consumed the row's byte; further pops keep answering none.
    EXPECT_EQ(pen_button_pop(), pen_button::none);
    EXPECT_EQ(pen_button_pop(), pen_button::none);
  }
  pen_queue_push(sample(0, pen_phase::down));
  pen_queue_push(sample(0, pen_phase::lift));
  EXPECT_EQ(pen_contact_state(7), pen_contact::no);
}

// A frame's events as the filter sees them.
ui::Event press(bool down, ui::PointerButton b = ui::PointerButton::Primary) {
  // The fixed position and empty modifiers let whole event lists be compared with ==.
  return ui::PointerButtonEvent{{1, 1}, b, down, {}};
}
ui::Event touch(ui::TouchPhase phase, std::uint64_t id = 7) {
  return ui::TouchEvent{1, id, phase, {1, 1}, {}};
}

// Stands in for what lives around the filter: the frame's events, the byte carried from frame to
// frame, and the queue of bytes. Calling run again on the same object plays the next frame,
// because contact_button is kept.
struct Filtered {
  std::vector<ui::Event> events;
  std::uint8_t contact_button = 0;
  std::vector<std::uint8_t> buttons;  // the pen state's queue, front first

  void run() {
    // Only id 7 is a pen; other ids are fingers.
    PenTouchSource pen{[](std::uint64_t id) { return id == 7; },
                       [this]() -> std::optional<std::uint8_t> {
                         // No value means that no byte is waiting, which the filter must tell
                         // apart from a byte it was given.
                         if (buttons.empty()) return std::nullopt;
                         const std::uint8_t b = buttons.front();
                         buttons.erase(buttons.begin());
                         return b;
                       }};
    pen_touches_input_hook(events, contact_button, pen);
  }
};

TEST(PenTouches, TheContactBecomesAPrimaryOrSecondaryClickOrNone) {
  struct Row {
    const char* name;
    std::uint8_t byte;
    std::vector<ui::Event> out;
  };
  // In each row the pen's Start and End both come out as Move, and the byte acts on the press:
  // kept as Primary, turned into Secondary, or removed. The release here arrives before the End
  // and is expected unchanged in all three rows; releases after the End are covered by the next
  // test.
  const Row rows[] = {
      {"plain contact",
       pen_button::plain,
       {touch(ui::TouchPhase::Move), press(true), press(false), touch(ui::TouchPhase::Move)}},
      {"barrel held",
       pen_button::barrel,
       {touch(ui::TouchPhase::Move), press(true, ui::PointerButton::Secondary), press(false),
        touch(ui::TouchPhase::Move)}},
      {"without touch",
       pen_button::no_touch,
       {touch(ui::TouchPhase::Move), press(false), touch(ui::TouchPhase::Move)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Filtered f;
    f.buttons = {row.byte};
    f.events = {touch(ui::TouchPhase::Start), press(true), press(false),
                touch(ui::TouchPhase::End)};
    f.run();
    EXPECT_EQ(f.events, row.out);
    // The contact ended within the frame, so nothing is carried into the next one.
    EXPECT_EQ(f.contact_button, 0);
  }
}

TEST(PenTouches, AReleaseAfterTheLiftFollowsTheContactsByte) {
  Filtered f;
  f.buttons = {pen_button::barrel};
  f.events = {touch(ui::TouchPhase::Start), press(true)};
  f.run();
  // The contact is still open when the frame ends, so its byte must be remembered for the release.
  EXPECT_EQ(f.contact_button, pen_button::barrel);
  // The next frame: the lift, then the system's release of the same contact.
  f.events = {touch(ui::TouchPhase::End), press(false, ui::PointerButton::Primary),
              ui::PointerGoneEvent{}};
  f.run();
  // The byte queue is empty by now, so Secondary can only come from the carried contact_button.
  // The lift becomes a Move and the pointer-gone event is dropped.
  EXPECT_EQ(f.events, (std::vector<ui::Event>{touch(ui::TouchPhase::Move),
                                              press(false, ui::PointerButton::Secondary)}));
}

// The pointer move between the two passes through untouched, so the pen still steers the pointer
// during such a contact.
TEST(PenTouches, NoTouchContactsLoseTheirPointerGoneToo) {
  Filtered f;
  f.buttons = {pen_button::no_touch};
  f.events = {touch(ui::TouchPhase::Start), ui::PointerMovedEvent{{2, 2}}, ui::PointerGoneEvent{}};
  f.run();
  EXPECT_EQ(f.events,
            (std::vector<ui::Event>{touch(ui::TouchPhase::Move), ui::PointerMovedEvent{{2, 2}}}));
}

// Each pen Start takes one byte: the first barrel, the second plain. The first release comes after
// its End yet before the second Start, so it still follows barrel.
TEST(PenTouches, TwoContactsTakeTwoBytesInOrderAndFingersPassUnchanged) {
  Filtered f;
  f.buttons = {pen_button::barrel, pen_button::plain, pen_button::no_touch};
  f.events = {
      touch(ui::TouchPhase::Start), press(true), touch(ui::TouchPhase::End),     press(false),
      touch(ui::TouchPhase::Start), press(true), touch(ui::TouchPhase::Start, 3)};
  f.run();
  EXPECT_EQ(f.events,
            (std::vector<ui::Event>{
                touch(ui::TouchPhase::Move), press(true, ui::PointerButton::Secondary),
                touch(ui::TouchPhase::Move), press(false, ui::PointerButton::Secondary),
                touch(ui::TouchPhase::Move), press(true), touch(ui::TouchPhase::Start, 3)}));
  // The finger's Start took no byte, so the third one is still waiting; had it taken one, later
  // pen contacts would be matched with the wrong bytes.
  EXPECT_EQ(f.buttons, std::vector<std::uint8_t>{pen_button::no_touch});
}

TEST(PenTouches, AnEmptyQueueCountsAsAPlainContact) {
  Filtered f;
  f.events = {touch(ui::TouchPhase::Start), press(true)};
  f.run();
  EXPECT_EQ(f.events, (std::vector<ui::Event>{touch(ui::TouchPhase::Move), press(true)}));
}

// Three pushes leave two codes, since the lift adds none.
TEST_F(PenQueue, TouchButtonCodesComeInContactOrderAndEmptyGivesNone) {
  EXPECT_EQ(pen_button_pop(), pen_button::none);
  EXPECT_EQ(pen_button_pop(), pen_button::none);
  // Two touch-downs before the next frame: a plain one, then one with the barrel held.
  pen_queue_push(sample(0, pen_phase::down, 7));
  pen_queue_push(sample(0, pen_phase::lift, 7));
  pen_queue_push(sample(0, pen_phase::down, 7, true));
  EXPECT_EQ(pen_button_pop(), pen_button::plain);
  EXPECT_EQ(pen_button_pop(), pen_button::barrel);
  EXPECT_EQ(pen_button_pop(), pen_button::none);
}

// Contact belongs to one pointer id, so 8 gets no while 7 is down. A cancel ends the contact just
// as a lift does.
TEST_F(PenQueue, ContactIsAnsweredForThePointerInContactOnly) {
  pen_queue_push(sample(0, pen_phase::down, 7));
  EXPECT_EQ(pen_contact_state(7), pen_contact::yes);
  EXPECT_EQ(pen_contact_state(8), pen_contact::no);
  pen_queue_push(sample(0, pen_phase::cancel, 7));
  EXPECT_EQ(pen_contact_state(7), pen_contact::no);
  EXPECT_EQ(pen_contact_state(8), pen_contact::no);
}

TEST_F(PenQueue, ABrokenStateAnswersUnavailable) {
  pen_queue_push(sample(0, pen_phase::down, 7));
  // An operation that ends abnormally while it holds the lock leaves the state unusable.
  EXPECT_THROW(
      pen_state_update([](PenState&) { throw std::runtime_error("fails while holding the lock"); }),
      std::runtime_error);
  // The down pushed above would otherwise answer plain and yes here. Both reads report unavailable
  // instead of throwing or trusting a half-changed state, and later tests in the same process rely
  // on the fixture's reset to make it usable again.
  EXPECT_EQ(pen_button_pop(), pen_button::unavailable);
  EXPECT_EQ(pen_contact_state(7), pen_contact::unavailable);
  // The hook then treats every pointer as not in contact: an up message is an Up, not a Lift.
  EXPECT_EQ(pen_entry_phase(ui::pointer_flag::up | ui::pointer_flag::in_range, true,
                            pen_contact_state(7) == pen_contact::yes),
            pen_phase::up);
}

// The pushes queue barrel and then plain, but the frame has a single Start, which takes barrel.
// The leftover plain must be thrown away, or the next frame's first contact would take it.
TEST_F(PenQueue, ThePluginGivesABarrelContactASecondaryClickAndEmptiesTheCodes) {
  RawPenSample down = sample(0, pen_phase::down, 7, true);
  pen_queue_push(down);
  pen_queue_push(
      sample(0, pen_phase::down, 7));  // a second contact that no touch of this frame takes
  ui::Context ctx;
  ui::RawInput input;
  input.events = {touch(ui::TouchPhase::Start), press(true), touch(ui::TouchPhase::End),
                  press(false), ui::PointerGoneEvent{}};
  pen_touches_plugin()(ctx, input);
  EXPECT_EQ(input.events,
            (std::vector<ui::Event>{
                touch(ui::TouchPhase::Move), press(true, ui::PointerButton::Secondary),
                touch(ui::TouchPhase::Move), press(false, ui::PointerButton::Secondary)}));
  EXPECT_EQ(pen_button_pop(), pen_button::none) << "codes never carry over into a later frame";
}

TEST(PenHook, PhasesOfHistoryEntries) {
  namespace f = ui::pointer_flag;
  struct Row {
    const char* name;
    std::uint32_t flags;
    bool newest;
    bool in_contact;
    std::uint8_t phase;
  };
  // Cancel wins over every other flag. For the newest entry, a down is judged by its own contact
  // flag, while an up needs the earlier contact: lift if there was one, up if not. An update
  // without the contact flag is a lift after contact and a hover otherwise. Older entries ignore
  // their down and up flags.
  const Row rows[] = {
      {"down in contact", f::down | f::in_contact | f::in_range, true, false, pen_phase::down},
      {"down without contact", f::down | f::in_range, true, false, pen_phase::down_no_contact},
      {"up while in contact", f::up | f::in_range, true, true, pen_phase::lift},
      {"up without contact", f::up | f::in_range, true, false, pen_phase::up},
      {"cancelled whatever else", f::canceled | f::down | f::in_contact, true, true,
       pen_phase::cancel},
      {"update in contact", f::update | f::in_contact, true, true, pen_phase::move},
      {"update leaving contact", f::update | f::in_range, true, true, pen_phase::lift},
      {"hover", f::update | f::in_range, true, false, pen_phase::hover},
      {"older entry: only contact counts", f::down | f::in_range, false, false, pen_phase::hover},
      {"older entry in contact", f::up | f::in_contact, false, true, pen_phase::move},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(pen_entry_phase(row.flags, row.newest, row.in_contact), row.phase);
  }
}

TEST_F(PenQueue, AHistoryLeavingTheSurfaceGivesOneLiftThenHovers) {
  namespace f = ui::pointer_flag;
  // Puts pointer 7 in contact before the history starts.
  pen_queue_push(sample(0, pen_phase::move, 7));
  // Oldest first: three entries in contact, two hovering; the phase of each is decided before it is
  // pushed.
  const std::uint32_t entries[] = {f::in_contact, f::in_contact, f::in_contact, f::in_range,
                                   f::in_range | f::update};
  std::vector<std::uint8_t> phases;
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    const bool newest = i + 1 == std::size(entries);
    // Each phase depends on the contact left by the previous push, so deciding and pushing must
    // alternate. The fourth entry finds contact and becomes a lift; pushing it ends the contact,
    // so the fifth is a hover. Deciding all phases first would give two lifts.
    RawPenSample s =
        sample(0, pen_entry_phase(entries[i], newest, pen_contact_state(7) == pen_contact::yes), 7);
    phases.push_back(s.phase);
    pen_queue_push(s);
  }
  EXPECT_EQ(phases, (std::vector<std::uint8_t>{pen_phase::move, pen_phase::move, pen_phase::move,
                                               pen_phase::lift, pen_phase::hover}));
}

TEST(PenHook, PressureTiltRotationAndFlagsOfAnEntry) {
  struct Row {
    const char* name;
    std::uint32_t mask;
    std::uint32_t pressure;
    std::optional<float> expected;
  };
  // Pressure is divided by 1024, so 512 gives 0.5, and 2000 is held at 1.0. Without the mask bit
  // the field is ignored, even though it holds 512.
  const Row rows[] = {
      {"512", ui::pen_mask::pressure, 512, 0.5f},
      {"1024", ui::pen_mask::pressure, 1024, 1.0f},
      {"2000 is clamped", ui::pen_mask::pressure, 2000, 1.0f},
      {"no pressure in the mask", ui::pen_mask::tilt_x, 512, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ui::PenInfo entry;
    entry.pen_mask = row.mask;
    entry.pressure = row.pressure;
    EXPECT_EQ(pen_entry_sample(entry, 1.0).pressure, row.expected);
  }
  ui::PenInfo entry;
  // Only tilt_y is in the mask, yet both angles are expected below: one tilt bit is enough to
  // report the pair.
  entry.pen_mask = ui::pen_mask::tilt_y | ui::pen_mask::rotation;
  entry.tilt_x = -30;
  entry.tilt_y = 15;
  entry.rotation = 270;
  entry.pen_flags = ui::pen_flag::barrel | ui::pen_flag::eraser;
  entry.pointer.performance_count = 3'000'000'000;
  entry.pointer.pointer_id = 42;
  // The second argument is the counter's ticks per second: 3,000,000,000 ticks at 1e9 give 3.0
  // seconds.
  const RawPenSample s = pen_entry_sample(entry, 1e9);
  EXPECT_EQ(s.tilt, (std::pair{-30.0f, 15.0f}));
  EXPECT_EQ(s.rotation, 270.0f);
  EXPECT_TRUE(s.barrel);
  EXPECT_TRUE(s.eraser);
  EXPECT_FALSE(s.inverted);
  EXPECT_DOUBLE_EQ(s.time, 3.0);
  EXPECT_EQ(s.pointer_id, 42u);
}

TEST(PenHook, ARefinedPositionStaysWithinTwoPixelsOfTheWholePixel) {
  // 100 device units to the pixel.
  const ui::PointerDeviceRects rects{{0, 0, 100000, 100000}, {0, 0, 1000, 1000}};
  struct Row {
    const char* name;
    ui::PixelPoint device;
    std::pair<double, double> expected;
  };
  // Device 1025 is pixel 10.25, a quarter pixel from the whole pixel 10, so it is used. The limit
  // is exclusive: 1199 is 1.99 pixels away and is kept, while 1200 is exactly 2.0 away and is
  // refused. One axis too far off sends both back to the whole pixel.
  const Row rows[] = {
      {"a quarter pixel", {1025, 2050}, {10.25, 20.5}},
      {"1.99 pixels away", {1199, 2000}, {11.99, 20.0}},
      {"2.0 pixels away in x", {1200, 2000}, {10.0, 20.0}},
      {"2.0 pixels away in y", {1000, 1800}, {10.0, 20.0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ui::PenInfo entry;
    entry.pointer.pixel_location = {10, 20};
    entry.pointer.device_location = row.device;
    const auto [x, y] = refined_position(entry, &rects);
    EXPECT_NEAR(x, row.expected.first, 1e-9);
    EXPECT_NEAR(y, row.expected.second, 1e-9);
  }
  ui::PenInfo entry;
  entry.pointer.pixel_location = {10, 20};
  entry.pointer.device_location = {1025, 2050};
  // Without device rectangles there is no scale to convert by, so the device location is ignored.
  EXPECT_EQ(refined_position(entry, nullptr), (std::pair{10.0, 20.0}))
      << "an invalid device keeps whole pixels";
}

}  // namespace
}  // namespace kinu::app::pointers
