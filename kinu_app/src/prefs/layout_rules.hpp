// The rules that make and change dock layouts: the default of each workspace, docking, floating,
// showing and hiding panels, the repair of a loaded layout and the reduced copies of a layout.
// None of them fails; each works on a layout in place or returns a new one.
#pragma once

#include <bitset>

#include "prefs/layout.hpp"

namespace kinu::app::prefs {

// Sizes given to an area that is new or whose stored size is unusable, in logical pixels.
inline constexpr float new_side_area_size = 290.0f;  // left and right
inline constexpr float new_edge_area_size = 230.0f;  // top and bottom
inline constexpr float area_size_min = 24.0f;
inline constexpr float area_size_max = 4000.0f;
// A new floating window cascades from (220, 140) by 30 per window already floating.
inline constexpr LayoutVec floating_origin{220.0f, 140.0f};
inline constexpr float floating_cascade_step = 30.0f;
inline constexpr LayoutVec floating_default_size{320.0f, 420.0f};
inline constexpr LayoutVec floating_repair_pos{200.0f, 150.0f};
inline constexpr float floating_width_min = 120.0f;
inline constexpr float floating_height_min = 80.0f;

float new_area_size(DockSide side);

// Modern: timeline at the bottom, tools on the left, properties and library on the right, with
// the status bar. Classic: tools, the Align/Info/Transform strip, the properties group and the
// timeline, without the status bar. Generation 0.
Layout default_layout(WorkspaceKind workspace);

// Whether the panel's body is drawn: not when hidden; else by the first area listing it (never in
// a strip, always in a stack, in tabs only as the shown tab); true when no area lists it.
bool is_panel_showing(const Layout& layout, PanelKind panel);
bool panel_in_strip(const Layout& layout, PanelKind panel);
// The panels of an area that are not hidden, in area order.
std::vector<PanelKind> strip_visible_panels(const std::vector<PanelKind>& panels,
                                            const std::vector<PanelKind>& hidden);
// Whether the panel counts as showing for the panel toggles: as is_panel_showing, except that a
// panel of a strip shows exactly while it is not hidden and its flyout is the open one.
bool panel_showing_with_flyout(const Layout& layout, std::optional<PanelKind> open_flyout,
                               PanelKind panel);
void set_panel_shown(Layout& layout, PanelKind panel, bool shown);
// Hides a showing panel; otherwise shows it and makes it the active tab of the first tabs area
// listing it.
void toggle_panel(Layout& layout, PanelKind panel);
// Moves the panel to the first area of that side that is not a strip (as its active panel), or
// to a new area there.
void dock_panel(Layout& layout, PanelKind panel, DockSide side);
// Moves the panel into a new floating window at the next cascade position.
void float_panel(Layout& layout, PanelKind panel);

// The panels met so far in one pass of the repair, by kind.
using PanelSet = std::bitset<panel_kind_count>;
// Keeps, in place and in order, each panel the layout may hold (any in the Classic layout, the
// base panels in the Modern one) that `seen` does not hold yet, and adds it to `seen`.
void retain_area_panels(std::vector<PanelKind>& panels, bool classic, PanelSet& seen);
// The same rule over the floating windows, by their panel.
void retain_floating_panels(std::vector<FloatingPanel>& floating, bool classic, PanelSet& seen);

// Makes any loaded layout usable for the workspace: each panel in one place, every panel the
// workspace offers present (put back near its default place), no empty area, area sizes within
// 24–4000, floating windows finite and at least 120 × 80, `hidden` sorted without repeats.
void repair(Layout& layout, WorkspaceKind workspace);

// A copy holding only the base panels; areas left empty are dropped. Strips stay strips.
Layout layout_base_panels(const Layout& layout);
// The reduced copy written under `classic_layout` in the preferences file: the base panels only,
// every remaining strip turned into a tabs area without icons only.
Layout clone_layout(const Layout& layout);

}  // namespace kinu::app::prefs
