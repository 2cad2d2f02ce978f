// The raster commands through Document::apply: painting, erasing and filling paint keyframes.
#include "command_fixture.hpp"
#include "raster.hpp"
#include "non_finite.hpp"

#include <cmath>
#include <limits>

namespace kinu::core {
namespace {

using fixture::apply_ok;
using fixture::Build;
using fixture::expect_refusal;
using fixture::layer_of;
using fixture::with_message;

using kinu::core::test_values::inf;
using kinu::core::test_values::nan;
// The colour differs from the scene's own painted pixel, (200, 0, 0, 255), so new paint can be
// told from old.
constexpr Rgba8 red{255, 0, 0, 255};
const TimelineRef ball = TimelineRef::of(SymbolId{30});

// The scene ("Paint" L2 holds raster E20 at key 0, pixel (0, 0) opaque) with a blank key at
// frame 3 on "Paint", and a paint layer "Wash" (L33, an empty key at 0) inside symbol S30.
Document painting() {
  // The blank key at 3 covers the case of a keyframe without a raster element, while key 0 has
  // one. Commands take a new id in the first case and reuse the element in the second.
  Document doc = fixture::scene();
  shared_layer_mut(doc.root.layers[1]).keys[3] = fixture::key({});
  auto wash = fixture::layer(33, "Wash", LayerKind::Raster);
  doc.symbols.at(SymbolId{30})->timeline.layers.push_back(wash);
  return doc;
}
const Build paint = [] { return painting(); };

// The lock is set after the scene is complete, so the document differs from the unlocked one in
// that flag alone.
const Build locked_paint = [] {
  Document doc = painting();
  shared_layer_mut(doc.root.layers[1]).locked = true;
  return doc;
};

// "Wash" inside the symbol holds one opaque pixel at (2600, 10), in tile (10, 0).
const Build washed = [] {
  // Relies on painting() having appended "Wash" last to the symbol's layers, since it is fetched
  // below with back().
  Document doc = painting();
  Raw raw{ElementId{34}, {}};
  auto tile = std::make_shared<Tile>();
  // Tile 10 starts at x = 2560, so the pixel is column 40 of row 10. With 256 pixels to a row and
  // 4 bytes to a pixel, the offset is (2560 + 40) * 4 = 10400, and the alpha byte is at 10403. The
  // colour bytes stay zero, which makes the pixel opaque black.
  const std::size_t at = (std::size_t{10} * 256 + (2600 % 256)) * 4;
  (*tile)[at + 3] = 255;
  raw.tiles.emplace(TileKey{10, 0}, tile);
  Layer& wash = shared_layer_mut(doc.symbols.at(SymbolId{30})->timeline.layers.back());
  wash.keys[0] = fixture::key({std::make_shared<Element>(Element{std::move(raw)})});
  return doc;
};

// Size is cut loose from pen pressure, so the width of a stroke is the number the test gives and
// the tile counts can be worked out by hand.
RasterBrush paint_brush(double size, bool erase = false) {
  RasterBrush b;
  b.size = size;
  b.color = red;
  b.erase = erase;
  b.pressure_size = false;
  return b;
}

// Two samples are enough because the tests look at pixels between them, such as (10, 2) on a
// stroke from x = 2 to 20. They fail if the gap is not painted.
PenSamples line(double x0, double y0, double x1, double y1) {
  return {{x0, y0, 1.0f, 0.0f, 0.0f, 0.0}, {x1, y1, 1.0f, 0.0f, 0.0f, 8.0}};
}

// The default stroke stays well inside tile (0, 0), even with the brush's width added, so a test
// that uses it can expect one changed tile.
Command::RasterStroke stroke(std::uint64_t layer, std::uint32_t frame, RasterBrush b,
                             PenSamples samples = line(2, 2, 20, 2),
                             TimelineRef tl = TimelineRef::root()) {
  return Command::RasterStroke{tl, LayerId{layer}, frame, std::move(samples), b};
}

// Tolerance defaults to 0 and comes after the timeline, so a call that sets it must spell out the
// colour and timeline too.
Command::RasterFill fill(std::uint64_t layer, std::uint32_t frame, Pt at, Rgba8 color = red,
                         TimelineRef tl = TimelineRef::root(), std::uint8_t tolerance = 0) {
  return Command::RasterFill{tl, LayerId{layer}, frame, at, color, tolerance};
}

// Takes the frame at which a key starts, not a frame that the key merely holds: at() throws if no
// key starts there. The reference points into the document, which must outlive it.
const Keyframe& key_of(const Document& doc, std::uint64_t layer, std::uint32_t frame,
                       TimelineRef tl = TimelineRef::root()) {
  return *layer_of(doc, layer, tl).keys.at(frame);
}

// Reads the last element of the key, which must be a raster; std::get throws for another type.
// Callers that expect a new element check the count first.
const Raw& raster_in(const Keyframe& key) {
  EXPECT_FALSE(key.elements.empty());
  return std::get<Raw>(key.elements.back()->type);
}

// raster.stroke

TEST(RasterCommands, StrokeRefusals) {
  struct Case {
    const char* name;
    Build build;
    Command command;
    CoreError error;
  };
  // Several cases fix the order of the checks. Frame 1,000,000 is past both limits and gets the
  // frame limit's error, not the layer's. An erase with size 0 on a blank key reports that there
  // is nothing to erase. Frame 10 is reported as frame 11 because messages count from 1. Size 0
  // itself is refused, so the lower bound is exclusive. In the unusable stroke both samples have a
  // coordinate that is not finite, which leaves none.
  const Case cases[] = {
      {"a missing symbol", paint,
       stroke(33, 0, paint_brush(4), line(2, 2, 20, 2), TimelineRef::of(SymbolId{99})),
       CoreError::not_found("symbol S99")},
      {"a missing layer", paint, stroke(77, 0, paint_brush(4)), CoreError::not_found("layer L77")},
      {"a layer of another timeline", paint, stroke(33, 0, paint_brush(4)),
       CoreError::not_found("layer L33")},
      {"a drawing layer", paint, stroke(1, 0, paint_brush(4)),
       CoreError::invalid("Layer 'Ink' is a drawing layer; the paint brush needs a paint layer.")},
      {"an audio layer", paint, stroke(3, 0, paint_brush(4)),
       CoreError::invalid("Layer 'Sound' is an audio layer and cannot hold drawings.")},
      {"a locked layer", locked_paint, stroke(2, 0, paint_brush(4)),
       CoreError::locked("Layer 'Paint' is locked. Unlock it to change it.")},
      {"past the layer's frames", paint, stroke(2, 10, paint_brush(4)),
       CoreError::invalid(
           "Layer 'Paint' has no frame 11 (it has 10 frame(s)). Insert a frame or keyframe there first.")},
      {"past the frame limit", paint, stroke(2, 1'000'000, paint_brush(4)),
       CoreError::invalid("Frame numbers are limited to 1000000 (about 11 hours at 24 fps).")},
      {"brush size", paint, stroke(2, 0, paint_brush(2000.5)),
       CoreError::invalid("Brush size must be between 0 and 2000 pixels.")},
      {"brush size on a new element", paint, stroke(2, 3, paint_brush(0)),
       CoreError::invalid("Brush size must be between 0 and 2000 pixels.")},
      {"no usable samples", paint, stroke(2, 0, paint_brush(4), line(nan, 2, 4, inf)),
       CoreError::invalid("The stroke had no usable samples.")},
      {"erasing where nothing is painted", paint, stroke(2, 3, paint_brush(4, true)),
       CoreError::invalid("Nothing to erase on this frame.")},
      {"nothing to erase comes before the size", paint, stroke(2, 3, paint_brush(0, true)),
       CoreError::invalid("Nothing to erase on this frame.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(c.build, c.command, c.error);
  }
}

TEST(RasterCommands, StrokeOnAKeyWithoutPixelsCreatesTheElement) {
  // The stroke is sent to frame 4, where no key starts. It must paint on the key that holds this
  // frame and must not create another key.
  const Document done =
      apply_ok(paint, stroke(2, 4, paint_brush(4)), with_message("1 tile(s) changed"));
  const Keyframe& key = key_of(done, 2, 3);  // frame 4 is held by the key at 3
  ASSERT_EQ(key.elements.size(), 1u);
  // The new element takes the document's next id, 100, and the counter moves on to 101.
  EXPECT_EQ(key.elements[0]->id(), ElementId{100});
  EXPECT_EQ(raster_pixel_at(raster_in(key).tiles, 10, 2), red);
  EXPECT_EQ(done.next_id, 101u);

  // The same inside a symbol.
  const Document inside =
      apply_ok(paint, stroke(33, 0, paint_brush(4), line(-250, 2, -200, 2), ball),
               with_message("1 tile(s) changed"));
  // Negative coordinates check that tiles are found by rounding down. Pixels -250 to -200 belong
  // to the tile left of zero, whereas division that truncates would put them in tile 0.
  EXPECT_EQ(raster_pixel_at(raster_in(key_of(inside, 33, 0, ball)).tiles, -225, 2), red);
  EXPECT_EQ(inside.next_id, 101u);
}

TEST(RasterCommands, StrokeOnPaintedPixels) {
  // The command is applied to a clone directly, without apply_ok, because the test needs the
  // document from before the stroke for its comparison.
  const Document original = painting();
  Document done = original.clone();
  // Two tiles: the painted one at (0, 0) and a new one to its right.
  const auto outcome = done.apply(stroke(2, 0, paint_brush(4), line(100, 100, 300, 100)));
  ASSERT_TRUE(outcome) << outcome.error().display();
  EXPECT_EQ(*outcome, with_message("2 tile(s) changed"));
  EXPECT_EQ(done.next_id, 100u);  // no id consumed

  const Keyframe& key = key_of(done, 2, 0);
  ASSERT_EQ(key.elements.size(), 1u);
  // The stroke goes into the existing raster E20, which is why the id counter stays at 100.
  EXPECT_EQ(key.elements[0]->id(), ElementId{20});
  const Raw& raw = raster_in(key);
  EXPECT_EQ(raw.tiles.size(), 2u);
  EXPECT_EQ(raster_pixel_at(raw.tiles, 0, 0), (Rgba8{200, 0, 0, 255}));
  EXPECT_EQ(raster_pixel_at(raw.tiles, 290, 100), red);
  // The earlier document keeps its pixels; untouched layers stay shared.
  EXPECT_EQ(raster_in(key_of(original, 2, 0)).tiles.size(), 1u);
  // The clone starts out sharing its data, and this pixel lies on the new stroke. It stays
  // transparent here because the tile is copied before it is painted; writing in place would
  // change the earlier document too.
  EXPECT_EQ(raster_pixel_at(raster_in(key_of(original, 2, 0)).tiles, 100, 100).a, 0);
  EXPECT_EQ(done.root.layers[0], original.root.layers[0]);
  EXPECT_EQ(done.root.layers[2], original.root.layers[2]);
}

TEST(RasterCommands, Erase) {
  // The stroke passes over an area without tiles, far from the painted pixel. Because the key does
  // have a raster element, this is a success with 0 tiles changed, unlike erasing on a blank key.
  const Document partly =
      apply_ok(paint, stroke(2, 0, paint_brush(4, true), line(600, 400, 620, 400)),
               with_message("0 tile(s) changed"));
  EXPECT_EQ(raster_pixel_at(raster_in(key_of(partly, 2, 0)).tiles, 0, 0), (Rgba8{200, 0, 0, 255}));

  // Erasing the only painted pixel empties the tiles; the element itself stays.
  const Document cleared =
      apply_ok(paint, stroke(2, 0, paint_brush(4, true), line(0.5, 0.5, 0.5, 0.5)),
               with_message("1 tile(s) changed"));
  // Both samples are at the same point, so a stroke without length still makes a mark. The tile
  // left fully transparent is dropped, but E20 remains with no tiles; a fill that clears the last
  // pixel removes the element instead.
  const Keyframe& key = key_of(cleared, 2, 0);
  ASSERT_EQ(key.elements.size(), 1u);
  EXPECT_TRUE(raster_in(key).tiles.empty());
  EXPECT_EQ(cleared.next_id, 100u);
}

// raster.fill

TEST(RasterCommands, FillRefusals) {
  const CoreError finite = CoreError::invalid("Fill position must be finite.");
  const CoreError outside = CoreError::invalid("Click inside the stage to fill.");
  struct Case {
    const char* name;
    Command command;
    CoreError error;
  };
  // The stage is 640 by 480 and its far edges are exclusive, so x = 640 and y = 480 are already
  // outside. A position of -0.5 is outside as well, since it must not be rounded to pixel 0. In
  // the symbol cases 1e15 still fits a 64-bit integer and 1e300 does not; converting the latter is
  // undefined in C++, so the range has to be checked while the value is a double.
  const Case cases[] = {
      {"a position not a number, before the layer", fill(77, 0, {nan, 0}), finite},
      {"an infinite position", fill(2, 0, {0, -inf}), finite},
      {"a missing layer", fill(77, 0, {1, 1}), CoreError::not_found("layer L77")},
      {"a missing symbol", fill(33, 0, {1, 1}, red, TimelineRef::of(SymbolId{99})),
       CoreError::not_found("symbol S99")},
      {"a drawing layer", fill(1, 0, {1, 1}),
       CoreError::invalid("Layer 'Ink' is a drawing layer; the paint brush needs a paint layer.")},
      {"left of the stage", fill(2, 3, {-0.5, 3.7}), outside},
      {"the stage's right edge", fill(2, 3, {640, 3}), outside},
      {"the stage's bottom edge", fill(2, 0, {3, 480}), outside},
      {"far out on the stage's timeline", fill(2, 3, {1e300, 1e300}), outside},
      {"inside a symbol, where no tile can be", fill(33, 0, {1e15, 0}, red, ball), outside},
      {"inside a symbol, at the 64-bit limit", fill(33, 0, {1e300, -1e300}, red, ball), outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(paint, c.command, c.error);
  }
  // Stands apart from the table because its cases all run on the unlocked document.
  expect_refusal(locked_paint, fill(2, 0, {1, 1}),
                 CoreError::locked("Layer 'Paint' is locked. Unlock it to change it."));
}

TEST(RasterCommands, FillOnTheStage) {
  {
    SCOPED_TRACE("a key without pixels: the whole stage, in a new element");
    const Document done =
        apply_ok(paint, fill(2, 3, {10, 10}), with_message("Filled 307200 pixel(s)"));
    const Keyframe& key = key_of(done, 2, 3);
    ASSERT_EQ(key.elements.size(), 1u);
    EXPECT_EQ(key.elements[0]->id(), ElementId{100});
    const Raw& raw = raster_in(key);
    // The stage is 640 * 480 = 307200 pixels. At 256 to a tile that takes 3 columns and 2 rows,
    // hence six tiles.
    EXPECT_EQ(raw.tiles.size(), 6u);
    EXPECT_EQ(raster_pixel_at(raw.tiles, 639, 479), red);
    // Pixels (640, 0) and (0, 480) lie in tiles that the fill did create, as the last column
    // reaches x = 767 and the last row y = 511. They show that the fill stops at the stage's edge
    // and not at the tile's.
    EXPECT_EQ(raster_pixel_at(raw.tiles, 640, 0).a, 0);
    EXPECT_EQ(raster_pixel_at(raw.tiles, 0, 480).a, 0);
    EXPECT_EQ(done.next_id, 101u);
  }
  {
    SCOPED_TRACE("around painted pixels");
    const Document done =
        apply_ok(paint, fill(2, 0, {5.5, 5.5}), with_message("Filled 307199 pixel(s)"));
    // The click falls on pixel (5, 5), which is transparent. The one painted pixel has another
    // colour, so it is left out and the count is one less than the stage.
    const Raw& raw = raster_in(key_of(done, 2, 0));
    EXPECT_EQ(raster_pixel_at(raw.tiles, 0, 0), (Rgba8{200, 0, 0, 255}));
    EXPECT_EQ(raster_pixel_at(raw.tiles, 1, 0), red);
    EXPECT_EQ(done.next_id, 100u);
  }
  {
    SCOPED_TRACE("clearing every pixel removes the element");
    const Document done =
        apply_ok(paint, fill(2, 0, {0.5, 0.5}, {0, 0, 0, 0}), with_message("Filled 1 pixel(s)"));
    // The seed is the painted pixel itself, and its neighbours are transparent, so the region is a
    // single pixel. Once it is cleared nothing is left in the raster.
    EXPECT_TRUE(key_of(done, 2, 0).elements.empty());
    EXPECT_EQ(done.next_id, 100u);
  }
  {
    SCOPED_TRACE("the seed's own colour changes nothing");
    const Document done = apply_ok(paint, fill(2, 0, {0.5, 0.5}, {200, 0, 0, 255}),
                                   with_message("Filled 0 pixel(s)"));
    // Comparing the whole document, not just the pixel, also rules out side effects elsewhere.
    EXPECT_TRUE(Document::eq(done, painting()));
  }
  {
    SCOPED_TRACE("a transparent fill of a key without pixels adds no element but takes its id");
    const Document done =
        apply_ok(paint, fill(2, 3, {1, 1}, {0, 0, 0, 0}), with_message("Filled 0 pixel(s)"));
    EXPECT_TRUE(key_of(done, 2, 3).elements.empty());
    // The id is used up although the key stays empty, so a result of 0 pixels does not mean an
    // unchanged document here.
    EXPECT_EQ(done.next_id, 101u);
  }
}

TEST(RasterCommands, FillInsideASymbol) {
  {
    SCOPED_TRACE("1024 pixels around the click, from the pixel below the point");
    const Document done = apply_ok(paint, fill(33, 0, {-0.5, 3.7}, red, ball),
                                   with_message("Filled 4194304 pixel(s)"));
    // The click rounds down to pixel (-1, 3). The window reaches 1024 pixels back and ends before
    // 1024 pixels on: x from -1025 to 1022, y from -1021 to 1026. That is 2048 * 2048 = 4194304
    // pixels. Truncating -0.5 to 0 would shift it by one column.
    const Raw& raw = raster_in(key_of(done, 33, 0, ball));
    EXPECT_EQ(raw.id, ElementId{100});
    EXPECT_EQ(raster_pixel_at(raw.tiles, -1, 3), red);
    EXPECT_EQ(raster_pixel_at(raw.tiles, -1025, -1021), red);
    EXPECT_EQ(raster_pixel_at(raw.tiles, 1022, 1026), red);
    EXPECT_EQ(raster_pixel_at(raw.tiles, 1023, 3).a, 0);
    EXPECT_EQ(raster_pixel_at(raw.tiles, -1, 1027).a, 0);
  }
  {
    SCOPED_TRACE("256 pixels past the painted tiles when that is farther");
    // x from -1024 to 3072 (tile 10 ends at 2816), y from -1024 to 1024: one pixel is painted.
    const Document done = apply_ok(washed, fill(33, 0, {0.5, 0.5}, red, ball),
                                   with_message("Filled 8388607 pixel(s)"));
    // To the right, 2816 + 256 = 3072 exceeds the usual 1024 and wins. Downwards the painted tile
    // ends at 256, and 256 + 256 = 512 is nearer than 1024, so the usual limit stays. The window
    // is 4096 * 2048 = 8388608 pixels, less the painted one.
    const Raw& raw = raster_in(key_of(done, 33, 0, ball));
    EXPECT_EQ(raw.id, ElementId{34});
    EXPECT_EQ(raster_pixel_at(raw.tiles, 3071, 1023), red);
    EXPECT_EQ(raster_pixel_at(raw.tiles, 3072, 0).a, 0);
    EXPECT_EQ(raster_pixel_at(raw.tiles, 2600, 10), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(done.next_id, 100u);
  }
}

}  // namespace
}  // namespace kinu::core
