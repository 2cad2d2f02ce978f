// The path node commands through Document::apply: editing, inserting and deleting points.
#include "command_fixture.hpp"
#include "geometry_fixtures.hpp"
#include "non_finite.hpp"

#include <cmath>
#include <limits>

namespace kinu::core {
namespace {

using fixture::apply_ok;
using fixture::Build;
using fixture::expect_refusal;
using fixture::with_message;
using fixtures::path_of;

using kinu::core::test_values::inf;
using kinu::core::test_values::nan;

// The two pen samples are unrelated to the contour's points. They are there so that a test can
// tell whether a command kept or dropped them.
SharedElement shape(Contour contour, std::uint64_t id) {
  VectorPath path = fixtures::stroked(std::move(contour), fixtures::stroke_of(1));
  path.id = ElementId{id};
  path.samples = std::make_shared<PenSamples>(PenSamples{{0, 0, 1, 0, 0, 0}, {10, 0, 1, 0, 0, 8}});
  return std::make_shared<Element>(Element{std::move(path)});
}

// Ink's key 0: a closed square E10 of four points, an open line E11 of four points, a closed
// triangle E12, a two-point line E13 and an instance E15; every shape keeps pen samples.
Document points() {
  Document doc = fixture::scene();
  // The assignment replaces what the scene had at key 0, so the key holds exactly these five
  // elements. PathDeleteNode's count of four remaining elements depends on that number.
  shared_layer_mut(doc.root.layers[0]).keys[0] = fixture::key({
      shape(fixtures::square(0, 0, 10, 10), 10),
      shape(fixtures::straight({{0, 20}, {10, 20}, {20, 20}, {30, 20}}), 11),
      shape(fixtures::straight({{0, 40}, {10, 40}, {5, 50}}, true), 12),
      shape(fixtures::straight({{0, 60}, {10, 60}}), 13),
      fixture::instance(15, 30),
  });
  return doc;
}
const Build pts = points;

// The result refers into an element that the document holds, so the document must outlive it.
// Tests keep the document in a local, or read the value within the same full expression.
const VectorPath& shape_in(const Document& doc, std::uint64_t id) {
  for (const auto& e : fixture::key_elements(doc, 1)) {
    if (e->id() == ElementId{id}) return path_of(e);
  }
  // ADD_FAILURE records the failure but does not leave the function, so a valid reference is still
  // needed. The first element, the square in this fixture, serves as the fallback.
  ADD_FAILURE() << "no shape " << id;
  return path_of(fixture::key_elements(doc, 1).front());
}

// The point, both handles and the width are left unset, so a test assigns just the fields it wants
// written. Frame also stays at its default.
Command::PathEditNode node_edit(std::uint64_t element, std::uint32_t node) {
  Command::PathEditNode k;
  k.layer = LayerId{1};
  k.element = ElementId{element};
  k.node = node;
  return k;
}

TEST(PathEditNodeCommand, WritesWhatIsGivenAndKeepsTheSamples) {
  Command::PathEditNode moved = node_edit(10, 2);
  moved.p = Pt{12, 13};
  moved.ho = Pt{1, 0};
  const Document done = apply_ok(pts, moved);
  const VectorPath& square = shape_in(done, 10);
  const PathNode& node = square.contours[0].nodes[2];
  EXPECT_EQ(node.p, (Pt{12, 13}));
  EXPECT_EQ(node.hi, (Pt{0, 0})) << "an absent handle stays";
  EXPECT_EQ(node.ho, (Pt{1, 0}));
  EXPECT_EQ(node.w, 1.0f);
  ASSERT_TRUE(square.samples);
  EXPECT_EQ(square.samples->size(), 2u) << "editing keeps the pen samples";

  // The upper limit of the width factor is inclusive: 20 is accepted here, while 20.5 is refused
  // in the next test.
  Command::PathEditNode widest = node_edit(10, 0);
  widest.w = 20.0f;
  EXPECT_EQ(shape_in(apply_ok(pts, widest), 10).contours[0].nodes[0].w, 20.0f);
}

TEST(PathEditNodeCommand, Refusals) {
  const CoreError width = CoreError::invalid("Width factor must be between 0 and 20.");
  const CoreError coordinates = CoreError::invalid("Point coordinates must be finite numbers.");
  struct Case {
    const char* name;
    Command::PathEditNode k;
    CoreError error;
  };
  std::vector<Case> cases;
  // NaN needs its own case because comparisons with it are false, so a check written as "below 0
  // or above 20" would let it through. The valid point beside the bad width shows that one bad
  // field refuses the whole command.
  for (const float w : {20.5f, -0.1f, std::nanf("")}) {
    Command::PathEditNode k = node_edit(10, 0);
    k.p = Pt{1, 1};
    k.w = w;
    cases.push_back({"width factor out of range", k, width});
  }
  // This command has two faults, a layer that does not exist and an infinite coordinate. Expecting
  // the coordinate error fixes the order: values are checked before the layer is looked up.
  Command::PathEditNode far = node_edit(10, 0);
  far.layer = LayerId{77};
  far.p = Pt{1, inf};
  cases.push_back({"infinite point, before the layer", far, coordinates});
  Command::PathEditNode handle = node_edit(10, 0);
  handle.hi = Pt{nan, 0};
  cases.push_back({"handle not a number", handle, coordinates});
  cases.push_back({"an instance", node_edit(15, 0),
                   CoreError::invalid("Point editing needs a shape; this is a symbol instance.")});
  cases.push_back(
      {"missing point", node_edit(10, 9), CoreError::not_found("point 9 on shape E10")});
  cases.push_back(
      {"missing shape", node_edit(77, 0), CoreError::not_found("element E77 on this frame")});
  // On the paint layer the refusal names the raster element and not the kind of layer, so the
  // element's type decides here.
  Command::PathEditNode paint = node_edit(20, 0);
  paint.layer = LayerId{2};
  cases.push_back({"paint layer, raster element", paint,
                   CoreError::invalid("Point editing needs a shape; this is a raster.")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(pts, c.k, c.error);
  }
}

TEST(PathInsertNodeCommand, SplitsASegmentAndDropsTheSamples) {
  const auto insert = [](std::uint64_t element, std::uint64_t segment, double t) {
    return Command::PathInsertNode{{}, LayerId{1}, 0, ElementId{element}, 0, segment, t};
  };
  // The closing segment of the square, from (0, 10) back to (0, 0).
  const Document split = apply_ok(pts, insert(10, 3, 0.5), with_message("point 4"));
  // A closed contour of four points has segments 0 to 3, and segment 3 joins the last point to the
  // first. Its new point therefore goes to the end of the list, at index 4, halfway between (0,
  // 10) and (0, 0).
  const VectorPath& closing = shape_in(split, 10);
  ASSERT_EQ(closing.contours[0].nodes.size(), 5u);
  EXPECT_EQ(closing.contours[0].nodes[4].p, (Pt{0, 5}));
  EXPECT_EQ(closing.contours[0].nodes[4].id, 4u);
  EXPECT_FALSE(closing.samples) << "inserting drops the pen samples";

  // Both ends of the range are allowed and still add a point. Segment 1 runs from (10, 20) to (20,
  // 20), so the new point lands at index 2 either way, yet the message says point 4: ids continue
  // after the highest one and do not follow the position.
  for (const double t : {0.0, 1.0}) {
    SCOPED_TRACE(t);
    const Document done = apply_ok(pts, insert(11, 1, t), with_message("point 4"));
    const VectorPath& line = shape_in(done, 11);
    EXPECT_EQ(line.contours[0].nodes.size(), 5u) << "a point on top of an existing one";
    EXPECT_EQ(line.contours[0].nodes[2].p, t == 0.0 ? (Pt{10, 20}) : (Pt{20, 20}));
  }

  // The open line has four points but just segments 0 to 2, as nothing joins its ends. Segment 3,
  // a position past 1, a NaN position and a second contour all give the same error.
  const CoreError no_segment = CoreError::invalid("No such path segment.");
  expect_refusal(pts, insert(11, 3, 0.5), no_segment);
  expect_refusal(pts, insert(11, 0, 1.5), no_segment);
  expect_refusal(pts, insert(11, 0, nan), no_segment);
  expect_refusal(pts, Command::PathInsertNode{{}, LayerId{1}, 0, ElementId{11}, 1, 0, 0.5},
                 no_segment);
  expect_refusal(pts, insert(15, 0, 0.5),
                 CoreError::invalid("Point editing needs a shape; this is a symbol instance."));
}

TEST(PathDeleteNodeCommand, OpensThenRemoves) {
  const auto remove = [](std::uint64_t element, std::uint32_t node) {
    return Command::PathDeleteNode{{}, LayerId{1}, 0, ElementId{element}, node};
  };
  const Document done = apply_ok(pts, remove(12, 1));
  const VectorPath& opened = shape_in(done, 12);
  ASSERT_EQ(opened.contours.size(), 1u);
  EXPECT_FALSE(opened.contours[0].closed) << "a triangle less one point is an open line";
  EXPECT_EQ(opened.contours[0].nodes.size(), 2u);
  EXPECT_FALSE(opened.samples) << "deleting drops the pen samples";

  // Taking one point from a two-point line leaves a single point, which does not make a shape. The
  // element goes with it, although one point was technically left.
  const Document removed =
      apply_ok(pts, remove(13, 0), with_message("The shape had no points left and was removed."));
  EXPECT_EQ(fixture::key_elements(removed, 1).size(), 4u);
  for (const auto& e : fixture::key_elements(removed, 1)) EXPECT_NE(e->id(), ElementId{13});

  expect_refusal(pts, remove(12, 9), CoreError::not_found("point 9"));
  expect_refusal(pts, remove(15, 0),
                 CoreError::invalid("Point editing needs a shape; this is a symbol instance."));
}

}  // namespace
}  // namespace kinu::core
