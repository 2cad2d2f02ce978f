// The sprite sheet export: grid, description, rendering into the sheet and the check of both
// files under their temporary names.
#include "export/sheet.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "archive/format.hpp"
#include "archive/fs.hpp"
#include "archive/read.hpp"
#include "codec/manifest.hpp"
#include "json.hpp"
#include "util/png.hpp"

namespace kinu::io {

namespace {

using u128 = unsigned __int128;

std::uint64_t saturated(u128 v) {
  return v > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(v);
}

// {"x", "y", "w", "h"} in that order.
void write_box(PrettyJsonWriter& w, std::uint64_t x, std::uint64_t y, std::uint64_t width,
               std::uint64_t height) {
  w.pretty_map_entry_u64("x", x);
  w.pretty_map_entry_u64("y", y);
  w.pretty_map_entry_u64("w", width);
  w.pretty_map_entry_u64("h", height);
}

std::string entry_name(std::uint64_t frame_number) {
  std::string digits = std::to_string(frame_number);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return "frame_" + digits;
}

}  // namespace

SheetGrid sprite_sheet_grid(std::uint32_t frames, std::uint32_t frame_width,
                            std::uint32_t frame_height, std::optional<std::uint32_t> columns,
                            std::uint32_t padding) {
  SheetGrid g;
  g.frame_width = frame_width;
  g.frame_height = frame_height;
  std::uint32_t c = 0;
  if (columns) {
    c = *columns;
  } else {
    const double root = std::ceil(std::sqrt(static_cast<double>(frames)));
    c = root >= 4294967295.0 ? UINT32_MAX : static_cast<std::uint32_t>(std::max(root, 0.0));
  }
  c = std::clamp<std::uint32_t>(c, 1, std::max(frames, 1u));
  g.columns = c;
  g.rows = (std::uint64_t{frames} + c - 1) / c;
  g.padding = std::min(padding, sheet_max_padding);
  g.width = saturated(u128{c} * frame_width + (u128{c} + 1) * g.padding);
  g.height = saturated(u128{g.rows} * frame_height + (u128{g.rows} + 1) * g.padding);
  return g;
}

std::string sprite_sheet_description(const SheetGrid& grid, std::uint32_t start,
                                     std::uint32_t frames, const core::Fps& fps,
                                     std::string_view image_name) {
  const double duration_ms = static_cast<double>(fps.den) * 1000.0 / static_cast<double>(fps.num);
  PrettyJsonWriter w;
  w.pretty_map_entry_sprite_frames("frames", frames, [&](PrettyJsonWriter& frame, std::size_t i) {
    frame.pretty_map_entry_str("filename", entry_name(std::uint64_t{start} + i + 1));
    frame.pretty_map_entry_object("frame", [&](PrettyJsonWriter& box) {
      write_box(box, grid.cell_x(i), grid.cell_y(i), grid.frame_width, grid.frame_height);
    });
    frame.pretty_map_entry_f64("duration_ms", duration_ms);
  });
  w.pretty_map_entry_object("meta", [&](PrettyJsonWriter& meta) {
    meta.pretty_map_entry_str("app", sheet_app_name);
    meta.pretty_map_entry_str("version", project_app_version);
    meta.pretty_map_entry_str("image", image_name);
    meta.pretty_map_entry_object(
        "size", [&](PrettyJsonWriter& box) { write_box(box, 0, 0, grid.width, grid.height); });
    meta.pretty_map_entry_str("fps", std::to_string(fps.num) + "/" + std::to_string(fps.den));
    meta.pretty_map_entry_u32("frame_count", frames);
  });
  return w.finish();
}

namespace {

std::expected<void, IoError> check_cells(const SheetGrid& grid,
                                         std::span<const std::uint8_t> sheet_png,
                                         std::string_view description,
                                         const std::vector<std::string>& digests) {
  auto decoded = decode_png(sheet_png, sheet_max_side);
  if (!decoded) return std::unexpected(decoded.error());
  if (decoded->width != grid.width || decoded->height != grid.height) {
    return std::unexpected(IoError::format("Sprite sheet verification failed: wrong atlas size."));
  }
  auto parsed = parse_json_value(description);
  if (!parsed) return std::unexpected(IoError::format("JSON verify: " + parsed.error().text()));
  const JsonValue& entries = json_member(*parsed, "frames");
  if (entries.kind() != core::json::Kind::array)
    return std::unexpected(IoError::format("JSON verify: no frames array"));
  if (entries.as_array().size() != digests.size()) {
    return std::unexpected(
        IoError::format("Sprite sheet verification failed: JSON frame count mismatch."));
  }
  const std::uint64_t w = grid.frame_width;
  const std::uint64_t h = grid.frame_height;
  std::vector<std::uint8_t> cell(static_cast<std::size_t>(w * h * 4));
  for (std::size_t i = 0; i < digests.size(); ++i) {
    const auto failed = [&] {
      return std::unexpected(IoError::format("Sprite sheet verification failed at frame " +
                                             std::to_string(i + 1) + "."));
    };
    const JsonValue& frame = json_member(entries.as_array()[i], "frame");
    const JsonValue& x = json_member(frame, "x");
    const JsonValue& y = json_member(frame, "y");
    if (x.kind() != core::json::Kind::unsigned_integer ||
        y.kind() != core::json::Kind::unsigned_integer)
      return failed();
    const std::uint64_t cx = x.as_unsigned();
    const std::uint64_t cy = y.as_unsigned();
    if (cx > decoded->width || w > decoded->width - cx || cy > decoded->height ||
        h > decoded->height - cy)
      return failed();
    for (std::uint64_t row = 0; row < h; ++row) {
      const std::uint8_t* src = decoded->rgba.data() + ((cy + row) * decoded->width + cx) * 4;
      std::memcpy(cell.data() + row * w * 4, src, static_cast<std::size_t>(w * 4));
    }
    if (sha256_hex(std::span<const std::uint8_t>(cell)) != digests[i]) return failed();
  }
  return {};
}

std::span<const std::uint8_t> text_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

ExportResult export_sprite_sheet(const core::Document& doc, const SpriteSheetOptions& options,
                                 ExportProgress& progress) {
  if (auto ok = check_export_range(doc.root.layers, options.start, options.end); !ok)
    return std::unexpected(ok.error());
  if (auto ok = check_export_scale(options.scale); !ok) return std::unexpected(ok.error());
  // The second file would replace the first: a sheet named like its description.
  if (options.json_path.lexically_normal() == options.path.lexically_normal()) {
    return std::unexpected(IoError::format(
        "The sprite sheet and its JSON description cannot have the same file name; choose a name ending in .png."));
  }
  const std::uint32_t n = options.end - options.start;
  // Every cell's size follows from the stage and the scale: the limit is known before any render.
  const ExportSize size = export_frame_size(doc.stage, options.scale);
  const SheetGrid grid =
      sprite_sheet_grid(n, size.width, size.height, options.columns, options.padding);
  if (grid.width > sheet_max_side || grid.height > sheet_max_side) {
    return std::unexpected(IoError::format(
        "The sheet would be " + std::to_string(grid.width) + "x" + std::to_string(grid.height) +
        " pixels (max 16384). Reduce the scale, the frame range or change the "
        "columns."));
  }

  const std::size_t stride = static_cast<std::size_t>(grid.width) * 4;
  std::vector<std::uint8_t> sheet;
  try {
    sheet.assign(stride * static_cast<std::size_t>(grid.height), 0);
  } catch (const std::bad_alloc&) {
    return std::unexpected(frame_memory_error(grid.width, grid.height));
  }

  render::RenderCache cache = render::new_render_cache();
  std::vector<std::string> digests;
  digests.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!progress.report(i, n)) return std::unexpected(IoError::cancelled());
    auto frame =
        render_export_frame(doc, cache, options.start + i, options.transparent, options.scale);
    if (!frame) return std::unexpected(frame.error());
    assert(frame->width == grid.frame_width && frame->height == grid.frame_height &&
           "every frame has the size export_frame_size gives");
    const std::size_t row_bytes = static_cast<std::size_t>(frame->width) * 4;
    const std::size_t x = static_cast<std::size_t>(grid.cell_x(i));
    const std::size_t y = static_cast<std::size_t>(grid.cell_y(i));
    for (std::size_t row = 0; row < frame->height; ++row) {
      std::memcpy(sheet.data() + (y + row) * stride + x * 4, frame->rgba.data() + row * row_bytes,
                  row_bytes);
    }
    digests.push_back(sha256_hex(std::span<const std::uint8_t>(frame->rgba)));
  }
  (void)progress.report(n, n);

  auto png = encode_png(static_cast<std::uint32_t>(grid.width),
                        static_cast<std::uint32_t>(grid.height), sheet, false);
  if (!png) return std::unexpected(png.error());
  sheet = {};
  const std::string description =
      sprite_sheet_description(grid, options.start, n, doc.stage.fps, file_name_text(options.path));

  // Both files are checked under their temporary names; only then do they replace the targets.
  // The check of the sheet's temporary file writes the description beside it, which waits under
  // its own temporary name until the sheet is in place.
  std::optional<ExportTemp> json_temp;
  const auto verify = [&](const std::filesystem::path& png_temp) -> std::expected<void, IoError> {
    auto written = write_export_temp(options.json_path, text_bytes(description));
    if (!written) return std::unexpected(written.error());
    json_temp.emplace(std::move(*written));
    auto png_back = read_whole_file_bytes(png_temp);
    if (!png_back) return std::unexpected(png_back.error());
    auto json_back = read_whole_file(json_temp->path());
    if (!json_back) return std::unexpected(json_back.error());
    return check_cells(grid, *png_back, *json_back, digests);
  };
  if (auto ok = write_export_file(options.path, *png, verify); !ok)
    return std::unexpected(ok.error());
  if (auto ok = json_temp->replace(options.json_path); !ok) return std::unexpected(ok.error());

  ExportReport report;
  report.files = {options.path, options.json_path};
  report.notes = cache.notes;
  report.frames = n;
  report.width = static_cast<std::uint32_t>(grid.width);
  report.height = static_cast<std::uint32_t>(grid.height);
  report.verified = true;
  return report;
}

}  // namespace kinu::io
