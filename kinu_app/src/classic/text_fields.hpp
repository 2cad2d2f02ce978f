// The Classic text fields: the boxed one-line text field, the search field with its
// magnifier, focus on a field's first showing, the hex colour field (drawn like a number
// field until clicked, its text committed once when the focus leaves it and never on
// Escape), the colour swatch button and the full-width colour row with its opacity field.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "color.hpp"
#include "ui/color.hpp"
#include "ui/context.hpp"
#include "ui/id.hpp"
#include "ui/response.hpp"

namespace kinu::app::classic {

// A one-line text box at least `width` × `height`, its text laid out in `width` − 22. Changed
// on every edit; the caller decides when to apply. With `focus_first_show` it takes the focus
// and selects its text whenever it appears (see `focus_on_first_show`).
ui::Response text_field_frame(ui::Context& ctx, std::string& text, float width, float height,
                              ui::Id id, bool focus_first_show = false);
// A search box `width` × 20.8 named "Search", with the magnifier on its left.
ui::Response search_field(ui::Context& ctx, std::string& text, float width, ui::Id id);
// Whether the field of `id` appears in this frame: drawn for the first time, or again after at
// least one frame without it. Call once per frame the field is drawn, before drawing it.
bool focus_on_first_show(ui::Context& ctx, ui::Id id);

// The hex colour field. While it has no focus it looks like a Classic number field (accent
// text, underlined on hover); focused, it is the inline text field `width` − 8.6 wide.
ui::Response hex_field_layout(ui::Context& ctx, ui::Id field_id, std::string& text, float width);
// The text to show: what is being typed while the field has the focus, else `current`.
std::string hex_field_edit_text(ui::Context& ctx, ui::Id field_id, std::string_view current);
// Keeps the typed text while the field has the focus; returns it once, in the frame the focus
// left without Escape, unless it equals `starting` exactly.
std::optional<std::string> hex_field_text_buffer(ui::Context& ctx, const ui::Response& field,
                                                 ui::Id field_id, const std::string& edit_text,
                                                 std::string_view starting);

// Opens and shows the colour popup of a swatch (the colour panel's): true when it changed the
// colour, or the use flag when there is one.
using ColourPopup = std::function<bool(ui::Context& ctx, const ui::Response& swatch,
                                       core::Rgba8& colour, bool* use_colour)>;

// The colour as painted: premultiplied.
ui::Color premultiplied(core::Rgba8 colour);

// A swatch of at most 40 × 18 centred in `width` × `height`, opening the popup.
bool colour_swatch_button(ui::Context& ctx, core::Rgba8& colour, float width, float height,
                          const ColourPopup& popup);

// A colour row's optional no-colour switch: whether the colour is set, and the popup's title.
struct NoColourSwitch {
  bool* use_colour = nullptr;
  std::string_view popup_title;
};
inline constexpr std::string_view colour_row_id = "classic_color_row";
// Full width × 20: the swatch, the label, an opacity glyph and a percent field of the alpha
// (named label + " alpha"); true when the popup or the field changed the colour.
bool classic_color_row(ui::Context& ctx, std::string_view label, core::Rgba8& colour,
                       std::optional<NoColourSwitch> no_colour, const ColourPopup& popup);
// The alpha a percent typed into the opacity field stores: round(percent / 100 × 255) in 0..255.
std::uint8_t alpha_from_percent(double percent);

}  // namespace kinu::app::classic
