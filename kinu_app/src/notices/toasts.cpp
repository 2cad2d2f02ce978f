// Toast candidates among the notices, and the choice and timing of the toast.
#include "notices/toasts.hpp"

#include <algorithm>

namespace kinu::app::notices {
namespace {

// Picks the notice to pop up and times its stay. In a frame choose_toast gives an index,
// toast_timing takes that notice and says whether to draw it, toast_drawn records what the user
// did and toast_repaint_after gives the wait, the last three sharing one ToastState. The age of a
// notice is measured on the steady clock, its display time on the toolkit's seconds. Notices are
// matched by time, level and text because indices shift when the list drops its oldest, so a
// refreshed repeat counts as a new toast.
bool same_notice(const Notice& a, const Notice& b) {
  return a.time == b.time && a.level == b.level && a.text == b.text;
}

}  // namespace

ToastCandidates::ToastCandidates(const std::vector<Notice>& notices, const ToastState& state,
                                 bool toast_routine, std::chrono::steady_clock::time_point now)
    : notices_(notices),
      state_(state),
      toast_routine_(toast_routine),
      now_(now),
      remaining_(notices.size()) {}

std::optional<std::size_t> ToastCandidates::next() {
  while (remaining_ > 0) {
    const std::size_t i = --remaining_;
    const Notice& n = notices_[i];
    if (state_.dismissed && n.time <= *state_.dismissed) continue;
    const bool is_current = state_.current && same_notice(*state_.current, n);
    // The notice on display is left to toast_timing: hovering or a lost focus can keep it up
    // longer than its age limit, and the age test would cut it off.
    if (!is_current) {
      if (n.level == NoticeLevel::Error) return i;
      const double limit = n.level == NoticeLevel::Warn ? toast_warn_secs : toast_done_info_secs;
      const double age = std::chrono::duration<double>(now_ - n.time).count();
      if (!(age < limit)) continue;
    }
    // Tested for the notice on display too, so switching `toast_routine` off also takes down a
    // Done toast already up.
    if (n.level == NoticeLevel::Done && !toast_routine_) continue;
    return i;
  }
  return std::nullopt;
}

std::optional<double> toast_display_secs(NoticeLevel level) {
  switch (level) {
    case NoticeLevel::Done:
    case NoticeLevel::Info: return toast_done_info_secs;
    case NoticeLevel::Warn: return toast_warn_secs;
    case NoticeLevel::Error: break;
  }
  return std::nullopt;
}

std::optional<std::size_t> choose_toast(const std::vector<Notice>& notices, const ToastState& state,
                                        bool toast_routine, bool status_bar,
                                        std::chrono::steady_clock::time_point now) {
  // Errors get a pass of their own, so an undismissed one wins over a newer Info or Warn.
  for (std::size_t i = notices.size(); i-- > 0;) {
    const Notice& n = notices[i];
    if (n.level == NoticeLevel::Error && (!state.dismissed || n.time > *state.dismissed)) return i;
  }
  ToastCandidates candidates(notices, state, toast_routine, now);
  while (const auto i = candidates.next()) {
    // The status bar shows everything but errors itself.
    if (notices[*i].level == NoticeLevel::Error || !status_bar) return i;
  }
  return std::nullopt;
}

bool toast_timing(ToastState& state, const Notice& chosen, double now, bool focused_now,
                  bool pointer_over) {
  if (state.current && same_notice(*state.current, chosen)) {
    // Moving the start forward by the frame just ended cancels that time: shown at 10 and
    // unfocused from 12 to 13, the start becomes 11 and a 5 s toast ends at 16 instead of 15.
    if (!state.window_focused) state.shown_since += now - state.last_time;
  } else {
    state.current = chosen;
    state.shown_since = now;
    state.last_time = now;
    state.hidden = false;
  }
  state.last_time = now;
  state.window_focused = focused_now;
  // This comes before the limit test, so a toast whose time runs out under the pointer stays up,
  // while one already hidden is not revived.
  if (!state.hidden && pointer_over) state.shown_since = now;
  if (state.hidden) return false;
  const std::optional<double> limit = toast_display_secs(chosen.level);
  if (limit && now - state.shown_since >= *limit) {
    // The hidden notice stays `current`, so choose_toast can keep choosing it past its age and
    // older Info or Warn notices do not pop up in its place.
    state.hidden = true;
    return false;
  }
  return true;
}

void toast_drawn(ToastState& state, const Notice& chosen, bool dismissed, bool pointer_over,
                 double now) {
  if (dismissed) {
    state.hidden = true;
    if (chosen.level == NoticeLevel::Error) state.dismissed = chosen.time;
    return;
  }
  if (pointer_over) state.shown_since = now;
  state.shown = true;
}

std::optional<double> toast_repaint_after(const ToastState& state, double now) {
  if (!state.current || state.hidden) return std::nullopt;
  const std::optional<double> limit = toast_display_secs(state.current->level);
  if (!limit) return std::nullopt;
  // A 5 s toast shown since 10 gives 3 at time 12; a time already past gives 0 instead of a
  // negative wait.
  return std::max(0.0, *limit - (now - state.shown_since));
}

}  // namespace kinu::app::notices
