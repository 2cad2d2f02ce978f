// A colour picked for the selected shapes: which shapes it reaches and the commands it makes.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "colour/colour_edit.hpp"

namespace kinu::app {
namespace {

using namespace kinu::core;

// Builds on the fixture path, so the flags only override it: `filled` sets an opaque fill but
// false leaves the fixture's own fill as it is, and `stroked` false drops the stroke while true
// keeps the fixture's. The stroke test below counts on that kept stroke being 1.0 wide.
VectorPath shape(std::uint64_t id, bool closed, bool filled, bool stroked) {
  VectorPath p = core::fixture::as_path(*core::fixture::path(id, 0));
  p.contours.front().closed = closed;
  if (filled) p.fill = Paint{Paint::Solid{{1, 1, 1, 255}}};
  if (!stroked) p.stroke.reset();
  return p;
}

// Takes the paths by value so that each can be moved into its entry, keyed by its own id. Every
// context sits on the root timeline, layer 1, frame 0.
colour::ColourEditContext context(std::vector<VectorPath> paths) {
  colour::ColourEditContext at{TimelineRef::root(), LayerId{1}, 0, {}};
  for (VectorPath& p : paths) at.paths.emplace_back(p.id, std::move(p));
  return at;
}

// No command gives an empty list, so a table row writes {} where nothing should happen. A command
// of another kind makes std::get throw, which fails the test.
std::vector<ElementId> fill_ids(const std::optional<Command>& c) {
  if (!c) return {};
  return std::get<Command::ElementSetFill>(c->kind).ids;
}

// With a colour, closed shapes that already have a fill win: 10 filled and 11 not gives only 10.
// If none is filled, every closed shape is reached, as it is when the colour is removed. Open
// paths never count.
TEST(ColourEdit, AFillReachesTheFilledClosedShapesOrEveryClosedOne) {
  const Rgba8 red{255, 0, 0, 255};
  const std::vector<ElementId> e10{ElementId{10}}, both{ElementId{10}, ElementId{11}};
  const struct {
    const char* name;
    colour::ColourEditContext at;
    std::optional<Rgba8> colour;
    std::vector<ElementId> ids;
  } rows[] = {
      {"one filled, one not", context({shape(10, true, true, true), shape(11, true, false, true)}),
       red, e10},
      {"neither filled", context({shape(10, true, false, true), shape(11, true, false, true)}), red,
       both},
      {"no colour removes every closed fill",
       context({shape(10, true, true, true), shape(11, true, false, true)}), std::nullopt, both},
      {"open paths only", context({shape(10, false, false, true)}), red, {}},
      {"nothing selected", context({}), red, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto c =
        colour::colour_edit_command({colour::ColourEditTarget::Fill, row.colour}, row.at, 2.0);
    EXPECT_EQ(fill_ids(c), row.ids);
    // The command carries a fill exactly when a colour was given; an empty one stands for removal.
    if (c) {
      EXPECT_EQ(std::get<Command::ElementSetFill>(c->kind).fill.has_value(),
                row.colour.has_value());
    }
  }
}

// Shape 11 alone has a stroke, so it alone is recoloured and 10 and 12 stay strokeless. Without
// any stroked shape, each one gets a new stroke.
TEST(ColourEdit, AStrokeRecoloursTheStrokedShapesOrStrokesEveryOne) {
  const Rgba8 blue{0, 0, 255, 255};
  const auto one = colour::colour_edit_command(
      {colour::ColourEditTarget::Stroke, blue},
      context({shape(10, false, false, false), shape(11, false, false, true),
               shape(12, false, false, false)}),
      3.0);
  ASSERT_TRUE(one.has_value());
  const auto& batch = std::get<Command::Batch>(one->kind);
  EXPECT_EQ(batch.label, "Stroke");
  ASSERT_EQ(batch.commands.size(), 1u);
  const auto& kept = std::get<Command::ElementSetStroke>(batch.commands[0].kind);
  EXPECT_EQ(kept.ids, std::vector<ElementId>{ElementId{11}});
  // 1.0 comes from the shape's own stroke; the 3.0 passed in is the width for new strokes only.
  EXPECT_EQ(kept.stroke->width, 1.0) << "the old stroke's settings stay";
  EXPECT_EQ(kept.stroke->paint, (Paint{Paint::Solid{blue}}));

  const auto all = colour::colour_edit_command(
      {colour::ColourEditTarget::Stroke, blue},
      context({shape(10, false, false, false), shape(12, false, false, false)}), 3.0);
  const auto& made = std::get<Command::Batch>(all->kind).commands;
  // Stops here on a wrong count, since made[1] is read next. There is one command per shape, in
  // the order of the context.
  ASSERT_EQ(made.size(), 2u);
  const auto& fresh = std::get<Command::ElementSetStroke>(made[1].kind);
  EXPECT_EQ(fresh.ids, std::vector<ElementId>{ElementId{12}});
  EXPECT_EQ(fresh.stroke->width, 3.0);
  EXPECT_EQ(fresh.stroke->cap, LineCap::Round);
  EXPECT_EQ(fresh.stroke->miter_limit, 4.0);
}

// Calls the single-shape function directly with an empty context: only the paint is replaced, so
// the width stays 6 rather than the 2.0 passed in.
TEST(ColourEdit, AGradientStrokeBecomesSolidWithItsSettings) {
  VectorPath p = shape(10, false, false, true);
  p.stroke->paint.kind = Paint::Linear{{0, 0}, {1, 1}, {GradientStop{0, {9, 9, 9, 255}}}};
  p.stroke->width = 6;
  p.stroke->taper_end = 0.25f;
  const auto c = colour::stroke_recolour_command(ElementId{10}, p, Rgba8{1, 2, 3, 255}, true,
                                                 context({}), 2.0);
  ASSERT_TRUE(c.has_value());
  const auto& s = std::get<Command::ElementSetStroke>(c->kind);
  EXPECT_EQ(s.stroke->paint, (Paint{Paint::Solid{{1, 2, 3, 255}}}));
  EXPECT_EQ(s.stroke->width, 6);
  EXPECT_EQ(s.stroke->taper_end, 0.25f);
}

}  // namespace
}  // namespace kinu::app
