// The Classic library's preview of the selected item: a symbol's first frame rendered to fit
// with its registration point marked, a bitmap scaled to fit, or a sound's waveform with its
// rate, channels and duration. Symbol and bitmap pictures are cached under their key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "feature/context.hpp"
#include "model.hpp"
#include "panels_classic/library_list.hpp"
#include "stream/cache.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::panels_classic {

inline constexpr std::string_view empty_symbol_text = "Empty symbol";
inline constexpr std::string_view bad_image_text = "The image is missing or cannot be decoded.";
inline constexpr std::string_view no_waveform_prefix = "No waveform: ";

// The preview's pixels: each side × ppp, at least 1, truncated (saturating).
struct PreviewPixels {
  std::uint64_t width = 1;
  std::uint64_t height = 1;
};
PreviewPixels preview_pixel_size(ui::Vec2 size_pt, float ppp);

// The transform that fits a symbol's bounds into the pixels (1.6 points free on each side, at
// most 4 pixels per point), centred.
core::Affine symbol_preview_transform(const core::Rect& bounds, PreviewPixels px, float ppp);
// The scale and the top-left offset of a bitmap fitted into the pixels, never above one image
// pixel per point.
struct BitmapPlacement {
  double scale = 1;
  double x = 0;
  double y = 0;
};
BitmapPlacement bitmap_preview_placement(std::uint32_t image_width, std::uint32_t image_height,
                                         PreviewPixels px, float ppp);

// A sound as the waveform reads it: in memory (interleaved samples at its own rate) or the
// 480-frame peak table of a sound streamed at 48 kHz.
struct WaveformSource {
  const std::vector<float>* samples = nullptr;      // in memory
  const std::vector<audio::Peak>* peaks = nullptr;  // streamed
  std::uint64_t frames = 0;
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
};
inline constexpr std::uint64_t peak_frames = 480;
inline constexpr std::uint64_t max_samples_per_column = 64;
// The minimum and maximum of each of `columns` columns.
std::vector<std::pair<float, float>> waveform_columns(const WaveformSource& sound,
                                                      std::size_t columns);
// "44.1 kHz Stereo 3.00 s".
std::string waveform_caption(const WaveformSource& sound);

// Allocates the preview rectangle and paints it for the selection.
void classic_library_preview(const feature::FeatureContext& fc, ui::ScreenRect rect,
                             ClassicLibraryState& state,
                             const std::optional<LibraryItem>& selection,
                             const core::Document& doc);

}  // namespace kinu::app::panels_classic
