// The paint bucket on small documents: new fills, recolours, refusals, holes, hairlines, scopes,
// lines of other layers and fills cut out of the new one.
#include "region.hpp"

#include "command.hpp"
#include "geometry_fixtures.hpp"
#include "model_fixture.hpp"
#include "path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kinu::core {
namespace {

using fixtures::square;
using fixtures::straight;
using fixtures::stroke_of;

const Paint red{Paint::Solid{{255, 0, 0, 255}}};

SharedElement element(VectorPath p) { return std::make_shared<Element>(Element{std::move(p)}); }

VectorPath line_path(std::uint64_t id, Contour contour, double width = 2.0) {
  VectorPath p = fixtures::stroked(std::move(contour), stroke_of(width));
  p.id = ElementId{id};
  return p;
}

VectorPath fill_path(std::uint64_t id, std::vector<Contour> contours) {
  VectorPath p = fixtures::filled(std::move(contours));
  p.id = ElementId{id};
  return p;
}

// A closed polygon of 64 straight segments around the centre.
Contour circle(Pt c, double r) {
  Contour out;
  out.closed = true;
  for (std::uint32_t i = 0; i < 64; ++i) {
    const double a = i * 2.0 * std::numbers::pi / 64;
    out.nodes.push_back(PathNode{i, {c.x + r * std::cos(a), c.y + r * std::sin(a)}, {}, {}, 1.0f});
  }
  return out;
}

// The frame (10, 10)–(110, 90).
Contour frame() { return square(10, 10, 110, 90); }
// The same frame open on its top side between x = 50 and x = 56.
Contour open_frame() { return straight({{50, 10}, {10, 10}, {10, 90}, {110, 90}, {110, 10}, {56, 10}}); }

// Layer L1 "Ink" of length 1 holding the elements; optional layer L2 "Above" on top of it.
Document doc_with(ElementList ink, std::optional<ElementList> above = std::nullopt) {
  Document doc = Document::create("Bucket", 640, 480, 24, 1);
  doc.root.layers.clear();
  auto layer = fixture::layer(1, "Ink", LayerKind::Normal, 1);
  layer->keys[0] = fixture::key(std::move(ink));
  doc.root.layers.push_back(layer);
  if (above) {
    auto top = fixture::layer(2, "Above", LayerKind::Normal, 1);
    top->keys[0] = fixture::key(std::move(*above));
    doc.root.layers.insert(doc.root.layers.begin(), top);
  }
  doc.next_id = 100;
  return doc;
}

std::expected<BucketOutcome, BucketError> bucket(const Document& doc, Pt at, double gap = 0.0,
                                                 SampleScope scope = SampleScope::Layer, std::uint64_t layer = 1) {
  return fill_bucket(doc, TimelineRef::root(), LayerId{layer}, 0, at, gap, scope, red);
}

bool fills(const VectorPath& p, Pt at) {
  return point_in_rings(flatten_contours(p.contours, Affine{}, 0.02), p.fill_rule, at.x, at.y);
}

const std::string nothing_encloses =
    "Nothing encloses this spot: the paint bucket fills areas surrounded by lines (on this layer, or on all visible "
    "layers if chosen in its options).";

TEST(FillBucket, Refusals) {
  const Document rect = doc_with({element(line_path(5, frame()))});
  // Two separate halves leave two openings, one at the top and one at the bottom.
  const Document halves = doc_with({element(line_path(5, straight({{50, 10}, {10, 10}, {10, 90}, {50, 90}}))),
                                    element(line_path(6, straight({{56, 90}, {110, 90}, {110, 10}, {56, 10}})))});
  Document hidden = rect;
  find_layer_mut(hidden.root.layers, LayerId{1}).value()->visible = false;
  struct Case {
    const char* name;
    const Document& doc;
    Pt at;
    SampleScope scope;
    std::uint64_t layer;
    std::uint32_t frame;
    std::string text;
  };
  const Case cases[] = {
      {"missing layer", rect, {60, 50}, SampleScope::Layer, 77, 0, "Not found: layer L77"},
      {"past the layer's frames", rect, {60, 50}, SampleScope::Layer, 1, 2, "Layer 'Ink' has no frame 3 to fill."},
      {"an empty layer", doc_with({}), {60, 50}, SampleScope::Layer, 1, 0, nothing_encloses},
      {"outside every area", rect, {200, 50}, SampleScope::Layer, 1, 0, nothing_encloses},
      {"on the line", rect, {10, 50}, SampleScope::Layer, 1, 0,
       "That is a line. Click inside the area you want to fill (lines take the stroke colour)."},
      {"one opening", doc_with({element(line_path(5, open_frame()))}), {60, 50}, SampleScope::Layer, 1, 0,
       "The lines around this spot are not closed: the fill would leak out through the gap; marked in red. Close "
       "the gap, or set Gap size to at least 3 px."},
      {"two openings", halves, {30, 50}, SampleScope::Layer, 1, 0,
       "The lines around this spot are not closed: the fill would leak out through the gaps; marked in red. Close "
       "the gap, or set Gap size to at least 3 px."},
      {"hidden layers are left out of all visible layers", hidden, {60, 50}, SampleScope::VisibleLayers, 1, 0,
       nothing_encloses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = fill_bucket(c.doc, TimelineRef::root(), LayerId{c.layer}, c.frame, c.at, 0.0, c.scope, red);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text, c.text);
  }
  const auto leak = bucket(halves, {30, 50});
  EXPECT_EQ(leak.error().kind, BucketError::Kind::Leak);
  EXPECT_EQ(leak.error().suggested_gap, 3.0);
  ASSERT_EQ(leak.error().marks.size(), 2u);
  for (Pt m : leak.error().marks) EXPECT_NEAR(m.x, 53, 1.0);
  EXPECT_EQ(bucket(doc_with({}), {1, 1}).error().kind, BucketError::Kind::Message);
  const auto missing_symbol = fill_bucket(rect, TimelineRef::of(SymbolId{9}), LayerId{1}, 0, {60, 50}, 0.0,
                                          SampleScope::Layer, red);
  EXPECT_EQ(missing_symbol.error().text, "Not found: symbol S9");
}

TEST(FillBucket, NewFillInsideLines) {
  struct Case {
    const char* name;
    Document doc;
    Pt at;
    double gap;
    SampleScope scope;
    std::size_t contours;
    std::size_t index;
    double found_gap;
    std::vector<Pt> inside;
    std::vector<Pt> outside;
  };
  Document hidden = doc_with({element(line_path(5, frame()))});
  find_layer_mut(hidden.root.layers, LayerId{1}).value()->visible = false;
  const Case cases[] = {
      {"a closed frame: beneath it, up under its line", doc_with({element(line_path(5, frame()))}), {60, 50}, 0,
       SampleScope::Layer, 1, 0, 0.0, {{60, 50}, {12, 12}, {10.5, 50}}, {{8.5, 50}, {5, 5}}},
      {"a gap closes the opening", doc_with({element(line_path(5, open_frame()))}), {60, 50}, 3, SampleScope::Layer,
       1, 0, 3.0, {{60, 50}, {12, 12}, {53, 12}}, {{53, 5}, {120, 50}}},
      {"a hairline walls the flood too", doc_with({element(line_path(5, frame(), 0.2))}), {60, 50}, 0,
       SampleScope::Layer, 1, 0, 0.0, {{60, 50}, {11, 11}}, {{8, 50}}},
      {"a large ring inside stays a hole",
       doc_with({element(line_path(5, frame())), element(line_path(6, circle({70, 50}, 20)))}), {20, 50}, 0,
       SampleScope::Layer, 2, 0, 0.0, {{20, 50}, {100, 50}}, {{70, 50}, {75, 55}}},
      {"a small ring inside is covered",
       doc_with({element(line_path(5, frame())), element(line_path(6, circle({70, 50}, 1.5)))}), {20, 50}, 0,
       SampleScope::Layer, 1, 0, 0.0, {{20, 50}, {70, 50}}, {}},
      {"a hidden layer still walls its own fill", hidden, {60, 50}, 0, SampleScope::Layer, 1, 0, 0.0, {{60, 50}},
       {{5, 5}}},
      // The frame on the layer above walls the fill and lets it run under its line; the fill of
      // that layer is neither a wall nor recoloured.
      {"lines of the layer above", doc_with({}, ElementList{element(fill_path(7, {square(40, 30, 80, 70)})),
                                                            element(line_path(5, frame()))}),
       {60, 50}, 0, SampleScope::VisibleLayers, 1, 0, 0.0, {{60, 50}, {10.5, 50}, {45, 50}}, {{8.5, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = bucket(c.doc, c.at, c.gap, c.scope);
    ASSERT_TRUE(r.has_value()) << r.error().text;
    ASSERT_TRUE(std::holds_alternative<BucketFill>(*r));
    const BucketFill& f = std::get<BucketFill>(*r);
    EXPECT_EQ(f.index, c.index);
    EXPECT_EQ(f.gap, c.found_gap);
    EXPECT_TRUE(f.reshaped.empty());
    const VectorPath& p = f.path;
    EXPECT_EQ(p.id, ElementId{0});
    EXPECT_FALSE(p.stroke);
    EXPECT_EQ(p.fill, red);
    EXPECT_EQ(p.fill_rule, FillRule::EvenOdd);
    EXPECT_FALSE(p.samples);
    ASSERT_EQ(p.contours.size(), c.contours);
    std::uint32_t id = 0;
    for (const Contour& contour : p.contours) {
      EXPECT_TRUE(contour.closed);
      for (const PathNode& n : contour.nodes) EXPECT_EQ(n.id, id++);
    }
    for (Pt q : c.inside) EXPECT_TRUE(fills(p, q)) << q.x << ", " << q.y;
    for (Pt q : c.outside) EXPECT_FALSE(fills(p, q)) << q.x << ", " << q.y;
  }
}

TEST(FillBucket, RecolourAndPlacementAmongFills) {
  const VectorPath line = line_path(5, frame());
  // A fill covering the inside: recoloured, as at least 90 % of its cells lie in the area.
  auto r = bucket(doc_with({element(fill_path(4, {square(11, 11, 109, 89)})), element(line)}), {60, 50});
  ASSERT_TRUE(r.has_value()) << r.error().text;
  ASSERT_TRUE(std::holds_alternative<BucketRecolour>(*r));
  EXPECT_EQ(std::get<BucketRecolour>(*r).element, ElementId{4});
  EXPECT_EQ(std::get<BucketRecolour>(*r).gap, 0.0);

  // A click on the line over a fill that holds it recolours the fill.
  r = bucket(doc_with({element(fill_path(4, {square(5, 5, 115, 95)})), element(line)}), {10, 50});
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(std::get<BucketRecolour>(*r).element, ElementId{4});

  // A fill reaching far beyond the frame holds the click with most of its cells outside the area:
  // a new fill goes above it (and above the frame, which lies beneath that fill).
  r = bucket(doc_with({element(line), element(fill_path(4, {square(0, 0, 400, 400)}))}), {60, 50});
  ASSERT_TRUE(r.has_value()) << r.error().text;
  ASSERT_TRUE(std::holds_alternative<BucketFill>(*r));
  EXPECT_EQ(std::get<BucketFill>(*r).index, 2u);
  EXPECT_TRUE(std::get<BucketFill>(*r).reshaped.empty());  // it holds the click: left alone
}

TEST(FillBucket, OverlappingFillIsCutOut) {
  // An unstroked fill inside the frame, away from the click: the new fill loses its area and the
  // fill takes its exact outline, so the two share their edges.
  const Document doc = doc_with({element(line_path(5, frame())), element(fill_path(6, {square(70, 30, 90, 70)}))});
  const auto r = bucket(doc, {30, 50});
  ASSERT_TRUE(r.has_value()) << r.error().text;
  const BucketFill& f = std::get<BucketFill>(*r);
  EXPECT_EQ(f.index, 0u);
  ASSERT_EQ(f.reshaped.size(), 1u);
  EXPECT_EQ(f.reshaped[0].first, ElementId{6});
  ASSERT_EQ(f.reshaped[0].second.size(), 1u);
  const Contour& cut = f.reshaped[0].second[0];
  EXPECT_TRUE(cut.closed);
  ASSERT_EQ(cut.nodes.size(), 4u);
  for (std::uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(cut.nodes[i].id, i);
    EXPECT_EQ(cut.nodes[i].hi, Pt{});
    EXPECT_EQ(cut.nodes[i].ho, Pt{});
  }
  const VectorPath& p = f.path;
  EXPECT_TRUE(fills(p, {30, 50}));
  EXPECT_TRUE(fills(p, {100, 50}));
  EXPECT_FALSE(fills(p, {80, 50}));
  std::uint32_t id = 0;
  for (const Contour& c : p.contours) {
    for (const PathNode& n : c.nodes) {
      EXPECT_EQ(n.id, id++);
      EXPECT_EQ(n.ho, Pt{});
    }
  }
}

TEST(SampleChord, FirstToLastSample) {
  VectorPath p = line_path(5, frame());
  EXPECT_FALSE(sample_chord(p, Affine{}));
  p.samples = std::make_shared<PenSamples>(PenSamples{{1, 2, 1, 0, 0, 0}, {5, 5, 1, 0, 0, 1}, {3, 4, 1, 0, 0, 2}});
  EXPECT_EQ(sample_chord(p, Affine{2, 0, 0, 2, 10, 0}), (Polyline{{12, 4}, {16, 8}}));
}

}  // namespace
}  // namespace kinu::core
