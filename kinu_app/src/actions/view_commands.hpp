// The view actions (zoom in and out, fixed zooms, fits, view rotation, centring) as changes of a
// session's view, and the entries of the zoom presets menu.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/menu_command.hpp"
#include "doc/session.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::actions {

// The stage area the view actions centre on before the canvas was ever laid out.
inline constexpr ui::ScreenRect default_view_rect{{0, 0}, {1200, 700}};
inline constexpr double zoom_in_factor = 1.25;
inline constexpr double zoom_out_factor = 0.8;
inline constexpr double view_rotation_step_deg = 15.0;
// Points left free on every side by Show Frame and Show All; Fit in Window leaves twice 32 in all.
inline constexpr float view_fit_margin = 32.0f;

// Applies one view action (ZoomIn, ZoomOut, Zoom100, ZoomPercent, ZoomFit, RotateViewCw,
// RotateViewCcw, ResetViewRotation, CenterStage, ShowFrame, ShowAll) to the session's view, with
// `canvas` the stage area (its centre is the view centre); any other action changes nothing.
void view_command(doc::DocSession& session, MenuCommand action, ui::ScreenRect canvas);

// (old + step) wrapped into (−180, 180].
double wrap_view_rotation(double degrees);

struct ZoomMenuEntry {
  std::string label;
  MenuCommand action;
  std::string_view description;  // empty: none
};
// A zoom level offered by the presets menu and the action that sets it.
struct ZoomPreset {
  std::uint16_t percent;
  MenuCommand action;
};
// One entry per preset onto `out`: "{percent}%", the preset's action, no description.
void zoom_preset_entries(std::span<const ZoomPreset> presets, std::vector<ZoomMenuEntry>& out);
// "Fit in Window", the percentages 25 to 800, "Show Frame", "Show All", in display order.
std::vector<ZoomMenuEntry> zoom_menu_entries();
// A zoom level row (ZoomPercent or Zoom100): the menu separates them from the others.
bool is_zoom_level(MenuCommand action);
// The zoom control's text: the zoom × 100 rounded to a whole number, then "%".
std::string zoom_percent_text(double zoom);

}  // namespace kinu::app::actions
