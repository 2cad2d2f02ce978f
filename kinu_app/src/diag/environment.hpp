// The environment a recording starts with and a bug report carries: build, executable, system,
// displays, interface scale, workspace and the drawing settings that most often explain a report.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "doc/session.hpp"
#include "json.hpp"
#include "prefs/prefs.hpp"
#include "ui/displays.hpp"

namespace kinu::app::diag {

inline constexpr std::string_view program_version = "0.12.0";

// What the environment reads, gathered by the caller.
struct EnvironmentInputs {
  std::optional<std::filesystem::path> exe;  // the running executable; none when unknown
  std::vector<ui::MonitorInfo> displays;
  double pixels_per_point = 1.0;
};
// The running executable from the system, and the displays.
EnvironmentInputs current_environment_inputs(double pixels_per_point);

core::json::Value diag_environment(const prefs::Prefs& prefs, const EnvironmentInputs& inputs);

// {"doc", "name", "fp"} of each session, in order.
std::vector<core::json::Value> bug_report_project_summary(
    const std::vector<doc::DocSession>& sessions);

}  // namespace kinu::app::diag
