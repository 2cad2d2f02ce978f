// The plain rows the side panels are built of: labels, buttons, selectable rows, check boxes,
// choice boxes, number fields and a text field that applies its text once typing ends. Each
// names itself in the accessibility tree by its label.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "color.hpp"
#include "icons/small_icons.hpp"
#include "ui/color.hpp"
#include "ui/context.hpp"
#include "ui/id.hpp"
#include "ui/response.hpp"

namespace kinu::app::panels {

enum class LabelTone : std::uint8_t { Plain, Strong, Weak };

ui::Response label(ui::Context& ctx, std::string_view text, LabelTone tone = LabelTone::Plain);
ui::Response coloured_label(ui::Context& ctx, std::string_view text, ui::Color colour);
// Labels wrapped to the room left in the row.
void wrapped_label(ui::Context& ctx, std::string_view text);
ui::Response button(ui::Context& ctx, std::string_view text, bool enabled = true);
// The width `button` takes for the text.
float button_width(ui::Context& ctx, std::string_view text);
// A full-width row that shows whether it is selected; clicks are the caller's to read.
ui::Response selectable(ui::Context& ctx, ui::Id id, std::string_view text, bool selected);
// A check box over `value`; `changed` when a click toggled it.
ui::Response checkbox(ui::Context& ctx, bool& value, std::string_view text);
// A choice box showing `options[current]`, `width` points wide; the index chosen in this frame.
// With a reason it is disabled and explains itself by it on hover.
struct ChoiceHover {
  std::string_view hover;                           // empty: none
  std::optional<std::string_view> disabled_reason;  // the box cannot be used, for this reason
};
std::optional<std::size_t> choice_box(ui::Context& ctx, ui::Id id, std::string_view name,
                                      std::span<const std::string_view> options,
                                      std::size_t current, float width,
                                      const ChoiceHover& hover = {});
// The same box described in the accessibility tree by `describe` (its role and name) instead of
// being named `name`.
using ChoiceDescription = std::function<void(ui::Context&, const ui::Response&)>;
std::optional<std::size_t> choice_box(ui::Context& ctx, ui::Id id,
                                      const ChoiceDescription& describe,
                                      std::span<const std::string_view> options,
                                      std::size_t current, float width,
                                      const ChoiceHover& hover = {});
// A drag field over `value` named `name`, `width` points wide, clamped to [min, max].
ui::Response number_field(ui::Context& ctx, std::string_view name, double& value, double speed,
                          double min, double max, std::string_view suffix, float width,
                          bool whole = false);
// A one-line text field showing `stored` while it is not typed in; the typed text once, in the
// frame typing ends, when it differs from `stored`.
std::optional<std::string> commit_text_field(ui::Context& ctx, ui::Id id, std::string_view name,
                                             std::string_view stored, float width);
void separator(ui::Context& ctx);

// A text cut where it holds a pictograph that the interface fonts have no glyph for (they lie
// beyond the fonts' 16-bit ranges): the rows draw the project's own icon in its place, and the
// accessible name keeps the whole text.
struct TextPiece {
  std::string_view text;  // empty for an icon
  std::optional<icons::SmallIcon> icon;
  bool operator==(const TextPiece&) const = default;
};
std::vector<TextPiece> text_pieces(std::string_view text);

// The widths of a number field and of a choice box in the panels.
inline constexpr float field_width = 53.0f;
inline constexpr float combo_width = 140.0f;

}  // namespace kinu::app::panels
