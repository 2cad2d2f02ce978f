// Renders through a kept frame: which of a scene's first items come from the kept picture, and
// that the pixels are always those of a full render.
#include <gtest/gtest.h>

#include <functional>

#include "render_fixture.hpp"

namespace kinu::render {
namespace {

using namespace testing;

constexpr std::uint32_t width = 24;
constexpr std::uint32_t height = 16;

core::SharedElement ring(double x, double y, core::Rgba8 fill, core::Rgba8 line) {
  core::VectorPath p;
  p.contours.push_back(rect_contour(x, y, x + 9, y + 7));
  p.fill = solid(premul(fill));
  p.stroke = stroke_style(1.5, line);
  return element(std::move(p));
}

// Four outlined boxes on layers of their own, bottom first.
core::EvalScene boxes() {
  core::EvalScene scene;
  scene.items.push_back(item(ring(1, 1, {200, 40, 40, 180}, black), 1));
  scene.items.push_back(item(ring(6, 4, {40, 200, 40, 180}, blue), 2));
  scene.items.push_back(item(ring(11, 6, {40, 40, 200, 180}, red), 3));
  scene.items.push_back(item(ring(14, 8, {200, 200, 40, 180}, green), 4));
  return scene;
}

core::EvalItem masked_item(core::SharedElement e, std::uint32_t pass, std::uint32_t mask) {
  core::EvalItem it = item(std::move(e), pass);
  it.mask = mask;
  return it;
}

struct Case {
  const char* name;
  // Turns the scene of the first render into the second's, and the second's into the third's, as
  // the samples of a gesture do.
  std::function<void(core::EvalScene&, core::Document&, RenderCache&)> edit;
  std::size_t reused;  // by the third render
  std::uint64_t second_backdrop = 1;
  core::Affine second_transform{};
  core::EvalScene first = boxes();
};

TEST(KeptScenes, DrawOnlyWhatChangedAndMatchAFullRender) {
  const auto image = std::make_shared<const Pixmap>(blank(3, 3, {90, 60, 30, 200}));
  std::vector<Case> cases;
  cases.push_back({"the top item edited",
                   [](core::EvalScene& s, core::Document&, RenderCache&) {
                     s.items[3].element = ring(14, 8, {10, 10, 10, 255}, red);
                   },
                   3});
  cases.push_back({"an item added on top",
                   [](core::EvalScene& s, core::Document&, RenderCache&) {
                     s.items.push_back(item(ring(3, 9, {90, 90, 90, 255}, black), 5));
                   },
                   4});
  cases.push_back(
      {"an item in the middle moved",
       [](core::EvalScene& s, core::Document&, RenderCache&) { s.items[1].xform.tx += 1.0; }, 1});
  cases.push_back(
      {"another backdrop", [](core::EvalScene&, core::Document&, RenderCache&) {}, 0, 2});
  cases.push_back({"another view", [](core::EvalScene&, core::Document&, RenderCache&) {}, 0, 1,
                   core::Affine{1, 0, 0, 1, 0.5, 0}});
  cases.push_back({"a blend mode above makes the masks and blends read the backdrop",
                   [](core::EvalScene& s, core::Document&, RenderCache&) {
                     s.items[3].blend = core::BlendMode::Multiply;
                   },
                   0});
  {
    // Touching plain fills of one layer are drawn in one batch: the edit of the upper one
    // draws the lower one again.
    Case c{"a batch reaching across the edit",
           [](core::EvalScene& s, core::Document&, RenderCache&) {
             s.items[2].element = filled_rect(8, 2, 14, 9, green);
           },
           1};
    c.first.items.resize(1);
    c.first.items.push_back(item(filled_rect(2.5, 2, 8, 9, red), 7));
    c.first.items.push_back(item(filled_rect(8, 2, 14, 9, blue), 7));
    cases.push_back(std::move(c));
  }
  // A box, then a mask over one box and `top` (masked when `top_masked`).
  const auto over_a_mask = [](Case c, core::SharedElement top, bool top_masked) {
    c.first.items.resize(1);
    core::EvalMask mask;
    mask.items.push_back(item(filled_rect(4, 2, 20, 14, black)));
    c.first.masks.push_back(mask);
    c.first.items.push_back(masked_item(ring(5, 3, {40, 200, 40, 180}, blue), 2, 0));
    c.first.items.push_back(top_masked ? masked_item(std::move(top), 2, 0)
                                       : item(std::move(top), 4));
    return c;
  };
  // The mask's layer holds the edited item: what lies below the mask is kept.
  cases.push_back(over_a_mask({"the edit inside a mask",
                               [](core::EvalScene& s, core::Document&, RenderCache&) {
                                 s.items[2].element = ring(9, 5, white, red);
                               },
                               1},
                              ring(9, 5, {40, 40, 200, 180}, red), true));
  cases.push_back(over_a_mask({"a mask below the edit, its shape changed",
                               [](core::EvalScene& s, core::Document&, RenderCache&) {
                                 s.masks[0].items[0].element = filled_rect(4, 2, 12, 14, black);
                                 s.items[2].element = ring(14, 8, white, red);
                               },
                               1},
                              ring(14, 8, {200, 200, 40, 180}, green), false));
  {
    Case c{"a group below the edit, its opacity changed",
           [](core::EvalScene& s, core::Document&, RenderCache&) { s.groups[0].opacity *= 0.5f; },
           1};
    c.first.groups.push_back(
        {std::nullopt, std::nullopt, std::nullopt, 0.5f, core::BlendMode::Normal});
    c.first.items[1].group = 0;
    c.first.items[2].group = 0;
    cases.push_back(std::move(c));
  }
  {
    // The same asset decoded anew: the image drawn from it is another one.
    Case c{"an image below the edit decoded anew",
           [](core::EvalScene&, core::Document&, RenderCache& cache) {
             cache.bitmap_cache[core::AssetId{4}] =
                 BitmapEntry{"a", std::make_shared<const Pixmap>(blank(3, 3, {20, 60, 90, 255}))};
           },
           2};
    core::BitmapElement b;
    b.asset = core::AssetId{4};
    c.first.items[2] = item(std::make_shared<core::Element>(core::Element{b}), 3);
    c.first.items[2].xform = core::Affine{3, 0, 0, 3, 6, 4};
    cases.push_back(std::move(c));
  }

  // Each case drawn through the kept frame in one band and in three; the full render in one.
  for (const std::uint32_t bands : {1u, 3u}) {
    for (Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << bands << " bands");
      core::Document doc = doc_with_image(4, std::make_shared<core::Bytes>(), 3, 3);
      RenderCache cache = new_render_cache();
      cache.band_count = bands;
      cache.bitmap_cache[core::AssetId{4}] = BitmapEntry{"a", image};
      KeptScene kept;
      const Pixmap background = blank(width, height, {250, 250, 250, 255});
      Pixmap p = background;
      EXPECT_EQ(render_frame_kept(cache, doc, c.first, {}, p, kept, 1), 0u);
      core::EvalScene scene = c.first;
      for (int sample = 1; sample <= 2; ++sample) {
        SCOPED_TRACE(::testing::Message() << "render " << sample + 1);
        c.edit(scene, doc, cache);
        RenderCache full = cache;
        full.band_count = 1;
        Pixmap want = background;
        render_frame(full, doc, scene, c.second_transform, want, {});
        p = background;
        const std::size_t reused =
            render_frame_kept(cache, doc, scene, c.second_transform, p, kept, c.second_backdrop);
        if (sample == 2) {
          EXPECT_EQ(reused, c.reused);
        }
        EXPECT_TRUE(p == want) << "the pixels differ from the full render's";
        EXPECT_EQ(cache.notes, full.notes);
        EXPECT_EQ(cache.peak_offscreen_bytes, full.peak_offscreen_bytes);
      }
    }
  }
}

TEST(KeptScenes, KeepOnePictureUntilTheSizeChanges) {
  core::Document doc;
  RenderCache cache = new_render_cache();
  KeptScene kept;
  core::EvalScene scene = boxes();
  Pixmap p = blank(width, height);
  render_frame_kept(cache, doc, scene, {}, p, kept, 1);
  EXPECT_EQ(kept.kept_bytes(), 0u);  // where the next scene will differ is not known yet
  EXPECT_EQ(render_frame_kept(cache, doc, scene, {}, p, kept, 1), 0u);
  EXPECT_EQ(kept.kept_bytes(), std::size_t{width} * height * 4);
  EXPECT_EQ(render_frame_kept(cache, doc, scene, {}, p, kept, 1), 4u);

  Pixmap wider = blank(width + 1, height);
  EXPECT_EQ(render_frame_kept(cache, doc, scene, {}, wider, kept, 1), 0u);
  EXPECT_EQ(kept.kept_bytes(), 0u);
  render_frame_kept(cache, doc, scene, {}, wider, kept, 1);
  EXPECT_EQ(render_frame_kept(cache, doc, scene, {}, wider, kept, 1), 4u);
  EXPECT_EQ(kept.kept_bytes(), std::size_t{width + 1} * height * 4);

  KeptScene copy = kept;
  EXPECT_EQ(copy.kept_bytes(), 0u);
  kept.release();
  EXPECT_EQ(kept.kept_bytes(), 0u);
  render_frame_kept(cache, doc, scene, {}, wider, kept, 1);
  EXPECT_EQ(render_frame_kept(cache, doc, scene, {}, wider, kept, 1), 0u);
}

}  // namespace
}  // namespace kinu::render
