// Pixmaps, backgrounds, and the cache's notes and overlap test.
#include "render.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render_fixture.hpp"

namespace kinu::render {
namespace {

using namespace testing;

TEST(Pixmap, PublicBytesAreRgbaWhateverTheInsideOrder) {
  Pixmap p = blank(2, 1);
  p.set_pixel(1, 0, {10, 20, 30, 40});
  EXPECT_EQ(p.rgba(), (std::vector<std::uint8_t>{0, 0, 0, 0, 10, 20, 30, 40}));
  const auto back = Pixmap::from_rgba(2, 1, p.rgba());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);
  // Two pixels need 2 * 1 * 4 = 8 bytes, so 7 are refused; a zero width and a width one past the
  // limit are refused as well.
  EXPECT_FALSE(Pixmap::from_rgba(2, 1, std::vector<std::uint8_t>(7)));
  EXPECT_FALSE(Pixmap::create(0, 5));
  EXPECT_FALSE(Pixmap::create(max_pixmap_width + 1, 1));
}

TEST(Pixmap, Unpremultiply) {
  Pixmap p = blank(4, 1);
  // 64 at alpha 128 is 64 * 255 / 128 = 127.5 and must come out as 128, while 128 at the same
  // alpha reaches exactly 255.
  p.set_pixel(0, 0, {128, 64, 0, 128});
  // With alpha 0 there is nothing to divide by, so the leftover colour must be dropped to 0.
  p.set_pixel(1, 0, {10, 10, 10, 0});
  p.set_pixel(2, 0, {1, 2, 3, 255});
  p.set_pixel(3, 0, {200, 0, 0, 100});  // a colour above its alpha is held at 255
  EXPECT_EQ(unpremultiply(p), (std::vector<std::uint8_t>{255, 128, 0, 128, 0, 0, 0, 0, 1, 2, 3, 255,
                                                         255, 0, 0, 100}));
}

TEST(Pixmap, CopyBlock) {
  // Red holds the column and green the row, so a copied pixel tells where in the source it came
  // from.
  Pixmap p = blank(3, 2);
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (std::uint32_t x = 0; x < 3; ++x)
      p.set_pixel(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255});
  }
  Pixmap target = blank(2, 2);
  // Takes the two pixels at x 1 and 2 of the source's top row into the target's second row; the
  // first row must stay clear.
  copy_pixmap_block(p, 1, 0, target, 0, 1, 2, 1);
  expect_pixels(target, {{clear, clear}, {{1, 0, 0, 255}, {2, 0, 0, 255}}});

  // A block that does not lie wholly inside both copies nothing.
  struct Case {
    const char* name;
    std::uint32_t sx, sy, tx, ty, w, h;
  };
  // The first four reach one pixel too far, as in 2 + 2 = 4 columns of 3. In the last, 0xFFFFFFFF
  // + 1 wraps to 0 in 32 bits, so a bounds check that adds without widening would let it through.
  for (const Case& c :
       {Case{"one past the source's right", 2, 0, 0, 0, 2, 1},
        Case{"one past the source's bottom", 0, 1, 0, 0, 1, 2},
        Case{"one past the target's right", 0, 0, 1, 0, 2, 1},
        Case{"one past the target's bottom", 0, 0, 0, 1, 1, 2}, Case{"no rows", 0, 0, 0, 0, 1, 0},
        Case{"negative as i32", 0xFFFFFFFFu, 0, 0, 0, 1, 1}}) {
    SCOPED_TRACE(c.name);
    Pixmap untouched = blank(2, 2);
    copy_pixmap_block(p, c.sx, c.sy, untouched, c.tx, c.ty, c.w, c.h);
    EXPECT_EQ(untouched, blank(2, 2));
  }
}

TEST(Pixmap, CopyRegion) {
  Pixmap p = blank(3, 2);
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (std::uint32_t x = 0; x < 3; ++x)
      p.set_pixel(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255});
  }
  // Unlike the block copy, this makes a new pixmap of the asked size, so a refusal shows as an
  // empty result instead of an untouched target.
  const auto region = copy_pixmap_region(p, 1, 0, 2, 2);
  ASSERT_TRUE(region);
  expect_pixels(*region, {{{1, 0, 0, 255}, {2, 0, 0, 255}}, {{1, 1, 0, 255}, {2, 1, 0, 255}}});
  const auto whole = copy_pixmap_region(p, 0, 0, 3, 2);
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, p);

  struct Case {
    const char* name;
    std::uint32_t x, y, w, h;
  };
  // A width of 0xFFFFFFFF from x 1 ends at 0 in 32-bit sums and would seem to fit. Empty regions
  // are refused too, just as Pixmap::create refuses a zero width.
  for (const Case& c :
       {Case{"one past the right", 2, 0, 2, 1}, Case{"one past the bottom", 0, 1, 1, 2},
        Case{"one wider than the pixmap", 0, 0, 4, 1}, Case{"no columns", 0, 0, 0, 1},
        Case{"no rows", 0, 0, 1, 0}, Case{"x negative as i32", 0x80000000u, 0, 1, 1},
        Case{"y negative as i32", 0, 0xFFFFFFFFu, 1, 1},
        Case{"x + w past 2^32", 1, 0, 0xFFFFFFFFu, 1}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(copy_pixmap_region(p, c.x, c.y, c.w, c.h));
  }
}

RenderOptions options(std::uint32_t w, std::uint32_t h) {
  RenderOptions o;
  o.width = w;
  o.height = h;
  o.stage_width = w;
  o.stage_height = h;
  return o;
}

TEST(Background, SizesClearAndStage) {
  RenderCache cache = new_render_cache();
  const core::Document doc;
  const core::EvalScene scene;
  // A 0 by 0 request is raised to one pixel rather than failing, although Pixmap::create refuses a
  // zero width.
  const auto tiny = render_to_pixmap(cache, doc, scene, options(0, 0));
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->width(), 1u);
  EXPECT_EQ(tiny->height(), 1u);
  EXPECT_EQ(tiny->pixel(0, 0), clear);

  RenderOptions o = options(3, 2);
  // The clear colour is given straight and stored premultiplied: red 255 at alpha 128 becomes 128.
  // The opaque stage then covers the first two pixels of the top row.
  o.clear = core::Rgba8{255, 0, 0, 128};
  o.fill_stage = true;
  o.stage_width = 2;
  o.stage_height = 1;
  o.stage_color = core::Rgba8{0, 0, 255, 255};
  const auto p = render_to_pixmap(cache, doc, scene, o);
  ASSERT_TRUE(p);
  const core::Rgba8 c{128, 0, 0, 128};
  expect_pixels(*p, {{blue, blue, c}, {c, c, c}});

  // A stage without width paints nothing and is no error: the clear colour fills the whole pixmap
  // and no note is left.
  o.stage_width = 0;
  const auto none = render_to_pixmap(cache, doc, scene, o);
  expect_pixels(*none, {{c, c, c}, {c, c, c}});
  EXPECT_TRUE(cache.notes.empty());
}

TEST(Background, FarAndNonFiniteStage) {
  RenderCache cache = new_render_cache();
  Pixmap p = blank(4, 4);
  RenderOptions o = options(4, 4);
  o.fill_stage = true;
  o.stage_color = red;
  o.stage_width = 1'000'000;
  o.stage_height = 1'000'000;
  o.transform = core::Affine{1, 0, 0, 1, -2, -2};  // corners reach 999,998: the clipped route
  paint_background(cache, o, p);
  EXPECT_EQ(p.pixel(0, 0), red);
  EXPECT_EQ(p.pixel(3, 3), red);
  EXPECT_TRUE(cache.notes.empty());

  // The pixmap is still red from the paint before, so a clear pixel proves that the background is
  // reset even when the stage can't be drawn. Painting twice checks that the note is added once.
  o.transform.a = std::numeric_limits<double>::quiet_NaN();
  paint_background(cache, o, p);
  paint_background(cache, o, p);
  EXPECT_EQ(p.pixel(0, 0), clear);
  ASSERT_EQ(cache.notes.size(), 1u);
  EXPECT_EQ(cache.notes[0], notes::far_coordinates);
}

TEST(Notes, OncePerTextAndBudgetAmounts) {
  RenderCache cache = new_render_cache();
  cache.note("a");
  cache.note("a");
  cache.note(missing_image_note("x"));
  cache.note(missing_image_note("y"));
  EXPECT_EQ(cache.notes,
            (std::vector<std::string>{"a", "Image 'x' is missing; relink it from the Library.",
                                      "Image 'y' is missing; relink it from the Library."}));
  struct Case {
    std::uint64_t budget;
    const char* amount;
  };
  // Amounts are rounded to the nearest unit: 1,000,000 / 1024 = 976.6 gives 977 KB. The unit is
  // picked before rounding, so one byte under 1 MB reads 1024 KB, not 1 MB.
  for (const Case& c :
       {Case{4096, "4 KB"}, Case{1'000'000, "977 KB"}, Case{1'048'576, "1 MB"},
        Case{1'048'575, "1024 KB"}, Case{default_offscreen_budget_bytes, "1024 MB"}}) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(
        budget_note(c.budget),
        std::string(
            "Some blended or isolated symbol instances were drawn without isolation, because their "
            "offscreen layers would need more than ") +
            c.amount +
            " at once: their blend mode was not applied and their alpha was applied to each part.");
  }
  EXPECT_EQ(undecodable_image_note("p", "bad"), "Image 'p' could not be decoded: bad");
}

TEST(Overlap, BoxesFirstThenLimitedExactTests) {
  RenderCache cache = new_render_cache();
  const auto a = filled_rect(0, 0, 10, 10, red);
  const auto touching = filled_rect(10, 0, 20, 10, red);
  const auto crossing = filled_rect(5, 5, 15, 15, red);
  const auto far = filled_rect(30, 30, 40, 40, red);
  // One test is allowed, so if either of the next two calls used an exact test the counter would
  // show it. The touching pair shares only the edge x = 10, which does not count as overlap.
  cache.exact_tests_left = 1;
  EXPECT_FALSE(elements_overlap(cache, a, touching));
  EXPECT_FALSE(elements_overlap(cache, a, far));
  EXPECT_EQ(cache.exact_tests_left, 1u);  // the box test answers without an exact test
  EXPECT_TRUE(elements_overlap(cache, a, crossing));
  EXPECT_EQ(cache.exact_tests_left, 0u);
  EXPECT_EQ(cache.overlap_memo.size(), 1u);
  EXPECT_TRUE(
      elements_overlap(cache, crossing, a));  // a new key, but no tests left: true, not stored
  EXPECT_EQ(cache.overlap_memo.size(), 1u);

  // Boxes that cross around regions that do not: the exact test answers, once per pair.
  core::VectorPath lower;
  // The long sides lie on x + y = 10 and x + y = 11, so a gap parts the triangles although their
  // boxes share the square from 1 to 10.
  lower.contours.push_back(polygon({{0, 0}, {10, 0}, {0, 10}}));
  lower.fill = solid(red);
  core::VectorPath upper;
  upper.contours.push_back(polygon({{10, 10}, {10, 1}, {1, 10}}));
  upper.fill = solid(red);
  const auto lo = element(lower), up = element(upper);
  cache.exact_tests_left = 5;
  EXPECT_FALSE(elements_overlap(cache, lo, up));
  EXPECT_FALSE(elements_overlap(cache, lo, up));
  // Two calls cost one test, 5 to 4, because the second finds the pair in the memo.
  EXPECT_EQ(cache.exact_tests_left, 4u);

  core::VectorPath stroked;
  stroked.stroke = stroke_style(1, red);
  const auto instance = std::make_shared<core::Element>(core::Element{core::SymbolInstance{}});
  EXPECT_TRUE(elements_overlap(cache, a, instance));           // no shape: on the safe side
  EXPECT_FALSE(elements_overlap(cache, a, element(stroked)));  // an empty region overlaps nothing
}

// A drag's tentative shapes and undone edits live only for a frame or two: the cache must not keep
// them, nor their entries past the next sweep, while what a document still holds stays answered.
TEST(Overlap, ForgetsElementsNoDocumentHolds) {
  RenderCache cache = new_render_cache();
  // Boxes that cross around regions that do not: only the exact test, or its memo, says false.
  core::VectorPath lower;
  lower.contours.push_back(polygon({{0, 0}, {10, 0}, {0, 10}}));
  lower.fill = solid(red);
  core::VectorPath upper;
  upper.contours.push_back(polygon({{10, 10}, {10, 1}, {1, 10}}));
  upper.fill = solid(red);
  const auto kept_a = element(lower), kept_b = element(upper);
  cache.exact_tests_left = 1;
  EXPECT_FALSE(elements_overlap(cache, kept_a, kept_b));

  std::weak_ptr<core::Element> first_gone;
  std::size_t most_pairs = 0, most_shapes = 0;
  // Both elements of a round lose their owners here when the round ends. With ten times the
  // minimum going in, the limit of twice the minimum checked below holds only if dead entries are
  // dropped along the way.
  for (std::size_t k = 0; k < 10 * cache_sweep_min_entries; ++k) {
    auto a = filled_rect(0, 0, 10, 10, red);
    auto b = filled_rect(5, 5, 15, 15, red);
    if (k == 0) first_gone = a;
    // Without a fresh test each round the pair would be called overlapping but not stored, and the
    // sizes measured below would prove nothing.
    cache.exact_tests_left = 1;
    EXPECT_TRUE(elements_overlap(cache, a, b));
    most_pairs = std::max(most_pairs, cache.overlap_memo.size());
    most_shapes = std::max(most_shapes, cache.exact_shapes.size());
  }
  EXPECT_TRUE(first_gone.expired());
  EXPECT_LE(most_pairs, 2 * cache_sweep_min_entries);
  EXPECT_LE(most_shapes, 2 * cache_sweep_min_entries);
  // The pair still held is answered from the memo: with no tests left a new pair would be true.
  cache.exact_tests_left = 0;
  EXPECT_FALSE(elements_overlap(cache, kept_a, kept_b));
  EXPECT_EQ(cache.overlap_memo.count({kept_a.get(), kept_b.get()}), 1u);
  EXPECT_EQ(cache.exact_shapes.count(kept_a.get()), 1u);
}

}  // namespace
}  // namespace kinu::render
