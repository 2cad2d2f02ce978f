// Which notices may appear as toasts: from the newest towards older ones, past a dismissed
// error, by age and level.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "notices/notices.hpp"

namespace kinu::app {

// Done and Info notices stay candidates this long, Warn ones longer; Error ones until dismissed.
inline constexpr double toast_done_info_secs = 5.0;
inline constexpr double toast_warn_secs = 10.0;

// What the toast area keeps between frames.
struct ToastAreaState {
  std::optional<std::chrono::steady_clock::time_point> dismissed_error;  // creation time of the last dismissed error
  std::optional<Notice> on_display;                                       // the notice shown now
};

// The candidates one after another: each `next` continues where the previous one stopped.
// A notice not later than the dismissed error is skipped; the one on display skips the age
// test; an Error is a candidate at any age; Done ones only with `toast_routine` on.
class ToastCandidates {
 public:
  ToastCandidates(const std::vector<Notice>& notices, const ToastAreaState& state, bool toast_routine,
                  std::chrono::steady_clock::time_point now);
  // The index of the next candidate in the notice list; none when none is left.
  std::optional<std::size_t> next();

 private:
  const std::vector<Notice>& notices_;
  const ToastAreaState& state_;
  bool toast_routine_;
  std::chrono::steady_clock::time_point now_;
  std::size_t remaining_;  // notices [0, remaining_) are still to be looked at
};

}  // namespace kinu::app
