// The element commands through Document::apply: add, delete, transform, fill, stroke, blend,
// arrange and replace.
#include "command_fixture.hpp"
#include "geometry_fixtures.hpp"
#include "non_finite.hpp"

#include <cmath>
#include <limits>

namespace kinu::core {
namespace {

using fixture::apply_ok;
using fixture::Build;
using fixture::created_elements;
using fixture::element_ids;
using fixture::expect_refusal;
using fixture::layer_of;
using fixtures::path_of;

using kinu::core::test_values::inf;
using kinu::core::test_values::nan;

// A 10 × 10 square at the origin with a fill and no stroke. It is closed, so it can take a fill,
// and it can lose its stroke without becoming invisible.
SharedElement square_shape(std::uint64_t id) {
  VectorPath square = fixtures::filled({fixtures::square(0, 0, 10, 10)});
  square.id = ElementId{id};
  return std::make_shared<Element>(Element{std::move(square)});
}

// Ink's key 0: the lines E10 and E11, an instance E15 of "Ball", a bitmap E16 and a fill-only
// square E17, bottom to top.
Document placed() {
  Document doc = fixture::scene();
  auto& ink = shared_layer_mut(doc.root.layers[0]);
  // The tests below also reach these by index: 0 is E10, 1 is E11, 2 is E15, 3 is E16 and 4 is
  // E17. Putting an element in between would shift those checks.
  ink.keys[0] =
      fixture::key({fixture::path(10, 0), fixture::path(11, 50), fixture::instance(15, 30),
                    fixture::bitmap(16, 40), square_shape(17)});
  return doc;
}
const Build with_placed = placed;

using fixture::ink_elements;
using fixture::ink_ids;

// Returns a reference into `doc`, so the document has to outlive its use.
const Element& ink_element(const Document& doc, std::uint64_t id) {
  for (const auto& e : ink_elements(doc)) {
    if (e->id() == ElementId{id}) return *e;
  }
  ADD_FAILURE() << "no element " << id;
  // A reference has to be returned even after the failure is recorded, so the bottom element
  // stands in. The key must therefore hold at least one element.
  return *ink_elements(doc).front();
}

// std::get throws if the element is not an instance, which ends the test instead of reading the
// wrong kind.
const SymbolInstance& instance_of(const Document& doc, std::uint64_t id) {
  return std::get<SymbolInstance>(ink_element(doc, id).type);
}

const CoreError nothing = CoreError::invalid("Nothing is selected.");

// Add, delete and replace

TEST(ElementAddCommand, TakesANewIdAndLinksInstances) {
  const ApplyOutcome made = created_elements({100});
  // The instance arrives with id 5 but is stored as E100: the id inside the command is not used.
  const Document linked = apply_ok(
      with_placed, Command::ElementAdd{{}, LayerId{1}, 0, *fixture::instance(5, 30)}, made);
  EXPECT_EQ(ink_ids(linked).back(), 100u);
  EXPECT_EQ(instance_of(linked, 100).link, 100u) << "link 0 takes the new id";
  EXPECT_EQ(linked.next_id, 101u);

  Element kept = *fixture::bitmap(5, 40);
  // Only link 0 is replaced by the new id; a link that is already set, like this 42, is stored
  // unchanged.
  std::get<BitmapElement>(kept.type).link = 42;
  const Document with_link =
      apply_ok(with_placed, Command::ElementAdd{{}, LayerId{1}, 0, kept}, made);
  EXPECT_EQ(std::get<BitmapElement>(ink_element(with_link, 100).type).link, 42u);

  // The "Paint" layer already holds its pixels, and a frame takes one set only. The key is emptied
  // so that adding a raster can succeed.
  const Build bare_paint = [] {
    Document doc = placed();
    shared_keyframe_mut(shared_layer_mut(doc.root.layers[1]).keys.mut().at(0)).elements.clear();
    return doc;
  };
  const Document painted =
      apply_ok(bare_paint, Command::ElementAdd{{}, LayerId{2}, 0, *fixture::raster(5)}, made);
  EXPECT_EQ(layer_of(painted, 2).keys.at(0)->elements.size(), 1u);
}

TEST(ElementAddCommand, Refusals) {
  // A finite path with a single coordinate spoiled, so nothing else about the shape can cause the
  // refusal.
  VectorPath broken = path_of(fixture::path(5, 0));
  broken.contours[0].nodes[1].p.x = nan;
  struct Case {
    const char* name;
    TimelineRef tl;
    std::uint64_t layer;
    SharedElement element;
    CoreError error;
  };
  // An element has to fit the layer, and what it refers to has to exist: symbol S77 and asset A77
  // do not. In the cycle case L31 is a layer in the timeline of S30 itself, "Ball", so an instance
  // of S30 there would make the symbol contain itself.
  const Case cases[] = {
      {"raster on a drawing layer",
       {},
       1,
       fixture::raster(5),
       CoreError::invalid("Layer 'Ink' is a drawing layer; the paint brush needs a paint layer.")},
      {"a second set of painted pixels",
       {},
       2,
       fixture::raster(5),
       CoreError::invalid("This frame already has its painted pixels; a frame holds one set.")},
      {"a path on a paint layer",
       {},
       2,
       fixture::path(5, 0),
       CoreError::invalid(
           "Layer 'Paint' is a paint layer; use the paint brush, or draw vectors on a drawing layer.")},
      {"missing symbol", {}, 1, fixture::instance(5, 77), CoreError::not_found("symbol S77")},
      {"missing asset", {}, 1, fixture::bitmap(5, 77), CoreError::not_found("asset A77")},
      {"the symbol inside itself", TimelineRef::of(SymbolId{30}), 31, fixture::instance(5, 30),
       CoreError::cycle("Cannot place 'Ball' inside 'Ball': the symbol would contain itself.")},
      {"a shape that is not finite",
       {},
       1,
       std::make_shared<Element>(Element{broken}),
       CoreError::invalid("Shape values must be finite numbers (its point coordinates is not).")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(with_placed, Command::ElementAdd{c.tl, LayerId{c.layer}, 0, *c.element},
                   c.error);
  }
}

TEST(ElementDeleteCommand, RemovesEveryListedElementOrNone) {
  // The ids are listed top first, which makes no difference: the remaining elements keep their
  // order.
  EXPECT_EQ(ink_ids(apply_ok(with_placed,
                             Command::ElementDelete{{}, LayerId{1}, 0, element_ids({16, 10})})),
            (std::vector<std::uint64_t>{11, 15, 17}));
  // The first E10 is found and removed, so the second is missing. By then the working copy has
  // already changed, which is why this refusal is checked with Copy::MayChange.
  expect_refusal(with_placed, Command::ElementDelete{{}, LayerId{1}, 0, element_ids({10, 10})},
                 CoreError::not_found("element E10 on this frame"), fixture::Copy::MayChange);
  expect_refusal(with_placed, Command::ElementDelete{{}, LayerId{1}, 0, {}}, nothing);
  // The list is empty here too, but the kind of layer is reported, so the layer is checked before
  // the selection.
  expect_refusal(
      with_placed, Command::ElementDelete{{}, LayerId{3}, 0, {}},
      CoreError::invalid("Layer 'Sound' has no drawings (it is an audio or folder layer)."));
}

TEST(ElementReplaceCommand, SameKindAtTheSamePlace) {
  // The replacement names its target through the id it carries, here E11.
  Element thicker = *fixture::path(11, 50);
  std::get<VectorPath>(thicker.type).stroke->width = 7;
  const Document done = apply_ok(with_placed, Command::ElementReplace{{}, LayerId{1}, 0, thicker});
  EXPECT_EQ(ink_ids(done), ink_ids(placed()));
  EXPECT_EQ(std::get<VectorPath>(ink_element(done, 11).type).stroke->width, 7);

  // E10 exists but is a path, so an instance with the same id is refused for its kind and not as a
  // missing element.
  expect_refusal(with_placed,
                 Command::ElementReplace{{}, LayerId{1}, 0, *fixture::instance(10, 30)},
                 CoreError::invalid("Replacement must be the same kind of element."));
  expect_refusal(with_placed, Command::ElementReplace{{}, LayerId{1}, 0, *fixture::path(77, 0)},
                 CoreError::not_found("element E77 on this frame"));
  // The id and the kind match, but the new content refers to a symbol that does not exist. A
  // replacement's references are checked as they are when an element is added.
  expect_refusal(with_placed,
                 Command::ElementReplace{{}, LayerId{1}, 0, *fixture::instance(15, 77)},
                 CoreError::not_found("symbol S77"));
}

// Transform

TEST(ElementTransformCommand, MovesTurnsAndRefuses) {
  const auto transformed = [](Command::Ids ids, Affine m) {
    return apply_ok(with_placed, Command::ElementTransform{{}, LayerId{1}, 0, std::move(ids), m});
  };

  // The expected value is the instance's own transform with only x and y shifted. The comparison
  // is exact, so a pure move must not disturb rotation, scale or skew, not even by rounding.
  Xform moved = instance_of(placed(), 15).xform;
  moved.x += 5;
  moved.y -= 3;
  EXPECT_EQ(instance_of(transformed(element_ids({15}), Affine{1, 0, 0, 1, 5, -3}), 15).xform,
            moved);
  moved.x += 5;
  moved.y -= 3;
  EXPECT_EQ(instance_of(transformed(element_ids({15, 15}), Affine{1, 0, 0, 1, 5, -3}), 15).xform,
            moved)
      << "an id listed twice moves twice";

  // This matrix sends (x, y) to (-y, x), a quarter turn about the origin. The instance at (5, 0)
  // therefore lands on (0, 5) with a rotation of 90 and its scales still 1.
  const SymbolInstance turned =
      instance_of(transformed(element_ids({15}), Affine{0, 1, -1, 0, 0, 0}), 15);
  EXPECT_NEAR(turned.xform.rot, 90, 1e-12);
  EXPECT_NEAR(turned.xform.x, 0, 1e-12);
  EXPECT_NEAR(turned.xform.y, 5, 1e-12);
  EXPECT_NEAR(turned.xform.sx, 1, 1e-12);
  EXPECT_NEAR(turned.xform.sy, 1, 1e-12);
  EXPECT_NEAR(turned.xform.skx, 0, 1e-12);
  // Compared exactly, unlike the values above: whatever skew is left after splitting the matrix
  // goes into skx, and sky is plain 0.
  EXPECT_EQ(turned.xform.sky, 0);
  // The transform changes where the instance lies, not the pivot stored with it.
  EXPECT_EQ(turned.pivot, instance_of(placed(), 15).pivot);

  const Document shifted = transformed(element_ids({10}), Affine{1, 0, 0, 1, 0, 7});
  // A path has no transform to adjust, so its points are rewritten: node 1 goes from (10, 0) to
  // (10, 7).
  EXPECT_EQ(path_of(ink_elements(shifted)[0]).contours[0].nodes[1].p, (Pt{10, 7}));

  // The two scales multiply to about 1, so the matrix counts as invertible. It is the far end of
  // E10 that overflows: 10 × 1e308 is beyond the largest double, about 1.8e308.
  const Affine stretch{1e308, 0, 0, 1e-308, 0, 0};
  const CoreError singular =
      CoreError::invalid("The transform is not invertible (zero scale) or not finite.");
  // The layer is missing as well, so the matrix must be checked before the layer is looked up.
  expect_refusal(
      with_placed,
      Command::ElementTransform{{}, LayerId{77}, 0, element_ids({15}), Affine{0, 0, 0, 0, 0, 0}},
      singular);
  expect_refusal(
      with_placed,
      Command::ElementTransform{{}, LayerId{1}, 0, element_ids({15}), Affine{1, 0, 0, 1, nan, 0}},
      singular);
  expect_refusal(with_placed, Command::ElementTransform{{}, LayerId{1}, 0, {}, Affine{}}, nothing);
  // E10 may already be transformed when E77 turns out to be missing, so the working copy is
  // allowed to differ here.
  expect_refusal(with_placed,
                 Command::ElementTransform{{}, LayerId{1}, 0, element_ids({10, 77}), Affine{}},
                 CoreError::not_found("element E77 on this frame"), fixture::Copy::MayChange);
  // Stretched so far along x that the shape's far end overflows.
  expect_refusal(
      with_placed, Command::ElementTransform{{}, LayerId{1}, 0, element_ids({10}), stretch},
      CoreError::invalid(
          "The shape cannot be transformed that far: its point coordinates would no longer be "
          "finite."));

  // Raster paint is unsupported, and a batch passes that kind on without its step.
  const CoreError raster = CoreError::unsupported("Raster paint cannot be transformed yet.");
  const Command paint =
      Command::ElementTransform{{}, LayerId{2}, 0, element_ids({20}), Affine{1, 0, 0, 1, 1, 0}};
  expect_refusal(with_placed, paint, raster);
  // The rename runs before the paint step fails, so the working copy may have changed although the
  // batch as a whole is refused.
  expect_refusal(with_placed, Command::Batch{"Nudge", {Command::DocumentRename{"Moved"}, paint}},
                 raster, fixture::Copy::MayChange);
}

TEST(ElementTransformCommand, InstancesFarOutMayStayButNotGrow) {
  const Build far = [] {
    Document doc = placed();
    auto& key = shared_keyframe_mut(shared_layer_mut(doc.root.layers[0]).keys.mut().at(0));
    // Twice the limit of 1,000,000 px, as a document might already hold it. Being out there is
    // accepted; what counts is whether a transform takes the instance further out.
    std::get<SymbolInstance>(shared_element_mut(key.elements[2]).type).xform.x = 2'000'000;
    std::get<BitmapElement>(shared_element_mut(key.elements[3]).type).xform.x = 1e308;
    return doc;
  };
  const auto nudge = [](double dx) {
    return Command::ElementTransform{
        {}, LayerId{1}, 0, element_ids({15}), Affine{1, 0, 0, 1, dx, 0}};
  };
  // Moving out by 0.001 is still let through, while moving out by 1 is refused below, so tiny
  // growth does not block an edit.
  EXPECT_EQ(instance_of(apply_ok(far, nudge(0.001)), 15).xform.x, 2'000'000.001);
  // Moving back towards the origin is accepted even though 1,999,990 is still far beyond the
  // limit.
  EXPECT_EQ(instance_of(apply_ok(far, nudge(-10)), 15).xform.x, 1'999'990);
  expect_refusal(
      far, nudge(1),
      CoreError::invalid(
          "The instance cannot be transformed that far: its position (2000001, 0) is more than "
          "1000000 px from the origin."));
  // The instance starts at x = 5, and 5 × 1e308 overflows. The message is about finite values, not
  // about distance.
  expect_refusal(
      with_placed,
      Command::ElementTransform{
          {}, LayerId{1}, 0, element_ids({15}), Affine{1e308, 0, 0, 1e-308, 0, 0}},
      CoreError::invalid(
          "The instance cannot be transformed that far: its transform would no longer be finite."));
  // A bitmap has no distance limit, only finiteness.
  EXPECT_EQ(
      std::get<BitmapElement>(
          ink_element(
              apply_ok(far,
                       Command::ElementTransform{
                           {}, LayerId{1}, 0, element_ids({16}), Affine{1, 0, 0, 1, -1e308, 0}}),
              16)
              .type)
          .xform.x,
      0);
  // 1e308 + 1e308 is above the largest double and becomes infinite, so here even a bitmap is
  // refused.
  expect_refusal(
      far,
      Command::ElementTransform{{}, LayerId{1}, 0, element_ids({16}), Affine{1, 0, 0, 1, 1e308, 0}},
      CoreError::invalid(
          "The bitmap cannot be transformed that far: its transform would no longer be finite."));
}

// Align

TEST(ElementAlignCommand, MovesWhatIsOutOfLine) {
  const Document original = placed();
  Document work = original.clone();
  // Without the stage, the elements line up on the leftmost edge among them. That is E10's at x =
  // 0, so E11 moves from 50 to 0 and E10 stays where it is.
  ASSERT_TRUE(work.apply(
      Command::ElementAlign{{}, LayerId{1}, 0, element_ids({10, 11}), AlignOp::Left, false}));
  const auto& nodes = path_of(ink_elements(work)[1]).contours[0].nodes;
  EXPECT_NEAR(nodes[0].p.x, 0, 1e-9);
  EXPECT_NEAR(nodes[1].p.x, 10, 1e-9);
  EXPECT_EQ(ink_elements(work)[0], ink_elements(original)[0])
      << "the element already in line stays shared";

  // Centred on the 640-wide stage.
  const Document centred = apply_ok(
      with_placed,
      Command::ElementAlign{{}, LayerId{1}, 0, element_ids({17}), AlignOp::HorizontalCenter, true});
  // The square is 10 wide, so its left edge goes to (640 - 10) / 2 = 315. Horizontal centring
  // leaves y at 0.
  const auto& corner = path_of(ink_elements(centred)[4]).contours[0].nodes[0].p;
  EXPECT_NEAR(corner.x, 315, 1e-9);
  EXPECT_NEAR(corner.y, 0, 1e-9);
}

TEST(ElementAlignCommand, Refusals) {
  const Build locked = [] {
    Document doc = placed();
    shared_layer_mut(doc.root.layers[0]).locked = true;
    return doc;
  };
  expect_refusal(with_placed, Command::ElementAlign{{}, LayerId{1}, 0, {}, AlignOp::Left, false},
                 CoreError::invalid("Select objects on the stage first."));
  // One element is too few only when aligning to the selection; the test above aligns a single one
  // with the stage.
  expect_refusal(with_placed,
                 Command::ElementAlign{{}, LayerId{1}, 0, element_ids({10}), AlignOp::Left, false},
                 CoreError::invalid(
                     "Align needs two objects or more. To align one object with the stage, turn on "
                     "Align to Stage."));
  // Aligning to the stage is on, so a single element is enough and the refusal comes from its
  // being painted pixels.
  expect_refusal(with_placed,
                 Command::ElementAlign{{}, LayerId{2}, 0, element_ids({20}), AlignOp::Top, true},
                 CoreError::unsupported(
                     "Painted pixels cannot be aligned: they cannot be moved as an object yet."));
  expect_refusal(
      locked, Command::ElementAlign{{}, LayerId{1}, 0, element_ids({10, 11}), AlignOp::Left, false},
      CoreError::locked("Layer 'Ink' is locked. Unlock it to align its objects."));
  // Unlike the transform with a missing id, this is checked without Copy::MayChange: the ids are
  // looked up before anything is moved.
  expect_refusal(
      with_placed,
      Command::ElementAlign{{}, LayerId{1}, 0, element_ids({10, 77}), AlignOp::Left, false},
      CoreError::not_found("element E77 on this frame"));
}

// Fill, stroke and blend

Paint gradient(float offset, double start_x = 0) {
  return {Paint::Linear{
      {start_x, 0}, {10, 0}, {{0.0f, {0, 0, 0, 255}}, {offset, {255, 255, 255, 255}}}}};
}

TEST(ElementSetFillCommand, ClosedShapesOnly) {
  const Paint red{Paint::Solid{{255, 0, 0, 255}}};
  EXPECT_EQ(path_of(ink_elements(apply_ok(
                        with_placed,
                        Command::ElementSetFill{{}, LayerId{1}, 0, element_ids({17}), red}))[4])
                .fill,
            red);
  // E17 then has neither a fill nor a stroke. Removing the fill allows that, whereas removing the
  // last stroke of a line is refused in the next test.
  const Document bare = apply_ok(
      with_placed, Command::ElementSetFill{{}, LayerId{1}, 0, element_ids({17}), std::nullopt});
  EXPECT_FALSE(path_of(ink_elements(bare)[4]).fill) << "removed even from a shape without a stroke";
  // An open line cannot be given a fill, but clearing a fill it never had succeeds.
  const Document open = apply_ok(
      with_placed, Command::ElementSetFill{{}, LayerId{1}, 0, element_ids({10}), std::nullopt});
  EXPECT_FALSE(path_of(ink_elements(open)[0]).fill);

  struct Case {
    const char* name;
    std::uint64_t layer;
    Command::Ids ids;
    std::optional<Paint> fill;
    CoreError error;
  };
  // Stop positions are checked before the layer is looked up, so the missing L77 does not show in
  // the first case. The gradient's end points are covered by the general check for finite shape
  // values, which has its own wording.
  const Case cases[] = {
      {"stop offset not a number, before the layer", 77, element_ids({17}), gradient(std::nanf("")),
       CoreError::invalid("Gradient stop positions must be finite numbers.")},
      {"gradient end not a number", 1, element_ids({17}), gradient(1, nan),
       CoreError::invalid(
           "Shape values must be finite numbers (its fill gradient position is not).")},
      {"open line", 1, element_ids({10}), red,
       CoreError::invalid("Only closed shapes can be filled.")},
      {"an instance", 1, element_ids({15}), red,
       CoreError::invalid("A symbol instance has no fill; select a shape.")},
      {"nothing selected", 1, {}, red, nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(with_placed, Command::ElementSetFill{{}, LayerId{c.layer}, 0, c.ids, c.fill},
                   c.error);
  }
}

TEST(ElementSetStrokeCommand, WidthNibAndVisibility) {
  // The largest width itself is accepted; 10000.5 is refused below.
  StrokeStyle widest = fixtures::stroke_of(10000);
  EXPECT_EQ(path_of(ink_elements(apply_ok(with_placed,
                                          Command::ElementSetStroke{
                                              {}, LayerId{1}, 0, element_ids({17}), widest}))[4])
                .stroke,
            widest);
  // E17 has a fill, so it stays visible without a stroke. It had none to begin with, and removing
  // it again is not an error.
  EXPECT_FALSE(
      path_of(ink_elements(apply_ok(with_placed,
                                    Command::ElementSetStroke{
                                        {}, LayerId{1}, 0, element_ids({17}), std::nullopt}))[4])
          .stroke);
  // Negative zero compares equal to zero, so it passes the range check, and zero is itself an
  // allowed width.
  apply_ok(with_placed, Command::ElementSetStroke{
                            {}, LayerId{1}, 0, element_ids({10}), fixtures::stroke_of(-0.0)});

  // The width of 2 is valid in both styles, so each can only be refused for the one value spoiled
  // after it.
  StrokeStyle bad_nib = fixtures::stroke_of(2);
  bad_nib.nib = Nib{2, 0, 2};
  StrokeStyle bad_taper = fixtures::stroke_of(2);
  bad_taper.taper_end = std::numeric_limits<float>::infinity();
  const CoreError width = CoreError::invalid("Stroke width must be between 0 and 10000.");
  struct Case {
    const char* name;
    std::uint64_t layer;
    Command::Ids ids;
    std::optional<StrokeStyle> stroke;
    CoreError error;
  };
  // The width is checked before the layer, which is why the first case can name the missing L77.
  // E10 has no fill, so taking its stroke away would leave nothing to see; the same command on E17
  // succeeds above.
  const Case cases[] = {
      {"just too wide, before the layer", 77, element_ids({10}), fixtures::stroke_of(10000.5),
       width},
      {"negative", 1, element_ids({10}), fixtures::stroke_of(-1), width},
      {"not a number", 1, element_ids({10}), fixtures::stroke_of(nan), width},
      {"infinite", 1, element_ids({10}), fixtures::stroke_of(inf), width},
      {"nib", 1, element_ids({10}), bad_nib,
       CoreError::invalid("The stroke's nib shape is not valid.")},
      {"taper", 1, element_ids({10}), bad_taper,
       CoreError::invalid("The stroke's values must be finite numbers (its stroke taper is not).")},
      {"a line left invisible", 1, element_ids({10}), std::nullopt,
       CoreError::invalid("Removing the stroke would leave the shape invisible (it has no fill).")},
      {"a bitmap", 1, element_ids({16}), fixtures::stroke_of(1),
       CoreError::invalid("A bitmap has no stroke; select a shape.")},
      {"nothing selected", 1, {}, fixtures::stroke_of(1), nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(with_placed, Command::ElementSetStroke{{}, LayerId{c.layer}, 0, c.ids, c.stroke},
                   c.error);
  }
}

TEST(ElementSetBlendCommand, InstancesAndBitmapsOnly) {
  const Document layered =
      apply_ok(with_placed,
               Command::ElementSetBlend{{}, LayerId{1}, 0, element_ids({15}), BlendMode::Layer});
  EXPECT_EQ(instance_of(layered, 15).blend, BlendMode::Layer);
  // One command can cover both kinds, and the ids need not follow the stacking order.
  const Document multiplied = apply_ok(
      with_placed,
      Command::ElementSetBlend{{}, LayerId{1}, 0, element_ids({16, 15}), BlendMode::Multiply});
  EXPECT_EQ(std::get<BitmapElement>(ink_element(multiplied, 16).type).blend, BlendMode::Multiply);
  EXPECT_EQ(instance_of(multiplied, 15).blend, BlendMode::Multiply);

  // An equal blend leaves the element shared.
  const Document original = placed();
  Document work = original.clone();
  ASSERT_TRUE(work.apply(
      Command::ElementSetBlend{{}, LayerId{1}, 0, element_ids({15}), BlendMode::Normal}));
  EXPECT_EQ(ink_elements(work)[2], ink_elements(original)[2]);

  // The common end of the message; the cases put the kind of element in front, "A path" or "A
  // raster".
  const std::string no_blending =
      " has no blending: blending applies to symbol instances and bitmaps (convert a shape to a symbol with F8 first).";
  const Build masking = [] {
    Document doc = placed();
    shared_layer_mut(doc.root.layers[0]).role = LayerRole::Mask;
    return doc;
  };
  // Bitmaps take the other modes, as Multiply shows above; only Layer is kept for instances.
  expect_refusal(
      with_placed, Command::ElementSetBlend{{}, LayerId{1}, 0, element_ids({16}), BlendMode::Layer},
      CoreError::invalid(
          "Layer blending applies to symbol instances only: it draws an instance's contents "
          "together before compositing them. A bitmap is a single image, so for a bitmap it "
          "is the same as Normal."));
  // E15 comes first in the list and can be blended before E10 is refused, so the working copy may
  // have changed.
  expect_refusal(
      with_placed,
      Command::ElementSetBlend{{}, LayerId{1}, 0, element_ids({15, 10}), BlendMode::Screen},
      CoreError::invalid("A path" + no_blending), fixture::Copy::MayChange);
  expect_refusal(with_placed,
                 Command::ElementSetBlend{{}, LayerId{2}, 0, element_ids({20}), BlendMode::Screen},
                 CoreError::invalid("A raster" + no_blending));
  expect_refusal(with_placed, Command::ElementSetBlend{{}, LayerId{1}, 0, {}, BlendMode::Screen},
                 nothing);
  // The selection is empty here as well, yet the missing layer is what gets reported, so the layer
  // comes first.
  expect_refusal(with_placed, Command::ElementSetBlend{{}, LayerId{77}, 0, {}, BlendMode::Screen},
                 CoreError::not_found("layer L77"));
  // E15 accepts Screen on an ordinary layer; it is the layer's role as a mask that refuses it.
  expect_refusal(
      masking, Command::ElementSetBlend{{}, LayerId{1}, 0, element_ids({15}), BlendMode::Screen},
      CoreError::invalid(
          "Layer 'Ink' is a mask layer: its content only decides where the layers it masks "
          "show, so it never blends. Blend the masked layers' content instead."));
}

// Arrange

TEST(ElementArrangeCommand, Orders) {
  // P, Q, R, S bottom to top.
  const Build four = [] {
    Document doc = fixture::scene();
    shared_layer_mut(doc.root.layers[0]).keys[0] =
        fixture::key({square_shape(1), square_shape(2), square_shape(3), square_shape(4)});
    return doc;
  };
  // The names stand for the element ids, so the expected orders below can be read as letters.
  constexpr std::uint64_t P = 1, Q = 2, R = 3, S = 4;
  struct Case {
    const char* name;
    Command::Ids ids;
    ArrangeOp to;
    std::vector<std::uint64_t> order;
  };
  // Starting from P Q R S, one step forward takes P past Q and R past S, giving Q P S R. Front and
  // back move the listed elements together but keep their order on the key, so listing R before P
  // still gives P R Q S.
  const Case cases[] = {
      {"P and R forward", element_ids({P, R}), ArrangeOp::Forward, {Q, P, S, R}},
      {"P and R to the front", element_ids({P, R}), ArrangeOp::Front, {Q, S, P, R}},
      {"P and R to the back", element_ids({R, P}), ArrangeOp::Back, {P, R, Q, S}},
      {"Q and S backward", element_ids({Q, S}), ArrangeOp::Backward, {Q, P, S, R}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ink_ids(apply_ok(four, Command::ElementArrange{{}, LayerId{1}, 0, c.ids, c.to})),
              c.order);
  }

  // The wording depends on how many elements are listed: "object is" for one, "objects are" for
  // more.
  const CoreError front = CoreError::invalid("The selected object is already at the front.");
  expect_refusal(
      four, Command::ElementArrange{{}, LayerId{1}, 0, element_ids({S}), ArrangeOp::Front}, front);
  expect_refusal(four,
                 Command::ElementArrange{{}, LayerId{1}, 0, element_ids({S}), ArrangeOp::Forward},
                 front);
  // A listed element directly below another listed one moves with it, so the top three stay.
  expect_refusal(
      four, Command::ElementArrange{{}, LayerId{1}, 0, element_ids({R, S, Q}), ArrangeOp::Forward},
      CoreError::invalid("The selected objects are already at the front."));
  // Q and P are already the lowest two. Listing them the other way round does not ask for them to
  // be swapped, so nothing would change and the command is refused.
  expect_refusal(four,
                 Command::ElementArrange{{}, LayerId{1}, 0, element_ids({Q, P}), ArrangeOp::Back},
                 CoreError::invalid("The selected objects are already at the back."));
  expect_refusal(four,
                 Command::ElementArrange{{}, LayerId{1}, 0, element_ids({P}), ArrangeOp::Backward},
                 CoreError::invalid("The selected object is already at the back."));
  // P alone could be brought to the front, but one unknown id refuses the whole command.
  expect_refusal(four,
                 Command::ElementArrange{{}, LayerId{1}, 0, element_ids({P, 77}), ArrangeOp::Front},
                 CoreError::not_found("element E77 on this frame"));
  expect_refusal(four, Command::ElementArrange{{}, LayerId{1}, 0, {}, ArrangeOp::Front}, nothing);
}

}  // namespace
}  // namespace kinu::core
