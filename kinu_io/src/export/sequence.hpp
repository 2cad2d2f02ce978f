// The PNG sequence export: one numbered PNG per frame of a range, rendered and encoded on a few
// scoped worker threads while the job thread writes and checks the files strictly in order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "export/export.hpp"
#include "model.hpp"

namespace kinu::io {

struct PngSequenceOptions {
  std::filesystem::path folder;  // created with its parents; empty: the current folder
  std::string prefix;
  double scale = 1.0;
  std::uint32_t digits = 4;  // at least this many, padded with zeros, never cut
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // exclusive
  std::uint32_t first_number = 1;
  bool transparent = false;
};

inline constexpr std::uint32_t sequence_max_digits = 65'535;
inline constexpr std::uint32_t sequence_max_workers = 8;

// "{prefix}{number, zero-padded to digits}.png".
std::string sequence_file_name(std::string_view prefix, std::uint64_t number, std::uint32_t digits);

// The prefix a chosen first file's name gives: its stem (the text before the last '.') without
// trailing ASCII digits; "frame_" when nothing remains, "frame" when the path names no file.
std::string sequence_prefix(const std::filesystem::path& chosen);

// One worker when the system reports fewer than two hardware threads, else one fewer than it
// reports, at most 8; never more than there are frames.
std::uint32_t sequence_worker_count(std::uint32_t hardware_threads, std::uint32_t frames);

ExportResult export_png_sequence(const core::Document& doc, const PngSequenceOptions& options,
                                 ExportProgress& progress);

}  // namespace kinu::io
