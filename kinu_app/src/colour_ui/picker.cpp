// The colour picker and the hexadecimal colour field.
#include "colour_ui/picker.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "classic/look.hpp"
#include "classic/number_fields.hpp"
#include "classic/text_fields.hpp"
#include "colour/colour_text.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::colour_ui {
namespace {

using ui::Color;
using widgets::by_theme;

// Offsets from the picker's origin, points.
constexpr ui::ScreenRect square_rect{{14.4f, 0}, {170.4f, 156}};
constexpr ui::ScreenRect bar_rect{{178.4f, 0}, {190.4f, 156}};
// The sensed strip is 24 points wide, from 172.4 to 196.4, and so stays clear of the square ending
// at 170.4 and the radios starting at 200.
constexpr float bar_sense_widening = 6;
// The visible rim is 1 point, which leaves 154 × 154 of the square for colour. Pointer places are
// measured in that inner part.
constexpr float inner_inset = 1;
constexpr float radio_left = 200;
constexpr ui::Vec2 radio_size{41.6f, 20};
constexpr float field_left = 234.6f;
constexpr float row_half = 10;
// Rows are 24 apart, with 36 between the third and the fourth to set the two groups of three
// apart.
constexpr std::array<float, 6> row_centres{11.2f, 35.2f, 59.2f, 95.2f, 119.2f, 143.2f};
constexpr ui::ScreenRect alpha_label_rect{{221.5f, 160.4f}, {241.6f, 180.4f}};
constexpr ui::Vec2 alpha_field_at{234.6f, 160.4f};
constexpr ui::Vec2 hash_at{54.4f, 172.4f};
constexpr ui::ScreenRect hex_rect{{62.4f, 160}, {137.6f, 184.8f}};
constexpr ui::ScreenRect preview_rect{{13.6f, 190.4f}, {212, 230.4f}};
constexpr float preview_inset = 1.6f;
// 24 steps give 25 × 25 = 625 vertices with a colour computed for each; the painter blends between
// them. More steps cost quadratically.
constexpr std::uint32_t square_steps = 24;
constexpr std::uint32_t bar_steps = 48;

// What the square shows while a channel is on the bar, in channel order.
struct SquareAxes {
  // `x` grows to the right and `y` upwards.
  colour::PickerChannel x, y;
};
// Indexed by the channel's number, so the order must match the enum. Each entry holds the other
// two channels of the same group: with Hue on the bar, the square shows Saturation and Value.
constexpr std::array<SquareAxes, 6> square_axes{{
    {colour::PickerChannel::Saturation, colour::PickerChannel::Value},
    {colour::PickerChannel::Hue, colour::PickerChannel::Value},
    {colour::PickerChannel::Hue, colour::PickerChannel::Saturation},
    {colour::PickerChannel::Blue, colour::PickerChannel::Green},
    {colour::PickerChannel::Blue, colour::PickerChannel::Red},
    {colour::PickerChannel::Red, colour::PickerChannel::Green},
}};

// A channel number past the end falls back to the last entry instead of reading outside the table.
const SquareAxes& axes_of(colour::PickerChannel c) {
  return square_axes[std::min<std::size_t>(static_cast<std::size_t>(c), square_axes.size() - 1)];
}

Color opaque(const colour::PickerColour& c) { return Color::from_rgb(c.r, c.g, c.b); }

// The pointer's place in the inner rectangle, both axes clamped to 0 … 1; none unless the area
// is held or clicked and the pointer is known.
std::optional<ui::Vec2> pressed_at(const ui::Response& r, ui::ScreenRect inner) {
  // `clicked` covers a press that was already released within the frame. While the button is held
  // the pointer may leave the area, and the clamping then pins the value to the edge.
  if (!(r.pointer_down_on || r.clicked) || !r.interact_pointer_pos) return std::nullopt;
  const ui::Vec2 p = *r.interact_pointer_pos;
  return ui::Vec2{std::clamp((p.x - inner.min.x) / inner.width(), 0.0f, 1.0f),
                  std::clamp((p.y - inner.min.y) / inner.height(), 0.0f, 1.0f)};
}

ui::ScreenRect at(ui::ScreenRect r, ui::Vec2 origin) { return r.translate(origin); }

}  // namespace

// Six digits and the terminator take 7 of the 8 characters. 255, 160, 0 gives "FFA000".
std::string hex_digits(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", r, g, b);
  return text;
}

// A height in `look` selects the framed field, otherwise the field lays itself out. The steps keep
// their order: fetch the text being edited, let the field change it, then hand it back with the
// response, which yields a text or nothing.
std::optional<std::string> hex_colour_field(ui::Context& ctx, ui::Id id, std::string_view current,
                                            HexLook look) {
  std::string text = classic::hex_field_edit_text(ctx, id, current);
  const ui::Response r = look.height
                             ? classic::text_field_frame(ctx, text, look.width, *look.height, id)
                             : classic::hex_field_layout(ctx, id, text, look.width);
  widgets::set_accessible_label(ctx, r, "Hex");
  return classic::hex_field_text_buffer(ctx, r, id, text, current);
}

// Edits `colour`, `channel` and, when given, `*alpha` in place, and returns whether a colour or
// alpha edit was made; a change of `channel` alone is not reported. Input is handled from top to
// bottom, so an edit on the bar or in a field shows in the square, already painted by then, in the
// next frame.
bool colour_picker(ui::Context& ctx, ui::Id id, float left, float top, colour::PickerColour& colour,
                   colour::PickerChannel& channel, std::uint8_t* alpha, ui::Id hex_id) {
  const ui::Vec2 origin{left, top};
  const bool dark = ctx.style().visuals.dark_mode;
  const Color frame = by_theme(dark, 0x161616, 0x969696);
  const ui::Painter painter = ui::Painter::current(ctx);
  // Despite its name this holds the square's axes, those that go with the channel on the bar. It
  // is taken before the radios run, so a newly chosen channel changes the square in the next
  // frame.
  const SquareAxes& bar_axes = axes_of(channel);
  bool changed = false;

  // The square: input first, so that this frame shows the new colour.
  const ui::ScreenRect square = at(square_rect, origin);
  const ui::ScreenRect square_inner = square.expand(-inner_inset);
  const ui::Response sq = ui::interact(ctx, square, id.with("square"), ui::Sense::click_and_drag());
  widgets::widget_info_color_field(ctx, sq);
  if (const auto uv = pressed_at(sq, square_inner)) {
    // Set on a copy and compared, so holding the pointer still does not report a change in every
    // frame.
    colour::PickerColour next = colour;
    colour::colour_channel_set(next, bar_axes.x, uv->x);
    // Screen y grows downwards while the channel grows upwards, hence the reversal: the top edge
    // gives 1.
    colour::colour_channel_set(next, bar_axes.y, 1.0f - uv->y);
    if (next != colour) changed = true;
    colour = next;
  }
  painter.rect_filled(square, {}, frame);
  ui::Mesh mesh;
  mesh.vertices.reserve((square_steps + 1) * (square_steps + 1));
  for (std::uint32_t i = 0; i <= square_steps; ++i) {
    for (std::uint32_t j = 0; j <= square_steps; ++j) {
      // Starts from the current colour, so the channel on the bar keeps its value while the two
      // axes vary.
      colour::PickerColour v = colour;
      colour::colour_channel_set(v, bar_axes.x,
                                 static_cast<float>(j) / static_cast<float>(square_steps));
      colour::colour_channel_set(v, bar_axes.y,
                                 1.0f - static_cast<float>(i) / static_cast<float>(square_steps));
      mesh.vertices.push_back({{square_inner.min.x + square_inner.width() * static_cast<float>(j) /
                                                         static_cast<float>(square_steps),
                                square_inner.min.y + square_inner.height() * static_cast<float>(i) /
                                                         static_cast<float>(square_steps)},
                               {},
                               opaque(v)});
    }
  }
  for (std::uint32_t i = 0; i < square_steps; ++i) {
    for (std::uint32_t j = 0; j < square_steps; ++j) {
      // `k` is the cell's top-left vertex, and the row below starts 25 later. The first cell gives
      // the triangles 0, 1, 25 and 1, 26, 25.
      const std::uint32_t k = (square_steps + 1) * i + j;
      mesh.indices.insert(mesh.indices.end(), {k, k + 1, k + square_steps + 1, k + 1,
                                               k + square_steps + 2, k + square_steps + 1});
    }
  }
  painter.mesh(mesh);
  const ui::Vec2 marker{
      square_inner.min.x +
          square_inner.width() * colour::picker_channel_position(colour, bar_axes.x),
      square_inner.max.y -
          square_inner.height() * colour::picker_channel_position(colour, bar_axes.y)};
  // Dark, white and dark rings together keep the marker visible on light and dark colours alike.
  painter.circle_stroke(marker, 5.6f, ui::Stroke{1.2f, Color::gray(20)});
  painter.circle_stroke(marker, 4.4f, ui::Stroke{1.4f, Color::white});
  painter.circle_stroke(marker, 3.2f, ui::Stroke{1.0f, Color::gray(20)});

  // The bar.
  const ui::ScreenRect bar = at(bar_rect, origin);
  const ui::ScreenRect bar_inner = bar.expand(-inner_inset);
  // Widened only sideways, which makes the narrow bar easier to hit without affecting the value,
  // as only the height is used.
  const ui::ScreenRect bar_sense{{bar.min.x - bar_sense_widening, bar.min.y},
                                 {bar.max.x + bar_sense_widening, bar.max.y}};
  const ui::Response br = ui::interact(ctx, bar_sense, id.with("bar"), ui::Sense::click_and_drag());
  widgets::widget_info_color_bar(ctx, br);
  if (const auto uv = pressed_at(br, bar_inner)) {
    colour::PickerColour next = colour;
    colour::colour_channel_set(next, channel, 1.0f - uv->y);
    if (next != colour) changed = true;
    colour = next;
  }
  painter.rect_filled(bar, {}, frame);
  ui::Mesh strip;
  for (std::uint32_t i = 0; i <= bar_steps; ++i) {
    const float t = 1.0f - static_cast<float>(i) / static_cast<float>(bar_steps);
    colour::PickerColour v = colour;
    // The hue strip ignores the current saturation and value: with a grey colour every hue would
    // look the same and the strip would be plain grey.
    if (channel == colour::PickerChannel::Hue) {
      v = colour::PickerColour{};
      v.saturation = 1;
      v.value = 1;
    }
    colour::colour_channel_set(v, channel, t);
    const float y = bar_inner.min.y +
                    bar_inner.height() * static_cast<float>(i) / static_cast<float>(bar_steps);
    strip.vertices.push_back({{bar_inner.min.x, y}, {}, opaque(v)});
    strip.vertices.push_back({{bar_inner.max.x, y}, {}, opaque(v)});
  }
  for (std::uint32_t i = 0; i < bar_steps; ++i) {
    // Each step adds a left and a right vertex, so the first band is made of 0, 1, 2 and 1, 3, 2.
    strip.indices.insert(strip.indices.end(),
                         {2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 1, 2 * i + 3, 2 * i + 2});
  }
  painter.mesh(strip);
  const float bar_y =
      bar_inner.max.y - bar_inner.height() * colour::picker_channel_position(colour, channel);
  const Color arrow = by_theme(dark, 0x1c1c1c, 0x3c3c3c);
  const ui::Vec2 left_arrow[] = {
      {bar.min.x - 0.8f, bar_y}, {bar.min.x - 6.4f, bar_y - 4}, {bar.min.x - 6.4f, bar_y + 4}};
  // The lower corner comes before the upper one, the reverse of the left arrow, so both mirrored
  // triangles wind the same way.
  const ui::Vec2 right_arrow[] = {
      {bar.max.x + 0.8f, bar_y}, {bar.max.x + 6.4f, bar_y + 4}, {bar.max.x + 6.4f, bar_y - 4}};
  painter.polygon(left_arrow, arrow, {});
  painter.polygon(right_arrow, arrow, {});

  // The channel rows.
  // A radio's box reaches 7 points into its row's field: the field is sensed first, since of
  // overlapping widgets the one registered first takes the pointer.
  const ui::Vec2 restore = widgets::cursor_screen_pos();
  // `row_centres` is read with the same index, so it needs an entry for each of `channel_fields`,
  // in the same order.
  for (std::size_t k = 0; k < channel_fields.size(); ++k) {
    const ChannelField& row = channel_fields[k];
    const float c = top + row_centres[k];
    // Read afresh in each row, so the rows below an edited field already show its effect.
    double value = channel_shown_value(colour, row.channel);
    const double before = value;
    widgets::set_cursor_screen_pos({left + field_left, c - row_half});
    const ui::Response f =
        channel_value_field(ctx, id.with("field").with(std::uint64_t{k}), row.channel, value);
    // The shown value is stored only when it really differs; writing it back unchanged could
    // replace a finer value with the displayed one.
    if (f.changed && value != before) {
      channel_value_store(colour, row.channel, value);
      changed = true;
    }
    {
      // Two rows read "B:"; the scope keeps their ids apart.
      widgets::IdScope scope(id.with("radio").with(std::uint64_t{k}));
      widgets::set_cursor_screen_pos({left + radio_left, c - row_half});
      channel_radio(ctx, channel, row.channel, radio_size);
    }
  }

  // Without an alpha the hex field and the preview are left out as well, not only the percent
  // field.
  if (alpha != nullptr) {
    // The label's box reaches 7 points into the field: the field is sensed first, since of
    // overlapping widgets the one registered first takes the pointer.
    double percent = percent_of_alpha(*alpha);
    const double before = percent;
    widgets::set_cursor_screen_pos(origin + alpha_field_at);
    const ui::Response a = alpha_percent_field(ctx, id.with("alpha"), percent);
    alpha_label(ctx, at(alpha_label_rect, origin));
    // An untouched percentage is not converted back, so the alpha byte does not shift through
    // rounding.
    if (a.changed && percent != before) {
      *alpha = alpha_of_percent(percent);
      changed = true;
    }
    const Color ink = ctx.style().visuals.text_color();
    const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
    painter.text(origin + hash_at, ui::Align2::left_center(), "#", font, ink);
    if (const auto typed = picker_hex_field(ctx, hex_id, hex_digits(colour.r, colour.g, colour.b),
                                            at(hex_rect, origin))) {
      // Text that is no colour is dropped: nothing changes and nothing is reported.
      if (const auto rgb = colour::parse_colour_text(*typed)) {
        // Typing the bytes already in place keeps hue, saturation and value as they are. It still
        // counts as a change, so in the Color panel confirming the shown digits gives a colour to
        // a paint that had none.
        if (rgb->r != colour.r || rgb->g != colour.g || rgb->b != colour.b)
          colour::picker_from_bytes(colour, rgb->r, rgb->g, rgb->b);
        changed = true;
      }
    }
    const ui::ScreenRect preview = at(preview_rect, origin);
    painter.rect_filled(preview, {}, frame);
    const ui::ScreenRect inside = preview.expand(-preview_inset);
    if (*alpha == 255) {
      painter.rect_filled(inside, {}, opaque(colour));
    } else {
      classic::paint_checkerboard(painter, inside, by_theme(dark, 0xc4c4c4, 0xaaaaaa),
                                  ctx.style().visuals.panel_fill);
      // At alpha 0 only the checkerboard shows; in between, the colour is laid over it
      // premultiplied.
      if (*alpha > 0)
        painter.rect_filled(inside, {},
                            classic::premultiplied({colour.r, colour.g, colour.b, *alpha}));
    }
  }
  // The rows and fields moved the cursor, so it goes back to where the caller's layout had it.
  widgets::set_cursor_screen_pos(restore);
  return changed;
}

}  // namespace kinu::app::colour_ui
