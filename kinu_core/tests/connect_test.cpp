/*
 * Checks how touching lines are found, from plain polylines up to elements in a list. The lowest
 * step asks whether two sets of polylines come within a given distance; the connected search
 * follows such contacts from line to line, and the pick takes the lines directly at a fill's edge.
 * Elements are built with explicit ids, and the results are id lists whose order counts.
 */
#include "connect.hpp"

#include "geometry_fixtures.hpp"

#include <gtest/gtest.h>

namespace kinu::core {
namespace {

using fixtures::filled;
using fixtures::straight;
using fixtures::stroke_of;
using fixtures::stroked;

SharedElement line_element(std::uint64_t id, Contour c, double width) {
  VectorPath p = stroked(std::move(c), stroke_of(width));
  p.id = ElementId{id};
  return std::make_shared<Element>(Element{std::move(p)});
}

SharedElement fill_element(std::uint64_t id, Contour c) {
  VectorPath p = filled({std::move(c)});
  p.id = ElementId{id};
  return std::make_shared<Element>(Element{std::move(p)});
}

std::vector<ElementId> id_list(std::initializer_list<std::uint64_t> values) {
  std::vector<ElementId> out;
  for (auto v : values) out.push_back(ElementId{v});
  return out;
}

// Two lines of width 4 join up to 2 + 2 + 0.5 = 4.5 apart, so the gaps 4.4 and 4.6 lie on either
// side of the threshold.
TEST(ConnectedElements, JoinThresholdIsBothHalfWidthsAndHalfAPixel) {
  struct Case {
    double gap;
    bool joined;
  };
  for (const Case& c : {Case{4.4, true}, Case{4.6, false}}) {
    SCOPED_TRACE(c.gap);
    const ElementList elements{line_element(1, straight({{0, 0}, {100, 0}}), 4.0),
                               line_element(2, straight({{0, c.gap}, {100, c.gap}}), 4.0)};
    EXPECT_EQ(connected_elements(elements, ElementId{1}),
              c.joined ? id_list({1, 2}) : id_list({1}));
  }
}

TEST(ConnectedElements, ChainsInTheOrderFound) {
  SymbolInstance instance;
  instance.id = ElementId{6};
  const ElementList elements{
      line_element(1, straight({{0, 0}, {10, 0}}), 1.0),
      line_element(2, straight({{10, 0}, {20, 0}}), 1.0),
      line_element(3, straight({{20, 0}, {30, 0}}), 1.0),
      line_element(4, straight({{100, 100}, {110, 100}}), 1.0),
      fill_element(5, straight({{0, 0}, {30, 0}, {30, 30}}, true)),
      std::make_shared<Element>(Element{instance}),
  };
  EXPECT_EQ(connected_elements(elements, ElementId{1}), id_list({1, 2, 3}));
  EXPECT_EQ(connected_elements(elements, ElementId{3}), id_list({3, 2, 1}));
  EXPECT_TRUE(connected_elements(elements, ElementId{5}).empty());  // a fill shape
  EXPECT_TRUE(connected_elements(elements, ElementId{6}).empty());  // not a path
  EXPECT_TRUE(connected_elements(elements, ElementId{99}).empty());
}

TEST(PickConnected, LinesTouchingTheFillsEdge) {
  // A line of width 2 lying 2 outside the square's edge is picked (threshold 1 + 1.5); a
  // second line touching only that line is not.
  const ElementList elements{
      fill_element(1, straight({{0, 0}, {50, 0}, {50, 50}, {0, 50}}, true)),
      line_element(2, straight({{-2, 0}, {-2, 50}}), 2.0),
      line_element(3, straight({{-4.3, 10}, {-4.3, 40}}), 2.0),
      line_element(4, straight({{-20, 60}, {-40, 60}}), 2.0),
  };
  EXPECT_EQ(connected_elements(elements, ElementId{2}), id_list({2, 3}));
  EXPECT_EQ(pick_connected(elements, ElementId{1}), id_list({1, 2}));
  EXPECT_TRUE(pick_connected(elements, ElementId{2}).empty());  // a line, not a fill shape
}

// The distance is inclusive: a dot exactly 3 away touches at 3.0 but not at 2.9. Past a segment's
// end the end point counts, so (13, 4) is 5 from (10, 0), and (12, 1) is about 2.24 from it, under
// 2.3.
TEST(PolylinesTouch, DotsCrossingsAndDistances) {
  struct Case {
    const char* name;
    std::vector<Polyline> a, b;
    double distance;
    bool touch;
  };
  const Polyline line{{0, 0}, {10, 0}};
  const Case cases[] = {
      {"dot near a segment's middle", {{{5, 3}}}, {line}, 3.0, true},
      {"dot just beyond", {{{5, 3}}}, {line}, 2.9, false},
      {"dot on the other side", {line}, {{{5, -3}}}, 3.0, true},
      {"dot past the end measures to the end", {{{13, 4}}}, {line}, 5.0, true},
      {"two dots", {{{0, 0}}}, {{{3, 4}}}, 5.0, true},
      {"crossing segments touch at distance 0", {line}, {{{5, -5}, {5, 5}}}, 0.0, true},
      {"parallel segments", {line}, {{{0, 2}, {10, 2}}}, 1.9, false},
      {"end of one near the other", {line}, {{{12, 1}, {20, 5}}}, 2.3, true},
      {"empty polylines pass over", {{}}, {line}, 100.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(polylines_touch(c.a, c.b, c.distance), c.touch);
  }
}

}  // namespace
}  // namespace kinu::core
