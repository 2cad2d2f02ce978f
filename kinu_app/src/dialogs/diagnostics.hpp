// The Help › Diagnostics dialogs: Pen & Display Diagnostics (live pen and window facts), Export
// Bug Report (its two options) and Delete Diagnostic Recordings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pointers/pen_queue.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::dialogs {

// What the host gathers for Pen & Display Diagnostics in every frame.
struct PenDisplayReport {
  pointers::PenStats pen;
  std::uint32_t dpi = 0;
  float pixels_per_point = 1;
  std::optional<ui::Vec2> client_origin;  // screen pixels, when the window system tells it
  std::string audio_status;
  double render_ms = 0;
};
// The grid's rows as (label, value) in order.
std::vector<std::pair<std::string, std::string>> pen_diagnostics_rows(
    const PenDisplayReport& report);
// (n − 1) / (newest − oldest) over the last second's sample times when n > 2 and they span time.
double pen_sample_rate(const std::vector<double>& times);
void pen_diagnostics_body(ui::Context& ctx, const PenDisplayReport& report);

enum class BugReportChoice : std::uint8_t { Export, Cancel };
// `recordings` is the number of recording files the zip would hold.
std::optional<BugReportChoice> bug_report_body(ui::Context& ctx, std::size_t recordings,
                                               bool& include_project, bool& include_picture);

enum class DeleteChoice : std::uint8_t { Delete, Cancel };
std::optional<DeleteChoice> delete_recordings_body(ui::Context& ctx, std::size_t deletable);

}  // namespace kinu::app::dialogs
