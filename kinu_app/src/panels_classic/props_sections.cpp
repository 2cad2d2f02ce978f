// The Classic properties panel's sections and cards.
#include "panels_classic/props_sections.hpp"

#include <algorithm>
#include <cmath>

#include "classic/look.hpp"
#include "panels_classic/props_square.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels_classic {
namespace {

// Draws the panel's stacked blocks: collapsible sections, fixed cards and the buttons inside them.
// A section and a card both pass their content to framed_body, which lays it out inside the
// margins and returns its full height; that height is kept in the context's memory under the
// block's id and sizes the next frame. A section also keeps its open flag and openness there, and
// reads, steps and stores them once per call. Both finish with the separator bar from
// square_row_end. Heights therefore settle one frame late, and a repaint is requested when they
// change.
constexpr float header_height = 29.0f;
constexpr float arrow_x = 23.5f;
constexpr float title_x = 41.0f;
constexpr float title_size = 12.5f;
constexpr float margin_left = 21.0f;
constexpr float margin_right = 21.0f;
constexpr float margin_top = 3.0f;
constexpr float margin_bottom = 8.0f;
constexpr float first_opening_limit = 10.0f;
constexpr double openness_secs = 0.1;  // a whole open or close
// A body of unknown height is laid out in this much room once, then measured.
constexpr float unknown_height = 400.0f;

constexpr float body_item_spacing = 3.2f;
constexpr float body_padding_classic_fonts = 12.0f;
constexpr float body_padding_plain_fonts = 8.0f;
constexpr float body_control_height = 24.0f;
constexpr float command_button_height = 24.0f;

// The body in a child area inside the margins, `limit` high at most (none: its full height);
// the body's full height.
float framed_body(ui::Context& ctx, ui::Id id, std::optional<float> known_height,
                  std::optional<float> limit, const SectionBody& body) {
  // With 300 points available the child is 300 - 21 - 21 = 258 wide. The lower bound of 1 on both
  // sides keeps the child's size positive in a very narrow panel or at the start of an opening.
  const ui::Vec2 start = widgets::cursor_screen_pos();
  const float width = std::max(1.0f, widgets::available_size().x - margin_left - margin_right);
  const float full = known_height.value_or(unknown_height);
  const float shown = limit ? std::min(*limit, full) : full;
  widgets::set_cursor_screen_pos({start.x + margin_left, start.y});
  float measured = 0;
  if (widgets::begin_child(id, {width, std::max(1.0f, shown)})) {
    widgets::add_vertical_space(margin_top);
    // The group measures the content itself, not the child area around it, so the result is the
    // full height even while a limit cuts the child short. Measuring the child instead would feed
    // the cut height back into the next limit.
    widgets::begin_group();
    body(ctx);
    measured = widgets::end_group().height();
  }
  // Called whatever begin_child returned, so the two calls stay paired.
  widgets::end_child();
  // Content 89 points high gives 3 + 89 + 8 = 100. With no known height this frame used 400, so a
  // repaint follows and the next frame uses 100; a difference of half a point or less asks for
  // none.
  const float height = margin_top + measured + margin_bottom;
  // A height that changed is laid out right in the next frame.
  if (!known_height || std::abs(*known_height - height) > 0.5f) ctx.request_repaint();
  return height;
}

}  // namespace

ui::Id section_id(ui::Id area, std::string_view id_text) {
  return area.with("classic_section").with(id_text);
}

// A step of 0.016 s moves the openness by 0.16, so a whole movement takes seven such frames. A
// negative dt counts as 0, and the result is clamped to 0..1, so a gap of openness_secs or more
// finishes the movement at once.
float section_openness_step(float openness, bool open, double dt) {
  const float step = static_cast<float>(std::max(0.0, dt) / openness_secs);
  return open ? std::min(1.0f, openness + step) : std::max(0.0f, openness - step);
}

// At openness 0.5 and a last height of 100 the body gets 50 points.
float section_height_limit(float openness, std::optional<float> open_height) {
  if (!open_height) return first_opening_limit;
  return openness * *open_height;
}

// Changes a copy of the current style and pushes it; the destructor pops it, so objects of this
// class must end in the reverse order of their creation. The values are set outright, not scaled,
// so one nested in another gives the same spacing.
SectionBodyStyle::SectionBodyStyle(ui::Context& ctx) : ctx_(ctx) {
  ui::Style style = ctx.style();
  style.spacing.item_spacing.y = body_item_spacing;
  style.spacing.button_padding.x =
      widgets::is_classic_fonts_on(ctx) ? body_padding_classic_fonts : body_padding_plain_fonts;
  style.spacing.interact_size.y = body_control_height;
  ctx.push_style(std::move(style));
}

SectionBodyStyle::~SectionBodyStyle() { ctx_.pop_style(); }

bool classic_section_show(ui::Context& ctx, std::string_view id_text, std::string_view title,
                          const SectionBody& body) {
  const ui::Id id = section_id(ui::make_id("classic_properties"), id_text);
  // A working copy: nothing changed below is kept until the insert near the end, which has to come
  // after framed_body because that supplies the new open_height.
  SectionState state = ctx.memory().get<SectionState>(id).value_or(SectionState{});

  const float width = std::max(0.0f, widgets::available_size().x);
  const ui::Response header =
      ui::allocate_exact_size(ctx, {width, header_height}, ui::Sense::clicks(), id);
  const float left = header.rect.min.x;
  const float cy = header.rect.center().y;
  widgets::request_cursor_near_edge(ctx, header, left + arrow_x);
  // The flag flips before the openness is stepped, so the movement heads the new way from wherever
  // it stands, even when the click comes halfway through an earlier one.
  if (header.clicked) {
    state.open = !state.open;
    ctx.request_repaint();
  }
  widgets::widget_info_section_header(ctx, header, title);

  // The openness follows the flag over the input clock; a section seen for the first time
  // starts where its flag is.
  const double now = ctx.time();
  if (state.moved_at)
    state.openness = section_openness_step(state.openness, state.open, now - *state.moved_at);
  state.moved_at = now;
  // Asks for frames only until the openness reaches the end its flag names; without this the
  // movement would stop when input stops.
  if ((state.open && state.openness < 1) || (!state.open && state.openness > 0))
    ctx.request_repaint();

  const ui::Color text = header.hovered ? ctx.style().visuals.widgets.active.fg_stroke.color
                                        : widgets::by_theme(ctx.dark_theme(), 0xebebeb, 0x191919);
  const ui::Painter painter = ui::Painter::current(ctx);
  classic::section_arrow(painter, {left + arrow_x, cy}, state.openness, text);
  const classic::TitleGalley galley = classic::title_galley(ctx, title, title_size, text);
  classic::paint_galley(painter, {left + title_x, cy - galley.size.y / 2}, galley, text);

  bool drawn = false;
  // A closing section still draws its body until the openness reaches 0. At 1 there is no limit,
  // so content that grew is not held to the old height; below 1 the limit comes from the height
  // last stored.
  if (state.openness > 0) {
    const std::optional<float> limit =
        state.openness < 1
            ? std::optional<float>(section_height_limit(state.openness, state.open_height))
            : std::nullopt;
    state.open_height =
        framed_body(ctx, id.with("body"), state.open_height, limit, [&](ui::Context& c) {
          // Lives inside the child, so the body's spacing does not reach the header or the
          // separator bar.
          SectionBodyStyle style(c);
          body(c);
        });
    drawn = true;
  }
  ctx.memory().insert(id, state);
  square_row_end(ctx);
  return drawn;
}

// Each side of size is settled on its own: a text 50 wide with padding 12 gives 74 when size.x is
// 0, while a positive size.x is taken as it is. A height of 0 becomes the larger of the text's and
// the style's control height. A press takes precedence over hover in the look.
ui::Response text_button(ui::Context& ctx, ui::Id id, std::string_view text, ui::Vec2 size) {
  const ui::Style& style = ctx.style();
  const ui::FontId font = style.text_style(ui::TextStyle::Button);
  const ui::Vec2 text_size = ui::Painter::current(ctx).text_size(text, font);
  const ui::Vec2 outer{size.x > 0 ? size.x : text_size.x + 2 * style.spacing.button_padding.x,
                       size.y > 0 ? size.y : std::max(text_size.y, style.spacing.interact_size.y)};
  const ui::Response r = ui::allocate_exact_size(ctx, outer, ui::Sense::clicks(), id);
  const ui::WidgetsVisuals& w = style.visuals.widgets;
  const ui::WidgetVisuals& look = r.pointer_down_on ? w.active : r.hovered ? w.hovered : w.inactive;
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect(r.rect, ui::Rounding::from_points(look.rounding), look.weak_bg_fill, look.bg_stroke);
  painter.text(r.rect.center(), ui::Align2::center_center(), text, font, look.fg_stroke.color);
  widgets::widget_info_with_role(ctx, r, ui::Role::Button, text, false);
  return r;
}

ui::Response section_command_button(ui::Context& ctx, ui::Id id, std::string_view text) {
  // Has to stay alive across the text_button call, which reads its colours from the context's
  // current style.
  const ui::StyleScope colours(ctx, [&](ui::Style& s) { classic::button_visuals(ctx, s); });
  const ui::Vec2 size =
      widgets::is_classic_chrome_on(ctx)
          ? ui::Vec2{std::max(1.0f, widgets::available_size().x), command_button_height}
          : ui::Vec2{};
  return text_button(ctx, id, text, size);
}

// The height is remembered under an automatic id, so callers name none. No body style is applied
// here; content that wants it creates a SectionBodyStyle itself, as classic_text_card does.
void classic_card(ui::Context& ctx, const SectionBody& content) {
  const ui::Id id = ui::take_auto_id(ctx).with("classic_card");
  const std::optional<float> known = ctx.memory().get<float>(id);
  ctx.memory().insert(id, framed_body(ctx, id, known, std::nullopt, content));
  square_row_end(ctx);
}

void classic_text_card(ui::Context& ctx, std::string_view text) {
  classic_card(ctx, [text](ui::Context& c) {
    SectionBodyStyle style(c);
    classic::classic_wrapped_label(c, text);
  });
}

// Only an absent name gives "missing image"; an empty name is shown as empty.
std::string bitmap_source_text(std::optional<std::string_view> asset_name) {
  return "Instance of: " + std::string(asset_name.value_or("missing image"));
}

std::string folder_card_text(std::string_view layer_name) {
  return "'" + std::string(layer_name) +
         "' is a layer folder; folders have no frames of their own.";
}

// Frames count from 0 in the code and from 1 in the text, so frame 4 reads "no frame 5". Widening
// to 64 bits before adding keeps the largest 32-bit frame from wrapping round to 0.
std::string empty_frame_text(std::string_view layer_name, std::uint32_t frame) {
  return "Layer '" + std::string(layer_name) + "' has no frame " +
         std::to_string(std::uint64_t{frame} + 1) + ".";
}

}  // namespace kinu::app::panels_classic
