/*
 * Draws the body of a dockable panel by looking up its kind in a constant table of functions with
 * one shared signature. Each function adapts that signature to what its panel takes, adding
 * long-lived view state or the render cache from the application where needed. Four of them also
 * choose between a Classic panel and its counterpart: properties and timeline ask the context's
 * workspace, library and tools ask whether the Classic chrome is on. The table is indexed by the
 * kind's numeric value, so a compile-time check ties its order to the enumeration.
 */
#include "app/panel_draw.hpp"

#include <array>
#include <utility>

#include "app/app.hpp"
#include "app/properties_host.hpp"
#include "app/view_states.hpp"
#include "app/workspace_parts.hpp"
#include "colour_ui/colour_panels.hpp"
#include "panels/align.hpp"
#include "panels/info.hpp"
#include "panels/library.hpp"
#include "panels/properties.hpp"
#include "panels/tools_panel.hpp"
#include "panels/transform.hpp"
#include "panels_classic/library_panel.hpp"
#include "panels_classic/props_panel.hpp"
#include "panels_classic/tools_panel.hpp"
#include "timeline_classic/panel.hpp"
#include "timeline_ui/panel.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app {
namespace {

void properties(App&, ui::Context&, const feature::FeatureContext& fc) {
  if (fc.workspace == prefs::WorkspaceKind::Classic) {
    panels_classic::classic_properties_panel_show(fc, classic_shared_sections());
  } else {
    panels::properties_panel(fc);
  }
}

void library(App& app, ui::Context& ctx, const feature::FeatureContext& fc) {
  // Both library panels work on the same view state, so what it holds carries over when the chrome
  // changes.
  if (!widgets::is_classic_chrome_on(ctx)) {
    panels::library_panel(fc, *app.views().library);
    return;
  }
  // The Classic library takes the whole area, and its keys only while no dialog but the pen
  // diagnostics and no Layer Properties window is up.
  const ui::ScreenRect region =
      ui::ScreenRect::from_min_size(widgets::cursor_screen_pos(), widgets::available_size());
  const bool keys_allowed = !dialog_takes_keys(app) && !fc.layer_properties_showing;
  // The context is const, so the render cache goes into a copy that lives for this call only.
  feature::FeatureContext library_fc = fc;
  library_fc.render_cache = &render_cache(app);
  panels_classic::classic_library_panel_show(library_fc, *app.views().library, region,
                                             keys_allowed);
}

void tools(App&, ui::Context& ctx, const feature::FeatureContext& fc) {
  if (widgets::is_classic_chrome_on(ctx)) {
    panels_classic::classic_tools_panel(fc);
  } else {
    panels::tools_panel(fc);
  }
}

void timeline(App& app, ui::Context&, const feature::FeatureContext& fc) {
  const ui::Vec2 at = widgets::cursor_screen_pos();
  const ui::ScreenRect region = ui::ScreenRect::from_min_size(at, widgets::available_size());
  // The state is looked up by session id, so each document keeps its own timeline view, whichever
  // of the two panels draws it.
  doc::TimelineState& state = app.views().timeline_states[app.active_doc().session_id];
  if (fc.workspace == prefs::WorkspaceKind::Classic) {
    timeline_classic::classic_timeline(fc, state, region);
  } else {
    timeline_ui::timeline_panel(fc, state, region);
  }
  // The panel places its parts itself; the area keeps its whole size.
  widgets::set_cursor_screen_pos(at);
  // The space has to be reserved after the cursor is back at the area's corner; otherwise it would
  // be counted from wherever the panel left the cursor.
  widgets::reserve_space(region.size());
}

void colour(App&, ui::Context&, const feature::FeatureContext& fc) {
  colour_ui::classic_colour_panel(fc);
}
void swatches(App&, ui::Context&, const feature::FeatureContext& fc) {
  colour_ui::swatches_panel_show(fc);
}
void align(App&, ui::Context&, const feature::FeatureContext& fc) { panels::align_panel(fc); }
void info(App& app, ui::Context&, const feature::FeatureContext& fc) {
  panels::info_panel(fc, *app.views().info, doc::last_canvas_rect(), render_cache(app));
}
void transform(App&, ui::Context&, const feature::FeatureContext& fc) {
  panels::transform_panel(fc);
}

using Draw = void (*)(App&, ui::Context&, const feature::FeatureContext&);
// In the kinds' order, one for each row of the panel table.
constexpr std::array<std::pair<prefs::PanelKind, Draw>, prefs::panel_kind_count> draws{{
    {prefs::PanelKind::Tools, tools},
    {prefs::PanelKind::Timeline, timeline},
    {prefs::PanelKind::Properties, properties},
    {prefs::PanelKind::Library, library},
    {prefs::PanelKind::Color, colour},
    {prefs::PanelKind::Swatches, swatches},
    {prefs::PanelKind::Align, align},
    {prefs::PanelKind::Info, info},
    {prefs::PanelKind::Transform, transform},
}};

// Compares each row's kind with its index. With the Properties and Library rows swapped, row 2
// would hold kind 3 and the build would stop. A forgotten last row fails too: it is filled with
// zeros, and kind 0 does not match index 8.
constexpr bool in_kind_order() {
  for (std::size_t i = 0; i < draws.size(); ++i) {
    if (static_cast<std::size_t>(draws[i].first) != i) return false;
  }
  return true;
}
static_assert(in_kind_order(), "one draw function for each panel kind, in the kinds' order");

}  // namespace

void draw_panel(App& app, ui::Context& ctx, const feature::FeatureContext& fc,
                prefs::PanelKind panel) {
  // The index is not checked at run time, so the kind must be one of the enumerated panels.
  draws[static_cast<std::size_t>(panel)].second(app, ctx, fc);
}

}  // namespace kinu::app
