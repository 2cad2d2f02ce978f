// Which notices may appear as toasts (from the newest towards older ones, past a dismissed
// error, by age and level), the one chosen for this frame and how long it stays up.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "notices/notices.hpp"

namespace kinu::app::notices {

// Done and Info notices stay candidates this long, Warn ones longer; Error ones until dismissed.
inline constexpr double toast_done_info_secs = 5.0;
inline constexpr double toast_warn_secs = 10.0;

// What the toast area keeps between frames. Times without a unit are the toolkit's clock, seconds.
struct ToastState {
  std::optional<std::chrono::steady_clock::time_point>
      dismissed;                  // creation time of the last dismissed error
  std::optional<Notice> current;  // the notice shown now, or last shown
  double shown_since = 0;         // when the display time of the notice on display started
  double last_time = 0;           // the previous frame
  bool window_focused = false;    // in the previous frame
  bool hidden = false;            // the notice on display was dismissed or its time ran out
  bool shown = false;             // a toast was drawn in the last frame
};

// How long a toast of the level stays up while the window has the focus; none for an Error.
std::optional<double> toast_display_secs(NoticeLevel level);

// The notice to show now, by its index: the newest Error after the dismissed one; else the
// newest candidate whose level may pop up: Error always, Info and Warn without the status bar
// (which shows them), Done also only with `toast_routine` on.
std::optional<std::size_t> choose_toast(const std::vector<Notice>& notices, const ToastState& state,
                                        bool toast_routine, bool status_bar,
                                        std::chrono::steady_clock::time_point now);

// Advances the timing for this frame's choice; whether it is drawn. The display time stands
// still while the window lacks the focus and starts again while the pointer rests on the toast.
bool toast_timing(ToastState& state, const Notice& chosen, double now, bool focused_now,
                  bool pointer_over);
// After the toast was drawn: a click on its dismiss button hides it, and a dismissed error
// takes every notice up to its time out of the running.
void toast_drawn(ToastState& state, const Notice& chosen, bool dismissed, bool pointer_over,
                 double now);
// When the toast on display must vanish, in seconds from now; none while nothing times out.
std::optional<double> toast_repaint_after(const ToastState& state, double now);

// The candidates one after another: each `next` continues where the previous one stopped.
// A notice not later than the dismissed error is skipped; the one on display skips the age
// test; an Error is a candidate at any age; Done ones only with `toast_routine` on.
class ToastCandidates {
 public:
  ToastCandidates(const std::vector<Notice>& notices, const ToastState& state, bool toast_routine,
                  std::chrono::steady_clock::time_point now);
  // The index of the next candidate in the notice list; none when none is left.
  std::optional<std::size_t> next();

 private:
  const std::vector<Notice>& notices_;
  const ToastState& state_;
  bool toast_routine_;
  std::chrono::steady_clock::time_point now_;
  std::size_t remaining_;  // notices [0, remaining_) are still to be looked at
};

}  // namespace kinu::app::notices
