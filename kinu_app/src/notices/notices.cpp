// The message list's rules: repeats refresh, the oldest goes first, warnings reach standard error.
#include "notices/notices.hpp"

#include <cstdio>

namespace kinu::app::notices {

// Keeps a caller-owned list in order of arrival: add_notice echoes the serious levels, asks
// notice_repeats about the last entry, then refreshes that entry or appends a new one.
std::string_view display_text(NoticeLevel level) {
  switch (level) {
    case NoticeLevel::Done: return "Done";
    case NoticeLevel::Info: return "Info";
    case NoticeLevel::Warn: return "Warn";
    case NoticeLevel::Error: return "Error";
  }
  return "Info";
}

bool notice_repeats(const std::vector<Notice>& messages, NoticeLevel level, const std::string& text,
                    std::chrono::steady_clock::time_point now) {
  if (messages.empty()) return false;
  const Notice& last = messages.back();
  const std::chrono::duration<double> since = now - last.time;
  return last.level == level && last.text == text && since.count() < notice_repeat_secs;
}

void add_notice(std::vector<Notice>& messages, NoticeLevel level, std::string text,
                std::chrono::steady_clock::time_point now, NoticeCode code) {
  // The echo comes before the repeat test, so a repeated warning is written each time; data()
  // serves as a C string because display_text returns string literals.
  if (level >= NoticeLevel::Warn)
    std::fprintf(stderr, "[%s] %s\n", display_text(level).data(), text.c_str());
  if (notice_repeats(messages, level, text, now)) {
    // Each repeat restarts the window, so a notice coming every 1.5 s stays a single entry however
    // long it goes on.
    messages.back().time = now;
    messages.back().code = code;
    return;
  }
  // Erasing first keeps the list within its limit, but moves every remaining notice down one
  // index.
  if (messages.size() >= message_list_max) messages.erase(messages.begin());
  messages.push_back(Notice{std::move(text), now, level, code});
}

}  // namespace kinu::app::notices
