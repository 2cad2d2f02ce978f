// The properties panel's title block.
#include "widgets/panel_header.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/hover.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::widgets {
namespace {

using ui::Color;

// Paints a title block and the separator under it from two allocations, one for each. The first
// response gives the rectangle that the icon, title and detail are placed in, as offsets from its
// top left corner, and is also what the hover text attaches to. The title is painted before the
// hover text is chosen, because painting it tells whether it was cut.
constexpr float height_plain = 31;
constexpr float height_with_detail = 52;
constexpr float separator_height = 2;
constexpr ui::Vec2 icon_offset{21, 7};
constexpr float icon_side = 17;
constexpr float title_x = 49;
constexpr float title_center_y = 15.5f;
constexpr float detail_center_y = 36.5f;
constexpr float title_margin = 57;  // the title's width is the block's less this
constexpr float least_title_width = 20;

}  // namespace

void panel_header(ui::Context& ctx, const PanelHeader& h, const IconPainter& icon) {
  // The space left can be negative in a very narrow panel; the allocations below then get a width
  // of 0.
  const float width = std::max(0.0f, ImGui::GetContentRegionAvail().x);
  // The presence of a detail sets the height, so an empty detail text still makes the block 52
  // high.
  const ui::Response r = ui::allocate_exact_size(
      ctx, {width, h.detail ? height_with_detail : height_plain}, ui::Sense::hover());
  widget_info_text_label(ctx, r, h.access_label.value_or(h.name));

  const ui::Visuals& v = ctx.style().visuals;
  const Color text = v.text_color();
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  const bool dark = v.dark_mode;
  const ui::Painter painter = ui::Painter::current(ctx);
  const float left = r.rect.min.x;
  const float top = r.rect.min.y;
  if (icon) {
    icon(painter,
         ui::ScreenRect::from_min_size({left + icon_offset.x, top + icon_offset.y},
                                       {icon_side, icon_side}),
         by_theme(dark, 0xcdcdcd, 0x505050));
  }
  // A block 300 wide leaves 243 for the title, which starts at 49 and so ends 8 before the right
  // edge. At 60 wide the remainder of 3 is raised to 20.
  const float title_width = std::max(r.rect.width() - title_margin, least_title_width);
  const bool cut = paint_text_in_rect(painter, left + title_x, top + title_center_y, h.name, font,
                                      text, title_width);
  if (h.detail) {
    // Unlike the title, the detail is given no width limit and has no part in the choice of hover
    // text.
    painter.text({left + title_x, top + detail_center_y}, ui::Align2::left_center(), *h.detail,
                 font, text);
  }
  if (h.hover && cut) {
    // The joined text is a temporary, so it goes to the owned variant; the other branches pass
    // views that the caller holds.
    hover_text_owned(ctx, r, std::string(h.name) + "\n" + std::string(*h.hover));
  } else if (h.hover) {
    hover_text(ctx, r, *h.hover);
  } else if (cut) {
    hover_text(ctx, r, h.name);
  }

  const ui::Response bar =
      ui::allocate_exact_size(ctx, {width, separator_height}, ui::Sense::hover());
  painter.rect_filled(bar.rect, {}, by_theme(dark, 0x1e1e1e, 0xcdcdcd));
}

}  // namespace kinu::app::widgets
