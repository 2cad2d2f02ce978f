// The camera commands through Document::apply, and the repair plan on its own.
#include "command_fixture.hpp"
#include "non_finite.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace kinu::core {
namespace {

using fixture::apply_ok;
using fixture::Build;
using fixture::expect_refusal;
using fixture::layer_of;
using fixture::with_message;

using kinu::core::test_values::inf;
using kinu::core::test_values::nan;

// The fields run x, y, zoom and rotation. (960, 540) is the centre of the 1920 × 1080 stage that
// cameras() sets up, so this value and that stage size have to change together: the repair plans
// below expect exactly this view.
const CameraState whole_stage{960, 540, 1, 0};
const CameraState close_up{300, 200, 2.5, 15};

// The keyframe holds no elements. An empty `view` makes a keyframe without a view of its own,
// which is what the repair looks for.
SharedKeyframe view_key(std::optional<CameraState> view) {
  auto key = fixture::key({});
  key->camera = view;
  return key;
}

// A 1920 × 1080 scene with camera "Cam" (L50, 48 frames: keys 0 without a view, 10 close up,
// 20 and 30 without) inside folder "Rig" (L51, locked), and a second camera "Cam 2" (L52: key 0
// without a view, key 5 with the whole-stage view).
Document cameras() {
  Document doc = fixture::scene();
  doc.stage.width = 1920;
  doc.stage.height = 1080;
  auto rig = fixture::layer(51, "Rig", LayerKind::Folder);
  // The folder's lock does not reach the camera inside it: the tests set and repair views on "Cam"
  // and expect success.
  rig->locked = true;
  auto cam = fixture::layer(50, "Cam", LayerKind::Camera, 48);
  cam->parent = LayerId{51};
  cam->keys = {{0, view_key(std::nullopt)},
               {10, view_key(close_up)},
               {20, view_key(std::nullopt)},
               {30, view_key(std::nullopt)}};
  auto second = fixture::layer(52, "Cam 2", LayerKind::Camera, 10);
  second->keys = {{0, view_key(std::nullopt)}, {5, view_key(whole_stage)}};
  // Inserting at the front fixes the indexes the tests use: 0 is "Rig", 1 is "Cam" and 2 is "Cam
  // 2", with the scene's own layers after them.
  doc.root.layers.insert(doc.root.layers.begin(), {rig, cam, second});
  return doc;
}

const Build with_cameras = [] { return cameras(); };

// `key` is the frame on which a keyframe starts, not any frame it holds: the view in force at
// frame 12 of "Cam" is read with 10.
std::optional<CameraState> view_at(const Document& doc, std::uint64_t layer, std::uint32_t key) {
  return layer_of(doc, layer).keys.at(key)->camera;
}

TEST(CameraCommands, SetGivesTheHoldingKeyframeItsView) {
  // Frame 12 lies between the keys at 10 and 20: the key at 10 changes and no key is added.
  const Document doc =
      apply_ok(with_cameras, Command::CameraSet{LayerId{50}, 12, CameraState{1, 2, 3, 4}});
  EXPECT_EQ(view_at(doc, 50, 10), (CameraState{1, 2, 3, 4}));
  EXPECT_EQ(fixture::key_frames(layer_of(doc, 50)), (std::vector<std::uint32_t>{0, 10, 20, 30}));
  EXPECT_FALSE(view_at(doc, 50, 20).has_value());

  // Only the camera layer and its one keyframe are copied.
  const Document before = cameras();
  // The clone shares its layers and keyframes with `before` until a command changes them, so
  // comparing the pointers afterwards shows what was copied.
  Document after = before.clone();
  ASSERT_TRUE(after.apply(Command::CameraSet{LayerId{50}, 12, close_up}));
  // Key 10 already holds the close-up, so the layer is copied even when the view being set equals
  // the old one.
  EXPECT_NE(after.root.layers[1], before.root.layers[1]);
  EXPECT_EQ(after.root.layers[1]->keys.at(20), before.root.layers[1]->keys.at(20));
  EXPECT_EQ(after.root.layers[2], before.root.layers[2]);
  EXPECT_EQ(view_at(before, 50, 10), close_up);

  struct Case {
    const char* name;
    double zoom;
  };
  // Zoom is a factor, so 1 % is 0.01 and 10000 % is 100. Both limits belong to the accepted range.
  for (const Case c : {Case{"zoom at 1 %", 0.01}, Case{"zoom at 10000 %", 100.0}}) {
    SCOPED_TRACE(c.name);
    const Document zoomed =
        apply_ok(with_cameras, Command::CameraSet{LayerId{50}, 0, CameraState{0, 0, c.zoom, -720}});
    // The rotation of -720 comes back as given; it is not reduced to a single turn.
    EXPECT_EQ(view_at(zoomed, 50, 0), (CameraState{0, 0, c.zoom, -720}));
  }
}

TEST(CameraCommands, SetRefusals) {
  // The lock has to be on the camera layer itself to be refused, so "Cam 2" is locked here.
  const Build locked_camera = [] {
    Document doc = cameras();
    shared_layer_mut(doc.root.layers[2]).locked = true;
    return doc;
  };
  const CoreError values =
      CoreError::invalid("Camera values must be finite and the zoom between 1% and 10000%.");
  struct Case {
    const char* name;
    Build build;
    Command::CameraSet command;
    CoreError refusal;
  };
  // Values are checked before the layer is looked up, hence the infinite x with the missing L77.
  // The command carries no timeline, so a symbol's layer L31 is not found. Frames count from 0 in
  // commands and from 1 in messages: "Cam" has frames 0 to 47, and frame 48 is reported as 49.
  const Case cases[] = {
      {"zoom below 1 %", with_cameras, {LayerId{50}, 0, {0, 0, 0.0099, 0}}, values},
      {"zoom above 10000 %", with_cameras, {LayerId{50}, 0, {0, 0, 100.01, 0}}, values},
      {"infinite x, before the layer is looked up",
       with_cameras,
       {LayerId{77}, 0, {inf, 0, 1, 0}},
       values},
      {"rotation not a number", with_cameras, {LayerId{50}, 0, {0, 0, 1, nan}}, values},
      {"missing layer",
       with_cameras,
       {LayerId{77}, 0, whole_stage},
       CoreError::not_found("layer L77")},
      {"a layer of a symbol's timeline",
       with_cameras,
       {LayerId{31}, 0, whole_stage},
       CoreError::not_found("layer L31")},
      {"locked camera",
       locked_camera,
       {LayerId{52}, 0, whole_stage},
       CoreError::locked("Layer 'Cam 2' is locked. Unlock it to change it.")},
      {"not a camera",
       with_cameras,
       {LayerId{1}, 0, whole_stage},
       CoreError::invalid("Layer 'Ink' is not the camera layer.")},
      {"past the layer's end",
       with_cameras,
       {LayerId{50}, 48, whole_stage},
       CoreError::invalid(
           "Layer 'Cam' has no frame 49 (it has 48 frame(s)). Insert a frame or keyframe there first.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refusal(c.build, c.command, c.refusal);
  }
}

TEST(CameraCommands, RepairPlans) {
  const Document doc = cameras();
  // Key 0 of each camera has no earlier view to hold and falls back to the whole stage. Keys 20
  // and 30 both take the close-up of key 10, so the held view passes over keyframes that lack one.
  const std::vector<CameraRepairEntry> held = plan_camera_repair(doc, CameraRepairHow::HoldBefore);
  EXPECT_EQ(held, (std::vector<CameraRepairEntry>{
                      {LayerId{50}, 0, whole_stage},
                      {LayerId{50}, 20, close_up},
                      {LayerId{50}, 30, close_up},
                      {LayerId{52}, 0, whole_stage},
                  }));
  // The same four keyframes are listed in the same order; only the views for keys 20 and 30 differ
  // from the other plan.
  const std::vector<CameraRepairEntry> stage = plan_camera_repair(doc, CameraRepairHow::WholeStage);
  EXPECT_EQ(stage, (std::vector<CameraRepairEntry>{
                       {LayerId{50}, 0, whole_stage},
                       {LayerId{50}, 20, whole_stage},
                       {LayerId{50}, 30, whole_stage},
                       {LayerId{52}, 0, whole_stage},
                   }));
  EXPECT_TRUE(Document::eq(doc, cameras())) << "planning changes nothing";
}

TEST(CameraCommands, RepairGivesEveryPlannedKeyframeItsView) {
  // Three of the four are keys 0, 20 and 30 of "Cam", the fourth is key 0 of "Cam 2".
  const ApplyOutcome four = with_message(
      "4 camera keyframe(s) now have a view of their own. Undo takes the repair back.");
  for (const CameraRepairHow how : {CameraRepairHow::HoldBefore, CameraRepairHow::WholeStage}) {
    SCOPED_TRACE(how == CameraRepairHow::HoldBefore ? "hold before" : "whole stage");
    const Document doc = apply_ok(with_cameras, Command::CameraRepairViews{how}, four);
    // The expected views are planned from a fresh cameras(), because the repaired document has
    // nothing left to plan.
    for (const auto& entry : plan_camera_repair(cameras(), how)) {
      EXPECT_EQ(view_at(doc, entry.layer.value, entry.frame), entry.state) << "key " << entry.frame;
    }
    EXPECT_EQ(view_at(doc, 50, 10), close_up) << "a key with a view is left alone";
    EXPECT_EQ(view_at(doc, 52, 5), whole_stage);
    EXPECT_TRUE(plan_camera_repair(doc, how).empty());
  }

  const CoreError nothing =
      CoreError::invalid("No camera keyframe is missing a view: there is nothing to repair.");
  // The close-up goes on the keyframes of all root layers, cameras or not, so no camera keyframe
  // is left without a view.
  const Build repaired = [] {
    Document doc = cameras();
    for (auto& slot : doc.root.layers) {
      for (auto& [frame, key] : shared_layer_mut(slot).keys) key->camera = close_up;
    }
    return doc;
  };
  expect_refusal(repaired, Command::CameraRepairViews{}, nothing);
  // The plain scene gets the same refusal as a fully repaired one: an empty plan is an error, not
  // a silent success.
  expect_refusal([] { return fixture::scene(); },
                 Command::CameraRepairViews{CameraRepairHow::WholeStage}, nothing);

  // The second camera is locked: the first one, earlier in the plan, is not repaired either.
  const Build locked_second = [] {
    Document doc = cameras();
    shared_layer_mut(doc.root.layers[2]).locked = true;
    return doc;
  };
  expect_refusal(locked_second, Command::CameraRepairViews{},
                 CoreError::locked("Layer 'Cam 2' is locked. Unlock it to change it."));
}

}  // namespace
}  // namespace kinu::core
