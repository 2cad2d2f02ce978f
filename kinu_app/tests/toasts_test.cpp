// Toasts over a driven clock: which notice shows, for how long, and the text of messages with
// warnings.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "notices/toasts.hpp"

namespace kinu::app {
namespace {

using Clock = std::chrono::steady_clock;

// One toast area driven frame by frame: `at(t)` runs a frame t seconds after the start and
// answers the text drawn, none when nothing is.
struct DrivenToasts {
  Clock::time_point start = Clock::now();
  std::vector<notices::Notice> notices;
  notices::ToastState state;
  bool routine = false;
  bool status_bar = false;

  void add(notices::NoticeLevel level, double t, std::string text) {
    notices.push_back(notices::Notice{
        std::move(text),
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t)),
        level});
  }
  std::optional<std::string> at(double t, bool focused = true, bool pointer_over = false,
                                bool dismiss = false) {
    const auto now =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
    // Cleared at the start of a frame, while the rest of the state carries over from the frame
    // before.
    state.shown = false;
    const auto chosen = notices::choose_toast(notices, state, routine, status_bar, now);
    if (!chosen) return std::nullopt;
    const notices::Notice n = notices[*chosen];
    // A toast whose time is up is not reported as drawn, and the frame answers with nothing.
    if (!notices::toast_timing(state, n, t, focused, pointer_over)) return std::nullopt;
    // The dismissal is handed over after the toast was chosen and timed, so the frame of the click
    // still shows the text and the next one does not.
    notices::toast_drawn(state, n, dismiss, pointer_over, t);
    return n.text;
  }
};

TEST(ToastTiming, DoneAndInfoFiveSecondsWarnTenAndErrorsUntilDismissed) {
  struct Row {
    const char* name;
    notices::NoticeLevel level;
    double last_up;  // still drawn at this time
    double gone_at;  // no longer drawn
  };
  const Row rows[] = {
      {"info", notices::NoticeLevel::Info, 4.9, 5.0},
      {"done", notices::NoticeLevel::Done, 4.9, 5.0},
      {"warn", notices::NoticeLevel::Warn, 9.9, 10.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DrivenToasts d;
    // Without this the Done row would never pop up, and its time could not be measured.
    d.routine = true;
    d.add(row.level, 0, "x");
    EXPECT_EQ(d.at(0), "x");
    EXPECT_EQ(d.at(row.last_up), "x");
    EXPECT_EQ(d.at(row.gone_at), std::nullopt);
    EXPECT_EQ(d.at(row.gone_at + 1), std::nullopt) << "a toast whose time ran out stays away";
  }
  DrivenToasts d;
  d.add(notices::NoticeLevel::Error, 0, "broken");
  EXPECT_EQ(d.at(0), "broken");
  EXPECT_EQ(d.at(3600), "broken");
  EXPECT_EQ(d.at(3601, true, false, true), "broken");  // the frame its dismiss button is clicked in
  EXPECT_EQ(d.at(3602), std::nullopt);
}

TEST(ToastTiming, ADismissedErrorTakesTheOlderOnesWithIt) {
  DrivenToasts d;
  d.add(notices::NoticeLevel::Error, 0, "first");
  d.add(notices::NoticeLevel::Error, 1, "second");
  // Of two errors that wait, the newer one shows.
  EXPECT_EQ(d.at(1), "second");
  d.at(2, true, false, true);
  EXPECT_EQ(d.at(3), std::nullopt) << "the older error does not come back";
  d.add(notices::NoticeLevel::Info, 4, "later");
  // A dismissal holds back what is older and lets a newer notice through. Info needs no routine
  // preference to show, unlike Done.
  EXPECT_EQ(d.at(4), "later");
}

TEST(ToastTiming, AnUndismissedErrorStaysOverNewerInfo) {
  DrivenToasts d;
  d.add(notices::NoticeLevel::Error, 0, "broken");
  d.add(notices::NoticeLevel::Info, 1, "fine");
  EXPECT_EQ(d.at(1), "broken");
}

TEST(ToastTiming, LevelsThatPopUpByStatusBarAndRoutinePreference) {
  struct Row {
    const char* name;
    notices::NoticeLevel level;
    bool status_bar;
    bool routine;
    bool shows;
  };
  // With the status bar on, errors alone still pop up. Without it warnings do too, and Done
  // depends on the routine preference.
  const Row rows[] = {
      {"warn with the status bar", notices::NoticeLevel::Warn, true, false, false},
      {"warn without it", notices::NoticeLevel::Warn, false, false, true},
      {"info with the status bar", notices::NoticeLevel::Info, true, true, false},
      {"done without routine toasts", notices::NoticeLevel::Done, false, false, false},
      {"done with routine toasts", notices::NoticeLevel::Done, false, true, true},
      {"done with routine toasts and the status bar", notices::NoticeLevel::Done, true, true,
       false},
      {"error with the status bar", notices::NoticeLevel::Error, true, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DrivenToasts d;
    d.status_bar = row.status_bar;
    d.routine = row.routine;
    d.add(row.level, 0, "x");
    EXPECT_EQ(d.at(0).has_value(), row.shows);
  }
}

TEST(ToastTiming, LostFocusFreezesTheTimeAndThePointerRestartsIt) {
  DrivenToasts d;
  d.add(notices::NoticeLevel::Warn, 0, "w");
  EXPECT_EQ(d.at(0), "w");
  EXPECT_EQ(d.at(4, false), "w");  // the window loses the focus at 4 s with 6 s left
  EXPECT_EQ(d.at(30, false), "w");
  // The 6 seconds left start again at 35, so the toast ends at 41. Had the time from 30 to 35
  // counted, it would have been gone at 36.
  EXPECT_EQ(d.at(35, true),
            "w");  // the first focused frame: the time since the last one did not run either
  EXPECT_EQ(d.at(40.9), "w");
  EXPECT_EQ(d.at(41.1), std::nullopt);

  DrivenToasts hover;
  hover.add(notices::NoticeLevel::Info, 0, "i");
  EXPECT_EQ(hover.at(0), "i");
  // The full 5 seconds run again from 4, so the toast ends at 9 and not at 5.
  EXPECT_EQ(hover.at(4, true, true), "i");  // the pointer rests on it: five more seconds from here
  EXPECT_EQ(hover.at(8.9), "i");
  EXPECT_EQ(hover.at(9.1), std::nullopt);
}

TEST(ToastTiming, ARepeatedNoticeWithANewTimeRestartsTheToast) {
  DrivenToasts d;
  d.add(notices::NoticeLevel::Warn, 0, "again");
  EXPECT_EQ(d.at(0), "again");
  EXPECT_EQ(d.at(10), std::nullopt);
  // The notice is the same one with the same text; the new time alone makes it show again, with a
  // full 10 seconds from 11 to 21.
  d.notices.back().time = d.start + std::chrono::seconds(11);  // the repeat refreshes its time
  EXPECT_EQ(d.at(11), "again");
  EXPECT_EQ(d.at(20.9), "again");
}

TEST(ToastTiming, TheRepaintComesWhenTheToastIsDue) {
  DrivenToasts d;
  d.add(notices::NoticeLevel::Warn, 0, "w");
  // These frames are run for their effect on the state, which the repaint time is read from.
  d.at(0);
  d.at(3);
  ASSERT_TRUE(notices::toast_repaint_after(d.state, 3).has_value());
  // A warning lasts 10 seconds, and 3 have passed: 10 - 3 = 7.
  EXPECT_DOUBLE_EQ(*notices::toast_repaint_after(d.state, 3), 7.0);
  DrivenToasts e;
  e.add(notices::NoticeLevel::Error, 0, "e");
  e.at(0);
  EXPECT_EQ(notices::toast_repaint_after(e.state, 0), std::nullopt)
      << "an error waits for the user";
}

}  // namespace
}  // namespace kinu::app
