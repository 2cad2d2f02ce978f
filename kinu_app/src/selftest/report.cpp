// The pen self-test report's JSON text and its writer.
#include "selftest/report.hpp"

#include <cmath>
#include <cstdio>

#include "archive/fs.hpp"
#include "json.hpp"
#include "text.hpp"
#include "ui/pointer_os.hpp"

namespace kinu::app::selftest {
namespace {

// Formats a number as a JSON value for report_json. JSON has no token for infinity either, so
// every non-finite value becomes null, which is how the NaN errors set by blocked_report reach the
// text.
template <class Float>
std::string float_text(Float v, core::FloatLayout layout) {
  if (!std::isfinite(v)) return "null";
  std::string out;
  core::append_float(out, v, layout);
  return out;
}

// The result carries its own quotes and escapes, so report_json can join keys and text values
// without adding any.
std::string string_text(std::string_view s) {
  std::string out;
  core::json::append_string(out, s);
  return out;
}

// snprintf stops at the buffer's size and always ends the text with a terminator, so a huge value
// is cut short rather than written past the 64 bytes.
std::string fixed(double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

// Unlike float_text, this feeds a sentence meant for people, so a non-finite width goes through
// the general number formatter instead of turning into null.
std::string width_text(float w) {
  if (!std::isfinite(w)) return core::format_number_f32(w);
  std::string out;
  core::append_float(out, w, core::json_f32_layout);
  return out;
}

}  // namespace

// Touches only the fields taken from the pen state. The status, the reason and the measured
// figures stay as they are, so it may run before or after those are filled in.
void fill_pen_stats(PenSelfTestReport& r, const pointers::PenStats& s) {
  r.received_pen_samples = s.samples_total;
  r.pen_messages = s.pen_messages;
  r.max_coalesced_batch = s.largest_batch;
  r.tilt_received = s.tilt_reported;
  r.device_name = s.device_name;
  r.hook_installed = s.hook_installed;
  r.hook_error = s.hook_error;
  r.raw_pointer_messages = s.pointer_messages;
  r.pointer_types_seen = s.pointer_types;
  r.pen_info_failures = s.pen_info_failures;
  r.total_messages = s.messages;
  r.mouse_messages = s.mouse_messages;
}

// The NaN errors matter because the fields default to 0.0, which would read as a perfect
// measurement in a run that measured nothing.
PenSelfTestReport blocked_report(std::string reason) {
  PenSelfTestReport r;
  r.status = status_blocked;
  r.reason = std::move(reason);
  r.max_position_error_px = std::nan("");
  r.max_pressure_error = std::nan("");
  return r;
}

// Each member pairs a key with a value that is already finished JSON text. The order of the
// emplace_back calls is the order of the keys in the output, so moving a call changes the format.
std::string report_json(const PenSelfTestReport& r) {
  std::vector<std::pair<const char*, std::string>> members;
  const auto number = [](std::uint64_t n) { return std::to_string(n); };
  const auto boolean = [](bool b) { return std::string(b ? "true" : "false"); };
  // Puts each item on its own line, indented four spaces, with a comma after all but the last. An
  // empty list would come out as a bracket pair split over two lines, so callers must pass at
  // least one item.
  const auto f32_items = [](const std::vector<float>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
      out += "\n    " + float_text(items[i], core::json_f32_layout);
      if (i + 1 < items.size()) out += ",";
    }
    return out + "\n  ]";
  };
  // An empty list stays on one line as a plain bracket pair, so the loop runs only when there is
  // something to list.
  std::string types = "[]";
  if (!r.pointer_types_seen.empty()) {
    types = "[";
    for (std::size_t i = 0; i < r.pointer_types_seen.size(); ++i) {
      types += "\n    " + std::to_string(r.pointer_types_seen[i]);
      if (i + 1 < r.pointer_types_seen.size()) types += ",";
    }
    types += "\n  ]";
  }
  members.emplace_back("status", string_text(r.status));
  members.emplace_back("reason", r.reason ? string_text(*r.reason) : "null");
  members.emplace_back("window_dpi", number(r.window_dpi));
  members.emplace_back("pixels_per_point", float_text(r.pixels_per_point, core::json_f32_layout));
  members.emplace_back("injected_samples", number(r.injected_samples));
  members.emplace_back("received_pen_samples", number(r.received_pen_samples));
  members.emplace_back("pen_messages", number(r.pen_messages));
  members.emplace_back("max_coalesced_batch", number(r.max_coalesced_batch));
  members.emplace_back("stroke_samples", number(r.stroke_samples));
  members.emplace_back("max_position_error_px",
                       float_text(r.max_position_error_px, core::json_f64_layout));
  members.emplace_back("max_pressure_error",
                       float_text(r.max_pressure_error, core::json_f64_layout));
  members.emplace_back("tilt_received", boolean(r.tilt_received));
  members.emplace_back("first_last_width_factor",
                       f32_items({r.first_width_factor, r.last_width_factor}));
  members.emplace_back("nodes", number(r.nodes));
  members.emplace_back("device_name", string_text(r.device_name));
  members.emplace_back("hook_installed", boolean(r.hook_installed));
  members.emplace_back("hook_error", r.hook_error ? string_text(*r.hook_error) : "null");
  members.emplace_back("raw_pointer_messages", number(r.raw_pointer_messages));
  members.emplace_back("pointer_types_seen", types);
  members.emplace_back("pen_info_failures", number(r.pen_info_failures));
  members.emplace_back("total_messages", number(r.total_messages));
  members.emplace_back("mouse_messages", number(r.mouse_messages));
  std::string out = "{\n";
  // The values go in unescaped because they were encoded when added; only the key is encoded here.
  // The last member gets no comma, which JSON forbids there.
  for (std::size_t i = 0; i < members.size(); ++i) {
    out += "  " + string_text(members[i].first) + ": " + members[i].second;
    out += i + 1 < members.size() ? ",\n" : "\n";
  }
  return out + "}";
}

// With 118 of 120 samples, a position error of 0.25, zoom 1 and a pressure error of 0.00048828125,
// the text starts "samples 118/120 pos err 0.250 doc px (zoom 1.00), pressure err 0.00049".
std::string measurement_reason(std::uint64_t stroke_samples, std::uint64_t injected,
                               double position_error, double zoom, double pressure_error,
                               float first_width, float last_width, bool has_pressure) {
  return "samples " + std::to_string(stroke_samples) + "/" + std::to_string(injected) +
         " pos err " + fixed(position_error, 3) + " doc px (zoom " + fixed(zoom, 2) +
         "), pressure err " + fixed(pressure_error, 5) + ", widths (" + width_text(first_width) +
         ", " + width_text(last_width) + "), has_pressure " + (has_pressure ? "true" : "false");
}

// The whole text is built before the file is touched. On failure only the numeric code of the
// write error is used, turned into the system's wording.
std::expected<void, std::string> write_pen_selftest_report(const std::filesystem::path& path,
                                                           const PenSelfTestReport& report) {
  const std::string text = report_json(report);
  // The system's text for the error's code, as the report's error line has always given it.
  if (auto written = io::write_file_atomically(path, io::bytes_of(text)); !written) {
    return std::unexpected(ui::system_error_text(written.error().code.value()));
  }
  return {};
}

std::string report_write_error_text(const std::filesystem::path& path, const std::string& error) {
  return "[Error] Pen self-test: could not write the report " + path.string() + ": " + error;
}

}  // namespace kinu::app::selftest
