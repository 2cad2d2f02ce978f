// The paint bucket on small documents: new fills, recolours, refusals, holes, hairlines, scopes,
// lines of other layers and fills cut out of the new one; and the exact outcomes of a set of
// drawings, the full stage of 500 strokes among them, held fixed.
#include "region.hpp"

#include "brush.hpp"
#include "command.hpp"
#include "geometry_fixtures.hpp"
#include "model_fixture.hpp"
#include "path.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace kinu::core {
namespace {

using fixtures::square;
using fixtures::straight;
using fixtures::stroke_of;

// Handed to the bucket in every call here, so a new fill can be told by its paint:
// NewFillInsideLines compares the returned path's fill with this value.
const Paint red_fill{Paint::Solid{{255, 0, 0, 255}}};

// Takes the path by value and moves it into a freshly allocated element, so a path the caller
// passes as an lvalue, such as the one used for three drawings in RecolourAndPlacementAmongFills,
// stays usable afterwards.
SharedElement as_element(VectorPath p) { return std::make_shared<Element>(Element{std::move(p)}); }

// Builds a wall. At the default width of 2 the ink reaches 1 unit to each side of the contour, so
// the left side of the frame at x = 10 covers 9 to 11; the probe points in the tests are chosen
// around those edges. The id must be unique within a drawing, since recolours and reshaped fills
// are reported by id.
VectorPath line_path(std::uint64_t id, Contour contour, double width = 2.0) {
  VectorPath p = fixtures::stroked(std::move(contour), stroke_of(width));
  p.id = ElementId{id};
  return p;
}

// Builds an area without a line. Such an element never walls the bucket in these drawings: it is
// recoloured, cut out of the new fill or left alone, depending on where the click falls and how
// much of it lies in the area.
VectorPath fill_path(std::uint64_t id, std::vector<Contour> contours) {
  VectorPath p = fixtures::filled(std::move(contours));
  p.id = ElementId{id};
  return p;
}

// A closed polygon of 64 straight segments around the centre.
Contour circle(Pt c, double r) {
  Contour out;
  out.closed = true;
  // The first point is not repeated at the end, because the closed flag joins node 63 back to node
  // 0. Node ids equal the index, and i = 16 gives a quarter turn, the point (c.x, c.y + r).
  for (std::uint32_t i = 0; i < 64; ++i) {
    const double a = i * 2.0 * std::numbers::pi / 64;
    out.nodes.push_back(PathNode{i, {c.x + r * std::cos(a), c.y + r * std::sin(a)}, {}, {}, 1.0f});
  }
  return out;
}

// The frame (10, 10)–(110, 90).
Contour closed_frame() { return square(10, 10, 110, 90); }
// The same frame open on its top side between x = 50 and x = 56.
Contour open_frame() {
  // The path starts at one lip of the opening and runs round to the other. With a line of width 2
  // and round caps, the ink ends at x = 51 and x = 55, which leaves 4 units clear around the
  // middle at x = 53.
  return straight({{50, 10}, {10, 10}, {10, 90}, {110, 90}, {110, 10}, {56, 10}});
}

// Layer L1 "Ink" of length 1 holding the elements; optional layer L2 "Above" on top of it.
Document doc_of_ink(ElementList ink, std::optional<ElementList> above = std::nullopt) {
  // The length of 1 leaves frame 0 as the one frame that can be filled, which the refusal for a
  // frame past the end relies on.
  Document doc = Document::create("Bucket", 640, 480, 24, 1);
  // Whatever layers a created document starts with are dropped, so the walls come from the
  // elements passed in and from nothing else.
  doc.root.layers.clear();
  auto layer = fixture::layer(1, "Ink", LayerKind::Normal, 1);
  layer->keys[0] = fixture::key(std::move(ink));
  doc.root.layers.push_back(layer);
  if (above) {
    auto top = fixture::layer(2, "Above", LayerKind::Normal, 1);
    top->keys[0] = fixture::key(std::move(*above));
    // The front of the list is the top of the stack, so the second layer goes in before L1 rather
    // than after it.
    doc.root.layers.insert(doc.root.layers.begin(), top);
  }
  // Lies above the ids the small drawings give their elements and layers, which stay in single
  // digits. stage_of_strokes uses more ids than that and sets its own value afterwards.
  doc.next_id = 100;
  return doc;
}

// Shortens the common call: root timeline, frame 0, layer L1 and no gap unless told otherwise.
// Tests that need another frame or timeline call fill_bucket directly.
std::expected<BucketOutcome, BucketError> bucket(const Document& doc, Pt at, double gap = 0.0,
                                                 SampleScope scope = SampleScope::Layer,
                                                 std::uint64_t layer = 1) {
  return fill_bucket(doc, TimelineRef::root(), LayerId{layer}, 0, at, gap, scope, red_fill);
}

// Applies the path's own fill rule to all its contours together, so under the even-odd rule a
// point inside a hole counts as not filled. Checking points this way keeps a test independent of
// how many nodes the outline has and where they lie.
bool fills(const VectorPath& p, Pt at) {
  return point_in_rings(flatten_contours(p.contours, Affine{}, 0.02), p.fill_rule, at.x, at.y);
}

// The full message, shared by the cases that end this way; the comparison is on the whole text, so
// a change of wording in the bucket must be repeated here and in the outcome table at the end.
const std::string nothing_encloses =
    "Nothing encloses this spot: the paint bucket fills areas surrounded by lines (on this layer, or on all visible "
    "layers if chosen in its options).";

TEST(FillBucket, Refusals) {
  const Document rect = doc_of_ink({as_element(line_path(5, closed_frame()))});
  // Two separate halves leave two openings, one at the top and one at the bottom.
  const Document halves =
      doc_of_ink({as_element(line_path(5, straight({{50, 10}, {10, 10}, {10, 90}, {50, 90}}))),
                  as_element(line_path(6, straight({{56, 90}, {110, 90}, {110, 10}, {56, 10}})))});
  // A copy of the frame drawing with its layer switched off. With all visible layers as the scope
  // no line is left to enclose the click, whereas the layer scope still sees the lines, as
  // NewFillInsideLines checks.
  Document hidden = rect;
  find_layer_mut(hidden.root.layers, LayerId{1}).value()->visible = false;
  // The document is held by reference, yet some cases build theirs in place. Brace initialisation
  // of an aggregate extends the life of such a temporary to that of the array, so it lasts through
  // the loop; giving this struct a constructor would end that.
  struct Case {
    const char* name;
    const Document& doc;
    Pt at;
    SampleScope scope;
    std::uint64_t layer;
    std::uint32_t frame;
    std::string text;
  };
  // Frames are passed counting from 0 but named counting from 1 in the message: frame index 2 on a
  // layer of length 1 is refused as "frame 3".
  const Case cases[] = {
      {"missing layer", rect, {60, 50}, SampleScope::Layer, 77, 0, "Not found: layer L77"},
      {"past the layer's frames",
       rect,
       {60, 50},
       SampleScope::Layer,
       1,
       2,
       "Layer 'Ink' has no frame 3 to fill."},
      {"an empty layer", doc_of_ink({}), {60, 50}, SampleScope::Layer, 1, 0, nothing_encloses},
      {"outside every area", rect, {200, 50}, SampleScope::Layer, 1, 0, nothing_encloses},
      {"on the line",
       rect,
       {10, 50},
       SampleScope::Layer,
       1,
       0,
       "That is a line. Click inside the area you want to fill (lines take the stroke colour)."},
      {"one opening",
       doc_of_ink({as_element(line_path(5, open_frame()))}),
       {60, 50},
       SampleScope::Layer,
       1,
       0,
       "The lines around this spot are not closed: the fill would leak out through the gap; marked in red. Close "
       "the gap, or set Gap size to at least 3 px."},
      {"two openings",
       halves,
       {30, 50},
       SampleScope::Layer,
       1,
       0,
       "The lines around this spot are not closed: the fill would leak out through the gaps; marked in red. Close "
       "the gap, or set Gap size to at least 3 px."},
      {"hidden layers are left out of all visible layers",
       hidden,
       {60, 50},
       SampleScope::VisibleLayers,
       1,
       0,
       nothing_encloses},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = fill_bucket(c.doc, TimelineRef::root(), LayerId{c.layer}, c.frame, c.at, 0.0,
                               c.scope, red_fill);
    // Stops the test when a fill comes back, since reading error() from an expected that holds a
    // value is undefined behaviour.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text, c.text);
  }
  // The leak is examined beyond its text: one mark for each of the two openings, both near x = 53,
  // halfway between the ends at 50 and 56, and the same suggested gap of 3 that the message names.
  const auto leak = bucket(halves, {30, 50});
  EXPECT_EQ(leak.error().kind, BucketError::Kind::Leak);
  EXPECT_EQ(leak.error().suggested_gap, 3.0);
  ASSERT_EQ(leak.error().marks.size(), 2u);
  for (Pt m : leak.error().marks) EXPECT_NEAR(m.x, 53, 1.0);
  // With no lines there is no opening to point at, so the refusal is a plain message and not a
  // leak.
  EXPECT_EQ(bucket(doc_of_ink({}), {1, 1}).error().kind, BucketError::Kind::Message);
  // Layer 1 exists on the root timeline, so the error has to come from looking up the symbol and
  // must name the symbol, not the layer.
  const auto missing_symbol = fill_bucket(rect, TimelineRef::of(SymbolId{9}), LayerId{1}, 0,
                                          {60, 50}, 0.0, SampleScope::Layer, red_fill);
  EXPECT_EQ(missing_symbol.error().text, "Not found: symbol S9");
}

TEST(FillBucket, NewFillInsideLines) {
  // contours counts the outline plus one for each hole. index is the place in the layer's element
  // list where the new path goes, 0 being beneath everything. gap is what the user asks for,
  // found_gap what the outcome reports. The points of inside and outside pin the shape without
  // fixing its nodes.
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
  // The layer is hidden as in Refusals, but the case below fills with the layer scope, where
  // visibility does not matter.
  Document hidden = doc_of_ink({as_element(line_path(5, closed_frame()))});
  find_layer_mut(hidden.root.layers, LayerId{1}).value()->visible = false;
  // The probes bracket each edge. For the closed frame (10.5, 50) lies under the line and is
  // filled while (8.5, 50) lies beyond its outer edge at 9 and is not. For the open frame (53, 12)
  // and (53, 5) lie on either side of the closed opening. The ring of radius 20 gives a second
  // contour; the ring of radius 1.5, whose line leaves a clear middle of only 0.5 in radius, gives
  // none.
  const Case cases[] = {
      {"a closed frame: beneath it, up under its line",
       doc_of_ink({as_element(line_path(5, closed_frame()))}),
       {60, 50},
       0,
       SampleScope::Layer,
       1,
       0,
       0.0,
       {{60, 50}, {12, 12}, {10.5, 50}},
       {{8.5, 50}, {5, 5}}},
      {"a gap closes the opening",
       doc_of_ink({as_element(line_path(5, open_frame()))}),
       {60, 50},
       3,
       SampleScope::Layer,
       1,
       0,
       3.0,
       {{60, 50}, {12, 12}, {53, 12}},
       {{53, 5}, {120, 50}}},
      {"a hairline walls the flood too",
       doc_of_ink({as_element(line_path(5, closed_frame(), 0.2))}),
       {60, 50},
       0,
       SampleScope::Layer,
       1,
       0,
       0.0,
       {{60, 50}, {11, 11}},
       {{8, 50}}},
      {"a large ring inside stays a hole",
       doc_of_ink({as_element(line_path(5, closed_frame())),
                   as_element(line_path(6, circle({70, 50}, 20)))}),
       {20, 50},
       0,
       SampleScope::Layer,
       2,
       0,
       0.0,
       {{20, 50}, {100, 50}},
       {{70, 50}, {75, 55}}},
      {"a small ring inside is covered",
       doc_of_ink({as_element(line_path(5, closed_frame())),
                   as_element(line_path(6, circle({70, 50}, 1.5)))}),
       {20, 50},
       0,
       SampleScope::Layer,
       1,
       0,
       0.0,
       {{20, 50}, {70, 50}},
       {}},
      {"a hidden layer still walls its own fill",
       hidden,
       {60, 50},
       0,
       SampleScope::Layer,
       1,
       0,
       0.0,
       {{60, 50}},
       {{5, 5}}},
      // The frame on the layer above walls the fill and lets it run under its line; the fill of
      // that layer is neither a wall nor recoloured.
      {"lines of the layer above",
       doc_of_ink({}, ElementList{as_element(fill_path(7, {square(40, 30, 80, 70)})),
                                  as_element(line_path(5, closed_frame()))}),
       {60, 50},
       0,
       SampleScope::VisibleLayers,
       1,
       0,
       0.0,
       {{60, 50}, {10.5, 50}, {45, 50}},
       {{8.5, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = bucket(c.doc, c.at, c.gap, c.scope);
    ASSERT_TRUE(r.has_value()) << r.error().text;
    // Checked before the access below because a recolour is also a successful outcome, and
    // std::get on the wrong alternative throws.
    ASSERT_TRUE(std::holds_alternative<BucketFill>(*r));
    const BucketFill& f = std::get<BucketFill>(*r);
    EXPECT_EQ(f.index, c.index);
    EXPECT_EQ(f.gap, c.found_gap);
    // None of these drawings has a fill on the target layer, so there is nothing to cut. The fill
    // on the layer above must not turn up here either.
    EXPECT_TRUE(f.reshaped.empty());
    const VectorPath& p = f.path;
    // The new path comes back without an id of its own: 0 is a placeholder, not an element of the
    // document.
    EXPECT_EQ(p.id, ElementId{0});
    EXPECT_FALSE(p.stroke);
    EXPECT_EQ(p.fill, red_fill);
    // Even-odd makes the inner contours holes whichever way round they run, so the direction of a
    // contour carries no meaning.
    EXPECT_EQ(p.fill_rule, FillRule::EvenOdd);
    EXPECT_FALSE(p.samples);
    ASSERT_EQ(p.contours.size(), c.contours);
    // Node ids are unique across the whole path, not per contour: if the outline has 22 nodes,
    // they are 0 to 21 and the first hole starts at 22.
    std::uint32_t id = 0;
    for (const Contour& contour : p.contours) {
      EXPECT_TRUE(contour.closed);
      for (const PathNode& n : contour.nodes) EXPECT_EQ(n.id, id++);
    }
    for (Pt q : c.inside) EXPECT_TRUE(fills(p, q)) << q.x << ", " << q.y;
    for (Pt q : c.outside) EXPECT_FALSE(fills(p, q)) << q.x << ", " << q.y;
  }
}

// Follows the choice between recolouring and filling when the click already lies in a fill, and
// checks where a new fill lands in the stack.
TEST(FillBucket, RecolourAndPlacementAmongFills) {
  const VectorPath line = line_path(5, closed_frame());
  // A fill covering the inside: recoloured, as at least 90 % of its cells lie in the area.
  auto r =
      bucket(doc_of_ink({as_element(fill_path(4, {square(11, 11, 109, 89)})), as_element(line)}),
             {60, 50});
  ASSERT_TRUE(r.has_value()) << r.error().text;
  ASSERT_TRUE(std::holds_alternative<BucketRecolour>(*r));
  // The outcome names the element to recolour and carries no new path. The square from 11 to 109
  // and 11 to 89 meets the inner edges of the frame's line, so all of it lies in the enclosed
  // area.
  EXPECT_EQ(std::get<BucketRecolour>(*r).element, ElementId{4});
  EXPECT_EQ(std::get<BucketRecolour>(*r).gap, 0.0);

  // A click on the line over a fill that holds it recolours the fill.
  r = bucket(doc_of_ink({as_element(fill_path(4, {square(5, 5, 115, 95)})), as_element(line)}),
             {10, 50});
  // Without a fill beneath it, the same click at (10, 50) is refused as being on a line, as
  // Refusals checks; here the fill takes precedence although the line is drawn over it.
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(std::get<BucketRecolour>(*r).element, ElementId{4});

  // A fill reaching far beyond the frame holds the click with most of its cells outside the area:
  // a new fill goes above it (and above the frame, which lies beneath that fill).
  r = bucket(doc_of_ink({as_element(line), as_element(fill_path(4, {square(0, 0, 400, 400)}))}),
             {60, 50});
  ASSERT_TRUE(r.has_value()) << r.error().text;
  ASSERT_TRUE(std::holds_alternative<BucketFill>(*r));
  // The list holds two elements, the frame at 0 and the fill at 1, so index 2 puts the new fill on
  // top. Any lower and the large fill would cover it. That fill measures 160000 square units
  // against about 8000 inside the frame, some 5 %, far from the share a recolour needs.
  EXPECT_EQ(std::get<BucketFill>(*r).index, 2u);
  EXPECT_TRUE(std::get<BucketFill>(*r).reshaped.empty());  // it holds the click: left alone
}

TEST(FillBucket, OverlappingFillIsCutOut) {
  // An unstroked fill inside the frame, away from the click: the new fill loses its area and the
  // fill takes its exact outline, so the two share their edges.
  const Document doc = doc_of_ink({as_element(line_path(5, closed_frame())),
                                   as_element(fill_path(6, {square(70, 30, 90, 70)}))});
  // The click at x = 30 lies in the frame but left of the square, which spans 70 to 90, so the
  // square is neither the target nor a wall.
  const auto r = bucket(doc, {30, 50});
  ASSERT_TRUE(r.has_value()) << r.error().text;
  const BucketFill& f = std::get<BucketFill>(*r);
  // The new fill goes beneath both the frame and the square.
  EXPECT_EQ(f.index, 0u);
  // Each entry pairs the id of an existing fill with the contours that replace its own. Here the
  // square comes back as one closed contour of its four corners, with node ids starting from 0
  // again because they belong to that element and not to the new path.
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
  // The points on both sides of the square, at x = 30 and x = 100, show that the flood went round
  // it; the one at x = 80 shows that its area was left out.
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

// The chord is a line of two points, taken from the pen samples and not from the contours, so a
// path without samples gives none even though it has a frame to draw.
TEST(SampleChord, FirstToLastSample) {
  VectorPath p = line_path(5, closed_frame());
  EXPECT_FALSE(sample_chord(p, Affine{}));
  p.samples = std::make_shared<PenSamples>(
      PenSamples{{1, 2, 1, 0, 0, 0}, {5, 5, 1, 0, 0, 1}, {3, 4, 1, 0, 0, 2}});
  // The transform doubles both coordinates and then adds 10 to x: the first sample (1, 2) becomes
  // (12, 4) and the last, (3, 4), becomes (16, 8). The middle sample at (5, 5) must leave no
  // trace.
  EXPECT_EQ(sample_chord(p, Affine{2, 0, 0, 2, 10, 0}), (Polyline{{12, 4}, {16, 8}}));
}

// Exact outcomes. Each drawing's outcome is summed up in one line: a refusal with its text,
// suggested gap and marks, a recolour with its element, or a new fill with its place, gap,
// contour sizes, reshaped fills and a digest of every node's exact coordinates, so any change in
// a single cell of the area shows.

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Accumulates a hash over everything added to it, so the order of the calls matters as much as the
// values. Two results agree only if they visit the same contours and nodes in the same order.
struct Digest {
  std::uint64_t h = 0xcbf29ce484222325ull;  // 64-bit FNV-1a
  // Takes the bytes from lowest to highest by shifting, not by reading memory, so the digest does
  // not depend on the byte order of the machine.
  void add(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xff;
      h *= 0x100000001b3ull;
    }
  }
  // Hashes the bit pattern, not the value: a change in the last bit shows, and so does 0.0 turning
  // into -0.0, which a comparison with == would miss.
  void add(double v) { add(std::bit_cast<std::uint64_t>(v)); }
  void add(const std::vector<Contour>& contours) {
    for (const Contour& c : contours) {
      // Puts the closed flag in the lowest bit and the node count above it: a closed contour of 4
      // nodes adds 1 + 8 = 9, an open one 8. Counting the nodes first also keeps two contours from
      // hashing like one that holds the same nodes.
      add(std::uint64_t{c.closed} + 2 * c.nodes.size());
      for (const PathNode& n : c.nodes) {
        // The explicit widening picks the integer overload; a 32-bit value would convert equally
        // well to either overload, and the call would be ambiguous.
        add(std::uint64_t{n.id});
        for (double v : {n.p.x, n.p.y, n.hi.x, n.hi.y, n.ho.x, n.ho.y}) add(v);
        add(std::uint64_t{std::bit_cast<std::uint32_t>(n.w)});
      }
    }
  }
};

// Turns each of the three kinds of outcome into text that can be compared as a whole and pasted
// into the table of expected lines.
std::string outcome_line(const std::expected<BucketOutcome, BucketError>& r) {
  if (!r) {
    // Gap and marks are printed for every refusal, so one that is not a leak ends in "gap 0 |
    // marks" with nothing after it. This also catches stray marks on a plain message.
    std::string out =
        "refused: " + r.error().text + " | gap " + number(r.error().suggested_gap) + " | marks";
    for (Pt m : r.error().marks) out += " (" + number(m.x) + ", " + number(m.y) + ")";
    return out;
  }
  if (const auto* recolour = std::get_if<BucketRecolour>(&*r)) {
    return "recolour E" + std::to_string(recolour->element.value) + " gap " + number(recolour->gap);
  }
  const BucketFill& fill = std::get<BucketFill>(*r);
  // One digest covers the new path first and then the reshaped fills in the order they are
  // reported, so reordering the reshaped fills changes the line even if their shapes stay the
  // same.
  Digest digest;
  digest.add(fill.path.contours);
  std::string out = "fill at " + std::to_string(fill.index) + " gap " + number(fill.gap) + " nodes";
  for (const Contour& c : fill.path.contours) out += " " + std::to_string(c.nodes.size());
  for (const auto& [id, contours] : fill.reshaped) {
    out += " | reshapes E" + std::to_string(id.value) + " into " + std::to_string(contours.size());
    digest.add(contours);
  }
  char hex[24];
  // Pads to 16 digits so that leading zeros are kept. The cast matches the format, as
  // std::uint64_t is a different type on some platforms.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest.h));
  return out + " | " + hex;
}

// The frame open on its top side between x = 50 and 50 + w; the round caps narrow the opening by
// the line's width.
Contour frame_opening(double w) {
  // With the default width of 2, w = 3 leaves 1 unit clear and w = 27 leaves 25. A leak is marked
  // in the middle of the opening, at x = 50 + w / 2: 51.5 for w = 3.
  return straight({{50, 10}, {10, 10}, {10, 90}, {110, 90}, {110, 10}, {50 + w, 10}});
}

// A closed loop drawn with the pressure brush around the centre, its end over its start.
SharedElement brush_loop(std::uint64_t id, Pt c, double r, double size) {
  BrushSettings b;
  b.size = size;
  b.min_width = 0.3f;
  std::vector<PenSample> s;
  // A full turn takes 64 steps, so the samples up to 70 run six steps past the start and the
  // stroke closes by overlap, without a closed contour. The pressure swings between 0.1 and 0.9
  // three times per turn, which varies the thickness of the wall.
  for (int i = 0; i <= 70; ++i) {
    const double a = i * 2.0 * std::numbers::pi / 64;
    s.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a),
                 static_cast<float>(0.5 + 0.4 * std::sin(a * 3)), 0, 0, i * 8.0});
  }
  return as_element(*brush_stroke_path(ElementId{id}, s, b));
}

// Chooses the long strokes that do the enclosing; the scribbles that follow fill up the same total
// in each case.
enum class StageWalls { Frame, OpenFrame, Grid };

// The full stage of 1920 × 1080: a frame of pressure strokes just outside it (open by 6 units in
// the middle of its top side for OpenFrame), or a grid of long lines across it, with short
// scribbles strewn over it up to 500 strokes in all.
Document stage_of_strokes(StageWalls walls) {
  constexpr double w = 1920;
  constexpr double h = 1080;
  BrushSettings b;
  b.min_width = 0.3f;
  std::uint64_t id = 10;
  ElementList elements;
  // Draws one wobbling stroke between two points and appends it. The id also sets the phase of the
  // wobble, so adding, removing or reordering calls changes the shape of all later strokes and
  // with it the outcomes recorded for the stages.
  auto stroke = [&](Pt from, Pt to, double size, int samples) {
    std::vector<PenSample> s;
    // The lower bound keeps the divisions below finite if both ends coincide.
    const double len = std::max(std::hypot(to.x - from.x, to.y - from.y), 1e-9);
    for (int i = 0; i < samples; ++i) {
      // Runs from 0 at the first sample to 1 at the last, so at least two samples are needed.
      const double t = static_cast<double>(i) / (samples - 1);
      const double wobble = 3.0 * std::sin(t * 9.0 + static_cast<double>(id));
      // Moves the point along the stroke and then sideways by up to 3 units: (-dy, dx) / len is
      // the unit vector at right angles to it.
      s.push_back({from.x + (to.x - from.x) * t - (to.y - from.y) / len * wobble,
                   from.y + (to.y - from.y) * t + (to.x - from.x) / len * wobble,
                   static_cast<float>(0.6 + 0.4 * std::sin(t * 3.0)), 0.0f, 0.0f, t * 500.0});
    }
    b.size = size;
    elements.push_back(as_element(*brush_stroke_path(ElementId{id++}, s, b)));
  };
  // Columns lie 80 units apart, at 40, 120 and so on to 1880, and rows about 77 apart, each
  // running 20 units past the stage. The columns come first, so column i is element i. That
  // explains two outcomes: the cell around (960, 540) has its left wall at x = 920, column 11, and
  // is filled at index 11; the one around (500, 300) starts at x = 440, column 5.
  if (walls == StageWalls::Grid) {
    for (int i = 0; i < 24; ++i)
      stroke({(i + 0.5) * w / 24, -20}, {(i + 0.5) * w / 24, h + 20}, 4.0, 200);
    for (int i = 0; i < 14; ++i)
      stroke({-20, (i + 0.5) * h / 14}, {w + 20, (i + 0.5) * h / 14}, 4.0, 200);
  } else {
    if (walls == StageWalls::OpenFrame) {
      // The two halves of the top side end at x = 954 and x = 966, so the opening is centred on x
      // = 960. One of the marks in the outcome for the open stage lies there.
      stroke({-10, -10}, {w / 2 - 6, -10}, 6.0, 100);
      stroke({w / 2 + 6, -10}, {w + 10, -10}, 6.0, 100);
    } else {
      stroke({-10, -10}, {w + 10, -10}, 6.0, 200);
    }
    // Each side starts at the corner where the one before it ends, so that the walls meet.
    stroke({w + 10, -10}, {w + 10, h + 10}, 6.0, 200);
    stroke({w + 10, h + 10}, {-10, h + 10}, 6.0, 200);
    stroke({-10, h + 10}, {-10, -10}, 6.0, 200);
  }
  // The total counts the walls: 4 for Frame leave 496 scribbles, 5 for OpenFrame leave 495 and the
  // 38 grid lines leave 462.
  for (int i = 0; elements.size() < 500; ++i) {
    // Scatters the starting points without a random generator, so every run gives the same
    // drawing. They stay at least 40 units from the edges: i = 5 gives 1985 mod 1840 + 40 = 185
    // for x and 1055 mod 1000 + 40 = 95 for y.
    const double x = std::fmod(i * 397.0, w - 80) + 40;
    const double y = std::fmod(i * 211.0, h - 80) + 40;
    stroke({x, y}, {x + 25 + i % 20, y + 10 - i % 15}, 2.0 + i % 5, 40);
  }
  Document doc = doc_of_ink(std::move(elements));
  // Replaces the 100 set by doc_of_ink: the 500 strokes take the ids 10 to 509, so the next free
  // one is 510.
  doc.next_id = id;
  return doc;
}

TEST(FillBucket, OutcomesHeldFixed) {
  // At a width of 12 the ink covers 6 units to each side, so the left wall reaches from x = 4 to x
  // = 16.
  const VectorPath wide = line_path(5, closed_frame(), 12.0);
  // A box around three rings of radius 60, 35 and 15 and a tiny one of 1.5, all about (110, 90).
  // The clicks step inwards at distances of 90, 47, 25 and 8 from that centre, and the fill index
  // rises from 0 to 3 with them: the new fill goes just beneath the lowest line that bounds its
  // area.
  const Document nested = doc_of_ink({as_element(line_path(5, square(10, 10, 210, 170))),
                                      as_element(line_path(6, circle({110, 90}, 60))),
                                      as_element(line_path(7, circle({110, 90}, 35), 3.0)),
                                      as_element(line_path(8, circle({110, 90}, 15))),
                                      as_element(line_path(9, circle({110, 90}, 1.5)))});
  // The diagonals meet at (60, 50) and split the frame into four triangles; the clicks take the
  // top one and the left one.
  const Document crossing = doc_of_ink({as_element(line_path(5, closed_frame())),
                                        as_element(line_path(6, straight({{10, 10}, {110, 90}}))),
                                        as_element(line_path(7, straight({{10, 90}, {110, 10}})))});
  // No two lines share an end point here: they cross at about (16, 90), (104, 90) and (60, 16.7)
  // and run on beyond. The area is enclosed by crossings alone, with three different widths. The
  // click at (15, 85) falls just left of the slanted side, which passes x = 19 at that height.
  const Document triangle =
      doc_of_ink({as_element(line_path(5, straight({{0, 90}, {120, 90}}))),
                  as_element(line_path(6, straight({{10, 100}, {70, 0}}), 3.0)),
                  as_element(line_path(7, straight({{110, 100}, {50, 0}}), 1.0))});
  const Document halves =
      doc_of_ink({as_element(line_path(5, straight({{50, 10}, {10, 10}, {10, 90}, {50, 90}}))),
                  as_element(line_path(6, straight({{56, 90}, {110, 90}, {110, 10}, {56, 10}})))});
  // Each stage is built once and shared by its cases through references.
  const Document stage = stage_of_strokes(StageWalls::Frame);
  const Document open_stage = stage_of_strokes(StageWalls::OpenFrame);
  const Document stage_grid = stage_of_strokes(StageWalls::Grid);
  struct Case {
    const char* name;
    const Document& doc;
    Pt at;
    double gap;
    SampleScope scope;
    const char* outcome;
  };
  // The cases refer to these drawings by position, so a new one belongs at the end; inserting it
  // earlier would shift the others. The array must also be declared before the cases, which keep
  // references into it.
  const Document docs[] = {
      doc_of_ink({as_element(line_path(5, closed_frame()))}),
      doc_of_ink({as_element(line_path(5, frame_opening(3)))}),
      doc_of_ink({as_element(line_path(5, frame_opening(5)))}),
      doc_of_ink({as_element(line_path(5, frame_opening(8)))}),
      doc_of_ink({as_element(line_path(5, frame_opening(12)))}),
      doc_of_ink({as_element(line_path(5, frame_opening(18)))}),
      doc_of_ink({as_element(line_path(5, frame_opening(27)))}),
      doc_of_ink({as_element(wide), as_element(line_path(6, circle({60, 50}, 6)))}),
      doc_of_ink({as_element(line_path(5, closed_frame(), 0.2)),
                  as_element(line_path(6, circle({40, 50}, 10), 0.2))}),
      doc_of_ink({brush_loop(5, {60, 50}, 30, 5.0), brush_loop(6, {60, 50}, 8, 2.0)}),
      doc_of_ink({}, ElementList{as_element(fill_path(7, {square(40, 30, 80, 70)})),
                                 as_element(line_path(5, closed_frame(), 4.0))}),
      doc_of_ink({as_element(line_path(5, closed_frame())),
                  as_element(fill_path(6, {square(70, 30, 90, 70)})),
                  as_element(fill_path(4, {circle({30, 30}, 8)}))}),
      doc_of_ink({as_element(line_path(5, closed_frame())),
                  as_element(fill_path(4, {square(0, 0, 400, 400)}))}),
  };
  // The gap in a line is the one that was used, not the one asked for: the nested rings filled
  // with gap 3 report 0, as they need none, and 500 comes down from 96 through 48 to 24. The
  // suggestion in a leak depends on the gap tried and need not be the smallest that works: opening
  // 8 suggests 4 after gap 0 but 3 after gap 2, and opening 18 suggests 12 although gap 9 closes
  // it.
  const Case cases[] = {
      {"a closed frame",
       docs[0],
       {60, 50},
       0,
       SampleScope::Layer,
       "fill at 0 gap 0 nodes 22 | ee6eaf94f9e6c369"},
      {"opening 3: leaks",
       docs[1],
       {60, 50},
       0,
       SampleScope::Layer,
       "refused: The lines around this spot are not closed: the fill would leak out through the gap; marked "
       "in red. Close the gap, or set Gap size to at least 1 px. | gap 1 | marks (51.5, 10)"},
      {"opening 3: gap 1",
       docs[1],
       {60, 50},
       1,
       SampleScope::Layer,
       "fill at 0 gap 1 nodes 27 | abb7e3ee49ee29c2"},
      {"opening 5: leaks",
       docs[2],
       {60, 50},
       0,
       SampleScope::Layer,
       "refused: The lines around this spot are not closed: the fill would leak out through the gap; marked "
       "in red. Close the gap, or set Gap size to at least 2 px. | gap 2 | marks (52.5, 10)"},
      {"opening 5: gap 2",
       docs[2],
       {60, 50},
       2,
       SampleScope::Layer,
       "fill at 0 gap 2 nodes 29 | 18bf2abbc0913739"},
      {"opening 8: leaks",
       docs[3],
       {60, 50},
       0,
       SampleScope::Layer,
       "refused: The lines around this spot are not closed: the fill would leak out through the gap; marked "
       "in red. Close the gap, or set Gap size to at least 4 px. | gap 4 | marks (54, 10)"},
      {"opening 8: too small a gap leaks",
       docs[3],
       {60, 50},
       2,
       SampleScope::Layer,
       "refused: The lines around this spot are not closed: the fill would leak out through the gap; marked "
       "in red. Close the gap, or set Gap size to at least 3 px. | gap 3 | marks (54, 10)"},
      {"opening 8: gap 4",
       docs[3],
       {60, 50},
       4,
       SampleScope::Layer,
       "fill at 0 gap 4 nodes 28 | ca9840166fc71787"},
      {"opening 12: leaks",
       docs[4],
       {60, 50},
       0,
       SampleScope::Layer,
       "refused: The lines around this spot are not closed: the fill would leak out through the gap; marked "
       "in red. Close the gap, or set Gap size to at least 6 px. | gap 6 | marks (56, 10)"},
      {"opening 12: gap 6",
       docs[4],
       {60, 50},
       6,
       SampleScope::Layer,
       "fill at 0 gap 6 nodes 32 | b9a97c8fef1647fb"},
      {"opening 18: leaks",
       docs[5],
       {60, 50},
       0,
       SampleScope::Layer,
       "refused: The lines around this spot are not closed: the fill would leak out through the gap; marked "
       "in red. Close the gap, or set Gap size to at least 12 px. | gap 12 | marks (59, 10)"},
      {"opening 18: gap 9",
       docs[5],
       {60, 50},
       9,
       SampleScope::Layer,
       "fill at 0 gap 9 nodes 32 | 6bc4c9ecaf623edf"},
      {"opening 27: leaks",
       docs[6],
       {60, 50},
       0,
       SampleScope::Layer,
       "refused: The lines around this spot are not closed: the fill would leak out through the gap; marked "
       "in red. Close the gap, or set Gap size to at least 18 px. | gap 18 | marks (63.5, 10)"},
      {"opening 27: gap 14",
       docs[6],
       {60, 50},
       14,
       SampleScope::Layer,
       "fill at 0 gap 14 nodes 31 | be24331dd99859a7"},
      {"opening 27: gap 500 counts as 96 and halves",
       docs[6],
       {60, 50},
       500,
       SampleScope::Layer,
       "fill at 0 gap 24 nodes 28 | d0c02037a613af39"},
      {"two openings leak",
       halves,
       {30, 50},
       0,
       SampleScope::Layer,
       "refused: The lines around this spot are not closed: the fill would leak out through the gaps; "
       "marked in red. Close the gap, or set Gap size to at least 3 px. | gap 3 | marks (52.5, 10) (52.5, "
       "90)"},
      {"two openings closed",
       halves,
       {30, 50},
       4,
       SampleScope::Layer,
       "fill at 0 gap 4 nodes 36 | 6d4dcd41abff8b6c"},
      {"nested: outside the rings",
       nested,
       {20, 90},
       0,
       SampleScope::Layer,
       "fill at 0 gap 0 nodes 22 56 | 77202df68507df65"},
      {"nested: between the outer rings",
       nested,
       {157, 90},
       0,
       SampleScope::Layer,
       "fill at 1 gap 0 nodes 56 28 | 135ae0cf750ec6c5"},
      {"nested: between the inner rings",
       nested,
       {135, 90},
       0,
       SampleScope::Layer,
       "fill at 2 gap 0 nodes 19 10 | 60507af17314a781"},
      {"nested: inside, over the smallest ring",
       nested,
       {118, 90},
       0,
       SampleScope::Layer,
       "fill at 3 gap 0 nodes 13 | 983d557e9f071a64"},
      {"nested: with a gap",
       nested,
       {20, 90},
       3,
       SampleScope::Layer,
       "fill at 0 gap 0 nodes 22 56 | 77202df68507df65"},
      {"crossing diagonals",
       crossing,
       {60, 20},
       0,
       SampleScope::Layer,
       "fill at 0 gap 0 nodes 18 | 279cf89f9044e7d5"},
      {"crossing diagonals with a gap",
       crossing,
       {20, 50},
       2,
       SampleScope::Layer,
       "fill at 0 gap 0 nodes 20 | 366d936e55f8630d"},
      {"a triangle of crossing lines",
       triangle,
       {60, 70},
       0,
       SampleScope::Layer,
       "fill at 0 gap 0 nodes 25 | c42f0264c57ba26c"},
      {"outside the triangle",
       triangle,
       {15, 85},
       0,
       SampleScope::Layer,
       "refused: Nothing encloses this spot: the paint bucket fills areas surrounded by lines (on this "
       "layer, or on all visible layers if chosen in its options). | gap 0 | marks"},
      {"a wide line covers a small ring",
       docs[7],
       {30, 50},
       0,
       SampleScope::Layer,
       "fill at 0 gap 0 nodes 20 | c5de6848aaf9ad7f"},
      {"hairlines",
       docs[8],
       {80, 50},
       0,
       SampleScope::Layer,
       "fill at 0 gap 0 nodes 22 6 | 2985846d416e77ef"},
      {"pressure loops",
       docs[9],
       {60, 30},
       0,
       SampleScope::Layer,
       "fill at 0 gap 0 nodes 34 11 | 924d77cb62483cca"},
      {"lines of the layer above",
       docs[10],
       {60, 50},
       0,
       SampleScope::VisibleLayers,
       "fill at 0 gap 0 nodes 19 | 70c96bd33e77d7d2"},
      {"fills cut out",
       docs[11],
       {50, 50},
       0,
       SampleScope::Layer,
       "fill at 0 gap 0 nodes 39 4 64 | reshapes E6 into 1 | reshapes E4 into 1 | d24bec7ef674ed7e"},
      {"a fill under the click is recoloured",
       docs[11],
       {30, 30},
       0,
       SampleScope::Layer,
       "recolour E4 gap 0"},
      {"above a large fill",
       docs[12],
       {60, 50},
       0,
       SampleScope::Layer,
       "fill at 2 gap 0 nodes 20 | 7d36cb147f93e719"},
      {"on a line",
       docs[0],
       {10, 50},
       0,
       SampleScope::Layer,
       "refused: That is a line. Click inside the area you want to fill (lines take the stroke colour). | "
       "gap 0 | marks"},
      {"the whole stage of 500 strokes",
       stage,
       {7, 7},
       0,
       SampleScope::Layer,
       "fill at 0 gap 0 nodes 173 | afababc3178d8047"},
      {"a scribble of the whole stage",
       stage,
       {537, 291},
       0,
       SampleScope::Layer,
       "refused: That is a line. Click inside the area you want to fill (lines take the stroke colour). | "
       "gap 0 | marks"},
      {"the whole stage through an opening",
       open_stage,
       {7, 7},
       0,
       SampleScope::Layer,
       "refused: The lines around this spot are not closed: the fill would leak out through the gaps; "
       "marked in red. Close the gap, or set Gap size to at least 6 px. | gap 6 | marks "
       "(1013.2707526669406, 466.25601552815613) (1410.7944407689749, 676.16310044879856) (960, "
       "-11.275169495331626) (615.42188035467586, 257.94161821180478) (797.92932190737042, "
       "264.58169152985352) (1660.14199012002, 838.44845129183534) (1195.5352693503492, 473.00659633507229)"},
      {"the whole stage, its opening closed by a gap",
       open_stage,
       {7, 7},
       5,
       SampleScope::Layer,
       "fill at 0 gap 5 nodes 224 | b0ee9cb2b625ce07"},
      {"a cell of the stage's grid",
       stage_grid,
       {960, 540},
       0,
       SampleScope::Layer,
       "fill at 11 gap 0 nodes 25 | af7bbf24edfe5b07"},
      {"a cell of the stage's grid with a gap",
       stage_grid,
       {500, 300},
       5,
       SampleScope::Layer,
       "fill at 5 gap 0 nodes 20 | 9bc3c21bd28898a3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the whole line and carries on after a mismatch, so one run lists every drawing
    // whose outcome has changed, each under its name.
    EXPECT_EQ(outcome_line(bucket(c.doc, c.at, c.gap, c.scope)), c.outcome);
  }
}

}  // namespace
}  // namespace kinu::core
