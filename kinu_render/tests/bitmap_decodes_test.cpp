// Images decoded at once on worker threads, or ahead of the render: the same decoded pixels, frame
// pixels and notes as decoding each image on the rendering thread where the frame meets it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render_fixture.hpp"

namespace kinu::render {
namespace {

using namespace testing;

// Straight RGBA noise, partly transparent, that no PNG filter predicts.
std::vector<std::uint8_t> noise_rgba(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
  std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4);
  std::uint32_t x = seed;
  for (std::uint8_t& b : rgba) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return rgba;
}

std::shared_ptr<core::Asset> image_asset(std::uint64_t id, std::string name,
                                         std::shared_ptr<core::Bytes> bytes, std::string sha) {
  auto asset = std::make_shared<core::Asset>();
  asset->id = core::AssetId{id};
  asset->name = std::move(name);
  asset->kind.type = core::AssetKind::Bitmap{1, 1};
  asset->sha256 = std::move(sha);
  asset->content = std::move(bytes);
  return asset;
}

std::shared_ptr<core::Bytes> png_of(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
  return std::make_shared<core::Bytes>(encode_png_rgba(w, h, noise_rgba(w, h, seed)));
}

// Three noisy images of unlike sizes, one file that is no image and one asset without its bytes.
core::Document images_document() {
  core::Document doc;
  const auto add = [&](std::shared_ptr<core::Asset> a) { doc.assets[a->id] = std::move(a); };
  add(image_asset(1, "wide", png_of(37, 11, 1), "sha-1"));
  add(image_asset(2, "tall", png_of(9, 41, 2), "sha-2"));
  add(image_asset(3, "square", png_of(23, 23, 3), "sha-3"));
  add(image_asset(4, "broken", std::make_shared<core::Bytes>(core::Bytes{1, 2, 3, 4, 5}), "sha-4"));
  add(image_asset(5, "absent", nullptr, "sha-5"));
  return doc;
}

core::EvalItem bitmap_at(std::uint64_t asset, double x, double y, std::uint32_t pass) {
  core::BitmapElement b;
  b.asset = core::AssetId{asset};
  core::EvalItem it = item(std::make_shared<core::Element>(core::Element{b}), pass);
  it.xform = core::Affine{1, 0, 0, 1, x, y};
  return it;
}

// Every asset once, the square one twice, a fill among them.
core::EvalScene flat_scene() {
  core::EvalScene scene;
  scene.items = {bitmap_at(1, 2, 3, 1),  bitmap_at(3, 20, 10, 2),
                 bitmap_at(4, 0, 0, 3),  item(filled_rect(5, 5, 30, 20, {20, 90, 200, 255}), 4),
                 bitmap_at(2, 40, 1, 5), bitmap_at(5, 0, 0, 6),
                 bitmap_at(3, 33, 20, 7)};
  return scene;
}

// The same with two of the images inside a mask: the plan then meets every bitmap's bounds first.
core::EvalScene masked_scene() {
  core::EvalScene scene = flat_scene();
  core::EvalMask mask;
  mask.items.push_back(item(filled_rect(0, 0, 40, 30, black)));
  scene.masks.push_back(mask);
  scene.items[1].mask = 0;
  scene.items[4].mask = 0;
  return scene;
}

struct Rendered {
  Pixmap pixels;
  std::vector<std::string> notes;
};

Rendered render_with(RenderCache& cache, const core::Document& doc, const core::EvalScene& scene) {
  Pixmap target = blank(64, 48, {255, 255, 255, 255});
  cache.notes.clear();
  render_frame(cache, doc, scene, core::Affine{}, target, {});
  return {std::move(target), cache.notes};
}

// The old way decodes each image where the frame meets it, in one band; at once, the frame is
// drawn in bands too.
RenderCache one_by_one() {
  RenderCache cache = new_render_cache();
  cache.decode_threads = 1;
  cache.band_count = 1;
  return cache;
}

RenderCache at_once() {
  RenderCache cache = new_render_cache();
  cache.decode_threads = 4;
  cache.band_count = 3;
  return cache;
}

void expect_alike(const Rendered& got, const Rendered& want) {
  EXPECT_TRUE(got.pixels == want.pixels) << "the frame's pixels differ";
  EXPECT_EQ(got.notes, want.notes);
}

// Each image the cache holds is exactly what decoding its bytes alone gives.
void expect_decoded_alone(const RenderCache& cache, const core::Document& doc) {
  for (const auto& [id, entry] : cache.bitmap_cache) {
    SCOPED_TRACE(::testing::Message() << "asset " << id.value);
    const core::Asset& asset = **doc.asset(id);
    EXPECT_EQ(entry.sha256, asset.sha256);
    if (!asset.content) {
      EXPECT_EQ(entry.pixmap, nullptr);
      continue;
    }
    const auto alone = decode_bitmap(*asset.content);
    if (!alone) {
      EXPECT_EQ(entry.pixmap, nullptr);
    } else {
      ASSERT_NE(entry.pixmap, nullptr);
      EXPECT_TRUE(*entry.pixmap == *alone) << "the decoded pixels differ";
    }
  }
}

struct SceneCase {
  const char* name;
  core::EvalScene scene;
};

std::vector<SceneCase> scene_cases() {
  return {{"flat", flat_scene()}, {"masked", masked_scene()}};
}

TEST(BitmapDecodes, AtOnceTheFrameAndTheImagesAreThoseDecodedOneByOne) {
  const core::Document doc = images_document();
  for (const SceneCase& c : scene_cases()) {
    SCOPED_TRACE(c.name);
    RenderCache old_way = one_by_one();
    const Rendered want = render_with(old_way, doc, c.scene);
    ASSERT_EQ(want.notes.size(), 2u) << "the broken and the absent image are noted";
    RenderCache cache = at_once();
    expect_alike(render_with(cache, doc, c.scene), want);
    EXPECT_EQ(cache.bitmap_cache.size(), 5u);
    expect_decoded_alone(cache, doc);
    // The next frame, the images held, and one with an item moved.
    expect_alike(render_with(cache, doc, c.scene), render_with(old_way, doc, c.scene));
    core::EvalScene moved = c.scene;
    moved.items[0].xform.tx += 7;
    expect_alike(render_with(cache, doc, moved), render_with(old_way, doc, moved));
  }
}

TEST(BitmapDecodes, DecodedAheadTheFirstFrameAndTheNextAreThoseOfTheOldWay) {
  const core::Document doc = images_document();
  for (const SceneCase& c : scene_cases()) {
    SCOPED_TRACE(c.name);
    RenderCache old_way = one_by_one();
    const Rendered want = render_with(old_way, doc, c.scene);
    RenderCache cache = at_once();
    start_bitmap_decodes(cache, doc, c.scene);
    expect_alike(render_with(cache, doc, c.scene), want);
    expect_decoded_alone(cache, doc);
    expect_alike(render_with(cache, doc, c.scene), render_with(old_way, doc, c.scene));
  }
}

TEST(BitmapDecodes, AnImageWhoseContentChangedSinceItsDecodeStartedIsDecodedAnew) {
  const core::Document before = images_document();
  core::Document after = before;
  after.assets[core::AssetId{3}] = image_asset(3, "square", png_of(23, 23, 99), "sha-3 changed");
  after.assets[core::AssetId{1}] =
      image_asset(1, "wide", std::make_shared<core::Bytes>(core::Bytes{9, 9}), "sha-1 changed");
  RenderCache old_way = one_by_one();
  const Rendered want = render_with(old_way, after, flat_scene());
  RenderCache cache = at_once();
  start_bitmap_decodes(cache, before, flat_scene());
  expect_alike(render_with(cache, after, flat_scene()), want);
  expect_decoded_alone(cache, after);
}

TEST(BitmapDecodes, DroppedDecodesLeaveTheRenderToDecode) {
  const core::Document doc = images_document();
  RenderCache old_way = one_by_one();
  const Rendered want = render_with(old_way, doc, flat_scene());
  RenderCache cache = at_once();
  start_bitmap_decodes(cache, doc, flat_scene());
  drop_bitmap_decodes(cache);
  expect_alike(render_with(cache, doc, flat_scene()), want);
  expect_decoded_alone(cache, doc);
}

TEST(BitmapDecodes, OneThreadDecodesNothingAhead) {
  const core::Document doc = images_document();
  RenderCache cache = one_by_one();
  start_bitmap_decodes(cache, doc, flat_scene());
  EXPECT_EQ(cache.bitmap_decodes, nullptr);
}

}  // namespace
}  // namespace kinu::render
