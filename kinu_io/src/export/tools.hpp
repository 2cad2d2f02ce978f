// The video tools the user installs: finding the encoder and its probe on the search path, and
// probing a written video for what it holds.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "archive/read.hpp"
#include "util/util.hpp"

namespace kinu::io {

inline constexpr std::string_view encoder_program = "ffmpeg";
inline constexpr std::string_view probe_program = "ffprobe";

// The first folder of PATH (split at ':') holding an executable regular file of that name, links
// followed; empty entries name no folder and are passed over. Nothing else is searched.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

// What the probe found; zero (no sound, no sound duration) where its output says nothing.
struct ProbeInfo {
  std::uint64_t frames = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double duration = 0.0;  // seconds, the container's
  bool has_audio = false;
  std::optional<double> audio_duration;  // seconds, when the file states it
  bool operator==(const ProbeInfo&) const = default;
};

// Runs the probe on the file and reads its JSON: "ffprobe failed: {}" with its trimmed standard
// error, "ffprobe output: {}" with the reader's message; a probe that cannot start gives the
// system's error.
std::expected<ProbeInfo, IoError> verify_video(const std::filesystem::path& probe,
                                               const std::filesystem::path& video);

// The probe's arguments for one file, in order.
std::vector<std::string> probe_arguments(const std::filesystem::path& video);
// The probe's JSON output read into what it found; members that are missing or of another type
// give the zero values.
ProbeInfo probe_info_from(const JsonValue& output);
// A "DURATION" tag, hours:minutes:seconds with a fraction (minutes and hours optional), in
// seconds; none when a part does not read as a number or the result is not finite.
std::optional<double> clock_time_seconds(std::string_view text);

}  // namespace kinu::io
