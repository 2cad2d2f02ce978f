// The Messages window's rows, search and Clear.
#include "dialogs/messages.hpp"

#include <algorithm>
#include <array>

#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "classic/text_fields.hpp"
#include "dialogs/rows.hpp"
#include "prefs/library_list.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "ui/text_edit.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::dialogs {
namespace {

// Draws the Messages window in two layouts that share one list. Each body draws its search field
// before the list, so text typed in this frame already filters the rows below. The list asks for
// the matching indexes, newest first, and draws one row for each. The search text and the notices
// belong to the caller; a body only reports the click on Clear and leaves the emptying to the
// caller.
constexpr std::uint64_t secs_per_minute = 60;
constexpr float classic_list_room_below = 50.0f;
constexpr float classic_list_min_height = 40.0f;
constexpr float modern_search_width = 200.0f;

std::uint64_t age_secs(const notices::Notice& n, std::chrono::steady_clock::time_point now) {
  // A notice stamped at or after now counts as fresh. Without this a negative difference would
  // turn into a huge number in the unsigned cast below.
  if (now <= n.time) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(now - n.time).count());
}

void message_row(ui::Context& ctx, const std::string& age, std::string_view level,
                 const notices::Notice& notice) {
  weak_text_line(ctx, age + " \u00b7 " + std::string(level));
  widgets::same_line();
  text_line(ctx, notice.text);
}

void message_list(ui::Context& ctx, std::string_view search,
                  std::span<const notices::Notice> messages,
                  std::chrono::steady_clock::time_point now, float max_height) {
  const float height = std::max(max_height, 0.0f);
  if (widgets::begin_scroll_area(ui::make_id("messages_list"), {0, height},
                                 classic::classic_scroll_look(ctx.style().visuals.dark_mode))) {
    for (const std::size_t i : shown_messages(messages, search)) {
      // The id uses the notice's index in the full list, not its place among the shown rows, so it
      // stays the same while the search narrows.
      widgets::IdScope row(ui::make_id("message", i));
      message_row(ctx, message_age_text(age_secs(messages[i], now)),
                  message_level_name(messages[i].level), messages[i]);
    }
  }
  // Runs whether or not the area reported itself visible, so that begin and end stay paired.
  widgets::end_scroll_area();
}

}  // namespace

std::string_view message_level_name(notices::NoticeLevel level) {
  switch (level) {
    case notices::NoticeLevel::Done: return "done";
    case notices::NoticeLevel::Info: return "info";
    case notices::NoticeLevel::Warn: return "warning";
    case notices::NoticeLevel::Error: return "error";
  }
  // Reached only by a value outside the enumerators; the switch has no default.
  return "info";
}

std::string message_age_text(std::uint64_t seconds) {
  if (seconds < secs_per_minute) return std::to_string(seconds) + " s ago";
  // Whole minutes, rounded down, with no larger unit: 60 and 119 seconds both give "1 min ago",
  // and 3600 gives "60 min ago".
  return std::to_string(seconds / secs_per_minute) + " min ago";
}

std::vector<std::size_t> shown_messages(std::span<const notices::Notice> messages,
                                        std::string_view search) {
  // Lowered once for the whole loop. It is not trimmed, so a single space is a real search that
  // keeps only texts holding a space.
  const std::string lowered = prefs::lowercase_text(search);
  std::vector<std::size_t> shown;
  // The test reads i before the decrement, so three notices are visited as 2, 1, 0 and an empty
  // list ends at once without wrapping round. This relies on the notices being stored oldest
  // first.
  for (std::size_t i = messages.size(); i-- > 0;) {
    // Only the text is searched; the level and the age shown in the row are not, so "warning" does
    // not find a row by its level.
    if (!lowered.empty() &&
        prefs::lowercase_text(messages[i].text).find(lowered) == std::string::npos)
      continue;
    shown.push_back(i);
  }
  return shown;
}

bool messages_modern_body(ui::Context& ctx, std::string& search,
                          std::span<const notices::Notice> messages,
                          std::chrono::steady_clock::time_point now) {
  text_line(ctx, "Search");
  widgets::same_line();
  ui::TextEdit edit(search, ui::make_id("messages_search"));
  edit.desired_width = modern_search_width;
  edit.fill = ctx.style().visuals.extreme_bg_color;
  edit.stroke = ctx.style().visuals.widgets.inactive.bg_stroke;
  edit.margin = ui::Margin::symmetric(4, 2);
  const ui::Response field = ui::add_text_edit(ctx, edit);
  widgets::set_accessible_label(ctx, field, "Search");
  widgets::same_line();
  const ui::Response clear = push_button(ctx, "Clear");
  widgets::hover_text(ctx, clear, messages_clear_hover);
  text_block(ctx, messages_explanation, widgets::available_size().x,
             ctx.style().visuals.weak_text_color());
  classic::classic_separator(ctx);
  message_list(ctx, search, messages, now, 0);
  // Returned after the list is drawn, so the frame of the click still shows the old messages.
  return clear.clicked;
}

bool messages_classic_body(ui::Context& ctx, std::string& search,
                           std::span<const notices::Notice> messages,
                           std::chrono::steady_clock::time_point now) {
  classic::search_field(ctx, search, widgets::available_size().x, ui::make_id("messages_search"));
  text_block(ctx, messages_explanation, widgets::available_size().x,
             ctx.style().visuals.weak_text_color());
  // Leaves 50 points for the button row but keeps the list usable: 300 available gives 250, while
  // 70 gives 40 instead of 20.
  message_list(
      ctx, search, messages, now,
      std::max(widgets::available_size().y - classic_list_room_below, classic_list_min_height));
  const std::array<classic::DialogButton, 1> buttons{
      {{.label = "Clear", .hover = messages_clear_hover, .kind = 1}}};
  // There is only one button, so any press is Clear and its index does not matter.
  return dialog_buttons(ctx, buttons).has_value();
}

}  // namespace kinu::app::dialogs
