// The pen queue's bounds, pointer ids, button bytes and sample times, and the pen touch filter.
#include "pointers/pen_queue.hpp"
#include "pointers/pen_touches.hpp"

#include <gtest/gtest.h>

namespace kinu::app::pointers {
namespace {

RawPenSample sample(double x, std::uint8_t phase = pen_phase::move, std::uint32_t id = 7, bool barrel = false) {
  RawPenSample s;
  s.x = x;
  s.phase = phase;
  s.pointer_id = id;
  s.barrel = barrel;
  return s;
}

struct PenQueue : ::testing::Test {
  void SetUp() override { pen_state_reset(); }
  void TearDown() override { pen_state_reset(); }
};

TEST_F(PenQueue, AFullQueueDropsTheOldestAndCountsIt) {
  for (std::size_t i = 0; i < pen_queue_max + 1; ++i) pen_queue_push(sample(static_cast<double>(i)));
  EXPECT_EQ(pen_stats_snapshot().dropped, 1u);
  EXPECT_EQ(pen_stats_snapshot().samples_total, 200'001u);
  const auto drained = pen_queue_drain();
  ASSERT_EQ(drained.size(), 200'000u);
  EXPECT_EQ(drained.front().x, 1.0);  // the first push went
  EXPECT_EQ(drained.back().x, 200'000.0);
  EXPECT_TRUE(pen_queue_drain().empty());
  EXPECT_EQ(pen_stats_snapshot().last_sample->x, 200'000.0);
}

TEST_F(PenQueue, KeepsTheLastEightPointerIds) {
  EXPECT_FALSE(is_pen_pointer(1));  // before the first sample
  for (std::uint32_t id = 1; id <= 8; ++id) pen_queue_push(sample(0, pen_phase::hover, id));
  pen_queue_push(sample(0, pen_phase::hover, 3));  // already listed: stays where it is
  pen_queue_push(sample(0, pen_phase::hover, 9));  // a ninth: the oldest goes
  EXPECT_FALSE(is_pen_pointer(1));
  for (std::uint32_t id = 2; id <= 9; ++id) EXPECT_TRUE(is_pen_pointer(id)) << id;
  pen_queue_push(sample(0, pen_phase::hover, 10));
  EXPECT_FALSE(is_pen_pointer(2));
  EXPECT_TRUE(is_pen_pointer(3));
}

TEST_F(PenQueue, RecentTimesKeepTheLastSecondButNeverFewerThanTwo) {
  struct Row {
    std::vector<double> pushed;
    std::vector<double> kept;
  };
  const Row rows[] = {
      {{0.0, 0.5, 1.2, 1.6}, {1.2, 1.6}},
      {{0.0, 50.0}, {0.0, 50.0}},
      {{0.0, 0.4, 0.8, 1.0}, {0.0, 0.4, 0.8, 1.0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pushed.size());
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
    std::optional<std::uint8_t> byte;
    bool contact;
  };
  const Row rows[] = {
      {"down", sample(0, pen_phase::down), pen_button::plain, true},
      {"down with the barrel", sample(0, pen_phase::down, 7, true), pen_button::barrel, true},
      {"down without contact", sample(0, pen_phase::down_no_contact), pen_button::no_touch, false},
      {"down without contact, barrel", sample(0, pen_phase::down_no_contact, 7, true), pen_button::barrel, false},
      {"move", sample(0, pen_phase::move), std::nullopt, true},
      {"hover", sample(0, pen_phase::hover), std::nullopt, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pen_state_reset();
    pen_queue_push(row.s);
    EXPECT_EQ(pen_contact_state(7), row.contact);
    EXPECT_EQ(pen_button_pop(), row.byte);
    EXPECT_EQ(pen_button_pop(), std::nullopt);
  }
  pen_queue_push(sample(0, pen_phase::down));
  pen_queue_push(sample(0, pen_phase::lift));
  EXPECT_FALSE(pen_contact_state(7));
}

// A frame's events as the filter sees them.
ui::Event press(bool down, ui::PointerButton b = ui::PointerButton::Primary) {
  return ui::PointerButtonEvent{{1, 1}, b, down, {}};
}
ui::Event touch(ui::TouchPhase phase, std::uint64_t id = 7) { return ui::TouchEvent{1, id, phase, {1, 1}, {}}; }

struct Filtered {
  std::vector<ui::Event> events;
  std::uint8_t contact_button = 0;
  std::vector<std::uint8_t> buttons;  // the pen state's queue, front first

  void run() {
    PenTouchSource pen{[](std::uint64_t id) { return id == 7; },
                       [this]() -> std::optional<std::uint8_t> {
                         if (buttons.empty()) return std::nullopt;
                         const std::uint8_t b = buttons.front();
                         buttons.erase(buttons.begin());
                         return b;
                       }};
    pen_touches_filter(events, contact_button, pen);
  }
};

TEST(PenTouches, TheContactBecomesAPrimaryOrSecondaryClickOrNone) {
  struct Row {
    const char* name;
    std::uint8_t byte;
    std::vector<ui::Event> out;
  };
  const Row rows[] = {
      {"plain contact", pen_button::plain, {touch(ui::TouchPhase::Move), press(true), press(false), touch(ui::TouchPhase::Move)}},
      {"barrel held", pen_button::barrel,
       {touch(ui::TouchPhase::Move), press(true, ui::PointerButton::Secondary), press(false),
        touch(ui::TouchPhase::Move)}},
      {"without touch", pen_button::no_touch, {touch(ui::TouchPhase::Move), press(false), touch(ui::TouchPhase::Move)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Filtered f;
    f.buttons = {row.byte};
    f.events = {touch(ui::TouchPhase::Start), press(true), press(false), touch(ui::TouchPhase::End)};
    f.run();
    EXPECT_EQ(f.events, row.out);
    EXPECT_EQ(f.contact_button, 0);
  }
}

TEST(PenTouches, AReleaseAfterTheLiftFollowsTheContactsByte) {
  Filtered f;
  f.buttons = {pen_button::barrel};
  f.events = {touch(ui::TouchPhase::Start), press(true)};
  f.run();
  EXPECT_EQ(f.contact_button, pen_button::barrel);
  // The next frame: the lift, then the system's release of the same contact.
  f.events = {touch(ui::TouchPhase::End), press(false, ui::PointerButton::Primary), ui::PointerGoneEvent{}};
  f.run();
  EXPECT_EQ(f.events, (std::vector<ui::Event>{touch(ui::TouchPhase::Move), press(false, ui::PointerButton::Secondary)}));
}

TEST(PenTouches, NoTouchContactsLoseTheirPointerGoneToo) {
  Filtered f;
  f.buttons = {pen_button::no_touch};
  f.events = {touch(ui::TouchPhase::Start), ui::PointerMovedEvent{{2, 2}}, ui::PointerGoneEvent{}};
  f.run();
  EXPECT_EQ(f.events, (std::vector<ui::Event>{touch(ui::TouchPhase::Move), ui::PointerMovedEvent{{2, 2}}}));
}

TEST(PenTouches, TwoContactsTakeTwoBytesInOrderAndFingersPassUnchanged) {
  Filtered f;
  f.buttons = {pen_button::barrel, pen_button::plain, pen_button::no_touch};
  f.events = {touch(ui::TouchPhase::Start), press(true), touch(ui::TouchPhase::End), press(false),
              touch(ui::TouchPhase::Start), press(true), touch(ui::TouchPhase::Start, 3)};
  f.run();
  EXPECT_EQ(f.events, (std::vector<ui::Event>{touch(ui::TouchPhase::Move), press(true, ui::PointerButton::Secondary),
                                              touch(ui::TouchPhase::Move), press(false, ui::PointerButton::Secondary),
                                              touch(ui::TouchPhase::Move), press(true),
                                              touch(ui::TouchPhase::Start, 3)}));
  EXPECT_EQ(f.buttons, std::vector<std::uint8_t>{pen_button::no_touch});
}

TEST(PenTouches, AnEmptyQueueCountsAsAPlainContact) {
  Filtered f;
  f.events = {touch(ui::TouchPhase::Start), press(true)};
  f.run();
  EXPECT_EQ(f.events, (std::vector<ui::Event>{touch(ui::TouchPhase::Move), press(true)}));
}

}  // namespace
}  // namespace kinu::app::pointers
