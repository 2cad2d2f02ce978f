// Small builders for render tests: shapes, scene items, documents with image assets, and the
// pixel checks of tiny grids.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render.hpp"

namespace kinu::render::testing {

inline core::Paint solid(core::Rgba8 c) { return core::Paint{core::Paint::Solid{c}}; }

// A closed polygon contour of straight segments.
inline core::Contour polygon(std::initializer_list<core::Pt> points, bool closed = true) {
  core::Contour c;
  std::uint32_t id = 0;
  for (const core::Pt p : points) c.nodes.push_back(core::PathNode{id++, p, {}, {}, 1.0f});
  c.closed = closed;
  return c;
}

inline core::Contour rect_contour(double x0, double y0, double x1, double y1) {
  return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

inline core::SharedElement element(core::VectorPath path) {
  return std::make_shared<core::Element>(core::Element{std::move(path)});
}

inline core::SharedElement filled_rect(double x0, double y0, double x1, double y1, core::Rgba8 c) {
  core::VectorPath p;
  p.contours.push_back(rect_contour(x0, y0, x1, y1));
  p.fill = solid(c);
  return element(std::move(p));
}

inline core::StrokeStyle stroke_style(double width, core::Rgba8 c) {
  core::StrokeStyle s;
  s.paint = solid(c);
  s.width = width;
  s.cap = core::LineCap::Butt;
  s.join = core::LineJoin::Miter;
  return s;
}

inline core::EvalItem item(core::SharedElement e, std::uint32_t pass_key = 1) {
  core::EvalItem it;
  it.element = std::move(e);
  it.pass = pass_key;
  return it;
}

inline Pixmap blank(std::uint32_t w, std::uint32_t h, core::Rgba8 premultiplied = {}) {
  Pixmap p = *Pixmap::create(w, h);
  p.fill(premultiplied);
  return p;
}

inline constexpr core::Rgba8 white{255, 255, 255, 255};
inline constexpr core::Rgba8 black{0, 0, 0, 255};
inline constexpr core::Rgba8 red{255, 0, 0, 255};
inline constexpr core::Rgba8 green{0, 255, 0, 255};
inline constexpr core::Rgba8 blue{0, 0, 255, 255};
inline constexpr core::Rgba8 clear{0, 0, 0, 0};

// Rows of premultiplied pixels, top first.
inline void expect_pixels(const Pixmap& p, const std::vector<std::vector<core::Rgba8>>& rows) {
  ASSERT_EQ(p.height(), rows.size());
  for (std::uint32_t y = 0; y < p.height(); ++y) {
    ASSERT_EQ(p.width(), rows[y].size());
    for (std::uint32_t x = 0; x < p.width(); ++x) {
      SCOPED_TRACE(::testing::Message() << "pixel " << x << "," << y);
      EXPECT_EQ(p.pixel(x, y), rows[y][x]);
    }
  }
}

// Within `tolerance` per channel.
inline void expect_near(core::Rgba8 got, core::Rgba8 want, int tolerance) {
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
  EXPECT_NEAR(got.a, want.a, tolerance);
}

// A document whose asset `id` holds `bytes`, a bitmap of w × h.
inline core::Document doc_with_image(std::uint64_t id, std::shared_ptr<core::Bytes> bytes,
                                     std::uint32_t w, std::uint32_t h, std::string sha = "a") {
  core::Document doc;
  auto asset = std::make_shared<core::Asset>();
  asset->id = core::AssetId{id};
  asset->name = "picture";
  asset->kind.type = core::AssetKind::Bitmap{w, h};
  asset->sha256 = std::move(sha);
  asset->content = std::move(bytes);
  doc.assets[asset->id] = asset;
  return doc;
}

// After a render of the scene cut off at each of a few places, from the cache as it was
// `before`, a render of the whole scene through the same kept frame (in one band and in three),
// and once more: each must have the full render's `pixels`, and the notes and offscreen peak of a
// full render from the same cache.
inline void render_kept_alike(const RenderCache& before, const core::Document& doc,
                              const core::EvalScene& scene, const core::Affine& transform,
                              const Pixmap& background, const Pixmap& pixels) {
  const std::size_t n = scene.items.size();
  std::vector<std::size_t> cuts;
  constexpr std::size_t most_cuts = 8;
  for (std::size_t k = 0; k <= most_cuts && k <= n; ++k)
    cuts.push_back(n <= most_cuts ? k : n * k / most_cuts);
  for (const std::size_t cut : cuts) {
    for (const std::uint32_t bands : {1u, 3u}) {
      SCOPED_TRACE(::testing::Message() << "kept below item " << cut << ", " << bands << " bands");
      RenderCache c = before;
      c.band_count = bands;
      KeptScene kept;
      core::EvalScene shorter = scene;
      shorter.items.resize(cut);
      Pixmap p = background;
      render_frame_kept(c, doc, shorter, transform, p, kept, 1);
      for (int again = 0; again < 2; ++again) {
        RenderCache full = c;
        Pixmap q = background;
        render_frame(full, doc, scene, transform, q, {});
        p = background;
        render_frame_kept(c, doc, scene, transform, p, kept, 1);
        EXPECT_TRUE(p == pixels) << "the pixels differ from the full render's";
        EXPECT_TRUE(q == pixels) << "a full render from the same cache differs";
        EXPECT_EQ(c.notes, full.notes);
        EXPECT_EQ(c.peak_offscreen_bytes, full.peak_offscreen_bytes);
      }
    }
  }
}

// Draws the scene into `target` in one band, and again in 2, 3 and 7 bands from the cache as it
// was before: the pixels, notes and offscreen peak must not tell them apart; without a restyling,
// through a kept frame as well.
inline void render_in_bands_alike(RenderCache& cache, const core::Document& doc,
                                  const core::EvalScene& scene, const core::Affine& transform,
                                  Pixmap& target, const RenderOverride& o = {}) {
  const RenderCache before = cache;
  const Pixmap background = target;
  cache.band_count = 1;
  render_frame(cache, doc, scene, transform, target, o);
  if (!o.color && !o.outline) {
    render_kept_alike(before, doc, scene, transform, background, target);
  }
  for (const std::uint32_t bands : {2u, 3u, 7u}) {
    SCOPED_TRACE(::testing::Message() << bands << " bands");
    RenderCache banded = before;
    banded.band_count = bands;
    Pixmap q = background;
    render_frame(banded, doc, scene, transform, q, o);
    EXPECT_TRUE(q == target) << "the banded pixels differ";
    EXPECT_EQ(banded.notes, cache.notes);
    EXPECT_EQ(banded.peak_offscreen_bytes, cache.peak_offscreen_bytes);
  }
}

// Encoders of tiny image files, straight RGBA in.
std::vector<std::uint8_t> encode_png_rgba(std::uint32_t w, std::uint32_t h,
                                          const std::vector<std::uint8_t>& rgba);

inline core::Rgba8 premul(core::Rgba8 c) { return premultiply(c); }

}  // namespace kinu::render::testing
