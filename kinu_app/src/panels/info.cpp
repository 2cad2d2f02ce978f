// The Info panel: the readout texts, the one-pixel colour probe and the panel's drawing.
#include "panels/info.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "doc/stage_clip.hpp"
#include "doc/stage_view.hpp"
#include "eval.hpp"
#include "feature/context.hpp"
#include "render.hpp"
#include "ui/areas.hpp"
#include "ui/context.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::panels {
namespace {

// The smallest scale a sample is taken at, device pixels per stage unit.
constexpr double min_sample_scale = 1e-6;

// Positions from the panel's top-left corner, points.
constexpr float label_x = 26;
constexpr float value_x = 48;
constexpr float right_label_x = 136;
constexpr float right_value_x = 154;
constexpr float row1_y = 12;
constexpr float row2_y = 29.6f;
constexpr float groove_top = 45.2f;
constexpr float groove_bottom = 46.8f;
// The rows are 17.6 points apart, like the two rows above the groove. The first two also carry the
// pointer's X and Y on the right.
constexpr std::array<float, 4> colour_rows_y{59.2f, 76.8f, 94.4f, 112.0f};

constexpr ui::Color placeholder_grey = ui::Color::from_rgb(125, 125, 125);

// The dashes of the size icon: three per side, as fractions of the side.
constexpr std::array<std::pair<float, float>, 3> dash_spans{
    {{0.05f, 0.23f}, {0.38333f, 0.56333f}, {0.71667f, 0.89667f}}};

// Draws the outline between the opposite corners `a` and `b`. The first corner is repeated at the
// end of the array, so that side 3 closes the square. Each dash is interpolated along its side: on
// a side of 12 points the first one runs from 0.6 to 2.76.
void dashed_square(const ui::Painter& painter, ui::Vec2 a, ui::Vec2 b, ui::Color colour) {
  const std::array<ui::Vec2, 5> corners{a, ui::Vec2{b.x, a.y}, b, ui::Vec2{a.x, b.y}, a};
  const ui::Stroke stroke{1, colour};
  for (std::size_t side = 0; side < 4; ++side) {
    const ui::Vec2 from = corners[side];
    const ui::Vec2 to = corners[side + 1];
    for (const auto& [t0, t1] : dash_spans) {
      painter.line_segment(from + (to - from) * t0, from + (to - from) * t1, stroke);
    }
  }
}

std::string whole_text(unsigned value) { return std::to_string(value); }

}  // namespace

// Rounding can leave a signed zero: -0.04 reads "-0.0". snprintf cuts off a text longer than the
// buffer.
std::string info_value_text(std::optional<double> value) {
  if (!value) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", *value);
  return text;
}

// Width and height are differences of the edges: a box from x0 = 10 to x1 = 35.5 reads W 25.5 and
// X 10.0. The braces fill the struct by position, so their order must stay width, height, x, y.
InfoSelectionTexts info_selection_texts(const std::optional<core::Rect>& bounds) {
  if (!bounds) return {"-", "-", "-", "-"};
  return {info_value_text(bounds->x1 - bounds->x0), info_value_text(bounds->y1 - bounds->y0),
          info_value_text(bounds->x0), info_value_text(bounds->y0)};
}

InfoColourTexts info_colour_texts(const std::optional<InfoSample>& sample) {
  // A fully transparent pixel counts as no colour, because its channels carry no information once
  // the alpha is 0. `shown` stays false, which is what makes the panel draw the dashes in grey.
  if (!sample || !sample->found || sample->rgba.a == 0) return {"-", "-", "-", "-", false};
  const core::Rgba8 c = sample->rgba;
  // Half away from zero; the value is never negative.
  const auto percent = static_cast<unsigned>(std::floor(c.a / 255.0 * 100.0 + 0.5));
  // The channels are already straight here. Alpha 128 gives 50.2 and reads "50 %"; alpha 1 gives
  // 0.39 and reads "0 %", with the channels still shown.
  return {whole_text(c.r), whole_text(c.g), whole_text(c.b), whole_text(percent) + " %", true};
}

// Undoes the premultiplication. With alpha 60, a channel of 40 becomes 40 ÷ (60 ÷ 255) = 170. A
// channel larger than its alpha would pass 255, as 200 at alpha 100 gives 510, and is held at 255.
core::Rgba8 info_straight_pixel(core::Rgba8 p) {
  if (p.a == 255) return p;
  const double alpha = p.a / 255.0;
  const auto channel = [&](std::uint8_t c) {
    // Must come before the division, since `alpha` is 0 here.
    if (p.a == 0) return std::uint8_t{0};
    // The limits apply before the cast, because converting a double outside the target type's
    // range is undefined.
    return static_cast<std::uint8_t>(std::min(std::max(c / alpha + 0.5, 0.0), 255.0));
  };
  return {channel(p.r), channel(p.g), channel(p.b), p.a};
}

// Uses floor rather than truncation, so that -0.5 falls in pixel -1 and not in pixel 0 together
// with 0.5.
std::int64_t info_pixel_index(double v) {
  if (std::isnan(v)) return 0;
  const double f = std::floor(v);
  // 2^63 is exact as a double; anything at or past it saturates.
  constexpr double limit = 9223372036854775808.0;
  // The two limits differ in strictness because 2^63 does not fit in the signed type while -2^63
  // does. Without these checks the cast below would be undefined for far positions.
  if (f >= limit) return std::numeric_limits<std::int64_t>::max();
  if (f < -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(f);
}

InfoSample info_sample(InfoState& state, render::RenderCache& cache, const doc::DocSession& session,
                       core::Pt stage, double scale) {
  // Keeps a zero or negative scale from collapsing or flipping the transform below.
  scale = std::max(scale, min_sample_scale);
  // The scale enters the key only through the pixel indices. At scale 2, x = 12.3 and x = 12.4
  // both land in column 24, so moving between them renders nothing new.
  const InfoProbeKey key{session.edit_context, session.history.revision(),
                         info_pixel_index(stage.x * scale), info_pixel_index(stage.y * scale),
                         session.current_frame};
  // Only the latest sample is kept, so going to a neighbouring pixel and back renders twice.
  if (state.probe && state.probe->first == key) return state.probe->second;
  // A copy shares the document's parts; the scene and the copy go when the sample is taken.
  const core::Document doc = session.history.document();
  // Timeline and frame come from the key, so the stored sample always belongs to the key it is
  // stored under.
  const core::EvalScene scene = core::evaluate(doc, key.timeline, key.frame, core::EvalOptions{});
  InfoSample sample;
  // If the pixmap cannot be made, `found` stays false. That result is stored as well, so it is not
  // tried again until the key changes.
  if (auto pixel = render::Pixmap::create(1, 1)) {
    // Scales the stage to device pixels, then shifts the sampled pixel to the origin, where the
    // 1×1 pixmap lies. For column 24 at scale 2, stage x from 12 to 12.5 maps to 0 to 1.
    core::Affine to_pixel;
    to_pixel.a = scale;
    to_pixel.d = scale;
    to_pixel.tx = -static_cast<double>(key.px);
    to_pixel.ty = -static_cast<double>(key.py);
    render::render_frame(cache, doc, scene, to_pixel, *pixel, render::RenderOverride{});
    sample.found = true;
    sample.rgba = info_straight_pixel(pixel->pixel(0, 0));
  }
  ++state.renders;
  state.probe = std::pair{key, sample};
  return sample;
}

void info_panel(const feature::FeatureContext& fc, InfoState& state,
                std::optional<ui::ScreenRect> canvas_rect, render::RenderCache& cache) {
  ui::Context& ctx = fc.ui;
  const ui::Response whole =
      ui::allocate_exact_size(ctx, {widgets::available_size().x, info_panel_height},
                              ui::Sense::hover(), ui::make_id("classic_info_panel"));
  const ui::ScreenRect rect = whole.rect;
  const float L = rect.min.x;
  const float T = rect.min.y;
  const bool dark = ctx.dark_theme();
  const ui::Color icon = widgets::by_theme(dark, 0xcdcdcd, 0x505050);
  const ui::Color text = ctx.style().visuals.text_color();
  // Clipping to the panel keeps long values from being painted over its neighbours.
  const ui::Painter painter = ui::Painter::current(ctx).with_clip_rect(rect);
  const ui::FontId& font = ctx.style().text_style(ui::TextStyle::Body);
  const auto put = [&](float x, float y, std::string_view s, ui::Color colour) {
    painter.text({L + x, T + y}, ui::Align2::left_center(), s, font, colour);
  };

  // The selection block.
  const InfoSelectionTexts box = info_selection_texts(
      fc.session != nullptr ? doc::active_selection_bounds(*fc.session) : std::nullopt);
  // Without a session or a selection box the values are dashes, while the labels stay.
  put(label_x, row1_y, "W:", text);
  put(value_x, row1_y, box.width, text);
  put(right_label_x, row1_y, "X:", text);
  put(right_value_x, row1_y, box.x, text);
  put(label_x, row2_y, "H:", text);
  put(value_x, row2_y, box.height, text);
  put(right_label_x, row2_y, "Y:", text);
  put(right_value_x, row2_y, box.y, text);
  dashed_square(painter, {L + 8, T + 6}, {L + 20, T + 18}, icon);
  painter.rect_stroke(ui::ScreenRect{{L + 119, T + 7}, {L + 129, T + 17}}, {}, ui::Stroke{1, icon},
                      ui::StrokeKind::Middle);
  // The dot marks the corner that X and Y describe, the box's x0 and y0.
  painter.circle_filled({L + 119, T + 7}, 2, icon);

  painter.rect_filled(ui::ScreenRect{{L, T + groove_top}, {rect.max.x, T + groove_bottom}}, {},
                      widgets::by_theme(dark, 0x1e1e1e, 0xcdcdcd));

  // Sampling: over the laid-out canvas only, where nothing of the interface lies above it.
  std::optional<InfoSample> sample;
  const std::optional<ui::Vec2> pointer = ctx.pointer_pos();
  // When this fails, `sample` stays empty and the colours turn to dashes. The order matters: the
  // optionals are tested before they are dereferenced.
  if (fc.session != nullptr && canvas_rect && pointer && canvas_rect->contains(*pointer)) {
    const std::optional<ui::AreaLayer> top = ctx.areas().layer_at(*pointer);
    if (!top || top->order == ui::Order::Background) {
      const core::Pt stage = doc::screen_to_stage(fc.session->view, canvas_rect->min, *pointer);
      // Kept in the state rather than in a local, so X and Y go on showing the last place after
      // the pointer has left the canvas.
      state.pointer = stage;
      // Zoom times pixels per point gives device pixels per stage unit: zoom 1.5 on a display with
      // 2 pixels per point samples at 3.
      sample = info_sample(state, cache, *fc.session, stage,
                           fc.session->view.zoom * ctx.pixels_per_point());
    }
  }

  // The pointer block.
  const InfoColourTexts colour = info_colour_texts(sample);
  const ui::Color value_colour = colour.shown ? text : placeholder_grey;
  // Holds pointers into `colour`, which must outlive the loop below.
  const std::array<std::pair<const char*, const std::string*>, 4> channels{
      {{"R:", &colour.red}, {"G:", &colour.green}, {"B:", &colour.blue}, {"A:", &colour.alpha}}};
  for (std::size_t i = 0; i < channels.size(); ++i) {
    put(label_x, colour_rows_y[i], channels[i].first, text);
    put(value_x, colour_rows_y[i], *channels[i].second, value_colour);
  }
  // Shows "-" only until the first sample of the run.
  const std::string pointer_x =
      info_value_text(state.pointer ? std::optional(state.pointer->x) : std::nullopt);
  const std::string pointer_y =
      info_value_text(state.pointer ? std::optional(state.pointer->y) : std::nullopt);
  put(right_label_x, colour_rows_y[0], "X:", text);
  put(right_value_x, colour_rows_y[0], pointer_x, text);
  put(right_label_x, colour_rows_y[1], "Y:", text);
  put(right_value_x, colour_rows_y[1], pointer_y, text);
  painter.line_segment({L + 9, T + 64.2f}, {L + 16, T + 57.2f}, ui::Stroke{1.6f, icon});
  painter.circle_filled({L + 17, T + 56.2f}, 2.6f, icon);
  painter.line_segment({L + 118, T + 59.2f}, {L + 130, T + 59.2f}, ui::Stroke{1, icon});
  painter.line_segment({L + 124, T + 53.2f}, {L + 124, T + 65.2f}, ui::Stroke{1, icon});

  // Receives the same strings that were painted, so the two readouts cannot differ.
  widgets::widget_info_info_panel(
      ctx, whole,
      widgets::InfoReadout{box.width, box.height, box.x, box.y, colour.red, colour.green,
                           colour.blue, colour.alpha, pointer_x, pointer_y});
  widgets::hover_text(ctx, whole, info_panel_hover);
}

}  // namespace kinu::app::panels
