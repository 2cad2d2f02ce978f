// The Preferences rows, the slider row and the restore of the defaults.
#include "dialogs/preferences.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "classic/number_fields.hpp"
#include "classic/property_rows.hpp"
#include "colour_ui/edit_button.hpp"
#include "dialogs/rows.hpp"
#include "ui/drag_value.hpp"
#include "archive/fs.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::dialogs {
namespace {

// The width that the Classic chrome reserves before the first row; the Modern chrome takes its
// width from the rows themselves.
constexpr float classic_body_width = 505.0f;
constexpr float empty_line_height = 18.0f;

constexpr std::string_view colour_outside_label =
    "A click outside a color popup picks the color there (as another well-known animation program does)";

// `value` is written by the checkbox itself, so the result only says whether it was toggled in
// this frame. An empty `hover` means the row gets no hover text.
bool checkbox_row(ui::Context& ctx, bool& value, std::string_view label,
                  std::string_view hover = {}) {
  const ui::Response r = widgets::classic_checkbox(ctx, value, label);
  if (!hover.empty()) widgets::hover_text(ctx, r, hover);
  return r.changed;
}

}  // namespace

// The double and float overloads hand the caller's variable straight on and do no clamping here;
// the whole-number overload below has to choose between the chromes itself.
ui::Response slider_log_row(ui::Context& ctx, std::string_view label, double& value, double min,
                            double max, bool logarithmic) {
  return classic::slider_log_row(ctx, label, value, min, max, "", logarithmic);
}

ui::Response slider_log_row(ui::Context& ctx, std::string_view label, float& value, float min,
                            float max, bool logarithmic) {
  return classic::slider_log_row_b(ctx, label, value, min, max, logarithmic);
}

ui::Response slider_log_row(ui::Context& ctx, std::string_view label, std::uint64_t& value,
                            std::uint64_t min, std::uint64_t max, bool logarithmic) {
  // The Modern row is built here: the slider first, then its label on the same line. The scope's
  // id is made from the label alone, so two rows with the same label under one parent would get
  // the same id.
  if (!widgets::is_classic_chrome_on(ctx)) {
    widgets::IdScope scope(ui::make_id("slider_row", label));
    widgets::begin_slider_row();
    ui::Response r = widgets::slider_body(ctx, value, min, max, logarithmic);
    widgets::set_accessible_label(ctx, r, label);
    widgets::same_line();
    text_line(ctx, label);
    return r;
  }
  // The Classic slider works on a double, so it edits a copy. The copy goes back only when the
  // slider reports a change: an untouched value never makes the round trip through double, which
  // is exact only up to 2^53, and a value outside the range stays as it is until the user edits
  // it.
  double v = static_cast<double>(value);
  ui::Response r = classic::classic_slider_row(ctx, label, v, static_cast<double>(min),
                                               static_cast<double>(max), "", logarithmic, true);
  // The clamp comes before the cast because converting a negative or too large double to an
  // unsigned integer is undefined. With the autosave range of 15 to 900, a `v` of 1200 is stored
  // as 900 and one of -3 as 15.
  if (r.changed)
    value = static_cast<std::uint64_t>(
        std::clamp(v, static_cast<double>(min), static_cast<double>(max)));
  return r;
}

void restore_default_prefs(prefs::Prefs& prefs) {
  // The assignment below replaces the whole struct, so the recent files are moved out first and
  // put back afterwards. A further preference that should survive a restore needs the same
  // treatment.
  std::vector<std::string> recent = std::move(prefs.recent_files);
  prefs = prefs::Prefs{};
  prefs.recent_files = std::move(recent);
}

PreferencesEdit preferences_body(ui::Context& ctx, prefs::Prefs& prefs,
                                 const std::optional<std::filesystem::path>& stored_in) {
  const bool classic = widgets::is_classic_chrome_on(ctx);
  if (classic) widgets::reserve_space({classic_body_width, 0});
  PreferencesEdit edit;
  bool& changed = edit.changed;
  // `|=` on bools evaluates its right side even when `changed` is already true, so each row is
  // still drawn after an earlier one changed. With `||` the rows after the changed one would
  // vanish for that frame.
  changed |= checkbox_row(ctx, prefs.dark_theme, "Dark theme");
  changed |= slider_log_row(ctx, "UI scale (on top of Windows display scaling)", prefs.ui_zoom,
                            0.75f, 2.0f, false)
                 .changed;
  changed |= slider_log_row(ctx, "Autosave interval (s)", prefs.autosave_secs, std::uint64_t{15},
                            std::uint64_t{900}, false)
                 .changed;
  changed |= checkbox_row(
      ctx, prefs.use_wm_pointer,
      "Pen input via WM_POINTER (pressure, tilt, full sample history) \u2014 restart to apply");
  changed |= checkbox_row(
      ctx, prefs.toast_routine, "Show routine messages (Undo, Saved, Opened\u2026) as pop-ups",
      "Off: they appear in the status bar (Modern) and in Window \u203a Messages only. Errors always pop "
      "up and stay until you close them.");
  changed |= checkbox_row(ctx, prefs.show_home, "Show Home at startup",
                          "The Home button before the menus shows it at any time.");
  // These rows depend on the chrome, while the onion colours further down depend on
  // `prefs.workspace`; the two tests are separate. In the Modern chrome nothing here touches these
  // fields, so they keep their values.
  if (classic) {
    changed |= checkbox_row(
        ctx, prefs.colour_outside_picks, colour_outside_label,
        "Off: a click outside only closes the popup, leaving the color as it was; its eyedropper "
        "button picks a color on purpose.");
    changed |= checkbox_row(
        ctx, prefs.rotate_snap,
        "Free Transform: rotation snaps to set angles and back to where it started",
        "Within the reach below of a multiple of the step, or of the starting angle, the rotation goes "
        "exactly there. Shift turns in 15\u00b0 steps either way.");
    // The checkbox above has already written `rotate_snap`, so the two sliders appear or go in the
    // same frame as the click. Hiding them leaves the stored step and reach alone.
    if (prefs.rotate_snap) {
      changed |= slider_log_row(ctx, "Snap step (\u00b0)", prefs.rotate_snap_step, 5.0, 90.0, false)
                     .changed;
      changed |=
          slider_log_row(ctx, "Snap reach (\u00b0)", prefs.rotate_snap_reach, 0.5, 10.0, false)
              .changed;
    }
  }
  // The Classic workspace edits its own onion colours, made with their defaults when missing.
  const bool classic_onion = prefs.workspace == prefs::WorkspaceKind::Classic;
  // This must run before the references below are bound, since they dereference the optional.
  if (classic_onion && !prefs.classic_onion) prefs.classic_onion = prefs::OnionColours{};
  // The three references choose the set of onion settings once, so the rows below are written a
  // single time for both workspaces and edit the live preferences directly.
  float& opacity = classic_onion ? prefs.classic_onion->opacity : prefs.onion.opacity;
  core::Rgba8& before =
      classic_onion ? prefs.classic_onion->before_color : prefs.onion.before_color;
  core::Rgba8& after = classic_onion ? prefs.classic_onion->after_color : prefs.onion.after_color;
  changed |= slider_log_row(ctx, "Onion skin opacity", opacity, 0.05f, 1.0f, false).changed;
  text_line(ctx, "Onion colors: before");
  widgets::same_line();
  // The two colour buttons are told apart only by the ids passed here, so these must stay
  // different.
  changed |= colour_ui::colour_edit_button(ctx, ui::make_id("onion_before"), before);
  widgets::same_line();
  text_line(ctx, "after");
  widgets::same_line();
  changed |= colour_ui::colour_edit_button(ctx, ui::make_id("onion_after"), after);
  const ui::Response restore = widgets::toolkit_button(ctx, "Restore default preferences");
  widgets::hover_text(ctx, restore, "Projects are not affected");
  // The restore replaces the whole preferences object, including the optional that `opacity`,
  // `before` and `after` may refer into, so it has to stay after their last use. The rows above
  // were already drawn with the old values; the defaults show from the next frame.
  if (restore.clicked) {
    restore_default_prefs(prefs);
    // A restore sets both flags, so a caller that looks only at `changed` still notices it.
    edit.restored = true;
    changed = true;
  }
  if (stored_in) {
    widgets::add_vertical_space(empty_line_height);
    text_line(ctx, "Stored in " + io::display_text(*stored_in));
  }
  return edit;
}

}  // namespace kinu::app::dialogs
