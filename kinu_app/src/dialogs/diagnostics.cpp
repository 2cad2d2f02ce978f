// The diagnostics dialogs' rows, texts and buttons.
#include "dialogs/diagnostics.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "classic/instance_lists.hpp"
#include "classic/menus.hpp"
#include "dialogs/rows.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::dialogs {
namespace {

// Turns a pen report into pairs of label and text and draws them as rows, and lays out two dialogs
// that answer which button was clicked. The bodies keep no state of their own between calls:
// figures and flags come in from the caller, an empty answer means that no button was clicked in
// this call, and acting on a choice is left to the caller. The row texts are built apart from the
// drawing, so pen_diagnostics_rows needs no context.
constexpr float diagnostics_label_column = 220.0f;
constexpr double standard_dpi = 96.0;

// The pattern must take exactly one double. A text longer than 63 characters is cut.
std::string format(const char* pattern, double a) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, a);
  return text;
}

std::string bool_text(bool b) { return b ? "true" : "false"; }

// The value is the index into the table, so 3 gives "Up", and the order of the names must match
// the numbering of the phases. A value of 7 or more falls back to "Hover".
std::string phase_name(std::uint8_t phase) {
  static constexpr std::array<const char*, 7> names{"Hover",  "Down",       "Move",    "Up",
                                                    "Cancel", "ButtonDown", "ButtonUp"};
  return phase < names.size() ? names[phase] : "Hover";
}

}  // namespace

// Counts the gaps between samples, not the samples: 101 times from 2.0 to 2.5 seconds are 100 gaps
// in half a second, which gives 200. The times must run oldest first. Two or fewer times, or a
// span of zero, give 0; the negated comparison also turns away NaN.
double pen_sample_rate(const std::vector<double>& times) {
  if (times.size() <= 2 || !(times.back() > times.front())) return 0;
  return static_cast<double>(times.size() - 1) / (times.back() - times.front());
}

// The rows are shown in the order they are added here. "Last sample" is present only once a sample
// exists, so the number of rows varies.
std::vector<std::pair<std::string, std::string>> pen_diagnostics_rows(const PenDisplayReport& r) {
  const pointers::PenStats& p = r.pen;
  std::vector<std::pair<std::string, std::string>> rows;
  rows.emplace_back("WM_POINTER hook",
                    p.hook_installed ? "installed" : "not installed " + p.hook_error.value_or(""));
  rows.emplace_back("Device", p.device_name.empty()
                                  ? "(no pen input seen yet \u2014 touch the tablet)"
                                  : p.device_name);
  rows.emplace_back("Pressure reported", bool_text(p.pressure_reported));
  rows.emplace_back("Tilt reported", bool_text(p.tilt_reported));
  rows.emplace_back("Rotation reported", bool_text(p.rotation_reported));
  rows.emplace_back("Samples received", std::to_string(p.samples_total) + " in " +
                                            std::to_string(p.pointer_messages) +
                                            " messages (largest coalesced batch " +
                                            std::to_string(p.largest_batch) + ")");
  rows.emplace_back("Sample rate (last second)",
                    format("%.0f Hz", pen_sample_rate(p.recent_times)));
  rows.emplace_back("Dropped (queue overflow)", std::to_string(p.dropped));
  if (p.last_sample) {
    const pointers::RawPenSample& s = *p.last_sample;
    char text[200];
    // An absent pressure reads "n/a", which keeps it apart from a reported 0.000.
    const std::string pressure = s.pressure ? format("%.3f", *s.pressure) : "n/a";
    std::string tilt = "None";
    if (s.tilt) {
      char t[64];
      std::snprintf(t, sizeof t, "Some((%g, %g))", s.tilt->first, s.tilt->second);
      tilt = t;
    }
    std::snprintf(text, sizeof text, "%s at (%.2f, %.2f) px, pressure %s, tilt %s",
                  phase_name(s.phase).c_str(), s.x, s.y, pressure.c_str(), tilt.c_str());
    rows.emplace_back("Last sample", text);
  }
  // 96 counts as 100%, so 144 reads "144 (150%)".
  rows.emplace_back("Window DPI",
                    std::to_string(r.dpi) + format(" (%.0f%%)", r.dpi / standard_dpi * 100));
  rows.emplace_back("Toolkit pixels per point", format("%.3f", r.pixels_per_point));
  std::string origin = "None";
  if (r.client_origin) {
    char t[64];
    std::snprintf(t, sizeof t, "Some((%g, %g))", r.client_origin->x, r.client_origin->y);
    origin = t;
  }
  rows.emplace_back("Client origin (screen px)", origin);
  rows.emplace_back("Canvas render time", format("%.2f ms", r.render_ms));
  rows.emplace_back("Audio", r.audio_status);
  return rows;
}

void pen_diagnostics_body(ui::Context& ctx, const PenDisplayReport& report) {
  widgets::IdScope grid(ui::make_id("pen"));
  for (const auto& [label, value] : pen_diagnostics_rows(report))
    classic::pen_diagnostics_row(ctx, label, value, diagnostics_label_column);
  text_line(
      ctx,
      "Latency is not claimed: input-to-photon latency has not been measured on this machine.");
}

// The checkboxes work directly on the caller's two flags, so a change stays even if Cancel
// follows. With no recordings, Export is disabled and carries a reason that says how to start one.
std::optional<BugReportChoice> bug_report_body(ui::Context& ctx, std::size_t recordings,
                                               bool& include_project, bool& include_picture) {
  text_line(ctx, "Saves a zip with the diagnostic recordings (" + std::to_string(recordings) +
                     " file(s)) and the build and display details.");
  text_line(ctx,
            "Nothing is sent anywhere: you choose where the zip goes and whom you give it to.");
  const ui::Response project =
      widgets::classic_checkbox(ctx, include_project, "Include a copy of the open project");
  widgets::hover_text(
      ctx, project,
      "Lets the problem be replayed on your exact drawing. Leave it off for a private project.");
  widgets::classic_checkbox(ctx, include_picture, "Include a picture of the current frame");
  const std::array<classic::DialogButton, 2> buttons{{
      {.label = "Export\u2026",
       .disabled_reason =
           "No recordings yet: Help \u203a Diagnostics \u203a Record Diagnostics starts one.",
       .kind = 0,
       .enabled = recordings > 0},
      {.label = "Cancel", .kind = 1},
  }};
  const auto clicked = dialog_buttons(ctx, buttons);
  if (!clicked) return std::nullopt;
  // Export answers to 0 and any other value counts as Cancel, so the button list and this test
  // must change together.
  return *clicked == 0 ? BugReportChoice::Export : BugReportChoice::Cancel;
}

// The count serves only the text and the enabling of Delete; nothing is deleted here.
std::optional<DeleteChoice> delete_recordings_body(ui::Context& ctx, std::size_t deletable) {
  text_line(
      ctx,
      "Delete " + std::to_string(deletable) +
          " diagnostic recording(s)? (A recording that is running now is kept.) Your projects are not touched.");
  const std::array<classic::DialogButton, 2> buttons{{
      {.label = "Delete", .kind = 0, .enabled = deletable > 0},
      {.label = "Cancel", .kind = 1},
  }};
  const auto clicked = dialog_buttons(ctx, buttons);
  if (!clicked) return std::nullopt;
  return *clicked == 0 ? DeleteChoice::Delete : DeleteChoice::Cancel;
}

}  // namespace kinu::app::dialogs
