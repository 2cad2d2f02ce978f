// The drawing-key lookup, the element transform and the re-timing refusal.
#include "command.hpp"
#include "command_targets.hpp"
#include "model_fixture.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace kinu::core {
namespace {

// The cases share one document and run in order against it. That works because each refusal has to
// leave the document as it was, which the loop checks. The part after the loop then edits the
// document, so it has to stay last.
TEST(DrawingKey, RefusalsNameTheLayer) {
  Document doc = fixture::scene();
  auto camera = fixture::layer(5, "Cam", LayerKind::Camera);
  auto folder = fixture::layer(6, "Group", LayerKind::Folder);
  auto locked = fixture::layer(7, "Frozen");
  locked->locked = true;
  doc.root.layers.insert(doc.root.layers.end(), {camera, folder, locked});

  struct Case {
    const char* name;
    TimelineRef tl;
    std::uint64_t layer;
    std::uint32_t frame;
    bool raster;
    CoreError error;
  };
  // Frames are counted from zero in the call and from one in the message. Ink has 10 frames, so 9
  // is its last index, and asking for 10 is reported as frame 11.
  const Case cases[] = {
      {"missing symbol", TimelineRef::of(SymbolId{99}), 1, 0, false,
       CoreError::not_found("symbol S99")},
      {"missing layer", TimelineRef::root(), 42, 0, false, CoreError::not_found("layer L42")},
      {"locked", TimelineRef::root(), 7, 0, false,
       CoreError::locked("Layer 'Frozen' is locked. Unlock it to change it.")},
      {"vector on paint", TimelineRef::root(), 2, 0, false,
       CoreError::invalid(
           "Layer 'Paint' is a paint layer; use the paint brush, or draw vectors on a drawing layer.")},
      {"raster on drawing", TimelineRef::root(), 1, 0, true,
       CoreError::invalid("Layer 'Ink' is a drawing layer; the paint brush needs a paint layer.")},
      {"audio", TimelineRef::root(), 3, 0, true,
       CoreError::invalid("Layer 'Sound' is an audio layer and cannot hold drawings.")},
      {"camera", TimelineRef::root(), 5, 0, false,
       CoreError::invalid("Layer 'Cam' is the camera layer; select a drawing layer to draw.")},
      {"folder", TimelineRef::root(), 6, 0, false,
       CoreError::invalid("Layer 'Group' cannot hold this content.")},
      {"past the length", TimelineRef::root(), 1, 10, false,
       CoreError::invalid(
           "Layer 'Ink' has no frame 11 (it has 10 frame(s)). Insert a frame or keyframe there first.")},
      {"symbol layer missing", TimelineRef::of(SymbolId{30}), 1, 0, false,
       CoreError::not_found("layer L1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The copy takes over the layer pointers of doc, so the comparisons below are about identity:
    // a layer cloned with equal contents would also count as a failure.
    const Document before = doc;
    const auto key = drawing_key_mut(doc, c.tl, LayerId{c.layer}, c.frame, c.raster);
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error(), c.error);
    // A refusal copies nothing: every layer is still the record it was.
    EXPECT_EQ(doc.root.layers, before.root.layers);
    EXPECT_EQ(doc.symbols, before.symbols);
  }

  // Ink has keys at 0 and 5. With key 0 erased, frame 2 is inside the layer's 10 frames but has no
  // key at or before it, and the lookup refuses it with the same text as a frame past the end.
  Layer& late = **find_layer_mut(doc.root.layers, LayerId{1});
  late.keys.erase(0);
  const auto before_first = drawing_key_mut(doc, TimelineRef::root(), LayerId{1}, 2, false);
  EXPECT_EQ(
      before_first.error().text,
      "Layer 'Ink' has no frame 3 (it has 10 frame(s)). Insert a frame or keyframe there first.");
}

TEST(DrawingKey, GivesTheKeyInForceAsAPrivateCopy) {
  const Document original = fixture::scene();
  Document doc = original;
  // Frame 7 has no key of its own. The key in force is the nearest one at or before it, which is
  // key 5.
  const auto key = drawing_key_mut(doc, TimelineRef::root(), LayerId{1}, 7, false);
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, doc.root.layers[0]->keys.at(5).get());
  (*key)->label = "edited";
  EXPECT_EQ(original.root.layers[0]->keys.at(5)->label, "middle");
  // Copying is per key: only key 5 was duplicated for editing, while key 0 is still the same
  // object in both documents.
  EXPECT_EQ(original.root.layers[0]->keys.at(0), doc.root.layers[0]->keys.at(0));

  const auto paint = drawing_key_mut(doc, TimelineRef::root(), LayerId{2}, 0, true);
  ASSERT_TRUE(paint);
  const auto inside = drawing_key_mut(doc, TimelineRef::of(SymbolId{30}), LayerId{31}, 0, false);
  ASSERT_TRUE(inside);
  (*inside)->label = "inner";
  // For a layer in a symbol, the edit must not reach the original through the shared symbol, so
  // the label there is still empty.
  EXPECT_EQ(original.symbols.at(SymbolId{30})->timeline.layers[0]->keys.at(0)->label, "");
}

void expect_near(const Xform& got, const Xform& want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.sx, want.sx, 1e-9);
  EXPECT_NEAR(got.sy, want.sy, 1e-9);
  EXPECT_NEAR(got.rot, want.rot, 1e-9);
  EXPECT_NEAR(got.skx, want.skx, 1e-9);
  EXPECT_NEAR(got.sky, want.sky, 1e-9);
}

TEST(TransformXform, ComposesTheAffineAfterTheElementMatrix) {
  const Pt pivot{4, -2};
  // This is both the sine and the cosine of 45°, so Affine{s, s, -s, s, 0, 0} is a pure turn by
  // 45°.
  const double s = std::sqrt(0.5);
  struct Case {
    const char* name;
    Xform xform;
    Affine m;
  };
  const Case cases[] = {
      {"translation", Xform{10, 20, 2, 3, 30, 5, 7}, Affine{1, 0, 0, 1, 5, -6}},
      {"quarter turn", Xform{10, 20, 1, 1, 0, 0, 0}, Affine{0, 1, -1, 0, 0, 0}},
      {"scale of a rotated element", Xform{10, 20, 2, 1, 170, 0, 0}, Affine{3, 0, 0, 0.5, 1, 2}},
      {"rotation past 180", Xform{0, 0, 1, 1, 170, 0, 0}, Affine{s, s, -s, s, 0, 0}},
      {"skewed element", Xform{3, 4, 1, 2, 10, 20, 15}, Affine{1, 0.2, 0.3, 1, -1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Xform out = transform_xform(c.xform, pivot, c.m);
    // The new matrix is the affine after the old one, for any point of the element's drawing.
    const Affine want = affine_then(xform_matrix_about_pivot(c.xform, pivot), c.m);
    const Affine got = xform_matrix_about_pivot(out, pivot);
    // These three points are not on one line, so two affines that agree on them agree everywhere.
    // One of them is the pivot itself.
    for (const Pt p : {Pt{0, 0}, Pt{4, -2}, Pt{10, 7}}) {
      EXPECT_NEAR(got.apply(p).x, want.apply(p).x, 1e-9);
      EXPECT_NEAR(got.apply(p).y, want.apply(p).y, 1e-9);
    }
    // An Xform has seven fields but an affine only six numbers, so one skew has to be fixed to get
    // a single answer. A pure translation skips that step and keeps both skews, as the check after
    // the loop shows with 5 and 7.
    if (c.m.a != 1 || c.m.b != 0 || c.m.c != 0 || c.m.d != 1) {
      EXPECT_EQ(out.sky, 0.0);  // all skew moves into skx
      EXPECT_GT(out.skx, -180.0);
      EXPECT_LE(out.skx, 180.0);
    }
  }
  // Here the fields are compared, not the matrices: x is 10 + 5 = 15, y is 20 - 6 = 14, and the
  // rest must pass through unchanged.
  expect_near(transform_xform(Xform{10, 20, 2, 3, 30, 5, 7}, pivot, Affine{1, 0, 0, 1, 5, -6}),
              Xform{15, 14, 2, 3, 30, 5, 7});
  // The rotation changes by the shortest turn: 170° turned by 45° becomes 215°, not −145°.
  EXPECT_NEAR(transform_xform(Xform{0, 0, 1, 1, 170, 0, 0}, {}, Affine{s, s, -s, s, 0, 0}).rot,
              215.0, 1e-9);
}

TEST(SpanLimit, RefusalText) {
  // Unlike the drawing-key refusals, frame numbers are printed as passed, without adding one. A
  // fractional rate is shown as the fraction followed by its value to three decimals.
  EXPECT_EQ(
      retime_message(Fps{30000, 1001}, "the keyframe at frame", 900000, "Ink", "main timeline",
                     1123877),
      CoreError::invalid(
          "Scaling spans to 30000/1001 (29.970) fps would move the keyframe at frame 900000 on layer 'Ink' (main "
          "timeline) to frame 1123877, past frame 1000000, the last a timeline can hold. Choose a lower frame "
          "rate, shorten the animation, or change the rate without scaling spans."));
  // With a denominator of 1 the rate is printed as a plain whole number. The comma after "last
  // frame" comes from the caller's phrase, not from the message template.
  EXPECT_EQ(
      retime_message(Fps{120, 1}, "the layer's last frame,", 999999, "A", "symbol 'Ball'", 4999995),
      CoreError::invalid(
          "Scaling spans to 120 fps would move the layer's last frame, 999999 on layer 'A' (symbol 'Ball') to frame "
          "4999995, past frame 1000000, the last a timeline can hold. Choose a lower frame rate, shorten the "
          "animation, or change the rate without scaling spans."));
}

}  // namespace
}  // namespace kinu::core
