// The workspace frame, its docked areas (stack, tabs and strip styles), the strip flyout,
// floating panel windows and the panel menu.
//
// Sections: ids and small helpers · the panel menu · dock-area bodies · panel strips ·
// the frame in its order.
#include "workspace/frame.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "classic/chrome.hpp"
#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "ui/areas.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/backdrop.hpp"
#include "widgets/layout.hpp"
#include "widgets/menu.hpp"
#include "widgets/palette.hpp"
#include "widgets/scopes.hpp"
#include "widgets/ui_state.hpp"
#include "prefs/layout_rules.hpp"
#include "workspace/side_panels.hpp"

namespace kinu::app::workspace {
namespace {

// Ids and small helpers

std::uint64_t n(auto v) { return static_cast<std::uint64_t>(v); }

// The text id of an area for the toolkit, from its hashed id.
std::string area_name(ui::Id id) {
  // "ws_", 16 hex digits and the terminator take 20 of the 24 bytes. An id of 0x2a becomes
  // "ws_000000000000002a"; the zero padding gives all names the same length.
  char text[24];
  std::snprintf(text, sizeof text, "ws_%016llx", static_cast<unsigned long long>(id.value));
  return text;
}

// Names an area by workspace, side, first panel and layout generation. A new generation gives a
// new id, so nothing kept under the old id carries over. The area's panel list must not be empty;
// hidden panels count, so hiding the first panel keeps the id.
ui::Id dock_id(prefs::WorkspaceKind ws, const prefs::DockArea& area, std::uint32_t generation) {
  return ui::make_id("dock")
      .with(n(ws))
      .with(n(area.side))
      .with(n(area.panels.front()))
      .with(generation);
}
// The trailing "strip" keeps this id apart from the one the same area has as a stack or tabs. The
// generation is left out, since the strip's size is imposed in each frame and none has to be
// remembered.
ui::Id strip_id(const prefs::DockArea& area) {
  return ui::make_id("dock")
      .with(n(true))
      .with(n(area.side))
      .with(n(area.panels.front()))
      .with("strip");
}
ui::Id gutter_id(ui::Id area_id) { return ui::make_id("dock_gutter").with(area_id.value); }
// The key under which workspace_frame keeps the layout generation whose saved sizes were last
// applied, one for each workspace.
ui::Id sizes_applied_id(prefs::WorkspaceKind ws) {
  return ui::make_id("workspace_saved_sizes_applied", n(ws));
}

// True for the sides whose areas are measured by width; Top and Bottom are measured by height.
bool across(prefs::DockSide side) {
  return side == prefs::DockSide::Left || side == prefs::DockSide::Right;
}
bool is_hidden(const prefs::Layout& layout, prefs::PanelKind p) {
  return std::find(layout.hidden.begin(), layout.hidden.end(), p) != layout.hidden.end();
}
std::vector<prefs::PanelKind> visible_panels(const prefs::Layout& layout,
                                             const prefs::DockArea& area) {
  return prefs::strip_visible_panels(area.panels, layout.hidden);
}
// Counts the panels that show, not those docked: an area with Tools and a hidden second panel
// still qualifies.
bool only_tools(const std::vector<prefs::PanelKind>& visible) {
  return visible.size() == 1 && visible.front() == prefs::PanelKind::Tools;
}
void hide_panel(prefs::Layout& layout, prefs::PanelKind p) {
  prefs::set_panel_shown(layout, p, false);
}

ui::FrameStyle filled_frame(ui::Color fill) {
  ui::FrameStyle f;
  f.fill = fill;
  return f;
}

// The toolkit's one-line border between a panel and the rest, along the panel's inner edge. It
// is painted with the panel's area, while that area is drawn, so that menus and popups opened
// over it cover it.
void separator_line(ui::Context& ctx, ui::ScreenRect rect, prefs::DockSide side) {
  // The line runs along the edge that faces the middle of the window: the right edge of a left
  // panel, the bottom edge of a top one.
  const ui::Painter painter = widgets::window_edge_painter(ctx);
  const ui::Stroke stroke{1, ctx.style().visuals.widgets.noninteractive.bg_stroke.color};
  switch (side) {
    case prefs::DockSide::Left:
      painter.line_segment({rect.max.x, rect.min.y}, rect.max, stroke);
      break;
    case prefs::DockSide::Right:
      painter.line_segment(rect.min, {rect.min.x, rect.max.y}, stroke);
      break;
    case prefs::DockSide::Top:
      painter.line_segment({rect.min.x, rect.max.y}, rect.max, stroke);
      break;
    case prefs::DockSide::Bottom:
      painter.line_segment(rect.min, {rect.max.x, rect.min.y}, stroke);
      break;
  }
}

// A bar the user cannot resize: `thickness` exactly.
ui::ScreenRect fixed_bar(ui::Context& ctx, ui::ScreenRect& free, const char* name,
                         prefs::DockSide side, float thickness) {
  SidePanelSpec spec;
  spec.id = ui::make_id(name);
  spec.side = side;
  // Default, minimum and maximum are all equal and the size is imposed, so a size remembered for
  // this id has no say.
  spec.default_size = thickness;
  spec.min_size = thickness;
  spec.max_size = thickness;
  spec.impose = true;
  return take_side_panel(ctx, free, spec);
}

// A bar of the toolkit's default thickness is as tall as its contents, at least this.
constexpr float bar_thickness_min = 20.0f;
constexpr float floating_menu_text_size = 12.0f;

// Keeps a content height measured in this frame, whole, for the next frame's layout; a change
// repaints at once so that the new height shows without waiting for input.
void remember_height(ui::Context& ctx, ui::Id key, std::optional<float> last, float measured) {
  // Rounding up keeps the last line from being cut and absorbs small fluctuations: 41.2 and 41.7
  // both store 42. Without the comparison that follows, each frame would ask for another repaint
  // and the interface would never come to rest.
  const float whole = std::ceil(measured);
  if (last == whole) return;
  ctx.memory().insert(key, whole);
  ctx.request_repaint();
}

// What one call of workspace_frame passes along. The areas work on the layout copy in `work`, and
// their menus collect requests that are carried out after drawing. The members are filled by
// position in workspace_frame, so a change in their order has to be made there too.
struct Frame {
  ui::Context& ctx;
  WorkspaceHost& host;
  prefs::Layout work;
  std::vector<LayoutRequest> requests;
  // True while the sizes saved in the layout still have to be imposed on the areas.
  bool sizes_pending = false;
  bool classic = false;
  bool dark = true;
  float W = 0;
  float H = 0;
  // The room not yet taken. Bars, areas and gutters cut their share from its edges in the order
  // they are drawn, and the central area gets the rest.
  ui::ScreenRect free;
  // Where the flyout attaches: the strip's rectangle, or a line of no width when there was no room
  // to draw the strip.
  std::optional<ui::ScreenRect> strip_anchor;
  // Set as soon as a strip area with a visible panel comes up in this frame, drawn or not; without
  // it the flyout closes.
  bool strip_seen = false;
  FrameGeometry geometry;

  void show_panel(prefs::PanelKind p) {
    // The host may leave the callback unset, and the panel then stays blank.
    if (host.panel) host.panel(ctx, p);
  }
};

// The panel menu

void open_panel_menu(ui::Context& ctx, const ui::Response& button, ui::Id popup,
                     prefs::PanelKind panel, std::vector<LayoutRequest>& requests,
                     const PanelMenuRows& rows) {
  widgets::hover_text(ctx, button, classic::panel_menu_hover);
  // The menu rows only append to `requests`. Nothing is docked or closed while the menu is being
  // drawn.
  classic::classic_menu_button(ctx, button, popup,
                               [&](ui::Context& c) { panel_menu(c, panel, requests, rows); });
}

void context_panel_menu(ui::Context& ctx, const ui::Response& widget, prefs::PanelKind panel,
                        std::vector<LayoutRequest>& requests, const PanelMenuRows& rows) {
  classic::classic_context_menu(ctx, widget,
                                [&](ui::Context& c) { panel_menu(c, panel, requests, rows); });
}

// Dock-area bodies

// The panel inside a frame of 8, 8, 2, 2 margins without fill.
void margined_panel(Frame& f, prefs::PanelKind p) {
  const ui::Vec2 at = widgets::cursor_screen_pos();
  const ui::Vec2 room = widgets::available_size();
  widgets::set_cursor_screen_pos({at.x + 8, at.y + 2});
  // A room of 200 by 100 gives a child of 184 by 96. The lower limit of 1 keeps the size positive
  // in a tiny area, where a width of 10 would otherwise come out as -6.
  if (widgets::begin_child(ui::make_id("panel_margin", n(p)),
                           {std::max(1.0f, room.x - 16), std::max(1.0f, room.y - 4)})) {
    f.show_panel(p);
  }
  // The end call stands outside the condition: it is due even when the begin call returned false.
  // The scroll areas and floating windows here follow the same pairing.
  widgets::end_child();
}

void panel_scroll(Frame& f, prefs::PanelKind p) {
  if (classic::begin_classic_scroll_area(f.ctx, ui::make_id("panel_scroll", n(p)), {0, 0}))
    f.show_panel(p);
  classic::end_classic_scroll_area();
}

// The panel's body where its row places it.
void placed_panel(Frame& f, prefs::PanelKind p, prefs::PanelPlacement placement) {
  // The placement comes from the panel's row in the prefs table, which holds separate values for
  // docked tabs and floating windows, with and without the Classic look.
  switch (placement) {
    case prefs::PanelPlacement::Plain: f.show_panel(p); return;
    case prefs::PanelPlacement::Margined: margined_panel(f, p); return;
    case prefs::PanelPlacement::Scrolled: panel_scroll(f, p); return;
    case prefs::PanelPlacement::Raised: {
      const ui::Vec2 at = widgets::cursor_screen_pos();
      // Moves the cursor up by one item spacing, so that the panel starts right under the row
      // above it and not one gap lower.
      widgets::set_cursor_screen_pos(
          {at.x, at.y - classic::round_to_32nd(f.ctx.style().spacing.item_spacing.y)});
      f.show_panel(p);
      return;
    }
  }
}

void tabs_body(Frame& f, prefs::DockArea& area, const std::vector<prefs::PanelKind>& visible) {
  ui::Context& ctx = f.ctx;
  const bool chrome = widgets::is_classic_chrome_on(ctx);
  // The stored active panel may be unset or hidden, and the first visible one then stands in. The
  // stored choice is left alone, so that panel comes back to the front once it is shown again.
  prefs::PanelKind shown = visible.front();
  if (area.active && std::find(visible.begin(), visible.end(), *area.active) != visible.end())
    shown = *area.active;
  const ui::ScreenRect row = classic::classic_tab_background(
      ctx, panel_tab_row_height,
      classic::tab_strip_fill(f.dark, shown == prefs::PanelKind::Timeline));
  // Each tab starts where the one before ended; the tab call moves x on.
  float x = row.min.x;
  for (prefs::PanelKind p : visible) {
    const ui::Response tab = classic::classic_tab_button(
        ctx, row.min.y, row.max.y, x, ui::make_id("classic_panel_tab", n(p)), prefs::panel_title(p),
        11.0f, p == shown, 0, 19.0f, true);
    // `shown` was settled above, so the old panel's body is still drawn in this frame and the
    // clicked one follows in the next.
    if (classic::primary_click_on(ctx, tab)) area.active = p;
    context_panel_menu(ctx, tab, p, f.requests, f.host.panel_menu_rows);
  }
  const ui::Id menu_id = ui::make_id("classic_panel_menu", n(area.side));
  // The button opens the menu for the panel in front, while a secondary click on a tab opens it
  // for that tab's own panel.
  open_panel_menu(ctx, classic::classic_panel_menu_button(ctx, row, menu_id), menu_id.with("menu"),
                  shown, f.requests, f.host.panel_menu_rows);

  // The tab placement depends on whether the Classic chrome is on, not on which workspace is open.
  const prefs::PanelRow& shown_row = prefs::panel_row(shown);
  placed_panel(f, shown, chrome ? shown_row.classic_tab : shown_row.tab);
}

void stack_sections(Frame& f, const std::vector<prefs::PanelKind>& visible) {
  for (prefs::PanelKind p : visible) {
    // The header is passed out of the section so that the context menu also works on a collapsed
    // one.
    ui::Response header;
    const bool open = widgets::collapsing_section(f.ctx, ui::make_id("section", n(p)),
                                                  prefs::panel_title(p), &header);
    context_panel_menu(f.ctx, header, p, f.requests, f.host.panel_menu_rows);
    if (open) f.show_panel(p);
  }
}

// Picks the body in this order: Tools alone, then tabs, then a lone timeline, then the scrolled
// stack. The Tools test comes first and so overrides the area's style. Strip areas go through
// strip_area and do not arrive here.
void dock_area_body(Frame& f, prefs::DockArea& area, const std::vector<prefs::PanelKind>& visible) {
  ui::Context& ctx = f.ctx;
  if (only_tools(visible)) {
    // Position and room are read before the child begins, because inside it both would describe
    // the child's own contents. The rectangle serves the context menu further down.
    const ui::Vec2 at = widgets::cursor_screen_pos();
    const ui::Vec2 room = widgets::available_size();
    const ui::ScreenRect child = ui::ScreenRect::from_min_size(at, room);
    if (widgets::begin_child(ui::make_id("tools_menu"), {0, 0})) {
      // With the Classic chrome a header row holds the menu button. Otherwise the panel starts at
      // the top, and its menu opens only by a secondary click.
      if (widgets::is_classic_chrome_on(ctx)) {
        const ui::ScreenRect header = widgets::reserve_space({room.x, panel_tab_row_height});
        const ui::Id menu_id = ui::make_id("classic_tools_menu");
        open_panel_menu(ctx, classic::classic_panel_menu_button(ctx, header, menu_id),
                        menu_id.with("menu"), prefs::PanelKind::Tools, f.requests,
                        f.host.panel_menu_rows);
      }
      f.show_panel(prefs::PanelKind::Tools);
      // The panel's scroll area and buttons lie over the whole child: its secondary clicks are
      // sensed through them, and the buttons keep every other input.
      const ui::Response whole =
          ui::interact_secondary(ctx, child, ui::make_id("tools_menu").with("context"));
      context_panel_menu(ctx, whole, prefs::PanelKind::Tools, f.requests, f.host.panel_menu_rows);
    }
    widgets::end_child();
    return;
  }
  if (area.style != prefs::DockStyle::Stack) {
    tabs_body(f, area, visible);
    return;
  }
  // A timeline alone in a stack gets the whole area, without a section header or an outer scroll
  // area.
  if (visible.size() == 1 && visible.front() == prefs::PanelKind::Timeline) {
    f.show_panel(prefs::PanelKind::Timeline);
    return;
  }
  // As tall as the sections were in the last frame, at most the room left: a short stack leaves
  // the rest of the area empty instead of a scroll area reaching to its bottom.
  const ui::Id stack = ui::make_id("stack", n(area.side));
  const ui::Id measured = stack.with("content_height");
  const std::optional<float> last = ctx.memory().get<float>(measured);
  // At least 1, because std::clamp below needs an upper limit no lower than its lower one.
  const float room = std::max(1.0f, widgets::available_size().y);
  // With 300 of room, a stack that was 120 high gets 120 and one that was 500 high gets 300 and
  // scrolls.
  const float height = last ? std::clamp(*last, 1.0f, room) : 0.0f;  // 0: all that is left
  if (classic::begin_classic_scroll_area(ctx, stack, {0, height})) {
    // The group exists to be measured: its height is what the next frame's scroll area is given.
    widgets::begin_group();
    stack_sections(f, visible);
    remember_height(ctx, measured, last, widgets::end_group().height());
  }
  classic::end_classic_scroll_area();
}

// A fixed band on the area's inner side. It has to be taken right after its area, while the edge
// of the free room still lies against that area.
void gutter(Frame& f, ui::Id area_id, prefs::DockSide side) {
  SidePanelSpec spec;
  spec.id = gutter_id(area_id);
  spec.side = side;
  spec.default_size = spec.min_size = spec.max_size = gutter_width;
  spec.impose = true;
  const ui::ScreenRect rect = take_side_panel(f.ctx, f.free, spec);
  ui::begin_panel(f.ctx, area_name(spec.id), rect,
                  filled_frame(widgets::by_theme(f.dark, 0x252525, 0xc8c8c8)));
  ui::end_panel(f.ctx);
}

// Takes the area's rectangle from the free room, draws the body in it and writes the resulting
// size back to the layout copy. A change in that size is what makes workspace_frame store the
// layout again.
void docked_area(Frame& f, std::size_t index, const std::vector<prefs::PanelKind>& visible) {
  prefs::DockArea& area = f.work.areas[index];
  // Tools alone has a fixed width only on the left or right. In a top or bottom area it is
  // resizable like the other panels.
  const bool tools = only_tools(visible) && across(area.side);
  SidePanelSpec spec;
  spec.id = dock_id(f.host.workspace, area, f.work.generation);
  spec.side = area.side;
  if (tools) {
    spec.default_size = spec.min_size = spec.max_size =
        f.classic ? tools_only_width_classic : tools_only_width_modern;
    spec.impose = true;
  } else {
    spec.resizable = true;
    spec.min_size = across(area.side) ? side_area_min : edge_area_min;
    spec.default_size = area.size;
    // Saved sizes are imposed once per generation; after that the size the user dragged stands.
    // The saved size is cut to a share of the window, then raised to the minimum, so in a very
    // small window the minimum wins.
    if (f.sizes_pending) {
      spec.default_size = std::max(
          std::min(area.size, area_max_share * (across(area.side) ? f.W : f.H)), spec.min_size);
      spec.impose = true;
    }
  }
  const ui::ScreenRect rect = take_side_panel(f.ctx, f.free, spec);
  // The rectangle is stored at the area's own index, so the caller can match it to the layout.
  f.geometry.areas[index] = rect;
  const bool filled = area.style == prefs::DockStyle::Tabs && !only_tools(visible);
  ui::begin_panel(f.ctx, area_name(spec.id), rect,
                  filled ? filled_frame(f.ctx.style().visuals.panel_fill)
                         : ui::FrameStyle::panel(f.ctx.style()));
  // The body and the separator come between the begin and end calls, so both belong to this
  // panel's own drawing area.
  dock_area_body(f, area, visible);
  if (!f.classic) separator_line(f.ctx, rect, area.side);
  ui::end_panel(f.ctx);
  if (!tools) {
    const float measured = across(area.side) ? rect.width() : rect.height();
    // Differences under one point are ignored, so rounding in the toolkit does not mark the layout
    // as changed. With 250 stored, 250.4 changes nothing and 251.3 stores 251. The fixed Tools
    // width is not stored, which keeps the area's earlier size for when other panels show.
    if (std::fabs(measured - area.size) >= 1.0f) area.size = std::round(measured);
  }
  // The Classic workspace sets areas apart by a gutter, the Modern one by the separator line
  // above.
  if (f.classic) gutter(f, spec.id, area.side);
}

// Panel strips

// The room the other left and right areas leave a strip: W less their estimated widths with
// gutters.
float strip_room(const Frame& f, std::size_t index) {
  // Adds up the side areas other than this one, each with its gutter, from the layout and not from
  // what was drawn, so areas later in the order count too. Areas without a visible panel take
  // nothing, and top and bottom areas do not narrow the strip.
  float taken = 0;
  for (std::size_t i = 0; i < f.work.areas.size(); ++i) {
    const prefs::DockArea& a = f.work.areas[i];
    if (i == index || !across(a.side)) continue;
    const auto visible = visible_panels(f.work, a);
    if (visible.empty()) continue;
    if (only_tools(visible)) {
      taken += tools_only_width_classic + gutter_width;
    } else if (a.style == prefs::DockStyle::Strip) {
      taken += (a.icons_only ? strip_width_icons : strip_width_expanded) + gutter_width;
    } else {
      // The same limits as docked_area applies: a share of the window at most, the minimum width
      // at least.
      taken += std::max(side_area_min, std::min(a.size, area_max_share * f.W)) + gutter_width;
    }
  }
  // The last gutter taken off is the strip's own.
  return f.W - taken - gutter_width;
}

// Draws the strip from the top down: the collapse button, a thin line, then one item per visible
// panel on a header background. The only things it changes are the area's icons_only flag and the
// host's open flyout.
void classic_panel_strip(Frame& f, prefs::DockArea& area,
                         const std::vector<prefs::PanelKind>& visible, ui::ScreenRect rect,
                         float width, bool forced) {
  ui::Context& ctx = f.ctx;
  const float l = rect.min.x;
  const float t = rect.min.y;
  const float r = rect.max.x;
  // The chosen width, not the rectangle's, which subtraction may leave a hair narrower.
  const bool icons = width < strip_width_expanded;
  const ui::Response collapse = classic::classic_strip_collapse_button(
      ctx, ui::ScreenRect{{l, t}, {r, t + 11.2f}},
      ui::make_id("classic_strip_chevron", n(area.side)), !icons, forced);
  // While the narrow form is forced by lack of room, a click leaves the user's stored choice as it
  // is, and that choice returns when there is room again.
  if (classic::primary_click_on(ctx, collapse) && !forced) area.icons_only = !area.icons_only;
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect_filled(ui::ScreenRect{{l, t + 11.2f}, {r, t + 12.8f}}, {},
                      widgets::by_theme(f.dark, 0x292929, 0xd6d6d6));
  const float items_top = t + 24;
  // Items are 24 high and 28 apart. Three of them start at t + 24, t + 52 and t + 80, and the
  // background ends at t + 24 + 56 + 24 + 3.2 = t + 107.2. The empty case is split off because its
  // count minus one would wrap around.
  const float bottom = visible.empty()
                           ? t + 16
                           : items_top + 28.0f * static_cast<float>(visible.size() - 1) + 24 + 3.2f;
  classic::classic_panel_header_background(ctx, ui::ScreenRect{{l, t + 12.8f}, {r, bottom}});
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const prefs::PanelKind p = visible[i];
    const float top = items_top + 28.0f * static_cast<float>(i);
    const ui::ScreenRect item{{l + 3.2f, top}, {icons ? r - 3.2f : r - 8.8f, top + 24}};
    const bool open = f.host.open_flyout == p;
    const ui::Response click = classic::classic_panel_title_toggle(
        ctx, item, ui::make_id("classic_strip_item", n(p)), prefs::panel_title(p), open, icons, p);
    if (classic::primary_click_on(ctx, click)) {
      // The item of the open panel closes the flyout, and another item switches it over.
      // strip_flyout runs after the areas, so the change shows in the same frame.
      f.host.open_flyout = open ? std::nullopt : std::optional(p);
    }
  }
}

// Chooses between three forms by the room left beside the strip: the stored width, icons only, or
// no strip at all. The window's width alone decides, so widening it brings the earlier form back.
void strip_area(Frame& f, std::size_t index, const std::vector<prefs::PanelKind>& visible) {
  prefs::DockArea& area = f.work.areas[index];
  f.strip_seen = true;
  const float room = strip_room(f, index);
  float width = area.icons_only ? strip_width_icons : strip_width_expanded;
  bool forced = false;
  if (room - width < strip_room_expanded) {
    if (room - strip_width_icons >= strip_room_icons) {
      width = strip_width_icons;
      // Also set when the strip was narrow by choice, since expanding it would not fit either; the
      // collapse button then does nothing.
      forced = true;
    } else {
      // Too narrow even for icons: nothing is taken from the free room and the area's rectangle
      // stays unset. A line one gutter to the right of the free room still serves as anchor, so an
      // open flyout keeps its place.
      f.strip_anchor = ui::ScreenRect{{f.free.max.x + gutter_width, f.free.min.y},
                                      {f.free.max.x + gutter_width, f.free.max.y}};
      return;
    }
  }
  SidePanelSpec spec;
  spec.id = strip_id(area);
  spec.side = area.side;
  // On the left and right the fixed size is the chosen width. On the top and bottom it is a
  // height, whatever the icons flag says.
  spec.default_size = spec.min_size = spec.max_size = across(area.side) ? width : strip_height_edge;
  spec.impose = true;
  const ui::ScreenRect rect = take_side_panel(f.ctx, f.free, spec);
  f.geometry.areas[index] = rect;
  // The flyout takes its position from this, and presses inside it do not count as outside the
  // flyout.
  f.strip_anchor = rect;
  ui::FrameStyle frame = filled_frame(f.ctx.style().visuals.panel_fill);
  ui::begin_panel(f.ctx, area_name(spec.id), rect, frame);
  classic_panel_strip(f, area, visible, rect, width, forced);
  ui::end_panel(f.ctx);
  gutter(f, spec.id, area.side);
}

// The frame in its order

void strip_flyout(Frame& f) {
  // Shows the panel opened from a strip beside it and decides whether it stays open. It needs the
  // anchor of this frame, so it runs after the loop over the areas.
  auto& open = f.host.open_flyout;
  if (!open) return;
  const auto strip =
      std::find_if(f.work.areas.begin(), f.work.areas.end(), [&](const prefs::DockArea& a) {
        return a.style == prefs::DockStyle::Strip &&
               std::find(a.panels.begin(), a.panels.end(), *open) != a.panels.end();
      });
  // The open panel may have left the strip or been hidden since the last frame, or its strip may
  // not have come up in this one. The flyout then closes for good and does not wait for the panel
  // to return.
  if (strip == f.work.areas.end() || is_hidden(f.work, *open) || !f.strip_seen || !f.strip_anchor) {
    open.reset();
    return;
  }
  ui::Context& ctx = f.ctx;
  const ui::ScreenRect anchor = *f.strip_anchor;
  const std::vector<prefs::PanelKind> visible = visible_panels(f.work, *strip);
  std::vector<classic::FlyoutPanel> panels;
  for (prefs::PanelKind p : visible) panels.push_back({p, prefs::panel_title(p)});
  // The flyout body works on a plain byte and a flag, and both are read back once the scope has
  // run. The value no_flyout stands for none, so no panel kind may share it.
  std::uint8_t open_byte = static_cast<std::uint8_t>(*open);
  bool close = false;
  classic::FlyoutContext flyout{panels,
                                open_byte,
                                classic::tab_strip_fill(f.dark, true),
                                close,
                                [&](ui::Context& c, prefs::PanelKind p) {
                                  panel_menu(c, p, f.requests, f.host.panel_menu_rows);
                                },
                                [&](ui::Context&, prefs::PanelKind p) { f.show_panel(p); }};
  ui::AreaOptions area;
  area.id = "classic_strip_flyout";
  area.order = ui::Order::Foreground;
  area.fixed_pos = ui::Vec2{anchor.min.x - flyout_left_gap, anchor.min.y + flyout_top_offset};
  const ui::Response shown = widgets::classic_strip_flyout_scope(
      ctx, area,
      widgets::FlyoutContent{widgets::by_theme(f.dark, 0x222222, 0xbebebe),
                             [&](ui::Context& c) { classic::classic_flyout_body(c, flyout); }});
  f.geometry.flyout = shown.rect;
  open = open_byte == classic::no_flyout ? std::nullopt
                                         : std::optional(static_cast<prefs::PanelKind>(open_byte));
  // Presses on the menu bar, and on the strip itself, do not count. The strip has already handled
  // its own press in this frame, and closing here would undo a switch to another panel.
  bool pressed_outside = false;
  for (const ui::Event& e : ctx.input().events) {
    const auto* b = std::get_if<ui::PointerButtonEvent>(&e);
    if (b == nullptr || !b->pressed || b->button != ui::PointerButton::Primary) continue;
    if (!shown.rect.contains(b->pos) && b->pos.y > f.geometry.menu_bar.max.y &&
        !anchor.contains(b->pos))
      pressed_outside = true;
  }
  // An explicit close takes effect at once. A press outside is ignored while a text field wants
  // the keyboard or a popup or dialog is open, since clicks meant for those often land outside the
  // flyout.
  if (close ||
      (pressed_outside && !ctx.wants_keyboard_input() && !f.host.popup_open && !f.host.dialog_open))
    open.reset();
}

// The toolkit's menu button: "☰" at text size 12 in a button of a standard control's height.
ui::Response toolkit_menu_button(ui::Context& ctx, ui::Id id, ui::Vec2 at) {
  const ui::Style& style = ctx.style();
  const float side = style.spacing.interact_size.y;
  // With a control height of 20 and a horizontal padding of 4 the button is 28 by 20.
  const ui::ScreenRect rect =
      ui::ScreenRect::from_min_size(at, {side + 2 * style.spacing.button_padding.x, side});
  // Senses a given rectangle without reserving layout room, because floating_panel_menu_button has
  // already reserved the whole row.
  const ui::Response r = ui::interact(ctx, rect, id, ui::Sense::clicks());
  const ui::WidgetsVisuals& w = style.visuals.widgets;
  const ui::WidgetVisuals& look = r.pointer_down_on ? w.active : r.hovered ? w.hovered : w.inactive;
  const ui::Painter painter = ui::Painter::current(ctx);
  painter.rect(rect, ui::Rounding::from_points(look.rounding), look.weak_bg_fill, look.bg_stroke);
  const ui::FontId font{floating_menu_text_size, style.text_style(ui::TextStyle::Button).family};
  painter.text(rect.center(), ui::Align2::center_center(), "\u2630", font, look.fg_stroke.color);
  widgets::widget_info_panel_menu_glyph(ctx, r);
  return r;
}

// The header row of a floating window with its panel menu button: the Classic one in the Classic
// workspace, the toolkit's in the Modern one.
void floating_panel_menu_button(Frame& f, prefs::PanelKind p) {
  ui::Context& ctx = f.ctx;
  const ui::ScreenRect row =
      widgets::reserve_space({widgets::available_size().x, ctx.style().spacing.interact_size.y});
  const ui::Id menu_id = ui::make_id("floating_panel_menu", n(p));
  const ui::Response button = f.classic ? classic::classic_panel_menu_button(ctx, row, menu_id)
                                        : toolkit_menu_button(ctx, menu_id, row.min);
  open_panel_menu(ctx, button, menu_id.with("menu"), p, f.requests, f.host.panel_menu_rows);
}

// A floating window's contents: the header row with its panel menu button, then the panel where
// its row places it in this workspace.
void floating_panel_body(Frame& f, prefs::PanelKind p) {
  // The button comes first, so its row pushes the panel down; a Raised panel then moves back up
  // against that row.
  floating_panel_menu_button(f, p);
  const prefs::PanelRow& row = prefs::panel_row(p);
  placed_panel(f, p, f.classic ? row.classic_floating : row.floating);
}

void floating_panels(Frame& f) {
  for (prefs::FloatingPanel& entry : f.work.floating) {
    // A hidden panel keeps its entry, so it comes back at its old position and size.
    if (is_hidden(f.work, entry.panel)) continue;
    const prefs::PanelKind p = entry.panel;
    bool open = true;
    std::optional<ui::ScreenRect> rect;
    const widgets::FloatingWindow window{ui::make_id("floating_panel", n(p)),
                                         std::string(prefs::panel_title(p)),
                                         {entry.pos.x, entry.pos.y},
                                         {entry.size.x, entry.size.y},
                                         f.sizes_pending};
    if (widgets::begin_floating_window(window, open, rect)) floating_panel_body(f, p);
    widgets::end_floating_window();
    // Position and size are stored as whole numbers, so fractions from the toolkit do not count as
    // a change of the layout. Without a rectangle the last known values stay.
    if (rect) {
      entry.pos = {std::round(rect->min.x), std::round(rect->min.y)};
      entry.size = {std::round(rect->width()), std::round(rect->height())};
    }
    // The window's own close button takes effect on the layout copy right away, while Close in the
    // panel menu goes through the requests.
    if (!open) hide_panel(f.work, p);
  }
}

void bar(Frame& f, const char* name, prefs::DockSide side, float thickness,
         const ui::FrameStyle& frame, bool separator,
         const std::function<void(ui::Context&)>& contents) {
  // The rectangle is taken before the contents run, so a bar cannot grow to fit what is drawn in
  // it during the same frame.
  const ui::ScreenRect rect = fixed_bar(f.ctx, f.free, name, side, thickness);
  ui::begin_panel(f.ctx, area_name(ui::make_id(name)), rect, frame);
  if (contents) contents(f.ctx);
  if (separator) separator_line(f.ctx, rect, side);
  ui::end_panel(f.ctx);
}

// A bar of the toolkit's default thickness: as tall as its contents were in the last frame
// (the area pads all four sides by the frame's top margin), with the separator line.
void content_bar(Frame& f, const char* name, prefs::DockSide side,
                 const std::function<void(ui::Context&)>& contents) {
  // The contents' height is known only after drawing, so each frame uses the height of the frame
  // before. The first frame assumes one standard control.
  ui::Context& ctx = f.ctx;
  const ui::FrameStyle frame = ui::FrameStyle::panel(ctx.style());
  const ui::Id measured = ui::make_id(name).with("content_height");
  const std::optional<float> last = ctx.memory().get<float>(measured);
  const float padding = 2 * frame.inner_margin.top;
  // Contents 18 high with a top margin of 4 give 18 + 8 = 26. An empty bar measures 0 and stays at
  // the minimum of 20.
  const float thickness =
      std::max(bar_thickness_min, last.value_or(ctx.style().spacing.interact_size.y) + padding);
  bar(f, name, side, thickness, frame, true, [&](ui::Context& c) {
    // The group's height leaves out the frame's margins, which are added again in the thickness.
    // Measuring the panel itself would make the bar grow in each frame.
    widgets::begin_group();
    if (contents) contents(c);
    remember_height(c, measured, last, widgets::end_group().height());
  });
}

// One row as wide as the status bar and as high as a standard control, for its contents.
void status_bar_row(ui::Context& ctx, const std::function<void(ui::Context&)>& contents) {
  // The fixed height keeps the measured height of the status bar steady, whatever the host draws
  // in it.
  if (widgets::begin_child(ui::make_id("status_bar_row"),
                           {widgets::available_size().x, ctx.style().spacing.interact_size.y})) {
    if (contents) contents(ctx);
  }
  widgets::end_child();
}

void menu_bar(Frame& f) {
  ui::ScreenRect rect = f.free;
  // Starts as an empty rectangle along the top edge, so without a menu bar the free room stays as
  // it was and the flyout still has a line to compare presses with.
  rect.max.y = rect.min.y;
  if (widgets::begin_main_menu_bar()) {
    rect = widgets::main_menu_bar_rect();
    if (f.host.menu_bar) f.host.menu_bar(f.ctx);
    // Unlike the child windows, the main menu bar is ended only when its begin call returned true.
    widgets::end_main_menu_bar();
  }
  f.geometry.menu_bar = rect;
  f.free.min.y = std::max(f.free.min.y, rect.max.y);
}

void central_area(Frame& f, const ui::FrameStyle& frame,
                  const std::function<void(ui::Context&)>& contents) {
  // Set before the contents run, because the canvas callback in workspace_frame is handed this
  // rectangle.
  f.geometry.central = f.free;
  ui::begin_panel(f.ctx, area_name(ui::make_id("central")), f.free, frame);
  if (contents) contents(f.ctx);
  ui::end_panel(f.ctx);
}

}  // namespace

// Carries the requests out in the order they were made, each on the layout the one before left.
// Docking a panel left and then closing it ends with it hidden.
void apply_layout_requests(prefs::Layout& layout, const std::vector<LayoutRequest>& requests) {
  for (const LayoutRequest& r : requests) {
    switch (r.kind) {
      case LayoutRequestKind::DockLeft:
        prefs::dock_panel(layout, r.panel, prefs::DockSide::Left);
        break;
      case LayoutRequestKind::DockRight:
        prefs::dock_panel(layout, r.panel, prefs::DockSide::Right);
        break;
      case LayoutRequestKind::DockTop:
        prefs::dock_panel(layout, r.panel, prefs::DockSide::Top);
        break;
      case LayoutRequestKind::DockBottom:
        prefs::dock_panel(layout, r.panel, prefs::DockSide::Bottom);
        break;
      case LayoutRequestKind::Float: prefs::float_panel(layout, r.panel); break;
      case LayoutRequestKind::Close: hide_panel(layout, r.panel); break;
    }
  }
}

void panel_menu(ui::Context& ctx, prefs::PanelKind panel, std::vector<LayoutRequest>& requests,
                const PanelMenuRows& rows) {
  // The fill colour tells which look is in force. The test needs an exact match, so a Classic menu
  // has to be opened with this very fill to get the label row.
  if (ctx.style().visuals.window_fill == classic::classic_menu_fill) {
    classic::menu_label_row(ctx, prefs::panel_title(panel));
  } else {
    classic::section_heading(ctx, prefs::panel_title(panel));
  }
  // The Classic timeline's layer heights join this menu with that timeline.
  if (rows) rows(ctx, panel);
  constexpr std::array<std::pair<std::string_view, LayoutRequestKind>, 4> docks{
      {{"Dock Left", LayoutRequestKind::DockLeft},
       {"Dock Right", LayoutRequestKind::DockRight},
       {"Dock Top", LayoutRequestKind::DockTop},
       {"Dock Bottom", LayoutRequestKind::DockBottom}}};
  // Each row adds one request for this panel and closes the popup. The request holds only the
  // panel and the kind, so the label may be a temporary, as in the Close row.
  const auto choice = [&](std::string_view label, LayoutRequestKind kind) {
    const ui::Response r = classic::menu_row(ctx, classic::MenuRow{{}, label, std::nullopt});
    widgets::widget_info_button_text(ctx, r, label);
    // A click only: a press begun elsewhere (a drag onto the menu) chooses nothing.
    if (r.clicked) {
      requests.push_back({panel, kind});
      widgets::close_current_popup();
    }
  };
  for (const auto& [label, kind] : docks) choice(label, kind);
  choice("Float in Window", LayoutRequestKind::Float);
  classic::classic_separator(ctx);
  choice("Close " + std::string(prefs::panel_title(panel)), LayoutRequestKind::Close);
}

// With the stored generation gone, the next frame of either workspace finds its sizes pending and
// imposes the saved ones again, even if the generation has not changed.
void reset_saved_sizes_flag(ui::Context& ctx) {
  ctx.memory().remove<std::uint32_t>(sizes_applied_id(prefs::WorkspaceKind::Modern));
  ctx.memory().remove<std::uint32_t>(sizes_applied_id(prefs::WorkspaceKind::Classic));
}

// Draws one whole frame, from the outside in. Each bar or area takes its part of the free room, so
// the order of the calls is the layout itself: swapping two of them changes which one reaches into
// the corner.
FrameGeometry workspace_frame(ui::Context& ctx, WorkspaceHost& host) {
  Frame f{ctx,
          host,
          {},
          {},
          false,
          host.workspace == prefs::WorkspaceKind::Classic,
          ctx.dark_theme(),
          0,
          0,
          ctx.screen_rect(),
          {},
          false,
          {}};
  // The menu bar is drawn on the start screen too, and before the layout is copied, so a change
  // its callback makes to host.layout counts in the same frame.
  menu_bar(f);

  // The start screen takes all the room under the menu bar and returns early: the layout is
  // neither read nor written, and the saved sizes stay pending.
  if (host.home_visible) {
    ui::FrameStyle frame = ui::FrameStyle::panel(ctx.style());
    if (f.classic) frame = filled_frame(widgets::by_theme(f.dark, 0x1e1e1e, 0xf2f2f2));
    central_area(f, frame, host.start_screen);
    f.geometry.toasts = f.geometry.central;
    if (host.toasts) host.toasts(ctx, f.geometry.toasts, false);
    host.home_was_visible = true;
    return f.geometry;
  }
  // Only the first frame after the start screen gets here, so the time stored is the moment the
  // workspace appeared.
  if (host.home_was_visible) {
    host.home_was_visible = false;
    host.workspace_shown_at = ctx.time();
  }
  // From here on the frame works on a copy. At the end the copy replaces host.layout wherever the
  // two differ, so a change that a later callback makes to host.layout directly does not last.
  f.work = host.layout;
  if (!f.classic) content_bar(f, "tabs", prefs::DockSide::Top, host.document_tabs);
  if (f.work.status_bar) {
    content_bar(f, "status", prefs::DockSide::Bottom,
                [&](ui::Context& c) { status_bar_row(c, host.status_bar); });
  }

  const auto applied = ctx.memory().get<std::uint32_t>(sizes_applied_id(host.workspace));
  // True on the first frame, after reset_saved_sizes_flag, and whenever the layout carries another
  // generation than the one last applied here.
  f.sizes_pending = !applied || *applied != f.work.generation;
  // The full window, not the free room, is the measure for the area shares and the strip's room.
  f.W = ctx.screen_rect().width();
  f.H = ctx.screen_rect().height();

  // One entry per area, drawn or not, so the indexes match the layout's; an area that was not
  // drawn keeps an empty one.
  f.geometry.areas.assign(f.work.areas.size(), std::nullopt);
  for (std::size_t i = 0; i < f.work.areas.size(); ++i) {
    const std::vector<prefs::PanelKind> visible = visible_panels(f.work, f.work.areas[i]);
    if (visible.empty()) continue;
    if (f.work.areas[i].style == prefs::DockStyle::Strip) {
      strip_area(f, i, visible);
    } else {
      docked_area(f, i, visible);
    }
  }
  // These float above the areas and take nothing from the free room, so the bars and the canvas
  // after them keep their places when a flyout or window opens.
  strip_flyout(f);
  floating_panels(f);
  // Taken after the areas, the Classic bars span only the room between the side areas. The Modern
  // tab bar was taken before them and runs across the full width.
  if (f.classic) {
    bar(f, "doc_tabs", prefs::DockSide::Top, doc_tabs_height, ui::FrameStyle::none(), false,
        host.document_tabs);
    bar(f, "edit_bar", prefs::DockSide::Top, edit_bar_height,
        filled_frame(ctx.style().visuals.panel_fill), false, host.edit_bar);
  }
  central_area(f, ui::FrameStyle::none(), [&](ui::Context& c) {
    if (host.canvas) host.canvas(c, f.geometry.central);
  });
  f.geometry.toasts = f.geometry.central;
  // Moves the lower right corner in, so that toasts keep clear of the right and bottom edges of
  // the canvas.
  if (f.classic)
    f.geometry.toasts.max =
        f.geometry.toasts.max - ui::Vec2{classic_toast_inset, classic_toast_inset};
  if (host.toasts) host.toasts(ctx, f.geometry.toasts, f.work.status_bar);

  // Held back until all drawing is done: docking or floating a panel can change the list of areas,
  // and the loop above walks that list by index and holds references into it.
  apply_layout_requests(f.work, f.requests);
  // Marks the sizes as applied only after the areas have used them. From the next frame on, the
  // user's dragging decides.
  if (f.sizes_pending) ctx.memory().insert(sizes_applied_id(host.workspace), f.work.generation);
  // An unchanged frame leaves the host's layout and its dirty flag alone, so preferences are
  // marked for saving only after a real change.
  if (f.work != host.layout) {
    host.layout = std::move(f.work);
    host.prefs_dirty = true;
  }
  return f.geometry;
}

}  // namespace kinu::app::workspace
