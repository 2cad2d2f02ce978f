// The workspace frame: lays out the whole window once per frame (the menu bar, the bars of the
// workspace, the docked areas with their gutters and panel strips, the strip flyout, floating
// panel windows, the central canvas and the toasts) over a working copy of the current layout,
// and stores the copy back when anything in it changed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "prefs/layout.hpp"

namespace kinu::app::workspace {

// What a panel menu or flyout asks of the layout; carried out after the central area.
enum class LayoutRequestKind : std::uint8_t {
  DockLeft,
  DockRight,
  DockTop,
  DockBottom,
  Float,
  Close
};
struct LayoutRequest {
  prefs::PanelKind panel = prefs::PanelKind::Tools;
  LayoutRequestKind kind = LayoutRequestKind::Close;
  bool operator==(const LayoutRequest&) const = default;
};
// Carries out the requests in the order they were made.
void apply_layout_requests(prefs::Layout& layout, const std::vector<LayoutRequest>& requests);

// Sizes of the frame's fixed pieces, in points.
inline constexpr float tools_only_width_classic = 48.0f;
inline constexpr float tools_only_width_modern = 60.0f;
inline constexpr float side_area_min = 160.0f;  // left and right areas
inline constexpr float edge_area_min = 90.0f;   // top and bottom areas
inline constexpr float area_max_share =
    0.75f;  // of the window's width or height, when sizes are imposed
inline constexpr float gutter_width = 3.0f;
inline constexpr float strip_width_expanded = 105.6f;
inline constexpr float strip_width_icons = 36.8f;
inline constexpr float strip_height_edge = 39.2f;  // a strip on the top or bottom
inline constexpr float strip_room_expanded =
    360.0f;  // left after the strip for it to stay expanded
inline constexpr float strip_room_icons =
    180.0f;  // left after an icons-only strip for it to be drawn
inline constexpr float doc_tabs_height = 21.0f;
inline constexpr float edit_bar_height = 29.6f;
inline constexpr float panel_tab_row_height = 17.0f;
inline constexpr float flyout_left_gap =
    3.0f + 212.0f;  // from the strip's left edge to the flyout's
inline constexpr float flyout_top_offset = 17.0f;
inline constexpr float classic_toast_inset = 8.0f;

// What the frame reads and changes of the application, and the parts other subsystems draw.
// An empty drawing function leaves its frame with an empty body.
// Rows a panel's menu shows under its heading (the Classic timeline's layer heights).
using PanelMenuRows = std::function<void(ui::Context&, prefs::PanelKind)>;

struct WorkspaceHost {
  prefs::WorkspaceKind workspace;
  prefs::Layout& layout;  // the stored layout of the current workspace
  bool& prefs_dirty;
  bool home_visible;
  bool& home_was_visible;
  std::optional<double>& workspace_shown_at;  // the toolkit clock when the workspace came back
  std::optional<prefs::PanelKind>& open_flyout;
  bool popup_open = false;
  bool dialog_open = false;

  std::function<void(ui::Context&)> menu_bar{};      // the menus of the top bar
  std::function<void(ui::Context&)> start_screen{};  // into the central area
  std::function<void(ui::Context&)>
      document_tabs{};                           // the Modern tab bar or the Classic document tabs
  std::function<void(ui::Context&)> edit_bar{};  // Classic
  std::function<void(ui::Context&)> status_bar{};
  std::function<void(ui::Context&, prefs::PanelKind)>
      panel{};  // a panel's body into the current area
  PanelMenuRows panel_menu_rows{};
  std::function<void(ui::Context&, ui::ScreenRect)> canvas{};
  std::function<void(ui::Context&, ui::ScreenRect, bool status_bar)> toasts{};
};

// Where the frame put things in this frame, for the shell and for tests.
struct FrameGeometry {
  ui::ScreenRect menu_bar;
  std::vector<std::optional<ui::ScreenRect>>
      areas;  // by index into the layout's areas; none when not drawn
  std::optional<ui::ScreenRect> flyout;
  ui::ScreenRect central;
  ui::ScreenRect toasts;
};

FrameGeometry workspace_frame(ui::Context& ctx, WorkspaceHost& host);

// Makes the next frame of either workspace impose its stored sizes again.
void reset_saved_sizes_flag(ui::Context& ctx);

// The panel menu's entries for `panel`: its title, "Dock Left" … "Dock Bottom", "Float in
// Window" and "Close {title}"; a choice appends its request and closes the menu.
void panel_menu(ui::Context& ctx, prefs::PanelKind panel, std::vector<LayoutRequest>& requests,
                const PanelMenuRows& rows = {});

}  // namespace kinu::app::workspace
