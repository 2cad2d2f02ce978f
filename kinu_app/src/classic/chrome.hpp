// The Classic panel chrome: the panel strip's buttons, grip and collapse button, tab strips
// and tabs, the panel menu button, the flyout beside the strip, document tabs with their
// close crosses and the "+" button, thin scroll rails, and the one-line row of a message
// toast. Each widget paints itself and reports its response; the workspace decides what a
// click changes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "notices/notices.hpp"
#include "ui/color.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "prefs/layout.hpp"

namespace kinu::app::classic {

// The open flyout's byte when no flyout is open.
inline constexpr std::uint8_t no_flyout = 255;
inline constexpr std::string_view panel_menu_hover = "Panel menu: dock, float or close this panel";
inline constexpr std::string_view blocked_collapse_hover =
    "The window is too narrow for the panels' names: widen it, or narrow the Properties panel";

// One button of the panel strip: the panel's picture, and its name unless `icons_only`.
ui::Response classic_panel_title_toggle(ui::Context& ctx, ui::ScreenRect rect, ui::Id id,
                                        std::string_view name, bool open, bool icons_only,
                                        prefs::PanelKind panel);
// The strip's grip and the line along its bottom.
void classic_panel_header_background(ui::Context& ctx, ui::ScreenRect rect);
// The strip's "Collapse to Icons" / "Expand Panels" button at the header's right end.
ui::Response classic_strip_collapse_button(ui::Context& ctx, ui::ScreenRect header, ui::Id id,
                                           bool expanded, bool blocked);

// A full-width tab strip `height` high in `fill`, with its bottom line; its rectangle.
ui::ScreenRect classic_tab_background(ui::Context& ctx, float height, ui::Color fill);
// Fills of tab strips: a docked group (active or not) and flyouts, and the document strip.
ui::Color tab_strip_fill(bool dark, bool active);
// One tab at `x` (advanced past it), from `top` to top + max(bottom − top, min_height).
ui::Response classic_tab_button(ui::Context& ctx, float top, float bottom, float& x, ui::Id id,
                                std::string_view title, float text_size, bool selected,
                                float extra_width, float min_height, bool hover_fill);
// The panel menu button in the strip's last 26 points.
ui::Response classic_panel_menu_button(ui::Context& ctx, ui::ScreenRect strip, ui::Id id);

// What a flyout shows and changes.
struct FlyoutPanel {
  prefs::PanelKind kind;
  std::string_view name;
};
struct FlyoutContext {
  std::span<const FlyoutPanel> panels;  // the flyout's group, in tab order
  std::uint8_t& open_flyout;            // the open flyout's panel kind, `no_flyout` for none
  ui::Color fill;                       // of the tab strip
  bool& collapse_request;               // set when "Collapse to Icons" is clicked
  std::function<void(ui::Context&, prefs::PanelKind)> panel_menu;  // the panel picker's entries
  std::function<void(ui::Context&, prefs::PanelKind)> show_panel;  // the panel's body
};
inline constexpr ui::Vec2 flyout_size{210, 230};
// The flyout: exactly 210 × 230 from the cursor, its tabs, panel menu, collapse button and panel.
void classic_flyout_body(ui::Context& ctx, FlyoutContext& flyout);
ui::Response classic_flyout_collapse_button(ui::Context& ctx, ui::ScreenRect strip, ui::Id id);

struct DocumentTabResponse {
  ui::Response tab;
  ui::Response close;
};
// A document tab with its close cross in its last 22 points; `x` advances past it.
DocumentTabResponse classic_document_tab(ui::Context& ctx, ui::ScreenRect strip, float& x,
                                         std::uint64_t document_key, std::string_view title,
                                         std::string_view hover, bool selected);
// The "+" after the tabs, 24 wide; `x` advances past it.
ui::Response classic_new_document_tab_button(ui::Context& ctx, ui::ScreenRect strip, float& x);

// A thin scroll rail over `rail`; while it is held, the offset follows the pointer.
struct RailResult {
  bool changed = false;
  float offset = 0;
};
RailResult classic_scroll_rail(ui::Context& ctx, ui::ScreenRect rail, std::string_view name,
                               bool vertical, float offset, float viewport, float content);
// The rail's handle: where it starts and how long it is along the rail.
struct RailHandle {
  float start = 0;
  float length = 0;
};
RailHandle rail_handle(float track, float offset, float viewport, float content);

// One toast line: the level icon, the message on one row cut with "…" (the whole message as
// its hover text then), and the toast's dismiss control, whose click sets `dismissed`.
struct ToastRowParts {
  std::function<void(const ui::Painter&, ui::ScreenRect, notices::NoticeLevel, ui::Color)>
      paint_icon;
  std::function<bool(ui::Context&)> dismiss_control;
};
void toast_message_row(ui::Context& ctx, std::string_view message, notices::NoticeLevel level,
                       ui::Color icon_colour, float available_width, bool& dismissed,
                       const ToastRowParts& parts);

}  // namespace kinu::app::classic
