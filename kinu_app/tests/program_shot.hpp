// The studio program run on a saved project until its screenshot is written, in a fresh settings
// and data folder, and the pixels of that screenshot counted by colour.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "archive/save.hpp"
#include "prefs/store.hpp"
#include "util/png.hpp"
#include "util/util.hpp"

namespace kinu::app::testing {

// A folder of its own under the temporary folder; the program's settings and data go there.
inline std::filesystem::path program_shot_folder(const std::string& tag) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("kinu-" + tag + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "config");
  setenv("KINU_CONFIG_DIR", (dir / "config").c_str(), 1);
  setenv("KINU_DATA_DIR", (dir / "data").c_str(), 1);
  setenv("KINU_NO_AUDIO", "", 1);
  return dir;
}

// Saves the preferences and the document, runs the program 12 frames with --screenshot and reads
// the picture back; an error text on the way.
inline std::expected<io::RgbaImage, std::string> program_shot(const std::filesystem::path& dir,
                                                              const prefs::Prefs& prefs,
                                                              const core::Document& doc) {
  if (!prefs::prefs_store(prefs)) return std::unexpected("the preferences were not written");
  const auto project = dir / "shot.kinu";
  const auto saved = io::save_project(doc, project, false, std::nullopt);
  if (!saved) return std::unexpected(io::io_error_text(saved.error()));
  const auto png = dir / "out.png";
  const std::string command = std::string("ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" '") +
                              KINU_PROGRAM_PATH + "' '" + project.string() + "' --screenshot '" +
                              png.string() + "' --frames 12 --exit 2>'" +
                              (dir / "stderr.txt").string() + "'";
  if (std::system(command.c_str()) != 0) return std::unexpected("the program failed");
  std::ifstream in(png, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  auto image = io::decode_png(bytes, 4096);
  if (!image) return std::unexpected(io::io_error_text(image.error()));
  return std::move(*image);
}

// Pixels of exactly this opaque colour.
inline std::size_t count_rgb(const io::RgbaImage& image, std::uint8_t r, std::uint8_t g,
                             std::uint8_t b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    if (image.rgba[i] == r && image.rgba[i + 1] == g && image.rgba[i + 2] == b) ++n;
  }
  return n;
}

}  // namespace kinu::app::testing
