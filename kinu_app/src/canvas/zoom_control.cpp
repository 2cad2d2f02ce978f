// The zoom control and its presets menu.
#include "canvas/zoom_control.hpp"

#include <algorithm>
#include <string>

#include "actions/view_commands.hpp"
#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "feature/outbox.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::canvas {
namespace {

// Draws a button that shows the session's zoom as a percentage and, while its popup is open, a
// menu of zoom entries below the same call. The text on the button is also handed to the menu,
// which uses it to mark the matching row. Choosing a row posts its action to the outbox and closes
// the popup; the zoom is not changed here.
constexpr ui::Vec2 hover_patch{22, 24};
constexpr float text_padding = 8;

void presets_menu(const feature::FeatureContext& fc, const std::string& shown) {
  ui::Context& ctx = fc.ui;
  const bool classic = widgets::is_classic_chrome_on(ctx);
  const std::vector<actions::ZoomMenuEntry> entries = actions::zoom_menu_entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const actions::ZoomMenuEntry& e = entries[i];
    // A separator goes wherever neighbouring entries differ in being a zoom level. The index test
    // comes first because the first entry has no predecessor.
    if (i > 0 && actions::is_zoom_level(e.action) != actions::is_zoom_level(entries[i - 1].action))
      classic::classic_separator(ctx);
    // The mark compares texts, so a zoom whose percentage equals no label leaves the rows
    // unmarked.
    const ui::Response r =
        classic ? classic::classic_radio_menu_row(ctx, e.label == shown, e.label)
                : classic::menu_row(ctx, classic::MenuRow{{}, e.label, std::nullopt});
    widgets::widget_info_button_text(ctx, r, e.label);
    if (!e.description.empty()) widgets::hover_text(ctx, r, e.description);
    // Accepting a release over the row as well as a click lets one press, drag and release pick an
    // entry.
    if (r.clicked || classic::primary_released_over(ctx, r)) {
      fc.out.run_action(e.action);
      widgets::close_current_popup();
    }
  }
}

}  // namespace

void zoom_percent_button(const feature::FeatureContext& fc) {
  if (fc.session == nullptr) return;
  ui::Context& ctx = fc.ui;
  const std::string text = actions::zoom_percent_text(fc.session->view.zoom);
  // Grows with the text but never below the patch's width: a text 30 wide gives 30 + 2 * 8 = 46.
  const float width = std::max(hover_patch.x, widgets::text_width(ctx, text) + 2 * text_padding);
  const ui::Id popup = ui::make_id("editbar_zoom_presets");
  const ui::Response r = ui::allocate_exact_size(
      ctx, {width, zoom_button_height}, ui::Sense::clicks(), ui::make_id("editbar_zoom_button"));
  const ui::Painter p = ui::Painter::current(ctx);
  if (r.hovered) {
    const bool dark = ctx.dark_theme();
    const ui::Color fill = dark ? ui::Color::from_premultiplied(27, 27, 27, 179)
                                : ui::Color::from_premultiplied(172, 172, 172, 179);
    const ui::ScreenRect patch = ui::ScreenRect::from_min_size(
        {r.rect.min.x, r.rect.center().y - hover_patch.y / 2}, hover_patch);
    p.rect_filled(patch, ui::Rounding::same(4), fill);
  } else {
    p.rect_filled(r.rect, ui::Rounding::same(4), ctx.style().visuals.widgets.inactive.weak_bg_fill);
  }
  p.text(r.rect.center(), ui::Align2::center_center(), text,
         ctx.style().text_style(ui::TextStyle::Body), ctx.style().visuals.text_color());
  widgets::widget_info_zoom_presets(ctx, r);
  if (r.clicked || classic::primary_released_over(ctx, r)) widgets::open_popup(popup);
  // The end call belongs only to a begin that returned true.
  if (classic::begin_classic_menu(ctx, popup)) {
    presets_menu(fc, text);
    classic::end_classic_menu(ctx);
  }
}

}  // namespace kinu::app::canvas
