// The sprite sheet export: a frame range laid out in a grid in one PNG, with a JSON description
// of every cell and its duration; both are read back and every cell compared with its frame
// before they replace their targets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "archive/format.hpp"
#include "export/export.hpp"
#include "model.hpp"

namespace kinu::io {

struct SpriteSheetOptions {
  std::filesystem::path path;            // the sheet
  std::filesystem::path json_path;       // the description
  std::optional<std::uint32_t> columns;  // absent: about the square root of the frame count
  double scale = 1.0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // exclusive
  std::uint32_t padding = 0;
  bool transparent = false;
};

inline constexpr std::uint32_t sheet_max_side = 16'384;
inline constexpr std::uint32_t sheet_max_padding = 256;
inline constexpr std::string_view sheet_app_name = product_title;

// The grid of n frames of w × h pixels. Sizes are computed without wrap-around, so a grid past
// the limit says by how much.
struct SheetGrid {
  std::uint32_t frame_width = 0;
  std::uint32_t frame_height = 0;
  std::uint32_t columns = 1;
  std::uint64_t rows = 1;
  std::uint32_t padding = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;

  // The top left corner of frame i's cell: left to right, then top to bottom.
  std::uint64_t cell_x(std::uint64_t i) const {
    return padding + (i % columns) * (std::uint64_t{frame_width} + padding);
  }
  std::uint64_t cell_y(std::uint64_t i) const {
    return padding + (i / columns) * (std::uint64_t{frame_height} + padding);
  }
};

SheetGrid sprite_sheet_grid(std::uint32_t frames, std::uint32_t frame_width,
                            std::uint32_t frame_height, std::optional<std::uint32_t> columns,
                            std::uint32_t padding);

// The description's text in the pretty JSON form: one entry per frame ("frame_0001" for the
// range's first frame counted from 1), then the sheet's image name, size, rate and frame count.
std::string sprite_sheet_description(const SheetGrid& grid, std::uint32_t start,
                                     std::uint32_t frames, const core::Fps& fps,
                                     std::string_view image_name);

ExportResult export_sprite_sheet(const core::Document& doc, const SpriteSheetOptions& options,
                                 ExportProgress& progress);

}  // namespace kinu::io
