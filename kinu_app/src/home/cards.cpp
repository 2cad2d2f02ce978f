// "Start a new file fast": a card per quick preset that makes its document at once, and "More
// Presets", which opens the New Document dialog; a painted grid in the Classic look, a framed
// wrapping row otherwise.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "actions/menu_command.hpp"
#include "classic/look.hpp"
#include "doc/presets.hpp"
#include "feature/outbox.hpp"
#include "home/parts.hpp"
#include "home/texts.hpp"
#include "icons/preset_art.hpp"
#include "ui/painter.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::home {
namespace {

constexpr ui::Vec2 card_size{132, 148};
constexpr float classic_pitch_x = 140.0f;
constexpr float classic_pitch_y = 156.0f;
constexpr float classic_gap = 8.0f;
constexpr std::size_t card_slots = 6;
constexpr float classic_heading_top = 57.0f;
constexpr float classic_heading_bottom = 85.0f;
constexpr float classic_cards_top = 114.0f;
constexpr float modern_gap = 10.0f;
constexpr float modern_margin = 18.0f;
constexpr float modern_full_row = 842.0f;  // six cards and five gaps
constexpr float heading_size = 16.0f;
constexpr float heading_size_classic = 18.372093f;
constexpr std::string_view heading = "Start a new file fast";

// Where a card's parts sit below its top, in each look.
struct CardGeometry {
  ui::Vec2 picture;
  float picture_centre;
  float name_line;
  float second_line;
  std::uint8_t hover_rounding;
};
constexpr CardGeometry classic_card{{76, 54}, 46, 107, 129, 3};
constexpr CardGeometry modern_card{{84, 60}, 52, 100, 122, 6};

const CardGeometry& geometry(bool classic) { return classic ? classic_card : modern_card; }

void hovered_fill(ui::Context& ctx, const ui::Response& r, bool classic) {
  if (!r.hovered) return;
  const ui::Color fill = classic ? widgets::by_theme(ctx.dark_theme(), 0x2d2d2d, 0xe4e4e4)
                                 : ctx.style().visuals.widgets.hovered.weak_bg_fill;
  ui::Painter::current(ctx).rect_filled(r.rect,
                                        ui::Rounding::same(geometry(classic).hover_rounding), fill);
}

void card_lines(ui::Context& ctx, const ui::Response& r, bool classic, std::string_view name,
                std::string_view second) {
  const CardGeometry& g = geometry(classic);
  const ui::Painter painter = ui::Painter::current(ctx);
  const float cx = r.rect.center().x;
  painter.text({cx, r.rect.min.y + g.name_line}, ui::Align2::center_center(), name,
               ui::FontId{text_size(ctx), ui::FontFamily::proportional()}, strong_text(ctx));
  painter.text({cx, r.rect.min.y + g.second_line}, ui::Align2::center_center(), second,
               ui::FontId{small_size(ctx), ui::FontFamily::proportional()}, weak_text(ctx));
}

// One preset's card at the cursor; true when it was activated.
bool preset_card(ui::Context& ctx, const doc::DocPreset& preset, bool classic) {
  const std::string subtitle = doc::preset_card_subtitle(preset);
  const ui::Response r = ui::allocate_exact_size(ctx, card_size, ui::Sense::clicks(),
                                                 ui::make_id("kinu_quick_card", preset.name));
  widgets::widget_info_button_text(
      ctx, r, std::string(preset.name) + ": " + subtitle + ". " + std::string(preset.description));
  widgets::hover_text(ctx, r, preset.description);
  hovered_fill(ctx, r, classic);
  const CardGeometry& g = geometry(classic);
  const ui::ScreenRect box = ui::ScreenRect::from_center_size(
      {r.rect.center().x, r.rect.min.y + g.picture_centre}, g.picture);
  const ui::Painter painter = ui::Painter::current(ctx);
  if (classic) {
    icons::quick_preset_art(painter, box, preset, strong_text(ctx));
  } else {
    icons::paint_aspect_frame(painter, box, preset.width, preset.height, strong_text(ctx));
  }
  card_lines(ctx, r, classic, preset.name, subtitle);
  return r.clicked;
}

ui::Response more_presets_card(ui::Context& ctx) {
  const bool classic = widgets::is_classic_chrome_on(ctx);
  ui::Response r = ui::allocate_exact_size(ctx, card_size, ui::Sense::clicks(),
                                           ui::make_id("kinu_more_presets"));
  r.rect = ui::ScreenRect::from_min_size(
      {classic::round_to_32nd(r.rect.min.x), classic::round_to_32nd(r.rect.min.y)}, card_size);
  widgets::widget_info_button_text(ctx, r, "More Presets");
  widgets::hover_text(ctx, r, "New Document: every size, frame rate and preset");
  hovered_fill(ctx, r, classic);
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Color c = strong_text(ctx);
  const ui::Vec2 centre{r.rect.center().x, r.rect.min.y + geometry(classic).picture_centre};
  painter.circle_stroke(centre, classic ? 16.0f : 20.0f, ui::Stroke{classic ? 2.0f : 1.6f, c});
  const float dot = classic ? 6.6f : 8.0f;
  for (const float dx : {-dot, 0.0f, dot})
    painter.circle_filled({centre.x + dx, centre.y}, classic ? 2.0f : 2.4f, c);
  card_lines(ctx, r, classic, "More Presets", "Every size and frame rate");
  return r;
}

std::vector<doc::DocPreset> quick_presets() {
  std::vector<doc::DocPreset> out;
  for (const std::string_view name : doc::quick_preset_names) {
    if (auto p = doc::preset_by_name(name)) out.push_back(*p);
  }
  return out;
}

// The first activated card of the frame.
struct CardPick {
  std::optional<doc::DocPreset> preset;
  bool more = false;
};

void post(const feature::FeatureContext& fc, const CardPick& pick) {
  if (pick.preset) {
    fc.out.create_document(
        feature::effect::CreateDocument{.name = std::nullopt,
                                        .width = pick.preset->width,
                                        .height = pick.preset->height,
                                        .fps_text = std::string(pick.preset->fps)});
  } else if (pick.more) {
    fc.out.run_action(actions::MenuCommand(actions::ActionId::NewDocument));
  }
}

void classic_grid(const feature::FeatureContext& fc, float W) {
  ui::Context& ctx = fc.ui;
  const std::size_t c = quick_grid_columns(W);
  const float H = quick_grid_height(c);
  // The block takes its space after the cards, so that nothing sits over them.
  const ui::Vec2 kept = widgets::cursor_screen_pos();
  const ui::ScreenRect block = ui::ScreenRect::from_min_size(kept, {W, H});
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect_filled(block, ui::Rounding::same(3),
                      widgets::by_theme(ctx.dark_theme(), 0x262626, 0xfafafa));
  const float x0 = block.min.x, y0 = block.min.y, cx = block.center().x;
  const float size = font_size(ctx, heading_size, heading_size_classic);
  painter.text({cx, (y0 + classic_heading_top + y0 + classic_heading_bottom) / 2},
               ui::Align2::center_center(), heading, ui::FontId::proportional(size),
               ctx.style().visuals.text_color());
  const ui::Response heading_area =
      ui::interact(ctx, {{x0, y0 + classic_heading_top}, {x0 + W, y0 + classic_heading_bottom}},
                   ui::make_id("kinu_quick_heading"), ui::Sense::hover());
  widgets::widget_info_text_label(ctx, heading_area, heading);
  const std::vector<doc::DocPreset> presets = quick_presets();
  CardPick pick;
  for (std::size_t i = 0; i <= presets.size() && i < card_slots; ++i) {
    const std::size_t row = i / c, column = i % c;
    const std::size_t in_row = std::min(card_slots - row * c, c);
    const float x = cx - (static_cast<float>(in_row) * classic_pitch_x - classic_gap) / 2 +
                    static_cast<float>(column) * classic_pitch_x;
    const float y = y0 + classic_cards_top + static_cast<float>(row) * classic_pitch_y;
    widgets::set_cursor_screen_pos({x, y});
    if (i < presets.size()) {
      if (preset_card(ctx, presets[i], true) && !pick.preset && !pick.more)
        pick.preset = presets[i];
    } else if (more_presets_card(ctx).clicked && !pick.preset) {
      pick.more = true;
    }
  }
  widgets::set_cursor_screen_pos(kept);
  widgets::reserve_space({W, H});
  post(fc, pick);
}

void modern_block(const feature::FeatureContext& fc, float W) {
  ui::Context& ctx = fc.ui;
  const ui::Vec2 origin = widgets::cursor_screen_pos();
  const float inner = std::max(W - 2 * modern_margin, card_size.x);
  const std::size_t per_line = std::max<std::size_t>(
      1, static_cast<std::size_t>((inner + modern_gap) / (card_size.x + modern_gap)));
  const std::size_t cards = quick_presets().size() + 1;
  const std::size_t lines = (cards + per_line - 1) / per_line;
  const float heading_height =
      ui::Painter::current(ctx)
          .text_size(heading, ui::FontId{font_size(ctx, heading_size, heading_size_classic),
                                         ui::FontFamily::proportional()})
          .y;
  const float H = 2 * modern_margin + heading_height + 10 +
                  static_cast<float>(lines) * card_size.y +
                  static_cast<float>(lines - 1) * modern_gap;
  const ui::ScreenRect frame = ui::ScreenRect::from_min_size(origin, {W, H});
  ui::Painter::current(ctx).rect_filled(frame, ui::Rounding::same(6),
                                        ctx.style().visuals.faint_bg_color);
  widgets::set_cursor_screen_pos({origin.x + modern_margin, origin.y + modern_margin});
  widgets::begin_group();
  {
    const float left = origin.x + modern_margin;
    // The heading centred over the inner width.
    const ui::FontId font{font_size(ctx, heading_size, heading_size_classic),
                          ui::FontFamily::proportional()};
    const ui::Vec2 extent = ui::Painter::current(ctx).text_size(heading, font);
    widgets::set_cursor_screen_pos(
        {left + std::max(0.0f, (inner - extent.x) / 2), origin.y + modern_margin});
    label(ctx, heading, font.size, ctx.style().visuals.text_color());
    widgets::add_vertical_space(10);
    const float top = widgets::cursor_screen_pos().y;
    const float lead = std::round(std::max(0.0f, (inner - modern_full_row) / 2) * 32.0f) / 32.0f;
    const std::vector<doc::DocPreset> presets = quick_presets();
    CardPick pick;
    for (std::size_t i = 0; i < cards; ++i) {
      const std::size_t line = i / per_line, at = i % per_line;
      const float x =
          left + (line == 0 ? lead : 0.0f) + static_cast<float>(at) * (card_size.x + modern_gap);
      widgets::set_cursor_screen_pos(
          {x, top + static_cast<float>(line) * (card_size.y + modern_gap)});
      if (i < presets.size()) {
        if (preset_card(ctx, presets[i], false) && !pick.preset && !pick.more)
          pick.preset = presets[i];
      } else if (more_presets_card(ctx).clicked && !pick.preset) {
        pick.more = true;
      }
    }
    post(fc, pick);
  }
  widgets::end_group();
  widgets::set_cursor_screen_pos(origin);
  widgets::reserve_space({W, H});
}

}  // namespace

void quick_create_cards(const feature::FeatureContext& fc, float width) {
  if (widgets::is_classic_chrome_on(fc.ui)) {
    classic_grid(fc, width);
  } else {
    modern_block(fc, width);
  }
}

}  // namespace kinu::app::home
