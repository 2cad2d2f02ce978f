// The PNG export: one frame of the main timeline, decoded again and compared byte for byte
// before it replaces the target.
#pragma once

#include <cstdint>
#include <filesystem>

#include "export/export.hpp"
#include "model.hpp"

namespace kinu::io {

// The largest side a written PNG is read back with, and so the largest the PNG exports write.
inline constexpr std::uint32_t png_export_max_side = 65'535;

// "PNG size {w}x{h} out of range" for a frame the read-back could not accept; checked on the
// computed size before anything is rendered.
std::expected<void, IoError> check_png_export_size(const ExportSize& size);

// Frame counted from 0; no progress calls, no cancelling.
ExportResult export_png(const core::Document& doc, std::uint32_t frame,
                        const std::filesystem::path& path, bool transparent, double scale);

}  // namespace kinu::io
