// The base of the Classic widget kit: switching the Classic look on and off, the Classic
// colour set, and the text and painting primitives every Classic panel, menu, dialog and
// timeline piece uses (titles, headings, separators, disclosure arrows, checkerboards, the
// warning icon, the read-only choice field and the inline text field).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/color.hpp"
#include "ui/context.hpp"
#include "ui/fonts.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "ui/style.hpp"

namespace kinu::app::classic {

// The Classic colour set: 96 opaque colours, one set for the dark and one for the light look.
inline constexpr std::size_t classic_colour_count = 96;
struct ClassicColours {
  std::array<ui::Color, classic_colour_count> entries;
  ui::Color operator[](std::size_t i) const { return entries[i]; }
};
const ClassicColours& classic_colours(bool dark);
// The set of the current style's look.
const ClassicColours& classic_colours(ui::Context& ctx);

// Entries the kit names by their role.
namespace entry {
inline constexpr std::size_t separator_line = 4;
inline constexpr std::size_t selected_fill = 6;
inline constexpr std::size_t selected_text = 7;
inline constexpr std::size_t inline_text = 10;
inline constexpr std::size_t accent = 13;
inline constexpr std::size_t unit_suffix = 14;
inline constexpr std::size_t disabled_value = 15;
inline constexpr std::size_t selection_fill = 16;
inline constexpr std::size_t selection_text = 17;
inline constexpr std::size_t disabled_fill = 18;
inline constexpr std::size_t disabled_text = 19;
inline constexpr std::size_t combo_hovered_fill = 20;
inline constexpr std::size_t toolbar_separator = 65;
inline constexpr std::size_t primary_fill = 70;
inline constexpr std::size_t primary_fill_lit = 71;
inline constexpr std::size_t focus_ring = 74;
inline constexpr std::size_t text_box_fill = 85;
inline constexpr std::size_t text_box_border = 86;
}  // namespace entry

// Classic menus are known by this window fill.
inline constexpr ui::Color classic_menu_fill = ui::Color::from_rgb(249, 249, 249);
bool in_classic_menu(ui::Context& ctx);

// Switches the Classic look: the flag `classic_chrome_on` and, in both styles, the hover delay
// (1 s on, 0.5 s off). The toolkit has no per-widget look callbacks, so the Classic button,
// check box and separator rules are applied by the kit's own widgets where they draw.
inline constexpr double classic_tooltip_delay_secs = 1.0;
inline constexpr double plain_tooltip_delay_secs = 0.5;
void apply_classic_style(ui::Context& ctx, bool on);

// The colour that shows as `target` once the toolkit dims it to `alpha` over `under`
// (each channel clamped to 0..255 and rounded; opaque).
ui::Color undimmed_colour(ui::Color target, ui::Color under, float alpha);

// A primary click released in this frame while the pointer is over the widget (a press begun
// elsewhere, on a menu's title for one, counts as a click of the widget it ends on).
bool primary_released_over(ui::Context& ctx, const ui::Response& r);

// A primary click on the widget: the toolkit's click, or a press and its release both over the
// widget while it could not take the press itself (an open popup closes at a press outside it
// and keeps it from the widget underneath). A drag begun elsewhere that ends over it is none.
bool primary_click_on(ui::Context& ctx, const ui::Response& r);

// Painted edges sit on multiples of 1/32 point.
float round_to_32nd(float v);

// The four interactive widget states without fill, border or expansion, their text in `fg`
// (how Classic fields show their value as bare coloured text).
void bare_widget_states(ui::Style& style, ui::Color fg);

// The ring (entry 74, 1.6 wide, outside the widget) round a text field that has the keyboard focus.
void paint_focus_ring(ui::Context& ctx, const ui::Response& field);

// Titles: one row in the "Title" family (the proportional one without the Classic fonts).

struct TitleGalley {
  std::string text;
  ui::FontId font;
  ui::Color color;
  ui::Vec2 size;
};
TitleGalley title_galley(ui::Context& ctx, std::string_view text, float size, ui::Color color);
// Paints a title with its top-left corner at `pos`; with the plain fonts a second time 0.4
// points to the right, standing in for the semibold weight.
void paint_galley(const ui::Painter& painter, ui::Vec2 pos, const TitleGalley& galley,
                  ui::Color color);

// The words of `text` in lines no wider than `width`, in the body font.
std::vector<std::string> wrap_words(ui::Context& ctx, std::string_view text, float width);
// A label wrapped to the room left in the row (40 points at least), one text label in the tree.
void classic_wrapped_label(ui::Context& ctx, std::string_view text, ui::Color colour);
inline void classic_wrapped_label(ui::Context& ctx, std::string_view text) {
  classic_wrapped_label(ctx, text, ctx.style().visuals.text_color());
}

// A heading label in the strong text colour (Title 12.5 with the Classic fonts).
ui::Response section_heading(ui::Context& ctx, std::string_view text);
// A small caption in the weak text colour (11, or Title 11.459459 with the Classic fonts).
ui::Response classic_dialog_heading(ui::Context& ctx, std::string_view text);
// The width a Title caption of the text needs, plus 34.
float title_caption_width(ui::Context& ctx, std::string_view text);

// A read-only field that looks like a disabled drop-down, full width × 24, with a hover text.
ui::Response classic_readonly_field(ui::Context& ctx, std::string_view value_text,
                                    std::string_view hover);

// The amber triangle with a dark exclamation mark (the dialogs give it 18 × 16).
void paint_warning_icon(const ui::Painter& painter, ui::ScreenRect rect);
// The information icon of the Classic dialogs' headings: the warning icon.
void paint_info_icon(const ui::Painter& painter, ui::ScreenRect rect);
// Light fill with dark 3-point squares on a 3.6-point grid where row + column is odd.
void paint_checkerboard(const ui::Painter& painter, ui::ScreenRect rect, ui::Color light,
                        ui::Color dark);
// The disclosure arrowhead: openness 0 points right, 1 down.
void section_arrow(const ui::Painter& painter, ui::Vec2 centre, float openness, ui::Color color);

// A full-width bar 2 points high in the separator colour.
void classic_separator_line(ui::Context& ctx);
// A thin vertical separator for horizontal bars.
void toolbar_separator(ui::Context& ctx);
// A separator line: the toolkit's outside Classic menus, the Classic menu's inside one.
void classic_separator(ui::Context& ctx);

// In a disabled scope under the Classic chrome: the buttons' colours set so that they show
// fill entry 18 and text entry 19 once dimmed. Changes nothing otherwise.
void button_visuals(ui::Context& ctx, ui::Style& style);

// The inline text field: a small box (entry 85) with the text in entry 10 and the focus ring
// while typed in; a field shown again after a frame away selects its whole text.
ui::Response classic_inline_text_field(ui::Context& ctx, std::string& text, ui::Id id, float width);

}  // namespace kinu::app::classic
