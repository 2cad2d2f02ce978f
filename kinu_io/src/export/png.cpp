// The PNG export.
#include "export/png.hpp"

#include "archive/read.hpp"
#include "util/png.hpp"

namespace kinu::io {

std::expected<void, IoError> check_png_export_size(const ExportSize& size) {
  if (size.width > png_export_max_side || size.height > png_export_max_side) {
    return std::unexpected(IoError::format("PNG size " + std::to_string(size.width) + "x" +
                                           std::to_string(size.height) + " out of range"));
  }
  return {};
}

ExportResult export_png(const core::Document& doc, std::uint32_t frame,
                        const std::filesystem::path& path, bool transparent, double scale) {
  if (auto ok = check_export_range(doc.root.layers, frame, frame + 1); !ok)
    return std::unexpected(ok.error());
  if (auto ok = check_export_scale(scale); !ok) return std::unexpected(ok.error());
  if (auto ok = check_png_export_size(export_frame_size(doc.stage, scale)); !ok)
    return std::unexpected(ok.error());

  render::RenderCache cache = render::new_render_cache();
  auto image = render_export_frame(doc, cache, frame, transparent, scale);
  if (!image) return std::unexpected(image.error());
  auto png = encode_png(image->width, image->height, image->rgba, false);
  if (!png) return std::unexpected(png.error());

  // The file is checked under its temporary name, so a failed check leaves the old target alone.
  const auto verify = [&](const std::filesystem::path& temp) -> std::expected<void, IoError> {
    auto written = read_whole_file_bytes(temp);
    if (!written) return std::unexpected(written.error());
    auto decoded = decode_png(*written, png_export_max_side);
    if (!decoded) return std::unexpected(decoded.error());
    if (decoded->width != image->width || decoded->height != image->height ||
        decoded->rgba != image->rgba) {
      return std::unexpected(
          IoError::format("Verification failed: the written PNG differs from the render."));
    }
    return {};
  };
  if (auto ok = write_export_file(path, *png, verify); !ok) return std::unexpected(ok.error());

  ExportReport report;
  report.files = {path};
  report.frames = 1;
  report.width = image->width;
  report.height = image->height;
  report.verified = true;
  report.notes = cache.notes;
  return report;
}

}  // namespace kinu::io
