// The view actions and the zoom presets.
#include "actions/view_commands.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "doc/view_fit.hpp"

namespace kinu::app::actions {
namespace {

// Runs `change` on the view and moves the pan so that the stage point under the canvas centre
// stays under it.
template <class Change>
void about_centre(doc::DocView& view, ui::ScreenRect canvas, Change&& change) {
  const ui::Vec2 centre = canvas.center();
  // The point has to be read before `change` runs, since afterwards the old zoom and rotation are
  // gone.
  const core::Pt under = doc::screen_to_stage(view, canvas.min, centre);
  change(view);
  // `change` leaves the point somewhere else on screen, and the pan takes up the difference. If
  // the centre is at x 600 and the point now lands at 650, the pan moves by -50.
  view.pan += centre - doc::stage_to_screen(view, canvas.min, under);
}

core::Rect stage_rect(const core::Document& doc) {
  return core::Rect{0, 0, static_cast<double>(doc.stage.width),
                    static_cast<double>(doc.stage.height)};
}

bool is_identity(const core::Affine& m) { return m == core::Affine{}; }

void zoom_fit(doc::DocView& view, ui::ScreenRect canvas, const core::Document& doc) {
  // The fit below compares plain width and height, which holds for an unrotated stage, so the
  // rotation is cleared first.
  view.rotation = 0;
  // A stage side of 0 counts as 1 here, so the divisions below never divide by zero.
  const double sw = doc.stage.width == 0 ? 1.0 : doc.stage.width;
  const double sh = doc.stage.height == 0 ? 1.0 : doc.stage.height;
  const double room = 2.0 * view_fit_margin;
  // The lower bound takes over when the canvas is smaller than the margins, where the difference
  // would be zero or negative.
  const double zx = std::max<double>(canvas.width() - room, doc::view_fit_room_min) / sw;
  const double zy = std::max<double>(canvas.height() - room, doc::view_fit_room_min) / sh;
  // The smaller ratio lets both sides fit. For a 1200 x 700 canvas and an 800 x 600 stage, the
  // ratios are 1136 / 800 = 1.42 and 636 / 600 = 1.06, so 1.06 goes to the clamp.
  view.zoom = doc::clamp_view_zoom(std::min(zx, zy));
  // Uses the zoom after clamping, so the stage stays centred even when the clamp changed it. With
  // zoom 1.06 in the example above, the pan is (1200 - 848) / 2 = 176 and (700 - 636) / 2 = 32.
  view.pan = {static_cast<float>((canvas.width() - view.zoom * sw) / 2),
              static_cast<float>((canvas.height() - view.zoom * sh) / 2)};
}

void centre_stage(doc::DocView& view, ui::ScreenRect canvas, const core::Document& doc) {
  // Through the zoom and rotation alone: the stage's own centre, whatever is edited.
  doc::DocView turned = view;
  // With the pan cleared on this copy, the result below is a complete new pan and not a correction
  // to the old one.
  turned.pan = {};
  const core::Rect r = stage_rect(doc);
  const core::Pt mapped = doc::view_matrix(turned).apply({(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
  const ui::Vec2 half = canvas.size() / 2;
  // For an unrotated 800 x 600 stage at zoom 2, the centre maps to (800, 600). In a 1200 x 700
  // canvas the pan becomes (600 - 800, 350 - 600) = (-200, -250).
  view.pan = {static_cast<float>(half.x - mapped.x), static_cast<float>(half.y - mapped.y)};
}

void show_all(doc::DocSession& session, ui::ScreenRect canvas) {
  doc::DocView& view = session.view;
  std::optional<core::Rect> content = doc::frame_content_bounds(session);
  // The bounds go through the view's affine before the fit. An identity would leave them as they
  // are, so the step is skipped.
  if (content && !is_identity(view.affine)) content = doc::mapped_box(view.affine, *content);
  if (content) {
    doc::fit_rect_in_view(view, canvas, *content, view_fit_margin);
  } else if (session.edit_context.is_root()) {
    doc::fit_rect_in_view(view, canvas, stage_rect(session.history.document()), view_fit_margin);
  } else {
    doc::centre_stage_point(view, canvas, {0, 0});  // the symbol's registration point
  }
}

}  // namespace

double wrap_view_rotation(double degrees) {
  // The remainder lies strictly between -360 and 360, so one correction by a full turn is enough.
  // 190 becomes -170 and -190 becomes 170, while -180 becomes 180, which gives the half turn a
  // single form.
  double r = std::fmod(degrees, 360.0);  // keeps the sign of the dividend
  if (r <= -180.0) r += 360.0;
  if (r > 180.0) r -= 360.0;
  return r;
}

void view_command(doc::DocSession& session, MenuCommand action, ui::ScreenRect canvas) {
  doc::DocView& view = session.view;
  const core::Document& doc = session.history.document();
  // Every zoom level set through this helper is clamped inside the change, so the pan correction
  // is worked out from the zoom that really applies.
  const auto set_zoom = [&](double z) {
    about_centre(view, canvas, [&](doc::DocView& v) { v.zoom = doc::clamp_view_zoom(z); });
  };
  const auto set_rotation = [&](double r) {
    about_centre(view, canvas, [&](doc::DocView& v) { v.rotation = r; });
  };
  switch (action.id) {
    // The two factors are reciprocal: 1.0 goes to 1.25 and back to 1.0, unless the clamp cuts one
    // of the steps short.
    case ActionId::ZoomIn: set_zoom(view.zoom * zoom_in_factor); break;
    case ActionId::ZoomOut: set_zoom(view.zoom * zoom_out_factor); break;
    case ActionId::Zoom100: set_zoom(1.0); break;
    case ActionId::ZoomPercent: set_zoom(action.percent / 100.0); break;
    case ActionId::ZoomFit: zoom_fit(view, canvas, doc); break;
    case ActionId::RotateViewCw:
      // Wrapping keeps repeated turns in range: 180 plus a step of 15 gives 195, stored as -165.
      set_rotation(wrap_view_rotation(view.rotation + view_rotation_step_deg));
      break;
    case ActionId::RotateViewCcw:
      set_rotation(wrap_view_rotation(view.rotation - view_rotation_step_deg));
      break;
    case ActionId::ResetViewRotation: set_rotation(0.0); break;
    case ActionId::CenterStage: centre_stage(view, canvas, doc); break;
    case ActionId::ShowFrame:
      doc::fit_rect_in_view(view, canvas, stage_rect(doc), view_fit_margin);
      break;
    case ActionId::ShowAll: show_all(session, canvas); break;
    default: break;
  }
}

void zoom_preset_entries(std::span<const ZoomPreset> presets, std::vector<ZoomMenuEntry>& out) {
  // Entries are appended, so whatever `out` already holds stays in front of them.
  for (const ZoomPreset& preset : presets)
    out.push_back({std::to_string(preset.percent) + "%", preset.action, {}});
}

std::vector<ZoomMenuEntry> zoom_menu_entries() {
  std::vector<ZoomMenuEntry> entries;
  entries.push_back({"Fit in Window", ActionId::ZoomFit,
                     "Fit the whole stage in the window (the stage rotation is reset)"});
  // The 100 level uses its own action id and not ZoomPercent, which is why is_zoom_level tests for
  // both.
  const std::array<ZoomPreset, 6> levels{{{25, MenuCommand::zoom_percent(25)},
                                          {50, MenuCommand::zoom_percent(50)},
                                          {100, ActionId::Zoom100},
                                          {200, MenuCommand::zoom_percent(200)},
                                          {400, MenuCommand::zoom_percent(400)},
                                          {800, MenuCommand::zoom_percent(800)}}};
  zoom_preset_entries(levels, entries);
  entries.push_back(
      {"Show Frame", ActionId::ShowFrame, "Show the whole stage, keeping the stage rotation"});
  entries.push_back(
      {"Show All", ActionId::ShowAll,
       "Show everything on the current frame. An empty frame shows the whole stage; inside a symbol, "
       "an empty frame is centered on the symbol's registration point."});
  return entries;
}

bool is_zoom_level(MenuCommand action) {
  return action.id == ActionId::ZoomPercent || action.id == ActionId::Zoom100;
}

std::string zoom_percent_text(double zoom) {
  // Rounds before the cast, which would otherwise cut the fraction off: 0.666 gives 66.6 and reads
  // "67%", not "66%".
  const double percent = std::round(zoom * 100.0);
  return std::to_string(static_cast<long long>(percent)) + "%";
}

}  // namespace kinu::app::actions
