// The pen self test's report: the record of one run, its JSON text with the keys in their fixed
// order, the measurement reason of a failing stroke and the writer.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pointers/pen_queue.hpp"

namespace kinu::app::selftest {

inline constexpr const char* status_pass = "PASS";
inline constexpr const char* status_fail = "FAIL";
inline constexpr const char* status_blocked = "BLOCKED";

struct PenSelfTestReport {
  std::string status;
  std::optional<std::string> reason;  // none exactly when the status is PASS
  std::uint32_t window_dpi = 0;
  float pixels_per_point = 0.0f;
  std::uint64_t injected_samples = 0;
  std::uint64_t received_pen_samples = 0;
  std::uint64_t pen_messages = 0;
  std::uint32_t max_coalesced_batch = 0;
  std::uint64_t stroke_samples = 0;
  double max_position_error_px = 0.0;  // stage units; NaN is written as null
  double max_pressure_error = 0.0;
  bool tilt_received = false;
  float first_width_factor = 0.0f;
  float last_width_factor = 0.0f;
  std::uint64_t nodes = 0;
  std::string device_name;
  bool hook_installed = false;
  std::optional<std::string> hook_error;
  std::uint64_t raw_pointer_messages = 0;
  std::vector<std::uint32_t> pointer_types_seen;
  std::uint64_t pen_info_failures = 0;
  std::uint64_t total_messages = 0;
  std::uint64_t mouse_messages = 0;
};

// The pen state's counters and flags of the report.
void fill_pen_stats(PenSelfTestReport& report, const pointers::PenStats& stats);

// The early BLOCKED report: every other field empty, the errors NaN, the pen state not read.
PenSelfTestReport blocked_report(std::string reason);

// The report as two-space pretty JSON, keys in their order, no line break after the brace.
std::string report_json(const PenSelfTestReport& report);

// "samples {n}/{injected} pos err {e:.3} doc px (zoom {z:.2}), pressure err {p:.5}, widths ({a},
// {b}), has_pressure {true|false}".
std::string measurement_reason(std::uint64_t stroke_samples, std::uint64_t injected,
                               double position_error, double zoom, double pressure_error,
                               float first_width, float last_width, bool has_pressure);

// Writes the text to the path in one go (no parent folder is made); the error is the system's.
std::expected<void, std::string> write_pen_selftest_report(const std::filesystem::path& path,
                                                           const PenSelfTestReport& report);

// What the program prints to standard error when the report could not be written.
std::string report_write_error_text(const std::filesystem::path& path, const std::string& error);

}  // namespace kinu::app::selftest
