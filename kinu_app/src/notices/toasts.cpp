// Toast candidates among the notices.
#include "notices/toasts.hpp"

namespace kinu::app {
namespace {

bool same_notice(const Notice& a, const Notice& b) { return a.time == b.time && a.level == b.level && a.text == b.text; }

}  // namespace

ToastCandidates::ToastCandidates(const std::vector<Notice>& notices, const ToastAreaState& state, bool toast_routine,
                                 std::chrono::steady_clock::time_point now)
    : notices_(notices), state_(state), toast_routine_(toast_routine), now_(now), remaining_(notices.size()) {}

std::optional<std::size_t> ToastCandidates::next() {
  while (remaining_ > 0) {
    const std::size_t i = --remaining_;
    const Notice& n = notices_[i];
    if (state_.dismissed_error && n.time <= *state_.dismissed_error) continue;
    const bool on_display = state_.on_display && same_notice(*state_.on_display, n);
    if (!on_display) {
      if (n.level == NoticeLevel::Error) return i;
      const double limit = n.level == NoticeLevel::Warn ? toast_warn_secs : toast_done_info_secs;
      const double age = std::chrono::duration<double>(now_ - n.time).count();
      if (!(age < limit)) continue;
    }
    if (n.level == NoticeLevel::Done && !toast_routine_) continue;
    return i;
  }
  return std::nullopt;
}

}  // namespace kinu::app
