// Draws the program's logo (kinu_app/src/logo/logo.png): a 256 × 256 tile with rounded,
// fully transparent corners, a dark red ground and a light pink mark, a ball leaving a
// trail of two fainter copies along its arc. Written as straight RGBA, 8 bits per
// channel, not interlaced, in one image-data chunk.
//
//   kinu_make_logo OUT.png
#include <cairo.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int side = 256;
constexpr double corner_radius = 46;
constexpr double pi = std::numbers::pi;

void rounded_square(cairo_t* cr, double x, double y, double size, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + size - r, y + r, r, -pi / 2, 0);
  cairo_arc(cr, x + size - r, y + size - r, r, 0, pi / 2);
  cairo_arc(cr, x + r, y + size - r, r, pi / 2, pi);
  cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

void draw(cairo_t* cr) {
  // The ground: dark red, a little lighter at the top.
  rounded_square(cr, 0, 0, side, corner_radius);
  cairo_pattern_t* ground = cairo_pattern_create_linear(0, 0, 0, side);
  cairo_pattern_add_color_stop_rgb(ground, 0, 0x8e / 255.0, 0x1b / 255.0, 0x2c / 255.0);
  cairo_pattern_add_color_stop_rgb(ground, 1, 0x5c / 255.0, 0x0e / 255.0, 0x1b / 255.0);
  cairo_set_source(cr, ground);
  cairo_fill(cr);
  cairo_pattern_destroy(ground);

  const double pink[3] = {0xf8 / 255.0, 0xc8 / 255.0, 0xd4 / 255.0};
  // The arc the ball travels, from the lower left over to the upper right.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 7);
  cairo_set_source_rgba(cr, pink[0], pink[1], pink[2], 0.55);
  cairo_move_to(cr, 44, 206);
  cairo_curve_to(cr, 80, 120, 130, 86, 178, 82);
  cairo_stroke(cr);
  // A ground line under the path.
  cairo_set_line_width(cr, 9);
  cairo_set_source_rgb(cr, pink[0], pink[1], pink[2]);
  cairo_move_to(cr, 40, 214);
  cairo_line_to(cr, 216, 214);
  cairo_stroke(cr);
  // Two fading copies of the ball, then the ball itself.
  struct Ball {
    double x, y, r, alpha;
  };
  constexpr Ball balls[] = {{80, 142, 15, 0.45}, {123, 101, 21, 0.7}, {182, 84, 32, 1.0}};
  for (const Ball& b : balls) {
    cairo_arc(cr, b.x, b.y, b.r, 0, 2 * pi);
    cairo_set_source_rgba(cr, pink[0], pink[1], pink[2], b.alpha);
    cairo_fill(cr);
  }
}

// Cairo's premultiplied native-endian words to straight RGBA bytes.
std::vector<std::uint8_t> straight_rgba(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(side) * side * 4);
  for (int y = 0; y < side; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < side; ++x) {
      const std::uint32_t p = row[x];
      const unsigned a = p >> 24;
      unsigned c[3] = {p >> 16 & 0xff, p >> 8 & 0xff, p & 0xff};
      std::uint8_t* o = out.data() + (static_cast<std::size_t>(y) * side + x) * 4;
      for (int k = 0; k < 3; ++k)
        o[k] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (c[k] * 255 + a / 2) / a));
      o[3] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
}

bool write_png(const char* path, const std::vector<std::uint8_t>& rgba) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  // A buffer larger than the compressed picture keeps the image data in one chunk.
  png_set_compression_buffer_size(png, 1 << 20);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < side; ++y)
    png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * side * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kinu_make_logo OUT.png\n", stderr);
    return 2;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_destroy(cr);
  const std::vector<std::uint8_t> rgba = straight_rgba(surface);
  cairo_surface_destroy(surface);
  if (!write_png(argv[1], rgba)) {
    std::fprintf(stderr, "kinu_make_logo: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
