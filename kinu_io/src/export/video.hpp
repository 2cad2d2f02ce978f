// The video export: raw RGBA frames fed to the external encoder on its standard input, the
// mixed sound given to it as a temporary WAV file, the result probed when the probe is found,
// and only then moved over the target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "export/export.hpp"
#include "model.hpp"

namespace kinu::io {

struct VideoOptions {
  std::filesystem::path path;
  std::filesystem::path encoder;  // as find_on_path found it
  double scale = 1.0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // exclusive
  std::uint32_t crf = 23;
  VideoContainer container = VideoContainer::Mp4;
};

inline constexpr std::uint32_t mp4_crf_max = 51;
inline constexpr std::uint32_t webm_crf_max = 63;

// The container's file extension without the dot: "mp4" or "webm".
std::string_view container_extension(VideoContainer container);

// What the encoder is told; the frames fed are width × height, padded to even sides by the
// encoder's own filter when either is odd.
struct EncoderCommand {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  core::Fps fps;
  std::optional<std::filesystem::path> sound;
  VideoContainer container = VideoContainer::Mp4;
  std::uint32_t crf = 23;
  std::filesystem::path output;
};

// The encoder's arguments, each item one argument, in order.
std::vector<std::string> encoder_arguments(const EncoderCommand& command);

ExportResult export_video(const core::Document& doc, const VideoOptions& options,
                          ExportProgress& progress);

}  // namespace kinu::io
