// The start screen's texts and counts worked out without a window: recent-file names, ages and
// sizes, the return button's label and the Classic card grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kinu::app::home {

// The last component of the path as text (trailing separators ignored); the whole text when it
// has none (a root, or a last component "..").
std::string recent_display_name(std::string_view path);
// "Just now", "1 minute ago", "3 days ago", … from the file's last write to now; a write in the
// future is "Just now". Months are 30 days, years 365.
std::string relative_time_text(std::filesystem::file_time_type modified,
                               std::filesystem::file_time_type now);
// "1023 B", "2 KB" (rounded up), "1.0 MB"; nothing larger.
std::string file_size_text(std::uint64_t bytes);

// The documents the return button goes back to: those with a file or an undo step.
struct HomeDocuments {
  std::size_t count = 0;
  std::string only_name;  // the name when there is exactly one
};
// "Continue with the empty document", "Back to {name}" or "Back to your {n} documents".
std::string continue_label(const HomeDocuments& docs);

// The columns of the Classic quick-create grid for an available width: 1 to 6.
std::size_t quick_grid_columns(float width);
// The grid block's height for that many columns.
float quick_grid_height(std::size_t columns);

}  // namespace kinu::app::home
