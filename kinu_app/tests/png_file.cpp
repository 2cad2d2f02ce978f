// Window screenshots as PNG files.
#include "png_file.hpp"

#include <fstream>

#include "util/png.hpp"

namespace kinu::app::testing {

// Encodes the whole image in memory before touching the disk, so a failed encode leaves no file
// behind.
bool write_png_file(const std::filesystem::path& path, const ui::WindowImage& image) {
  auto png = io::encode_png(image.width, image.height, image.rgba, true);
  if (!png) return false;
  auto tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()),
              static_cast<std::streamsize>(png->size()));
    // Flushing brings buffered write errors to light here, and the scope closes the stream before
    // the rename.
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

}  // namespace kinu::app::testing
