// Messages to the user: a level and a sentence, kept in a list of at most 200 that toasts and
// the Messages window show. Warn and Error are echoed to standard error.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kinu::app::notices {

enum class NoticeLevel : std::uint8_t { Done = 0, Info = 1, Warn = 2, Error = 3 };
std::string_view display_text(NoticeLevel level);

// What a notice is about, for code that acts on notices already shown (the Paint Bucket clears
// its own errors once it fills); the sentence is for people only.
enum class NoticeCode : std::uint8_t { None, PaintBucketRefusal };

struct Notice {
  std::string text;
  std::chrono::steady_clock::time_point time;  // when added, or last repeated
  NoticeLevel level = NoticeLevel::Info;
  NoticeCode code = NoticeCode::None;
};

inline constexpr std::size_t message_list_max = 200;
// A notice equal to the last one within this many seconds only refreshes it.
inline constexpr double notice_repeat_secs = 2.0;

// Whether a notice at `now` repeats the last one: same level and text, less than
// notice_repeat_secs after it.
bool notice_repeats(const std::vector<Notice>& messages, NoticeLevel level, const std::string& text,
                    std::chrono::steady_clock::time_point now);

// Adds a notice at `now`: a repeat of the last one within notice_repeat_secs only refreshes its
// time; past message_list_max the oldest goes. Warn and Error are also written to standard error
// as "[Level] text".
void add_notice(std::vector<Notice>& messages, NoticeLevel level, std::string text,
                std::chrono::steady_clock::time_point now, NoticeCode code = NoticeCode::None);

}  // namespace kinu::app::notices
