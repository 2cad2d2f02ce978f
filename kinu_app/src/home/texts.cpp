// Recent-file names, ages and sizes, the return button's label and the card grid's counts.
#include "home/texts.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "archive/fs.hpp"
#include "text.hpp"

namespace kinu::app::home {
namespace {

// File times in 100-nanosecond ticks, as the relative ages are defined.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
constexpr std::int64_t ticks_per_second = 10'000'000;
constexpr std::int64_t minute_s = 60;
constexpr std::int64_t hour_s = 3'600;
constexpr std::int64_t day_s = 86'400;
// A month is a fixed 30 days and a year 365, so an age of 360 to 364 days falls below the year
// limit and reads "12 months ago" (360 / 30 = 12).
constexpr std::int64_t month_s = 30 * day_s;
constexpr std::int64_t year_s = 365 * day_s;

constexpr std::uint64_t kib = 1024;
constexpr std::uint64_t mib = 1024 * 1024;

constexpr std::size_t grid_slots = 6;
// The pitch holds a card and the gap after it: 132 + 8.
constexpr float card_pitch_x = 140.0f;
constexpr float card_gap = 8.0f;
constexpr float grid_first_row_height = 320.0f;
constexpr float card_pitch_y = 156.0f;

std::string ago(std::int64_t n, std::string_view unit) {
  return std::to_string(n) + " " + std::string(unit) + (n >= 2 ? "s" : "") + " ago";
}

}  // namespace

std::string recent_display_name(std::string_view path) {
  // The loop stops at one character, so "/" stays a root instead of becoming empty, while "a/b//"
  // becomes "a/b".
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  std::string name = io::file_name_text(std::filesystem::path(std::string(trimmed)));
  if (name.empty()) return core::lossy_utf8(path);
  return name;
}

std::string relative_time_text(std::filesystem::file_time_type modified,
                               std::filesystem::file_time_type now) {
  // This test must precede the subtraction: it keeps d from being negative in all the divisions
  // below.
  if (now < modified) return "Just now";
  // Each division drops the remainder, so 5,400 s gives 5400 / 3600 = "1 hour ago". The limits are
  // tested in rising order, so the count is at least 1.
  const std::int64_t d = std::chrono::duration_cast<Ticks>(now - modified).count();
  const std::int64_t s = d / ticks_per_second;
  if (s < minute_s) return "Just now";
  if (s < hour_s) return ago(s / minute_s, "minute");
  if (s < day_s) return ago(s / hour_s, "hour");
  if (s < month_s) return ago(s / day_s, "day");
  if (s < year_s) return ago(s / month_s, "month");
  return ago(d / (year_s * ticks_per_second), "year");
}

std::string file_size_text(std::uint64_t bytes) {
  if (bytes < kib) return std::to_string(bytes) + " B";
  // Adding kib - 1 rounds up: 1025 gives 2048 / 1024 = 2 KB. One byte below a megabyte shows as
  // "1024 KB".
  if (bytes < mib) return std::to_string((bytes + kib - 1) / kib) + " KB";
  char text[48];
  std::snprintf(text, sizeof text, "%.1f MB",
                static_cast<double>(bytes) / static_cast<double>(mib));
  return text;
}

std::string continue_label(const HomeDocuments& docs) {
  if (docs.count == 0) return "Continue with the empty document";
  if (docs.count == 1) return "Back to " + docs.only_name;
  return "Back to your " + std::to_string(docs.count) + " documents";
}

std::size_t quick_grid_columns(float width) {
  // The last column needs no gap after it, hence the added gap: two columns fit from 272 (280 /
  // 140 = 2). The limit to six comes before the cast, since converting a huge float to an integer
  // is undefined.
  const float fit = std::floor((width + card_gap) / card_pitch_x);
  // Saturating: a negative or not-a-number width gives no columns, which count as one.
  std::size_t columns =
      fit >= 1.0f ? static_cast<std::size_t>(std::min(fit, static_cast<float>(grid_slots))) : 0;
  return std::clamp<std::size_t>(columns, 1, grid_slots);
}

float quick_grid_height(std::size_t columns) {
  // The clamp also prevents a division by zero for 0 columns. Rows round up: 4 columns give (6 +
  // 3) / 4 = 2 rows, so 320 + 156 = 476.
  const std::size_t c = std::clamp<std::size_t>(columns, 1, grid_slots);
  const std::size_t rows = (grid_slots + c - 1) / c;
  return grid_first_row_height + card_pitch_y * static_cast<float>(rows - 1);
}

}  // namespace kinu::app::home
