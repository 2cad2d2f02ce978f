// What the looks tests share: a colour as text, the distance between two colours, and a picture
// kept in the folder KINU_LOOKS_SHOTS names, to look at.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "png_file.hpp"
#include "ui/window.hpp"

namespace kinu::app::testing {

using Rgb = std::array<int, 3>;

inline void save_picture(const std::string& name, const ui::WindowImage& picture) {
  if (const char* dir = std::getenv("KINU_LOOKS_SHOTS"); dir != nullptr) {
    EXPECT_TRUE(write_png_file(std::filesystem::path(dir) / (name + ".png"), picture));
  }
}

inline std::string text_of(Rgb c) {
  return "rgb(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) +
         ")";
}

// The largest difference of a channel.
inline int distance(Rgb a, Rgb b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

}  // namespace kinu::app::testing
