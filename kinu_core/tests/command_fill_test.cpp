// "fill.bucket" and "fill.region" through Document::apply: every refusal with its sentence and
// the document unchanged, every success with what it created and what it changed.
#include "command_fixture.hpp"
#include "geometry_fixtures.hpp"
#include "path.hpp"
#include "non_finite.hpp"

#include <cmath>
#include <limits>

namespace kinu::core {
namespace {

using fixture::as_path;
using fixtures::square;
using fixtures::straight;

using kinu::core::test_values::inf;
using kinu::core::test_values::nan;

const Paint red_paint{Paint::Solid{{255, 0, 0, 255}}};
// The first stop is finite and only the second is NaN, so the refusal depends on checking past the
// first stop.
const Paint bad_gradient{Paint::Linear{
    {0, 0},
    {10, 0},
    {GradientStop{0.0f, {}}, GradientStop{std::numeric_limits<float>::quiet_NaN(), {}}}}};

// Every call allocates a new Element, so two builds of the same document never share pointers; the
// identity checks in RegionRecolours depend on this.
SharedElement element(VectorPath p) { return std::make_shared<Element>(Element{std::move(p)}); }

// The id is set by hand. Callers stay below 100, where doc_with starts handing out new ids, so a
// created element can't collide with one placed here.
SharedElement line(std::uint64_t id, Contour contour) {
  VectorPath p = fixtures::stroked(std::move(contour), fixtures::stroke_of(2.0));
  p.id = ElementId{id};
  return element(std::move(p));
}

// The rule defaults to NonZero, which lets a test tell a path rewritten by the edit, which comes
// back EvenOdd, from one left alone.
SharedElement fill(std::uint64_t id, std::vector<Contour> contours,
                   FillRule rule = FillRule::NonZero) {
  VectorPath p = fixtures::filled(std::move(contours), rule);
  p.id = ElementId{id};
  return element(std::move(p));
}

// Runs from (10, 10) to (110, 90), so the usual click at (60, 50) is its exact centre.
Contour frame() { return square(10, 10, 110, 90); }

// L1 "Ink" (length 1) holding the elements, above L2 "Paint", a paint layer holding a stroked
// frame; next id 100.
Document doc_with(ElementList ink) {
  Document doc = Document::create("Fill", 640, 480, 24, 1);
  // Drops whatever layers the new document starts with, so that ids 1 and 2 belong to the two
  // layers added below.
  doc.root.layers.clear();
  auto layer = fixture::layer(1, "Ink", LayerKind::Normal, 1);
  layer->keys[0] = fixture::key(std::move(ink));
  doc.root.layers.push_back(layer);
  auto paint = fixture::layer(2, "Paint", LayerKind::Raster, 1);
  paint->keys[0] = fixture::key({line(20, frame())});
  doc.root.layers.push_back(paint);
  // Set by hand because the elements bypassed the document's own id allocation. The first id an
  // edit creates is therefore 100, which the tests compare exactly.
  doc.next_id = 100;
  return doc;
}

Document framed() { return doc_with({line(5, frame())}); }

// The gap comes before the layer, so a case that picks a layer or paint must spell out a gap of 0
// as well.
Command region(Pt at, double gap = 0.0, std::uint64_t layer = 1, Paint paint = red_paint) {
  return Command::FillRegion{{}, LayerId{layer}, 0, at, std::move(paint), gap, SampleScope::Layer};
}

Command bucket(Pt at, std::uint64_t layer = 1, Paint paint = red_paint) {
  return Command::PaintBucket{{}, LayerId{layer}, 0, at, std::move(paint)};
}

using fixture::ink_elements;

// Expected outcome of an edit that adds one element: that id alone in the created list, everything
// else left at its default.
ApplyOutcome created_element(std::uint64_t id) {
  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(ElementId{id}));
  return outcome;
}

TEST(FillCommands, Refusals) {
  const fixture::Build locked = [] {
    Document doc = framed();
    // The lock is set directly on the built layer, so the document is already locked when the
    // command arrives.
    find_layer_mut(doc.root.layers, LayerId{1}).value()->locked = true;
    return doc;
  };
  // A bitmap sharing its id with the fill under the click stands first in the list.
  const fixture::Build shared_id = [] {
    // The fill lies one unit inside the frame on every side, the same arrangement that
    // RegionRecolours changes successfully. What makes this one fail is the bitmap that also
    // carries id 4.
    return doc_with({fixture::bitmap(4, 40), fill(4, {square(11, 11, 109, 89)}), line(5, frame())});
  };
  const fixture::Build open = [] {
    // Follows the frame's corners but starts at (50, 10) and ends at (56, 10), leaving 6 units
    // open in the top edge. The region fill reports a leak here, while the bucket reports that no
    // closed shape is there.
    return doc_with(
        {line(5, straight({{50, 10}, {10, 10}, {10, 90}, {110, 90}, {110, 10}, {56, 10}}))});
  };
  const fixture::Build framed_build = framed;
  // The error holds a kind as well as a sentence: the locked layer expects CoreError::locked,
  // every other case CoreError::invalid.
  struct Case {
    const char* name;
    fixture::Build build;
    Command command;
    CoreError error;
  };
  // The two commands treat a NaN position differently. The region fill refuses it with a sentence
  // of its own, while the bucket simply finds no shape containing it and gives its usual "no
  // closed shape" answer.
  const Case cases[] = {
      {"position not a number", framed_build, region({nan, 50}),
       CoreError::invalid("Fill position must be finite.")},
      {"position infinite", framed_build, region({60, inf}),
       CoreError::invalid("Fill position must be finite.")},
      {"negative gap", framed_build, region({60, 50}, -1),
       CoreError::invalid("Gap size must be zero or more pixels.")},
      {"gap not a number", framed_build, region({60, 50}, nan),
       CoreError::invalid("Gap size must be zero or more pixels.")},
      {"infinite gap", framed_build, region({60, 50}, inf),
       CoreError::invalid("Gap size must be zero or more pixels.")},
      {"gradient stop not a number", framed_build, region({60, 50}, 0, 1, bad_gradient),
       CoreError::invalid("Gradient stop positions must be finite numbers.")},
      {"a leak", open, region({60, 50}),
       CoreError::invalid(
           "The lines around this spot are not closed: the fill would leak out through the gap; "
           "marked in red. Close the gap, or set Gap size to at least 3 px.")},
      {"missing layer: the bucket's text", framed_build, region({60, 50}, 0, 77),
       CoreError::invalid("Not found: layer L77")},
      {"a paint layer's frame encloses the spot, but it is no drawing layer", framed_build,
       region({60, 50}, 0, 2),
       CoreError::invalid(
           "Layer 'Paint' is a paint layer; use the paint brush, or draw vectors on a drawing layer.")},
      {"nothing on the layer", [] { return doc_with({}); }, region({60, 50}),
       CoreError::invalid(
           "Nothing encloses this spot: the paint bucket fills areas surrounded by lines (on this "
           "layer, or on all visible layers if chosen in its options).")},
      {"locked layer", locked, region({60, 50}),
       CoreError::locked("Layer 'Ink' is locked. Unlock it to change it.")},
      {"the recoloured id names a bitmap", shared_id, region({60, 50}),
       CoreError::invalid("Only shapes can be recoloured.")},
      {"bucket: gradient stop not a number", framed_build, bucket({60, 50}, 1, bad_gradient),
       CoreError::invalid("Gradient stop positions must be finite numbers.")},
      {"bucket: an open path only", open, bucket({60, 50}),
       CoreError::invalid(
           "No closed shape under the paint bucket. It fills closed shapes (rectangles, ellipses, "
           "closed pen paths); close the gap or draw a closed shape first.")},
      {"bucket: a position that is not a number lies in no shape", framed_build, bucket({nan, 50}),
       CoreError::invalid(
           "No closed shape under the paint bucket. It fills closed shapes (rectangles, ellipses, "
           "closed pen paths); close the gap or draw a closed shape first.")},
      {"bucket: a paint layer", framed_build, bucket({60, 50}, 2),
       CoreError::invalid(
           "Layer 'Paint' is a paint layer; use the paint brush, or draw vectors on a drawing layer.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::expect_refusal(c.build, c.command, c.error);
  }
}

TEST(FillCommands, RegionAddsANewFill) {
  // Negative zero compares equal to zero, so it must pass the "zero or more" check; a test of the
  // sign bit would wrongly refuse it.
  for (const double gap : {0.0, -0.0}) {
    SCOPED_TRACE(gap);
    const Document doc = fixture::apply_ok(framed, region({60, 50}, gap), created_element(100));
    EXPECT_EQ(doc.next_id, 101u);
    const ElementList& elements = ink_elements(doc);
    ASSERT_EQ(elements.size(), 2u);
    // Position 0: the bottom of the key, beneath the frame.
    const VectorPath& added = as_path(*elements[0]);
    EXPECT_EQ(added.id, ElementId{100});
    EXPECT_EQ(added.fill, red_paint);
    EXPECT_FALSE(added.stroke);
    EXPECT_EQ(added.fill_rule, FillRule::EvenOdd);
    EXPECT_TRUE(contains_by_rule(added, {60, 50}));
    EXPECT_EQ(as_path(*elements[1]).id, ElementId{5});
  }
}

// The click at (30, 50) is inside the frame but outside the square spanning 70 to 90, so the new
// fill has to stop at the square, which keeps its own area and id.
TEST(FillCommands, RegionReshapesTheFillItCuts) {
  // The square's node ids do not start at 0 before the edit.
  const fixture::Build build = [] {
    Contour box = square(70, 30, 90, 70);
    // Shifted to start at 7, so a path whose nodes were not renumbered fails the count from 0
    // below.
    for (PathNode& n : box.nodes) n.id += 7;
    return doc_with({line(5, frame()), fill(6, {box})});
  };
  const Document doc = fixture::apply_ok(build, region({30, 50}), created_element(100));
  const ElementList& elements = ink_elements(doc);
  // The new fill goes in at position 0 and pushes the others up: the frame is now at 1 and the cut
  // fill at 2.
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0]->id(), ElementId{100});
  const VectorPath& cut = as_path(*elements[2]);
  EXPECT_EQ(cut.id, ElementId{6});
  EXPECT_EQ(cut.fill_rule, FillRule::EvenOdd);
  // One counter runs through all contours, so ids must be consecutive over the whole path and not
  // restart in each contour. Ending at 4 means the square has neither lost nor gained a corner.
  std::uint32_t id = 0;
  for (const Contour& c : cut.contours) {
    for (const PathNode& n : c.nodes) EXPECT_EQ(n.id, id++);
  }
  EXPECT_EQ(id, 4u);
  EXPECT_TRUE(contains_by_rule(cut, {80, 50}));
  const VectorPath& added = as_path(*elements[0]);
  EXPECT_TRUE(contains_by_rule(added, {30, 50}));
  EXPECT_FALSE(contains_by_rule(added, {80, 50}));
}

TEST(FillCommands, RegionRecolours) {
  const fixture::Build build = [] {
    return doc_with({fill(4, {square(11, 11, 109, 89)}), line(5, frame())});
  };
  const Document doc = fixture::apply_ok(build, region({60, 50}));
  const ElementList& elements = ink_elements(doc);
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(as_path(*elements[0]).fill, red_paint);
  // Recolouring creates nothing, so no id is used up.
  EXPECT_EQ(doc.next_id, 100u);
  // The untouched frame stays shared with the document before the edit.
  const Document before = build();
  // Pointers can only be compared within one build, so the command runs on a clone of a document
  // that is kept.
  Document work = before.clone();
  ASSERT_TRUE(work.apply(region({60, 50})).has_value());
  EXPECT_EQ(ink_elements(work)[1], ink_elements(before)[1]);
  // The changed element must be a new object; writing into the shared one would alter the earlier
  // document too.
  EXPECT_NE(ink_elements(work)[0], ink_elements(before)[0]);
}

TEST(FillCommands, BucketRecoloursTheUpperClosedShape) {
  const Paint blue{Paint::Solid{{0, 0, 255, 255}}};
  struct Case {
    const char* name;
    ElementList elements;
    Pt at;
    // Index into elements, where later entries lie above earlier ones.
    std::size_t recoloured;
  };
  // A square with a square hole under the even-odd rule.
  const std::vector<Contour> ring{square(20, 20, 100, 80), square(40, 40, 80, 60)};
  const Case cases[] = {
      {"nested shapes: the upper one",
       {fill(4, {square(0, 0, 200, 200)}), fill(6, {square(20, 20, 100, 80)})},
       {60, 50},
       1},
      {"in the upper shape's hole: the one beneath",
       {fill(4, {square(0, 0, 200, 200)}), fill(6, ring, FillRule::EvenOdd)},
       {60, 50},
       0},
      {"a stroked outline without a fill takes one",
       {fill(4, {square(200, 200, 300, 300)}), line(5, frame())},
       {60, 50},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fixture::Build build = [&] {
      ElementList copies;
      // Deep copies keep the table's elements out of the edit's reach, since they serve below as
      // the "before" values.
      for (const SharedElement& e : c.elements) copies.push_back(std::make_shared<Element>(*e));
      return doc_with(copies);
    };
    const Document doc = fixture::apply_ok(build, bucket(c.at, 1, blue));
    const ElementList& elements = ink_elements(doc);
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const VectorPath& p = as_path(*elements[i]);
      const VectorPath& was = as_path(*c.elements[i]);
      if (i == c.recoloured) {
        EXPECT_EQ(p.fill, blue);
        // Only the fill may change: in the last case the outline gains a fill and must keep its
        // stroke.
        EXPECT_EQ(p.stroke, was.stroke);
      } else {
        EXPECT_EQ(p.fill, was.fill);
      }
    }
  }
}

}  // namespace
}  // namespace kinu::core
