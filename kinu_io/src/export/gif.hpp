// The GIF export: a frame range as an animation whose total duration stays exact in GIF's
// centisecond delays, each frame with its own palette, decoded again before it replaces the
// target; and the frame timing the Export dialog's preview shares.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "export/export.hpp"
#include "export/neuquant.hpp"
#include "model.hpp"

namespace kinu::io {

struct GifOptions {
  std::filesystem::path path;
  double scale = 1.0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // exclusive
  bool transparent = false;
  bool loop_forever = false;
};

// Which frames a GIF shows and for how long: offsets from the range's first frame, strictly
// increasing from 0, and each one's delay in centiseconds.
struct FrameTiming {
  std::vector<std::uint32_t> kept;
  std::vector<std::uint16_t> delays;
};

inline constexpr std::uint32_t gif_max_side = 65'535;
inline constexpr std::uint16_t gif_max_delay_cs = 65'535;
// Players show shorter frames far longer, so no frame is given less.
inline constexpr std::uint16_t gif_min_delay_cs = 2;
// The quantiser's speed for frames of more than 256 colours, fixed for every export.
inline constexpr int gif_quantiser_speed = 10;

// Up to 50 fps every frame is kept and frame k starts at ⌊(num + 200·den·k) / (2·num)⌋ cs;
// faster, one frame in every 2 cs is kept and the last delay takes up the remainder.
FrameTiming gif_frame_timing(std::uint32_t fps_num, std::uint32_t fps_den, std::uint32_t frames);

// One frame as GIF stores it: a palette index per pixel, rows top to bottom.
struct GifFrameImage {
  std::vector<Rgb> palette;  // at most 256 entries
  std::optional<std::uint8_t> transparent;
  std::vector<std::uint8_t> indices;
};

// Alpha reduced to two levels (128 and above opaque, below it (0, 0, 0, 0)); a frame of at most
// 256 distinct colours keeps exactly those, others get NeuQuant's palette with every pixel on
// its nearest colour. One entry is the transparent one when any pixel is transparent.
GifFrameImage gif_frame_image(const ExportFrame& frame);

ExportResult export_gif(const core::Document& doc, const GifOptions& options,
                        ExportProgress& progress);

}  // namespace kinu::io
