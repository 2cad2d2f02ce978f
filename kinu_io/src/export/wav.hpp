// The WAV export: the mix of the audio layers over a frame range as a 48 kHz stereo 16-bit
// file, decoded again and checked before it replaces the target.
#pragma once

#include <cstdint>
#include <filesystem>

#include "export/export.hpp"
#include "model.hpp"

namespace kinu::io {

// The range [start, end) in frames counted from 0; no progress calls, no cancelling.
ExportResult export_wav(const core::Document& doc, const std::filesystem::path& path,
                        std::uint32_t start, std::uint32_t end);

}  // namespace kinu::io
