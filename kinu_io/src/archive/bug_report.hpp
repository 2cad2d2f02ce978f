// The bug-report archive: a README, the environment, the recordings and the chosen extras in one
// ZIP file, written through "<name>.zip.part" and renamed into place.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json.hpp"
#include "util/util.hpp"

namespace kinu::io {

extern const std::string_view bug_report_readme;

struct BugReportExtra {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// report.zip is written as report.zip.part first; a name without an extension gets ".zip.part".
std::filesystem::path bug_report_temp_path(const std::filesystem::path& destination);

// Writes README.txt, environment.json (pretty), "recordings/" + each recording's file name and
// the extras, in that order, all DEFLATE and dated 1980-01-01. On failure the destination is as
// it was and the temporary file is removed.
std::expected<void, IoError> bug_report_zip(const std::filesystem::path& destination,
                                            const std::vector<std::filesystem::path>& recordings,
                                            const core::json::Value& environment,
                                            const std::vector<BugReportExtra>& extras);

}  // namespace kinu::io
