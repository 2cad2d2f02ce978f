// Window screenshots written as PNG files by the test programs (the gallery, the icon sheet).
#pragma once

#include <filesystem>

#include "ui/window.hpp"

namespace kinu::app::testing {

// Written under a temporary sibling name, then moved into place; false when either fails.
bool write_png_file(const std::filesystem::path& path, const ui::WindowImage& image);

}  // namespace kinu::app::testing
