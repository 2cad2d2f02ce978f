// The logo: the stored picture, its straight pixels, the Lanczos-3 resampler against its
// worked numbers, the per-side textures and the window icon read back from the window.
#include "logo/logo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>

#include "ui_harness.hpp"

namespace kinu::app::logo {
namespace {

// Reads a big-endian number, the byte order of PNG. Each of the upper bytes is widened before its
// shift, so the top one cannot run into the sign bit of an int. The caller must make sure that
// four bytes are there.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Rows follow each other without gaps, four bytes to a pixel: in a picture of side 256, pixel (20,
// 128) starts at byte (128 * 256 + 20) * 4 = 131152.
std::array<std::uint8_t, 4> pixel(const LogoPixels& p, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* at = p.rgba.data() + (std::size_t{y} * p.side + x) * 4;
  return {at[0], at[1], at[2], at[3]};
}

TEST(LogoPicture, StoredAsOneChunkOfNonInterlacedRgba) {
  const auto png = embedded_png();
  // 33 bytes are the 8-byte signature and the whole IHDR chunk of 25, so the fixed offsets read
  // below stay inside the data.
  ASSERT_GT(png.size(), 33u);
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_EQ(std::memcmp(png.data(), signature, 8), 0);
  int image_chunks = 0;
  // Walks the chunks from just after the signature. The condition keeps the length and type
  // fields, 8 bytes together, within the data.
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = be32(png, at);
    const std::string type(reinterpret_cast<const char*>(png.data() + at + 4), 4);
    if (type == "IHDR") {
      // A chunk's data starts 8 bytes in: width, then height, then single bytes from offset 16 on.
      EXPECT_EQ(be32(png, at + 8), 256u);
      EXPECT_EQ(be32(png, at + 12), 256u);
      EXPECT_EQ(png[at + 16], 8) << "bits per channel";
      EXPECT_EQ(png[at + 17], 6) << "colour type RGBA";
      EXPECT_EQ(png[at + 20], 0) << "not interlaced";
    }
    if (type == "IDAT") ++image_chunks;
    // 12 covers the length, type and checksum fields, which the stored length leaves out. IHDR has
    // 13 data bytes, so the walk goes from 8 to 33.
    at += 12 + length;
  }
  EXPECT_EQ(image_chunks, 1);
}

TEST(LogoPicture, DecodesToADarkRedTileWithTransparentCornersAndAPinkMark) {
  const auto logo = logo_pixmap();
  ASSERT_TRUE(logo.has_value());
  EXPECT_EQ(logo->side, 256u);
  ASSERT_EQ(logo->rgba.size(), 256u * 256 * 4);
  // The four outermost pixels, and one a little further in to show that the corner is really
  // rounded.
  for (auto [x, y] : {std::pair{0u, 0u}, {255u, 0u}, {0u, 255u}, {255u, 255u}, {3u, 3u}}) {
    SCOPED_TRACE(::testing::Message() << "corner pixel " << x << ", " << y);
    EXPECT_EQ(pixel(*logo, x, y), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  }
  const auto ground = pixel(*logo, 20, 128);
  EXPECT_EQ(ground[3], 255);
  // Ranges and ratios describe the colour without fixing exact bytes: with red at 120, green must
  // be below 40 and blue below 60.
  EXPECT_GT(ground[0], 80);
  EXPECT_LT(ground[0], 160);
  EXPECT_LT(ground[1], ground[0] / 3);
  EXPECT_LT(ground[2], ground[0] / 2);
  const auto mark = pixel(*logo, 182, 84);
  EXPECT_EQ(mark[3], 255);
  EXPECT_GT(mark[0], 230);
  EXPECT_GT(mark[1], 180);
  EXPECT_GT(mark[2], 190);

  const auto icon = window_icon(256);
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 256u);
  EXPECT_EQ(icon->height, 256u);
  // At the picture's own size the icon has the very same bytes.
  EXPECT_EQ(icon->rgba, logo->rgba);

  // Begins like a PNG but breaks off inside the signature.
  const std::uint8_t garbage[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_FALSE(decode_logo_png(garbage).has_value()) << "a picture that fails to decode is absent";
}

TEST(LogoPixels, StraightColoursAreRoundedBackFromPremultiplied) {
  struct Case {
    const char* name;
    std::array<std::uint8_t, 4> premultiplied, straight;
  };
  // Each colour is divided by alpha / 255, has 0.5 added, is limited to 255 and then truncated. In
  // the last case 200 / (100 / 255) = 510 is cut to 255, while 50 gives 127.5 + 0.5 = 128.
  const Case cases[] = {
      {"opaque: copied", {10, 200, 30, 255}, {10, 200, 30, 255}},
      {"transparent: all zero", {7, 8, 9, 0}, {0, 0, 0, 0}},
      {"half", {64, 32, 0, 128}, {128, 64, 0, 128}},  // 64 / (128 / 255) + 0.5 = 128.0
      {"rounded", {1, 2, 3, 3}, {85, 170, 255, 3}},   // 85.5 truncates to 85
      {"above alpha: limited", {200, 100, 50, 100}, {255, 255, 128, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = straight_rgba_from_pixmap(c.premultiplied);
    EXPECT_EQ((std::array<std::uint8_t, 4>{out[0], out[1], out[2], out[3]}), c.straight);
  }
  const std::uint8_t straight[] = {200, 100, 50, 51, 9, 9, 9, 0};
  const auto f = rgba8_to_premultiplied_f32(straight);
  ASSERT_EQ(f.size(), 2u);
  // Colours keep the 0 to 255 scale while alpha becomes 0 to 1: 51 / 255 = 0.2 and 200 * 0.2 = 40.
  // The second pixel loses its colour, 9, because its alpha is 0.
  EXPECT_FLOAT_EQ(f[0].r, 40);
  EXPECT_FLOAT_EQ(f[0].g, 20);
  EXPECT_FLOAT_EQ(f[0].b, 10);
  EXPECT_FLOAT_EQ(f[0].a, 0.2f);
  EXPECT_FLOAT_EQ(f[1].r, 0);
  EXPECT_FLOAT_EQ(f[1].a, 0);
}

TEST(LogoResampler, KernelValues) {
  EXPECT_FLOAT_EQ(lanczos3_weight(0), 1);
  // At 0 the formula would divide 0 by 0, so inputs this close to it give 1 directly.
  EXPECT_FLOAT_EQ(lanczos3_weight(0.0000005f), 1);
  EXPECT_NEAR(lanczos3_weight(0.5f), 0.6079f, 1e-4);  // 3·sin(π/2)·sin(π/6) / (π/2)²
  EXPECT_NEAR(lanczos3_weight(1), 0, 1e-6);
  EXPECT_NEAR(lanczos3_weight(1.5f), -0.1351f, 1e-4);
  // Compared without a tolerance: from 3 outward the weight is cut to exactly 0. At 1 it comes
  // from a sine and is only close to 0.
  EXPECT_EQ(lanczos3_weight(3), 0);
  EXPECT_EQ(lanczos3_weight(3.25f), 0);
}

TEST(LogoResampler, HalvingSpansFourteenSamplesCutAndRenormalisedAtTheBorders) {
  const auto weights = resample_weights(256, 128);
  ASSERT_EQ(weights.size(), 128u);
  auto sum = [](const std::vector<float>& w) { return std::accumulate(w.begin(), w.end(), 0.0f); };
  // Inside: ratio 2, scale 2, radius 6: index i reads 2i − 6 to 2i + 7, the outer two at weight 0.
  for (std::uint32_t i : {3u, 20u, 64u, 124u}) {
    SCOPED_TRACE(::testing::Message() << "index " << i);
    const FilterWeights& fw = weights[i];
    EXPECT_EQ(fw.first, 2 * i - 6);
    ASSERT_EQ(fw.weights.size(), 14u);
    // Output i is centred at 2i + 1 in source pixels and the first sample at 2i - 5.5. The
    // distance of 6.5, divided by the scale 2, is 3.25, which is beyond the kernel's reach.
    EXPECT_EQ(fw.weights.front(), 0);
    EXPECT_EQ(fw.weights.back(), 0);
    EXPECT_NEAR(sum(fw.weights), 1, 1e-6);
    // The centre lies midway between the two middle samples, so the weights mirror each other.
    for (std::size_t k = 0; k < 14; ++k) EXPECT_NEAR(fw.weights[k], fw.weights[13 - k], 1e-6);
    EXPECT_NEAR(fw.weights[6], fw.weights[7], 1e-6);
    EXPECT_GT(fw.weights[6], 0.3f);
  }
  // At the borders the span is cut at the first and last sample, and normalised again.
  const FilterWeights& first = weights[0];
  EXPECT_EQ(first.first, 0u);
  ASSERT_EQ(first.weights.size(), 8u);
  float raw[8];
  float raw_sum = 0;
  // Output 0 is centred between samples 0 and 1, so their distances are both 0.5 / 2 = 0.25, and
  // sample 7 is at 3.25 with weight 0. The assignment inside the sum keeps each raw weight for the
  // comparison below.
  for (int j = 0; j < 8; ++j)
    raw_sum += raw[j] = lanczos3_weight(std::abs((static_cast<float>(j) - 0.5f) / 2));
  for (int j = 0; j < 8; ++j)
    EXPECT_NEAR(first.weights[static_cast<std::size_t>(j)], raw[j] / raw_sum, 1e-6);
  const FilterWeights& last = weights[127];
  // 2 * 127 - 6 = 248, which leaves samples 248 to 255: the mirror image of the first span.
  EXPECT_EQ(last.first, 248u);
  ASSERT_EQ(last.weights.size(), 8u);
  for (std::size_t k = 0; k < 8; ++k) EXPECT_NEAR(last.weights[k], first.weights[7 - k], 1e-6);
}

TEST(LogoResampler, TransparencyStaysEmptyAndOvershootIsLimited) {
  // 48 × 4: transparent on the left, opaque white from column 16, black from column 32.
  constexpr std::uint32_t w = 48, h = 4;
  std::vector<std::uint8_t> src(std::size_t{w} * h * 4, 0);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 16; x < w; ++x) {
      std::uint8_t* p = src.data() + (std::size_t{y} * w + x) * 4;
      const std::uint8_t v = x < 32 ? 255 : 0;
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  const auto out = resample_rgba_lanczos3(src, w, h, 24, 2);
  ASSERT_EQ(out.size(), 24u * 2 * 4);
  // Reads from the first output row only; the source rows are all alike.
  auto at = [&](std::uint32_t x) {
    return std::array<std::uint8_t, 4>{out[x * 4], out[x * 4 + 1], out[x * 4 + 2], out[x * 4 + 3]};
  };
  // Column 3 reads source columns 0 to 13, all of them before the first opaque one at 16.
  for (std::uint32_t x = 0; x < 4; ++x) {
    SCOPED_TRACE(::testing::Message() << "column " << x);
    EXPECT_EQ(at(x), (std::array<std::uint8_t, 4>{0, 0, 0, 0}))
        << "beyond the filter's reach of any colour";
  }
  // A negative lobe pushes the white two samples before the black edge above 255 and the
  // black after it below 0: both are limited, not wrapped.
  EXPECT_EQ(at(14), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  // Centred at source position 35. White column 31 lies at distance 1.75, where the weight is
  // negative and outweighs the small positive ones of columns 29 and 30. All the columns read are
  // opaque, so alpha stays 255.
  EXPECT_EQ(at(17), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));

  // One faint pixel in a transparent field: its filtered alpha rounds to 0, so the pixel is
  // (0, 0, 0, 0) although its colour sums are not.
  std::vector<std::uint8_t> faint(std::size_t{8} * 8 * 4, 0);
  // Red is above alpha on purpose, so the colour sums stay clearly above 0. The pixel's largest
  // weight is about 0.45 on each axis, so alpha 1 comes to about 0.2 and rounds to 0.
  faint[(3 * 8 + 3) * 4 + 0] = 255;
  faint[(3 * 8 + 3) * 4 + 3] = 1;
  const auto faded = resample_rgba_lanczos3(faint, 8, 8, 4, 4);
  for (std::size_t i = 0; i < faded.size(); ++i) EXPECT_EQ(faded[i], 0) << "byte " << i;
}

TEST(LogoResampler, SameSizeGivesThePictureBackAndTheLogoHalvesCleanly) {
  const auto logo = logo_pixmap();
  ASSERT_TRUE(logo.has_value());
  // At ratio 1 each output pixel is centred on one sample and the others lie at whole distances,
  // where the kernel is 0, so every byte must come back.
  EXPECT_EQ(resample_rgba_lanczos3(logo->rgba, 256, 256, 256, 256), logo->rgba);
  const auto half = resample_rgba_lanczos3(logo->rgba, 256, 256, 128, 128);
  ASSERT_EQ(half.size(), 128u * 128 * 4);
  const auto ground = pixel(*logo, 20, 128);
  // Pixel (10, 64) of the half-size picture matches (20, 128) of the full one.
  const std::uint8_t* p = half.data() + (std::size_t{64} * 128 + 10) * 4;
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(p[k], ground[static_cast<std::size_t>(k)], 2) << "inside the plain ground";
  // Byte 3 is the alpha of the top left pixel.
  EXPECT_EQ(half[3], 0) << "the corner stays transparent";
}

TEST(LogoTexture, SideInDevicePixelsBetweenEightAndTheWholePicture) {
  struct Case {
    float size, ppp;
    std::uint32_t side;
  };
  // Size times scale, rounded to whole pixels (10.25 * 2 = 20.5 gives 21) and held between 8 and
  // 256. 1e30 * 1e30 overflows to infinity and ends at 256. NaN must be dealt with before the
  // conversion to an integer, which has no defined result for it.
  const Case cases[] = {{64, 1.5f, 96},        {64, 2, 128},       {2, 1, 8},
                        {300, 1, 256},         {10.25f, 2, 21},    {-5, 1, 8},
                        {std::nanf(""), 1, 8}, {1e30f, 1e30f, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " points at " << c.ppp);
    EXPECT_EQ(logo_texture_side(c.size, c.ppp), c.side);
  }
}

TEST(LogoTexture, MadeOncePerSideAndPaintedAsASquare) {
  if (!testing::have_display()) GTEST_SKIP() << "no display";
  // Holds one entry per request, including those answered from the cache, so its order follows the
  // calls below.
  std::vector<std::pair<std::string, std::uint32_t>> made;
  bool still_cached = false;
  bool reused = false;
  std::string error;
  const auto image = testing::screenshot_window(
      "logo_texture", 6,
      [&](int frame, ui::Context& ctx) {
        auto note = [&](float size) {
          const auto texture = logo_texture(ctx, size);
          if (texture) made.emplace_back(texture->name(), texture->width());
          return texture;
        };
        // A new zoom shows in the next frame: frame 2 asks at 1.5, frame 3 at 2, and painting from
        // frame 4 on happens at 1.
        if (frame == 1) ctx.set_zoom_factor(1.5f);
        if (frame == 2) {
          const auto first = note(64);
          // Compares ids, because a texture made anew would have the same name and width.
          reused = first && note(64)->id() == first->id();
          ctx.set_zoom_factor(2);
        }
        if (frame == 3) {
          note(64);
          // The cache key includes the side, so the 128-pixel texture made just before does not
          // replace this entry.
          still_cached =
              ctx.memory().get<ui::TextureHandle>(ui::make_id(texture_key, 96)).has_value();
          note(2);
          note(300);
          ctx.set_zoom_factor(1);
        }
        if (frame >= 4) {
          testing::begin_test_panel(ctx, "logo", ctx.screen_rect());
          const ui::Painter painter = ui::Painter::current(ctx).with_clip_rect(ctx.screen_rect());
          // An even grey under the logo shows where nothing was painted over it.
          painter.rect_filled(ctx.screen_rect(), {}, ui::Color::gray(100));
          paint_logo(painter, 100, 100, 128);
          testing::end_test_panel(ctx);
        }
      },
      &error);
  ASSERT_TRUE(image.has_value()) << error;
  // The sides follow from the zoom: 64 * 1.5 = 96 twice, then 64 * 2 = 128, 2 * 2 = 4 raised to 8,
  // and 300 * 2 = 600 cut to 256.
  const std::vector<std::pair<std::string, std::uint32_t>> want{{"velmora-logo-96", 96},
                                                                {"velmora-logo-96", 96},
                                                                {"velmora-logo-128", 128},
                                                                {"velmora-logo-8", 8},
                                                                {"velmora-logo-256", 256}};
  EXPECT_EQ(made, want);
  EXPECT_TRUE(reused) << "the second ask at the same side gets the cached texture";
  EXPECT_TRUE(still_cached) << "the 96-pixel texture stays cached";
  const testing::Pixels px{*image};
  EXPECT_EQ(px.grey(101, 101), 100) << "the rounded corner shows what lies under it";
  // Half of (20, 128), the ground pixel checked in the full picture.
  const auto ground = px.at(100 + 10, 100 + 64);
  EXPECT_GT(ground[0], 80);
  EXPECT_LT(ground[1], ground[0] / 3);
  const auto mark = px.at(100 + 91, 100 + 42);  // the ball, at half the picture's size
  EXPECT_GT(mark[0], 230);
  EXPECT_GT(mark[1], 180);
  // The square ends at 100 + 128 = 228, so column 240 is outside it.
  EXPECT_EQ(px.grey(100 + 140, 100 + 64), 100) << "nothing outside the square";
}

TEST(LogoWindowIcon, SetAtStartUpAndReadBackFromTheWindow) {
  if (!testing::have_display()) GTEST_SKIP() << "no display";
  std::optional<ui::IconImage> held;
  testing::FrameScript script;
  script.icon = window_icon(256);
  // Runs once the window exists and reads the icon back from it, not from the script.
  script.created = [&](ui::CreationContext& c) { held = ui::window_system_icon(c.window); };
  // Returning false ends the run at its first frame; the icon has been read by then.
  script.draw = [](int, ui::Context&, ui::WindowFrame&) { return false; };
  std::string error;
  ASSERT_TRUE(testing::run_window("logo_window_icon", script, &error)) << error;
  ASSERT_TRUE(held.has_value()) << "the window has an icon";
  EXPECT_EQ(held->width, 256u);
  EXPECT_EQ(held->height, 256u);
  // A plain comparison, so a failure does not print the 262144 bytes of each picture.
  EXPECT_TRUE(held->rgba == logo_pixmap()->rgba) << "the window holds the logo's pixels";

  // Without one the window keeps the toolkit's default, which is no icon of ours.
  std::optional<ui::IconImage> none;
  testing::FrameScript plain;
  plain.created = [&](ui::CreationContext& c) { none = ui::window_system_icon(c.window); };
  plain.draw = [](int, ui::Context&, ui::WindowFrame&) { return false; };
  ASSERT_TRUE(testing::run_window("logo_no_icon", plain, &error)) << error;
  // Shows that the icon read back above came from the script, and that a window does not get it by
  // itself.
  EXPECT_FALSE(none.has_value());
}

}  // namespace
}  // namespace kinu::app::logo
