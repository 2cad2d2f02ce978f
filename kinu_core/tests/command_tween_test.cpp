// The tween commands through Document::apply: tweens on keys, motion paths, and shapes turned
// into motion paths.
#include "command_fixture.hpp"
#include "eval.hpp"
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

using kinu::core::test_values::nan;

PathNode node(std::uint32_t id, Pt p, Pt hi = {}, Pt ho = {}) {
  return PathNode{id, p, hi, ho, 1.0f};
}

SharedElement shape(std::uint64_t id, std::vector<PathNode> nodes, bool closed = false) {
  VectorPath p;
  p.id = ElementId{id};
  // An empty node list gives a path with no contour at all, not a path holding one empty contour.
  // E60 depends on this to reach the "no points" refusal.
  if (!nodes.empty()) p.contours.push_back(Contour{std::move(nodes), closed});
  p.stroke = StrokeStyle{};
  return std::make_shared<Element>(Element{std::move(p)});
}

// Two calls with the same amount give equal tweens, which the refusals for setting a tween that is
// already there rely on.
Tween classic(float amount = 0.0f) {
  return Tween{TweenKind::Classic, Ease{Ease::Classic{amount}}, RotateMode{}};
}

// The scene's Ink (L1, keys 0 and 5 of paths), Paint, Sound and symbol Ball (S30), and:
// "Ball" (L50): a classic tween from an instance at (0, 0) on key 0 to one at (100, 0) on key 12;
// "Guide" (L53): a line drawn from (100, 0) to (0, 0) (E54), a closed square (E55), a bitmap (E56),
//   a path without contours (E60) and a line of two equal points (E61);
// "Locked" (L57, locked): a line (E58); "Cam" (L59): the camera layer.
Document tweened() {
  Document doc = fixture::scene();
  // The added layers have 24 frames while Ink has 10, so a frame such as 15 exists on Ball but not
  // on Ink.
  auto ball = fixture::layer(50, "Ball", LayerKind::Normal, 24);
  ball->keys[0] = fixture::key({fixture::placed_instance(51, 30, 0, 7)});
  // Only key 0 has a tween. It is in force for frames 0 to 11, and key 12 serves as its end, with
  // no tween of its own.
  ball->keys[0]->tween = classic();
  ball->keys[12] = fixture::key({fixture::placed_instance(52, 30, 100, 7)});
  auto guide = fixture::layer(53, "Guide", LayerKind::Normal, 24);
  // The order of these elements matters: tests read the line as elements[0] and the closed square
  // as elements[1].
  guide->keys[0] = fixture::key({
      shape(54, {node(0, {100, 0}, {}, {-10, 5}), node(1, {0, 0}, {10, 5}, {})}),
      shape(55, {node(0, {100, 0}), node(1, {100, 50}), node(2, {0, 50}), node(3, {0, 0})}, true),
      fixture::bitmap(56, 40),
      shape(60, {}),
      shape(61, {node(0, {3, 3}), node(1, {3, 3})}),
  });
  auto locked = fixture::layer(57, "Locked", LayerKind::Normal, 24);
  locked->keys[0] = fixture::key({shape(58, {node(0, {0, 0}), node(1, {10, 0})})});
  locked->locked = true;
  auto cam = fixture::layer(59, "Cam", LayerKind::Camera, 24);
  // The new layers go in front, so Ball is at index 0 and Guide at index 1, and the scene's own
  // layers move back by four. Code that starts from this document should look layers up by id
  // unless it means these positions.
  doc.root.layers.insert(doc.root.layers.begin(), {ball, guide, locked, cam});
  return doc;
}

// Being a function, it gives each use a freshly built document. It is a named constant so that
// case tables can hold its address.
const Build with_tweens = [] { return tweened(); };

const Keyframe& tween_key(const Document& doc, std::uint64_t layer, std::uint32_t frame) {
  // This looks up the exact frame where a key starts and throws if there is none. Commands instead
  // accept any frame the key covers, so a command at frame 7 of Ball is checked here at frame 0.
  return *layer_of(doc, layer).keys.at(frame);
}

MotionPath straight(Pt a, Pt b, bool closed = false) {
  return MotionPath{Contour{{node(0, a), node(1, b)}, closed}, false};
}

std::string classic_warning(std::string_view layer) {
  return "Layer '" + std::string(layer) +
         "': the motion path is used by a classic tween; create one on this keyframe (Insert › Create Classic Tween).";
}

// tween.set_motion_path

Command::TweenSetMotionPath set_path(std::uint64_t layer, std::uint32_t frame,
                                     std::optional<MotionPath> path,
                                     TimelineRef tl = TimelineRef::root()) {
  // An empty path asks for removal. The layer and the frame are still checked in that case.
  return Command::TweenSetMotionPath{tl, LayerId{layer}, frame, std::move(path)};
}

TEST(TweenCommands, MotionPathRefusals) {
  const CoreError needs_points =
      CoreError::invalid("A motion path needs at least two distinct, finite points.");
  MotionPath one_node = straight({0, 0}, {5, 5});
  one_node.contour.nodes.pop_back();
  MotionPath bad_handle = straight({0, 0}, {5, 5});
  // Both points stay finite and distinct, so only the handle can cause the refusal.
  bad_handle.contour.nodes[1].hi.x = nan;
  struct Case {
    const char* name;
    Command::TweenSetMotionPath command;
    CoreError error;
  };
  // The path is checked first: a bad path for the absent layer 77 reports the path, and only a
  // removal there reports the layer. Closing a contour does not help two equal points, as it adds
  // no distinct one. Frame 24 is the first index past Ball's 24 frames and is reported as frame
  // 25.
  const Case cases[] = {
      {"one node", set_path(50, 0, one_node), needs_points},
      {"two equal points", set_path(50, 0, straight({4, 4}, {4, 4})), needs_points},
      {"a closed pair of equal points", set_path(50, 0, straight({4, 4}, {4, 4}, true)),
       needs_points},
      {"a handle that is not a number", set_path(50, 0, bad_handle), needs_points},
      {"checked before the layer", set_path(77, 0, one_node), needs_points},
      {"camera layer", set_path(59, 0, straight({0, 0}, {5, 5})),
       CoreError::invalid("Layer 'Cam' cannot have a motion path.")},
      {"audio layer, removing", set_path(3, 0, std::nullopt),
       CoreError::invalid("Layer 'Sound' cannot have a motion path.")},
      {"past the layer's end", set_path(50, 24, straight({0, 0}, {5, 5})),
       CoreError::invalid("Layer 'Ball' has no frame 25.")},
      {"missing layer", set_path(77, 0, std::nullopt), CoreError::not_found("layer L77")},
      {"missing symbol", set_path(31, 0, std::nullopt, TimelineRef::of(SymbolId{77})),
       CoreError::not_found("symbol S77")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(with_tweens, c.command, c.error);
  }
}

TEST(TweenCommands, MotionPathWarnings) {
  // A classic tween with an end keyframe needs nothing more.
  const MotionPath path = straight({0, 0}, {100, 20});
  // Frame 7 is covered by Ball's key 0, so the path has to land on that key and leave key 12
  // without one.
  const Document set = apply_ok(with_tweens, Command::TweenSetMotionPath{{}, LayerId{50}, 7, path});
  ASSERT_TRUE(tween_key(set, 50, 0).motion);
  EXPECT_EQ(*tween_key(set, 50, 0).motion, path);
  EXPECT_EQ(tween_key(set, 50, 12).motion, nullptr);

  // The last key of Ink has no tween and nothing after it: both warnings, the tween's first.
  const Document warned = apply_ok(
      with_tweens, Command::TweenSetMotionPath{{}, LayerId{1}, 7, path},
      with_message(classic_warning("Ink") +
                   "\nLayer 'Ink': add an end keyframe so the tween has somewhere to go."));
  // Frame 7 of Ink is covered by key 5, which receives the path in spite of the warnings: they
  // accompany a change and do not stop it.
  EXPECT_TRUE(tween_key(warned, 1, 5).motion);

  // A shape tween does not follow a path either; removing a path warns of nothing.
  const Build shape_tweened = [] {
    Document doc = fixture::scene();
    doc.root.layers[0]->keys[0]->tween = Tween{TweenKind::Shape, {}, {}};
    return doc;
  };
  // Frame 2 is on key 0 and key 5 follows it, so there is an end keyframe and only the warning
  // about the missing classic tween is left.
  apply_ok(shape_tweened, Command::TweenSetMotionPath{{}, LayerId{1}, 2, path},
           with_message(classic_warning("Ink")));
  // Removing a path that is absent succeeds, whereas removing an absent tween with tween.set is
  // refused.
  const Document none =
      apply_ok(with_tweens, Command::TweenSetMotionPath{{}, LayerId{1}, 7, std::nullopt});
  EXPECT_TRUE(Document::eq(none, tweened())) << "removing a path that is not there changes nothing";

  // The removal needs a document that already has a path, which with_tweens does not build, so it
  // runs on a clone of the earlier result. Frame 3 leads back to key 0.
  Document removed = set.clone();
  ASSERT_TRUE(removed.apply(Command::TweenSetMotionPath{{}, LayerId{50}, 3, std::nullopt}));
  EXPECT_EQ(tween_key(removed, 50, 0).motion, nullptr);
}

TEST(TweenCommands, MotionPathInsideASymbol) {
  // The symbol's key has no tween and no key after it, so both warnings appear. They name the
  // layer only, not the symbol that holds it.
  const Document set = apply_ok(
      with_tweens,
      Command::TweenSetMotionPath{TimelineRef::of(SymbolId{30}), LayerId{31}, 0,
                                  straight({0, 0}, {1, 0})},
      with_message(
          "Layer 'Layer 1': the motion path is used by a classic tween; create one on this keyframe "
          "(Insert › Create Classic Tween).\nLayer 'Layer 1': add an end keyframe so the tween has "
          "somewhere to go."));
  EXPECT_TRUE(set.symbols.at(SymbolId{30})->timeline.layers[0]->keys.at(0)->motion);
}

// tween.motion_path_from_shape

Command::TweenMotionPathFromShape from_shape(std::uint64_t element, std::uint64_t layer = 50,
                                             bool keep = false, std::uint64_t source = 53) {
  // The command has a single frame, used both to find the shape on the source layer and to choose
  // the target key. Frame 3 falls on key 0 of Ball and of Guide alike.
  return Command::TweenMotionPathFromShape{
      {}, LayerId{layer}, 3, LayerId{source}, ElementId{element}, false, keep};
}

TEST(TweenCommands, ShapeToMotionPathRefusals) {
  struct Case {
    const char* name;
    Command::TweenMotionPathFromShape command;
    CoreError error;
  };
  auto on_frame_past_end = from_shape(54);
  // Frame 30 is past the end of source and target, which both have 24 frames. The error names the
  // element, so the source is looked up first.
  on_frame_past_end.frame = 30;
  // The instance case uses Ball as both source and target. For E58 aimed at the camera, both the
  // target and the source's lock are grounds for refusal, and the one about the target must win.
  // The locked case at the end differs only in having a valid target.
  const Case cases[] = {
      {"missing source layer", from_shape(54, 50, false, 77), CoreError::not_found("layer L77")},
      {"missing element", from_shape(77), CoreError::not_found("element E77 on frame 4")},
      {"no frame there", on_frame_past_end, CoreError::not_found("element E54 on frame 31")},
      {"bitmap", from_shape(56),
       CoreError::invalid("A motion path must be drawn as a line or shape, not a bitmap.")},
      {"instance", from_shape(51, 50, false, 50),
       CoreError::invalid(
           "A motion path must be drawn as a line or shape, not a symbol instance.")},
      {"raster", from_shape(20, 50, false, 2),
       CoreError::invalid("A motion path must be drawn as a line or shape, not a raster.")},
      {"no contours", from_shape(60), CoreError::invalid("The shape has no points.")},
      {"one point twice", from_shape(61),
       CoreError::invalid("That shape is too small to use as a motion path.")},
      {"target cannot have a path", from_shape(54, 59),
       CoreError::invalid("Layer 'Cam' cannot have a motion path.")},
      {"target checked before the shape's lock", from_shape(58, 59, false, 57),
       CoreError::invalid("Layer 'Cam' cannot have a motion path.")},
      {"locked shape removed", from_shape(58, 50, false, 57),
       CoreError::locked("Layer 'Locked' is locked. Unlock it to change it.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(with_tweens, c.command, c.error);
  }
}

TEST(TweenCommands, ShapeBecomesMotionPath) {
  // Drawn right to left for a tween that goes left to right: reversed, handles swapped.
  const Document moved =
      apply_ok(with_tweens, from_shape(54), with_message("The shape became the motion path."));
  const auto& motion = tween_key(moved, 50, 0).motion;
  ASSERT_TRUE(motion);
  // Ball starts at x 0 while the line starts at x 100, so the nodes are turned round. Each node
  // keeps its id and position and swaps its two handles: node 1 was drawn with {10, 5} as the
  // first and now has it as the second.
  EXPECT_EQ(motion->contour,
            (Contour{{node(1, {0, 0}, {}, {10, 5}), node(0, {100, 0}, {-10, 5}, {})}, false}));
  EXPECT_FALSE(motion->orient);

  const Document original = tweened();
  // Sharing can only be seen between a document and its own clone, so the command is applied here
  // directly and not through a builder that makes new objects.
  Document work = original.clone();
  ASSERT_TRUE(work.apply(from_shape(54)));
  const ElementList& left = tween_key(work, 53, 0).elements;
  // Guide held five elements and the line was the first, so four remain and the old second one is
  // now at index 0.
  ASSERT_EQ(left.size(), 4u);
  EXPECT_EQ(left[0], tween_key(original, 53, 0).elements[1]) << "the rest of the key stays shared";
  EXPECT_EQ(layer_of(work, 1).keys.at(0), layer_of(original, 1).keys.at(0))
      << "other layers stay shared";

  // The removal's message replaces the path's own warnings.
  auto onto_ink = from_shape(54, 1);
  // Frame 7 falls on Ink's last key, which has no tween. Setting a path there directly gives two
  // warnings, which makes it the case where a replaced message can be told apart.
  onto_ink.frame = 7;
  const Document warned =
      apply_ok(with_tweens, onto_ink, with_message("The shape became the motion path."));
  EXPECT_TRUE(tween_key(warned, 1, 5).motion);

  // Kept, the shape stays; a closed shape keeps its order; orient is stored.
  auto keep = from_shape(55, 50, true);
  keep.orient = true;
  // No message is expected: nothing was removed, and Ball's key has both a classic tween and an
  // end key.
  const Document kept = apply_ok(with_tweens, keep);
  EXPECT_EQ(tween_key(kept, 53, 0).elements.size(), 5u);
  const auto& closed = tween_key(kept, 50, 0).motion;
  ASSERT_TRUE(closed);
  // The square also starts at (100, 0), away from where Ball begins, yet its nodes must come out
  // in the drawn order.
  EXPECT_EQ(closed->contour,
            std::get<VectorPath>(tween_key(tweened(), 53, 0).elements[1]->type).contours[0]);
  EXPECT_TRUE(closed->orient);

  // A lock is looked at only when the shape is taken away.
  apply_ok(with_tweens, from_shape(58, 50, true, 57));
}

TEST(TweenCommands, ShapeKeepsItsDirectionWithoutATweenToFollow) {
  // The reference contour comes from a fresh scene, as drawn from (100, 0) to (0, 0). A reversed
  // result would differ from it.
  const Contour drawn =
      std::get<VectorPath>(tween_key(tweened(), 53, 0).elements[0]->type).contours[0];
  struct Case {
    const char* name;
    std::uint64_t layer;
    std::uint32_t frame;
    std::optional<std::string> message;
  };
  // Reversing needs a moving element and a next key to tell where the motion goes. Each case lacks
  // one of these. Ink's key 0 does have a later key, so it gets one warning, while Ball's key 12
  // gets two.
  const Case cases[] = {
      // Ink holds paths only and has a later key at 5.
      {"no instance or bitmap", 1, 0, classic_warning("Ink")},
      // Ball's last key has no key after it.
      {"no next key", 50, 12,
       classic_warning("Ball") +
           "\nLayer 'Ball': add an end keyframe so the tween has somewhere to go."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The shape is kept on purpose: taking it away would put the removal's message in place of the
    // warnings this test expects.
    auto command = from_shape(54, c.layer, true);
    command.frame = c.frame;
    ApplyOutcome outcome;
    outcome.message = c.message;
    const Document doc = apply_ok(with_tweens, command, outcome);
    const auto& motion = layer_of(doc, c.layer).keyframe_at(c.frame)->key->motion;
    ASSERT_TRUE(motion);
    EXPECT_EQ(motion->contour, drawn);
  }
}

// tween.set

Command::TweenSet set_tween(std::initializer_list<std::uint64_t> layers, std::uint32_t frame,
                            std::optional<Tween> tween) {
  return Command::TweenSet{{}, fixture::ids(layers), frame, std::move(tween)};
}

Command::TweenSet in_symbol(std::uint64_t symbol, Command::TweenSet command) {
  command.tl = TimelineRef::of(SymbolId{symbol});
  return command;
}

TEST(TweenCommands, SetTweenRefusals) {
  Tween not_a_number = classic();
  std::get<Ease::Classic>(not_a_number.ease.type).amount = std::numeric_limits<float>::quiet_NaN();
  const Build shaped = [] {
    Document doc = tweened();
    // Index 1 is Guide, because tweened() puts its own layers in front of the scene's.
    doc.root.layers[1]->keys[0]->tween = Tween{TweenKind::Shape, {}, {}};
    return doc;
  };
  struct Case {
    const char* name;
    const Build* doc;
    Command::TweenSet command;
    CoreError error;
  };
  // The messages name the requested frame plus one, not the frame of the key: frame 5 falls on
  // Ball's key 0 and is reported as frame 6. Affected layers are named in the order given. One bad
  // layer refuses the whole command, as with 53 and 77, where Guide alone would have accepted the
  // tween.
  const Case cases[] = {
      {"nothing selected", &with_tweens, set_tween({}, 0, classic()),
       CoreError::invalid("Nothing is selected.")},
      {"missing symbol", &with_tweens, in_symbol(77, set_tween({50}, 0, classic())),
       CoreError::not_found("symbol S77")},
      {"the same classic tween", &with_tweens, set_tween({50}, 5, classic()),
       CoreError::invalid("Frame 6 already has this classic tween on Ball.")},
      {"the same shape tween", &shaped, set_tween({53}, 0, Tween{TweenKind::Shape, {}, {}}),
       CoreError::invalid("Frame 1 already has this shape tween on Guide.")},
      {"nothing to remove", &with_tweens, set_tween({1, 53}, 0, std::nullopt),
       CoreError::invalid("Frame 1 has no tween to remove on Ink, Guide.")},
      {"ease not a number", &with_tweens, set_tween({50}, 0, not_a_number),
       CoreError::invalid("Ease values must be finite numbers.")},
      {"second layer too short", &with_tweens, set_tween({50, 1}, 15, std::nullopt),
       CoreError::invalid("Layer 'Ink' has no frame 16.")},
      {"second layer missing", &with_tweens, set_tween({53, 77}, 0, classic()),
       CoreError::not_found("layer L77")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(*c.doc, c.command, c.error);
  }
}

TEST(TweenCommands, SetTween) {
  // Only the ease amount differs: a change, with nothing to warn of.
  const Document eased = apply_ok(with_tweens, set_tween({50}, 3, classic(50)));
  EXPECT_EQ(tween_key(eased, 50, 0).tween, classic(50));

  // One layer has the tween already, the other has none: both get it.
  const Document both = apply_ok(
      with_tweens, set_tween({50, 1}, 2, classic()),
      with_message(
          "Layer 'Ink': classic tweens move symbol instances and bitmaps; this keyframe has none (convert the "
          "drawing to a symbol with F8)."));
  EXPECT_EQ(tween_key(both, 1, 0).tween, classic());
  const Document original = tweened();
  Document work = original.clone();
  // The command is repeated on a clone because the pointer comparisons below need a document that
  // shares its keys with the original.
  ASSERT_TRUE(work.apply(set_tween({50, 1}, 2, classic())));
  EXPECT_EQ(layer_of(work, 1).keys.at(5), layer_of(original, 1).keys.at(5))
      << "other keys stay shared";
  EXPECT_EQ(layer_of(work, 53).keys.at(0), layer_of(original, 53).keys.at(0))
      << "other layers stay shared";

  // A shape tween on a key of instances with nothing after it, listed twice.
  const Tween morph{TweenKind::Shape, Ease{Ease::QuadIn{}}, RotateMode{}};
  const std::string warnings =
      "Layer 'Ball': shape tweens morph shapes; this keyframe has no shapes.\nLayer 'Ball': the tween needs an end "
      "keyframe later on this layer.";
  // Frame 20 falls on key 12, which holds an instance and is the last key, so both warnings apply.
  // Listing the layer twice repeats them, and the second pass is not refused although the first
  // has just set the same tween.
  const Document shaped = apply_ok(with_tweens, set_tween({50, 50}, 20, morph),
                                   with_message(warnings + "\n" + warnings));
  EXPECT_EQ(tween_key(shaped, 50, 12).tween, morph);

  // Locks are not looked at; removing warns of nothing.
  const Document locked = apply_ok(
      with_tweens, set_tween({57}, 0, morph),
      with_message("Layer 'Locked': the tween needs an end keyframe later on this layer."));
  EXPECT_EQ(tween_key(locked, 57, 0).tween, morph);
  // Frame 11 is the last one covered by key 0, since the next key starts at 12, so the tween
  // removed is the one on key 0.
  EXPECT_EQ(tween_key(apply_ok(with_tweens, set_tween({50}, 11, std::nullopt)), 50, 0).tween,
            std::nullopt);
}

TEST(TweenCommands, ClassicTweenOnTheCamera) {
  // The camera moves from x 640 on key 0 to x 900 on key 12; "Still" is a camera with one key.
  const Build moving = [] {
    Document doc = tweened();
    Layer& cam = fixture::root_layer(doc, 59);
    cam.keys[0]->camera = CameraState{640, 360, 1, 0};
    // The end key has no elements. A camera key carries its state in the camera field, which is
    // why it must not draw the warning about missing instances and bitmaps.
    cam.keys[12] = fixture::key({});
    cam.keys[12]->camera = CameraState{900, 360, 1, 0};
    return doc;
  };
  const Build still = [] {
    Document doc = tweened();
    Layer& cam = fixture::root_layer(doc, 59);
    cam.name = "Still";
    cam.keys[0]->camera = CameraState{640, 360, 1, 0};
    return doc;
  };
  const std::string ink_has_none =
      "Layer 'Ink': classic tweens move symbol instances and bitmaps; this keyframe has none (convert the drawing to a "
      "symbol with F8).";
  struct Case {
    const char* name;
    const Build* doc;
    Command::TweenSet command;
    ApplyOutcome outcome;
  };
  // Being a camera lifts only the warning about content: a missing end key is still reported. When
  // a drawing layer is set together with the camera, the warning names Ink alone.
  const Case cases[] = {
      {"the camera with an end key", &moving, set_tween({59}, 3, classic()), {}},
      {"the camera without an end key", &still, set_tween({59}, 3, classic()),
       with_message("Layer 'Still': the tween needs an end keyframe later on this layer.")},
      {"a drawing beside the camera", &moving, set_tween({1, 59}, 2, classic()),
       with_message(ink_has_none)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Document done = apply_ok(*c.doc, c.command, c.outcome);
    EXPECT_EQ(tween_key(done, 59, 0).tween, classic());
  }
  // The tween the camera was given moves it: halfway through, halfway along.
  const auto halfway = camera_at(apply_ok(moving, set_tween({59}, 0, classic())), 6);
  ASSERT_TRUE(halfway);
  EXPECT_DOUBLE_EQ(halfway->x, 770);
}

}  // namespace
}  // namespace kinu::core
