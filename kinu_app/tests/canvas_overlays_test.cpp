// The canvas overlays as shapes in screen points: the Classic rotation readout, the shared marks,
// the camera frame, the motion path, the render note and the selection's boxes, handles and
// pivot, with the view mapping stage units one to one onto points.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "canvas/overlays.hpp"
#include "canvas/selection_overlay.hpp"
#include "gestures/selection_pattern.hpp"
#include "stage_fixture.hpp"

namespace kinu::app::canvas {
namespace {

// The degree arguments of rotate_drag are multiplied by this before they reach std::cos and
// std::sin, which take radians.
constexpr double to_rad = std::numbers::pi / 180.0;

// Builds a rotate drag around the origin for a box whose own frame is already turned by frame_deg.
// The start lies on the x axis at angle 0 and the current point on the same circle of radius 100
// at turn_deg, so the angle between them is exactly the turn asked for. The readout is then frame
// plus turn: rotate_drag(170, 20) stands for 190°, shown as -170°.
tools::gesture::Transform rotate_drag(double frame_deg, double turn_deg) {
  tools::gesture::Transform t;
  t.handle.kind = tools::TransformHandle::Rotate{};
  // The columns are the turned x axis (cos, sin) and y axis (-sin, cos) with no translation, a
  // pure rotation from which the frame's angle can be read back.
  t.frame.to_stage = core::Affine{std::cos(frame_deg * to_rad),
                                  std::sin(frame_deg * to_rad),
                                  -std::sin(frame_deg * to_rad),
                                  std::cos(frame_deg * to_rad),
                                  0,
                                  0};
  t.pivot = {0, 0};
  t.start = {100, 0};
  t.current = {100 * std::cos(turn_deg * to_rad), 100 * std::sin(turn_deg * to_rad)};
  return t;
}

// Runs rotation_readout_text over drags that differ in one respect at a time: the wrap at a half
// turn, rounding to one decimal, the snap, the modifier keys, and the cases without a readout.
TEST(CanvasOverlays, TheRotationReadoutWrapsRoundsAndSnaps) {
  struct Row {
    const char* name;
    tools::gesture::Transform drag;
    // Without a value no snapping applies; otherwise the first number is the step between snap
    // angles and the second the reach in degrees.
    std::optional<gestures::RotateSnap> snap;
    // An empty optional means that no readout is shown, which is a different result from an empty
    // string.
    std::optional<std::string> text;
  };
  tools::gesture::Transform half_turn = rotate_drag(0, 0);
  // Written by hand because sine of pi is not exactly zero in floating point. The point opposite
  // the start pins which end of the range a half turn takes: -180, not 180.
  half_turn.current = {-100, 0};
  tools::gesture::Transform with_alt = rotate_drag(0, 30);
  with_alt.alt = true;
  // 22 lies between the steps 15 and 30 and is nearer to 15 (7 against 8). Its row also passes the
  // snap, whose reach 22 misses, so the expected 15.0 shows that shift's steps apply even when a
  // snap is given.
  tools::gesture::Transform with_shift = rotate_drag(0, 22);
  with_shift.shift = true;
  // Cosine of 0 is exactly 1 and sine of 0 exactly 0, so the current point equals the start and
  // the drag counts as unmoved.
  tools::gesture::Transform not_moved = rotate_drag(0, 0);
  tools::gesture::Transform scaling = rotate_drag(0, 30);
  scaling.handle.kind = tools::TransformHandle::Scale{1, 1};
  // With a frame at 10°, a turn of 2 gives 12, within 3 of the start, and reads 10; a turn of 33
  // gives 43, within 3 of the step 45; a turn of 20 gives 30, which is 20 from the start and 15
  // from 45, and stays.
  const gestures::RotateSnap snap{45, 3};
  const std::vector<Row> rows{
      {"a half turn reads -180", half_turn, std::nullopt, "-180.0\u00b0"},
      {"-0.04 reads 0", rotate_drag(0, -0.04), std::nullopt, "0.0\u00b0"},
      {"a turn of 30 from 0", rotate_drag(0, 30), std::nullopt, "30.0\u00b0"},
      {"the frame's own angle comes first", rotate_drag(170, 20), std::nullopt, "-170.0\u00b0"},
      {"snap: within reach of the start", rotate_drag(10, 2), snap, "10.0\u00b0"},
      {"snap: within reach of a step", rotate_drag(10, 33), snap, "45.0\u00b0"},
      {"snap: out of reach", rotate_drag(10, 20), snap, "30.0\u00b0"},
      {"shift: steps of 15", with_shift, snap, "15.0\u00b0"},
      {"alt shows none", with_alt, std::nullopt, std::nullopt},
      {"an unmoved drag shows none", not_moved, std::nullopt, std::nullopt},
      {"another handle shows none", scaling, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(rotation_readout_text(row.drag, row.snap), row.text);
  }
}

// Both at() and std::get throw on a bad index or another kind of shape, so a wrong list fails the
// test with an exception instead of reading out of bounds.
const overlay::Segment& segment_at(const OverlayList& list, std::size_t i) {
  return std::get<overlay::Segment>(list.at(i));
}

// Compares one shape by its place in the list, so the drawing order is checked along with the
// geometry. Coordinates get a small tolerance since they come out of float arithmetic; the colour
// must match exactly. The ASSERT macros return only from this helper, so the calling test goes on
// after a failure here.
void expect_segment(const OverlayList& list, std::size_t i, ui::Vec2 a, ui::Vec2 b, float width,
                    ui::Color colour) {
  SCOPED_TRACE("shape " + std::to_string(i));
  ASSERT_LT(i, list.size());
  ASSERT_TRUE(std::holds_alternative<overlay::Segment>(list[i]));
  const overlay::Segment& s = segment_at(list, i);
  EXPECT_NEAR(s.a.x, a.x, 1e-4);
  EXPECT_NEAR(s.a.y, a.y, 1e-4);
  EXPECT_NEAR(s.b.x, b.x, 1e-4);
  EXPECT_NEAR(s.b.y, b.y, 1e-4);
  EXPECT_FLOAT_EQ(s.width, width);
  EXPECT_EQ(s.colour, colour);
}

// overlay_colour takes red, green, blue and alpha from the highest byte to the lowest and scales
// each colour channel by alpha. 0xff00ff80 has alpha 128, so its 255 channels become 128 and green
// stays 0. With alpha 0 every channel drops out, whatever the colour was.
TEST(CanvasOverlays, ColoursArePremultipliedFromStraightValues) {
  EXPECT_EQ(overlay_colour(0xffffffaa), ui::Color::from_premultiplied(170, 170, 170, 170));
  EXPECT_EQ(overlay_colour(0x000000be), ui::Color::from_premultiplied(0, 0, 0, 190));
  EXPECT_EQ(overlay_colour(0xff8c1aff), ui::Color::from_premultiplied(255, 140, 26, 255));
  EXPECT_EQ(overlay_colour(0xff00ff80), ui::Color::from_premultiplied(128, 0, 128, 128));
  EXPECT_EQ(overlay_colour(0x12345600), ui::Color::transparent);
}

TEST(CanvasOverlays, TheClassicCrossSitsOnADevicePixelWithAHalo) {
  OverlayList big;
  classic_cross_mark(big, {10.2f, 20.7f}, false, 1.0f);
  ASSERT_EQ(big.size(), 4u);
  const ui::Color halo = overlay_colour(0xffffffaa);
  const ui::Color ink = overlay_colour(0x1e1e1eff);
  expect_segment(big, 0, {7.0f, 20.5f}, {14.0f, 20.5f}, 3, halo);
  expect_segment(big, 1, {10.5f, 17.0f}, {10.5f, 24.0f}, 3, halo);
  expect_segment(big, 2, {5.7f, 20.5f}, {15.3f, 20.5f}, 1, ink);
  expect_segment(big, 3, {10.5f, 15.7f}, {10.5f, 25.3f}, 1, ink);

  OverlayList small;
  // The small form has no halo, hence two shapes, and its arms are half as long, 2.4 points. For
  // the centre, 10.2 × 2 = 20.4 falls in device pixel 20, whose middle is 20.5 / 2 = 10.25.
  classic_cross_mark(small, {10.2f, 20.7f}, true, 2.0f);
  ASSERT_EQ(small.size(), 2u);
  // Two device pixels per point: the centre snaps to (10.25, 20.75), the lines are half a point.
  expect_segment(small, 0, {7.85f, 20.75f}, {12.65f, 20.75f}, 0.5f, ink);
  expect_segment(small, 1, {10.25f, 18.35f}, {10.25f, 23.15f}, 0.5f, ink);

  OverlayList pivot;
  classic_pivot_mark(pivot, {3, 4});
  ASSERT_EQ(pivot.size(), 2u);
  EXPECT_FLOAT_EQ(std::get<overlay::Disc>(pivot[0]).radius, 3.7f);
  EXPECT_EQ(std::get<overlay::Ring>(pivot[1]).colour, overlay_colour(0x282828ff));
  EXPECT_FLOAT_EQ(std::get<overlay::Ring>(pivot[1]).width, 1.2f);
}

// The distance belongs to the edges, not the corners: a right-angled corner of the square moves by
// 1 in both x and y, which is about 1.414 along its diagonal.
TEST(CanvasOverlays, AnOffsetQuadKeepsEachEdgeAtItsDistance) {
  const auto square = offset_quad({ui::Vec2{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1.0f);
  const std::array<ui::Vec2, 4> expected{ui::Vec2{-1, -1}, {11, -1}, {11, 11}, {-1, 11}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(square[i].x, expected[i].x, 1e-5);
    EXPECT_NEAR(square[i].y, expected[i].y, 1e-5);
  }
  // A diamond: every edge's line moves outward by exactly 1.
  const std::array<ui::Vec2, 4> diamond{ui::Vec2{0, -10}, {10, 0}, {0, 10}, {-10, 0}};
  const auto pushed = offset_quad(diamond, 1.0f);
  for (std::size_t i = 0; i < 4; ++i) {
    const ui::Vec2 a = diamond[i], b = diamond[(i + 1) % 4];
    // The unit normal of the edge from a to b. The pushed corner lies on the pushed edge, so the
    // corner's movement projected onto this normal is the distance the edge moved. For the top
    // corner, (0, -1.414) projected onto (0.707, -0.707) gives 1.
    const ui::Vec2 n = ui::Vec2{b.y - a.y, a.x - b.x} / (b - a).length();
    const float moved = ui::dot(pushed[i] - a, n);
    SCOPED_TRACE(i);
    EXPECT_NEAR(std::abs(moved), 1.0f, 1e-5);
  }
  // A quad of area below 1 is left as it is.
  const std::array<ui::Vec2, 4> tiny{ui::Vec2{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}};
  // The area here is 0.5 × 0.5 = 0.25. Had the quad been pushed, this corner would be at 1.5.
  EXPECT_EQ(offset_quad(tiny, 1.0f)[2].x, 0.5f);
}

// A view that maps stage units one to one onto points from the area's corner at (0, 0).
doc::DocView unit_view() {
  // Only the pan is set; the one to one scale comes from the view's defaults. The tests below
  // compare document coordinates directly with screen points and depend on both.
  doc::DocView v;
  v.pan = {0, 0};
  return v;
}

// Holds everything an OverlayInput is built from, so a test can change one member and ask for the
// overlays again. The kept frame and stored pivot stay empty unless a test fills them.
struct Scene {
  doc::DocSession session;
  tools::ToolState tools;
  prefs::Prefs prefs;
  std::vector<std::string> notes;
  std::optional<gestures::KeptFrame> kept;
  std::optional<gestures::StoredPivot> stored;
  doc::DocView view = unit_view();
  bool classic = false;

  explicit Scene(core::Document doc) : session(std::move(doc), std::nullopt) {}
  // Both lists in drawing order, without the tools' previews between them.
  OverlayList overlays() {
    // The area is 800 by 600 points from the origin at one device pixel per point. The final null
    // means no dot cache is supplied, so these calls keep no selection dots between them.
    const OverlayInput in{session, tools, prefs, classic, view,   {{0, 0}, {800, 600}},
                          1.0f,    notes, kept,  stored,  nullptr};
    OverlayList list = canvas_overlays(in);
    // The second list goes behind the first, and the indices used in the tests count through both.
    // Reversing the two calls would shift them all.
    for (OverlayShape& shape : canvas_overlays_over_previews(in)) list.push_back(std::move(shape));
    return list;
  }
};

// A 400 by 300 stage with a camera layer in front of the document's own layers. The camera state
// is x, y, zoom and rotation in degrees.
core::Document camera_document(core::CameraState camera) {
  core::Document doc = core::Document::create("Cam", 400, 300, 24, 1);
  auto layer = std::make_shared<core::Layer>(core::Layer::create(
      core::LayerId{8}, "Camera", core::LayerKind::Camera, {255, 140, 26, 255}, 1));
  auto key = fixture::key_of({});
  key->camera = camera;
  layer->keys[0] = key;
  doc.root.layers.insert(doc.root.layers.begin(), layer);
  // Kept above the ids assigned by hand, such as layer 8, so that an id handed out later cannot
  // repeat one of them.
  doc.next_id = 100;
  return doc;
}

TEST(CanvasOverlays, ACameraOfZoomTwoShowsAFrameHalfTheStageAroundItsPosition) {
  Scene scene(camera_document({200, 150, 2, 0}));
  const OverlayList list = scene.overlays();
  ASSERT_EQ(list.size(), 7u);
  const ui::Color orange = overlay_colour(0xff8c1aff);
  // The frame is the stage size divided by the zoom, centred on the camera: 400 / 2 = 200 wide
  // gives x from 100 to 300, and 300 / 2 = 150 high gives y from 75 to 225.
  expect_segment(list, 0, {100, 75}, {300, 75}, 1.5f, orange);
  expect_segment(list, 1, {300, 75}, {300, 225}, 1.5f, orange);
  expect_segment(list, 2, {300, 225}, {100, 225}, 1.5f, orange);
  expect_segment(list, 3, {100, 225}, {100, 75}, 1.5f, orange);
  // The camera's position is marked by a cross with arms of 6 points, drawn thinner than the
  // frame.
  expect_segment(list, 4, {194, 150}, {206, 150}, 1, orange);
  expect_segment(list, 5, {200, 144}, {200, 156}, 1, orange);
  const auto& label = std::get<overlay::Text>(list[6]);
  EXPECT_EQ(label.text, "Camera");
  // The label sits 4 points right of and 2 below the frame's first corner at (100, 75).
  EXPECT_FLOAT_EQ(label.at.x, 104);
  EXPECT_FLOAT_EQ(label.at.y, 77);
  EXPECT_FLOAT_EQ(label.size, 11);

  // Turned by 90°: the frame's first corner is the stage's top-left turned about the camera.
  Scene turned(camera_document({200, 150, 1, 90}));
  const OverlayList t = turned.overlays();
  ASSERT_EQ(t.size(), 7u);
  // Relative to the camera the stage's corner is (-200, -150). A turn of 90° sends (x, y) to (-y,
  // x), giving (150, -200), and adding the camera's (200, 150) gives (350, -50).
  EXPECT_NEAR(segment_at(t, 0).a.x, 350, 1e-3);
  EXPECT_NEAR(segment_at(t, 0).a.y, -50, 1e-3);

  // Camera Preview shows the stage through the camera: no frame; nor for a zoom of 0.
  Scene preview(camera_document({200, 150, 2, 0}));
  // This is the camera's own view: the frame corner (100, 75) lands on (0, 0) and the opposite
  // corner (300, 225) on (400, 300), so the frame would only trace the edge of the stage.
  preview.view.affine = core::Affine{2, 0, 0, 2, -200, -150};
  EXPECT_TRUE(preview.overlays().empty());
  // The frame's size is the stage divided by the zoom, so a zoom of 0 has no finite frame to draw.
  Scene flat(camera_document({200, 150, 0, 0}));
  EXPECT_TRUE(flat.overlays().empty());
}

// Dashes are 1 long with a gap of 1. The straight path of 96 units therefore gives 96 / 2 = 48
// segments, the last from 94 to 95.
TEST(CanvasOverlays, TheMotionPathIsDashedInTheLayersColourAndOnlyWithATween) {
  core::Document doc = core::Document::create("Path", 400, 300, 24, 1);
  auto& layer = core::shared_layer_mut(doc.root.layers[0]);
  layer.color = {10, 200, 30, 255};
  auto key = fixture::key_of({fixture::square(5, 0, 0, 10, {1, 2, 3, 255})});
  key->tween = core::Tween{};
  auto path = std::make_shared<core::MotionPath>();
  // Both nodes have zero handles, so the path is a straight line and its length is simply the
  // difference in x.
  path->contour.nodes = {core::PathNode{0, {0, 0}, {}, {}, 1.0f},
                         core::PathNode{1, {96, 0}, {}, {}, 1.0f}};
  key->motion = path;
  layer.keys[0] = key;
  layer.length = 4;
  doc.next_id = 100;
  Scene scene(doc);
  scene.session.active_layer_id = layer.id;
  const OverlayList list = scene.overlays();
  ASSERT_EQ(list.size(), 48u);
  const ui::Color green = ui::Color::from_rgb(10, 200, 30);
  expect_segment(list, 0, {0, 0}, {1, 0}, 1.5f, green);
  expect_segment(list, 47, {94, 0}, {95, 0}, 1.5f, green);

  // The keyframe is shared with the document, so dropping the tween through this pointer also
  // changes what the next scene is built from. The motion path itself stays, which shows that its
  // presence alone draws nothing. The first scene's list has to be taken before this line.
  key->tween.reset();
  Scene untweened(doc);
  untweened.session.active_layer_id = layer.id;
  EXPECT_TRUE(untweened.overlays().empty());
}

// The text is anchored by its left bottom corner, 8 points in from the area's left and bottom
// edges: 600 - 8 = 592. The second note adds no shape.
TEST(CanvasOverlays, OnlyTheFirstRenderNoteShows) {
  Scene scene(core::Document::create("Notes", 400, 300, 24, 1));
  scene.notes = {"Bitmap missing", "Mask skipped"};
  const OverlayList list = scene.overlays();
  ASSERT_EQ(list.size(), 1u);
  const auto& note = std::get<overlay::Text>(list[0]);
  EXPECT_EQ(note.text, "\u26a0 Bitmap missing");
  EXPECT_TRUE(note.anchor_left_bottom);
  EXPECT_FLOAT_EQ(note.at.x, 8);
  EXPECT_FLOAT_EQ(note.at.y, 592);
  EXPECT_EQ(note.colour, overlay_colour(0xf0aa28ff));
}

// Markers carry the session id, the edit context and the revision they were found at, and are
// drawn only when all three match the session. Each marked point becomes two rings, a thick red
// one and a thin white one around it.
TEST(CanvasOverlays, GapMarkersShowOnlyOnTheirDocumentContextAndRevision) {
  Scene scene(core::Document::create("Gaps", 400, 300, 24, 1));
  const std::uint64_t revision = scene.session.history.revision();
  scene.tools.gap_markers =
      tools::GapMarkers{scene.session.session_id, scene.session.edit_context, revision, {{50, 60}}};
  const OverlayList list = scene.overlays();
  ASSERT_EQ(list.size(), 2u);
  const auto& red = std::get<overlay::Ring>(list[0]);
  EXPECT_EQ(red.centre, (ui::Vec2{50, 60}));
  EXPECT_FLOAT_EQ(red.radius, 14);
  EXPECT_FLOAT_EQ(red.width, 3);
  EXPECT_EQ(red.colour, overlay_colour(0xe62828ff));
  const auto& white = std::get<overlay::Ring>(list[1]);
  EXPECT_FLOAT_EQ(white.radius, 17);
  EXPECT_FLOAT_EQ(white.width, 1);
  EXPECT_EQ(white.colour, overlay_colour(0xffffffff));

  // Each row changes exactly one of the three keys and keeps the other two valid, so each
  // comparison is proved on its own. Markers from an older state of the drawing would otherwise
  // point at places that have since changed.
  const struct {
    const char* what;
    tools::GapMarkers markers;
  } hidden[] = {
      {"another document", {"other", scene.session.edit_context, revision, {{50, 60}}}},
      {"another revision",
       {scene.session.session_id, scene.session.edit_context, revision + 1, {{50, 60}}}},
      {"another symbol",
       {scene.session.session_id, core::TimelineRef::of(core::SymbolId{7}), revision, {{50, 60}}}},
  };
  for (const auto& row : hidden) {
    SCOPED_TRACE(row.what);
    scene.tools.gap_markers = row.markers;
    EXPECT_TRUE(scene.overlays().empty());
  }
}

// An instance of a 60-unit square symbol at (40, 40), selected on the active layer.
Scene instance_scene(tools::ToolKind tool, bool classic) {
  Scene scene(fixture::tweened_box_document(
      {400, 300, {255, 255, 255, 255}, 60, {200, 30, 30, 255}, {40, 40}, {300, 200}, 8, 10}));
  // Read back from the session's own document, since the overlays look up the selected elements
  // there. The selection then names the instance by its id, 10.
  scene.session.active_layer_id = scene.session.history.document().root.layers[0]->id;
  scene.session.selection = {core::ElementId{10}};
  scene.tools.tool = tool;
  scene.classic = classic;
  return scene;
}

// Each handle takes two consecutive shapes, a black fill and a white ring around the same 7 by 7
// point square. Handle i therefore starts at first + 2i and all eight occupy 16 entries. The ring
// is drawn outside the rectangle and does not eat into the fill.
void expect_handles(const OverlayList& list, std::size_t first, const std::array<ui::Vec2, 8>& at) {
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE("handle " + std::to_string(i));
    const auto& fill = std::get<overlay::Box>(list.at(first + 2 * i));
    const auto& ring = std::get<overlay::Box>(list.at(first + 2 * i + 1));
    EXPECT_EQ(fill.rect.min, (at[i] - ui::Vec2{3.5f, 3.5f}));
    EXPECT_EQ(fill.rect.max, (at[i] + ui::Vec2{3.5f, 3.5f}));
    EXPECT_EQ(fill.fill, ui::Color::black);
    EXPECT_FLOAT_EQ(fill.outline_width, 0);
    EXPECT_EQ(ring.rect, fill.rect);
    EXPECT_EQ(ring.fill, ui::Color::transparent);
    EXPECT_FLOAT_EQ(ring.outline_width, 1);
    EXPECT_EQ(ring.outline, ui::Color::white);
    EXPECT_TRUE(ring.outline_outside);
  }
}

// The order is the contract with expect_handles: the corners from the top left clockwise, then the
// middles of the top, right, bottom and left edges, with 70 halfway between 40 and 100.
constexpr std::array<ui::Vec2, 8> box_handles_40_100{
    ui::Vec2{40, 40}, {100, 40}, {100, 100}, {40, 100}, {70, 40}, {100, 70}, {70, 100}, {40, 70}};

TEST(SelectionOverlays, ModernFreeTransformShowsTheBoxFrameHandlesAndPivot) {
  Scene scene = instance_scene(tools::ToolKind::FreeTransform, false);
  const OverlayList list = scene.overlays();
  // In order: the box (0 to 3), the registration cross (4 and 5), the transform frame (6 to 9),
  // the handles (10 to 25) and the pivot's disc and ring (26 and 27). Adding a shape to any group
  // moves all the indices behind it.
  ASSERT_EQ(list.size(), 4u + 2 + 4 + 16 + 2);
  const ui::Color blue = overlay_colour(0x2bb4ffff);
  expect_segment(list, 0, {40, 40}, {100, 40}, 1, blue);
  expect_segment(list, 3, {40, 100}, {40, 40}, 1, blue);
  // The registration cross stays with Free Transform; the transformation point's disc does not.
  expect_segment(list, 4, {35, 40}, {45, 40}, 1, ui::Color::black);
  expect_segment(list, 5, {40, 35}, {40, 45}, 1, ui::Color::black);
  const ui::Color dark = overlay_colour(0x1e1e1eff);
  expect_segment(list, 6, {40, 40}, {100, 40}, 1, dark);
  expect_segment(list, 8, {100, 100}, {40, 100}, 1, dark);
  expect_handles(list, 10, box_handles_40_100);
  const auto& disc = std::get<overlay::Disc>(list[26]);
  EXPECT_EQ(disc.centre, (ui::Vec2{40, 40}));
  EXPECT_FLOAT_EQ(disc.radius, 5);
  const auto& ring = std::get<overlay::Ring>(list[27]);
  EXPECT_FLOAT_EQ(ring.width, 1.5f);
  EXPECT_EQ(ring.colour, ui::Color::black);
}

TEST(SelectionOverlays, ClassicFreeTransformPushesTheFrameOnePointOutside) {
  Scene scene = instance_scene(tools::ToolKind::FreeTransform, true);
  const OverlayList list = scene.overlays();
  // Box, pushed frame, handles, pivot mark, and the small registration cross on the pivot.
  ASSERT_EQ(list.size(), 4u + 4 + 16 + 2 + 2);
  expect_segment(list, 0, {40, 40}, {100, 40}, 1, overlay_colour(0x00a8ffff));
  const ui::Color dark = overlay_colour(0x1e1e1eff);
  // The frame is pushed out to 39 and 101, while the handles below are still expected on the
  // unpushed box from 40 to 100.
  expect_segment(list, 4, {39, 39}, {101, 39}, 1, dark);
  expect_segment(list, 5, {101, 39}, {101, 101}, 1, dark);
  expect_handles(list, 8, box_handles_40_100);
  EXPECT_FLOAT_EQ(std::get<overlay::Disc>(list[24]).radius, 3.7f);
  // The cross snaps to the middle of device pixel 40, hence 40.5, whereas the pivot mark takes no
  // part in that snapping. It is the small form without a halo, so it adds two shapes.
  expect_segment(list, 26, {40.5f - 2.4f, 40.5f}, {40.5f + 2.4f, 40.5f}, 1, dark);
}

TEST(SelectionOverlays, BoxesAndInstanceMarksFollowAMoveDrag) {
  Scene scene = instance_scene(tools::ToolKind::Selection, false);
  // The press starts at (0, 0) and is now at (10, 5). The document is not edited during the drag;
  // the overlays add the offset themselves, so the corner (40, 40) shows at (50, 45).
  scene.tools.gesture = tools::gesture::ObjectPress{false, core::ElementId{10}, {0, 0}, {10, 5}};
  const OverlayList list = scene.overlays();
  ASSERT_EQ(list.size(), 4u + 2 + 2);
  expect_segment(list, 0, {50, 45}, {110, 45}, 1, overlay_colour(0x2bb4ffff));
  expect_segment(list, 4, {45, 45}, {55, 45}, 1, ui::Color::black);
  const auto& point = std::get<overlay::Disc>(list[6]);
  EXPECT_EQ(point.centre, (ui::Vec2{50, 45}));
  // The transformation point's disc is smaller here than the pivot of Free Transform, which has a
  // radius of 5.
  EXPECT_FLOAT_EQ(point.radius, 3.5f);
  EXPECT_EQ(std::get<overlay::Ring>(list[7]).colour, ui::Color::black);

  // Classic with the Selection tool: the pivot mark, then the registration cross, small since
  // both points coincide.
  Scene classic = instance_scene(tools::ToolKind::Selection, true);
  const OverlayList c = classic.overlays();
  // A full-size cross would bring two halo lines as well and make this 10 shapes instead of 8.
  ASSERT_EQ(c.size(), 4u + 2 + 2);
  EXPECT_FLOAT_EQ(std::get<overlay::Disc>(c[4]).radius, 3.7f);
  EXPECT_FLOAT_EQ(segment_at(c, 6).width, 1);
}

// The fixture's square comes with a fill and no stroke, so the flags remove the one or add the
// other. The element is changed before it goes into a keyframe.
core::SharedElement stroked_square(std::uint64_t id, bool fill, bool stroke) {
  core::SharedElement e = fixture::square(id, 10, 10, 20, {9, 9, 9, 255});
  auto& path = std::get<core::VectorPath>(e->type);
  if (!fill) path.fill.reset();
  if (stroke) path.stroke = core::StrokeStyle{core::Paint{core::Paint::Solid{{0, 0, 0, 255}}}};
  return e;
}

// A path with exactly one paint is marked by dots and any other path by its box. The table covers
// all four combinations of fill and stroke.
TEST(SelectionOverlays, OnlyPathsWithBothOrNeitherPaintGetABox) {
  struct Row {
    const char* name;
    bool fill, stroke;
    std::size_t boxes;
  };
  const std::vector<Row> rows{{"fill only", true, false, 0},
                              {"stroke only", false, true, 0},
                              {"fill and stroke", true, true, 1},
                              {"neither", false, false, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    core::Document doc = core::Document::create("Paths", 400, 300, 24, 1);
    auto& layer = core::shared_layer_mut(doc.root.layers[0]);
    layer.keys[0] = fixture::key_of({stroked_square(5, row.fill, row.stroke)});
    doc.next_id = 100;
    Scene scene(doc);
    scene.session.active_layer_id = layer.id;
    scene.session.selection = {core::ElementId{5}};
    // Ties the predicate to the drawing: single_paint_path must be true in just the rows where no
    // box is expected.
    EXPECT_EQ(single_paint_path(*scene.session.current_keyframe().front()), row.boxes == 0);
    const OverlayList list = scene.overlays();
    if (row.boxes == 1) {
      EXPECT_EQ(list.size(), 4u);
    } else {
      // Dots instead of a box, as one mesh.
      ASSERT_EQ(list.size(), 1u);
      EXPECT_FALSE(std::get<overlay::Quads>(list[0]).quads.empty());
    }
  }
}

// A fill-only square from (10, 10) to (30, 30) selected, the view one to one.
Scene dotted_scene(bool classic) {
  core::Document doc = core::Document::create("Dots", 400, 300, 24, 1);
  auto& layer = core::shared_layer_mut(doc.root.layers[0]);
  // Keeping the fill and adding no stroke makes this a single-paint path, which is what selects
  // dots instead of a box.
  layer.keys[0] = fixture::key_of({stroked_square(5, true, false)});
  doc.next_id = 100;
  Scene scene(doc);
  scene.session.active_layer_id = layer.id;
  scene.session.selection = {core::ElementId{5}};
  scene.classic = classic;
  return scene;
}

TEST(SelectionOverlays, TheDotPatternFillsTheShapeOnRowsFourPointsApartAndIsCached) {
  Scene scene = dotted_scene(false);
  std::optional<SelectionDots> cache;
  // Captures by reference and builds the input afresh on each call, so a later change to the
  // scene's view is seen while the same cache is passed again.
  const auto overlays = [&] {
    const OverlayInput in{scene.session, scene.tools,          scene.prefs, scene.classic,
                          scene.view,    {{0, 0}, {800, 600}}, 1.0f,        scene.notes,
                          scene.kept,    scene.stored,         &cache};
    return canvas_overlays(in);
  };
  const OverlayList list = overlays();
  ASSERT_EQ(list.size(), 1u);
  // 800 × 600 points in view at zoom 1: the spacing stays at its 4-point least. Rows at y = 12 to
  // 28; the odd rows (12, 20, 28) shifted by half a step, 6 dots from x = 10 to 30, the even rows
  // 5 dots from 12 to 28.
  ASSERT_TRUE(cache);
  // Three rows of 6 and two rows of 5 make 28. Index 6 below is thus the first dot of the second
  // row.
  EXPECT_EQ(cache->dots.size(), 28u);
  EXPECT_EQ(cache->dots.front(), (core::Pt{10, 12}));
  EXPECT_EQ(cache->dots[6], (core::Pt{12, 16}));
  const auto& quads = std::get<overlay::Quads>(list[0]).quads;
  // Each dot gives two quads: a dark square of 1.5 points centred on the dot, then a light one of
  // 1 point whose centre is 1.5 points to the right and below.
  ASSERT_EQ(quads.size(), 56u);
  EXPECT_EQ(quads[0].rect, (ui::ScreenRect{{9.25f, 11.25f}, {10.75f, 12.75f}}));
  EXPECT_EQ(quads[0].colour, overlay_colour(0x000000d7));
  EXPECT_EQ(quads[1].rect, (ui::ScreenRect{{11, 13}, {12, 14}}));
  EXPECT_EQ(quads[1].colour, overlay_colour(0xffffffaa));

  // The same frame again uses the kept dots (marked here so that reuse shows); a pan of one
  // point computes them afresh.
  cache->dots = {core::Pt{0, 0}};
  // Two quads are the planted single dot. Had the pattern been computed again, there would be 56.
  EXPECT_EQ(std::get<overlay::Quads>(overlays()[0]).quads.size(), 2u);
  scene.view.pan.x += 1;
  EXPECT_EQ(std::get<overlay::Quads>(overlays()[0]).quads.size(), 56u);
  // The planted dot has been replaced in the cache too, so the next frame at this pan can reuse
  // the new dots.
  EXPECT_EQ(cache->dots.size(), 28u);
}

TEST(SelectionOverlays, ClassicDotsAreWholeDevicePixels) {
  Scene scene = dotted_scene(true);
  const OverlayList list = scene.overlays();
  ASSERT_EQ(list.size(), 1u);
  const auto& quads = std::get<overlay::Quads>(list[0]).quads;
  // Without staggering every row holds 5 dots, ten quads each.
  ASSERT_EQ(quads.size(), 25u * 10u);
  // The first dot at (12, 12): its dark pixel, then the light dot 2 pixels up and right.
  EXPECT_EQ(quads[0].rect, (ui::ScreenRect{{12, 12}, {13, 13}}));
  EXPECT_EQ(quads[0].colour, overlay_colour(0x0000009e));
  EXPECT_EQ(quads[6].rect, (ui::ScreenRect{{15, 10}, {16, 11}}));
  EXPECT_EQ(quads[6].colour, overlay_colour(0x808080ff));
  EXPECT_EQ(quads[9].rect, (ui::ScreenRect{{14, 11}, {15, 12}}));
}

TEST(SelectionOverlays, SubselectionShowsTheFirstSelectedPathsNodes) {
  core::Document doc = core::Document::create("Nodes", 400, 300, 24, 1);
  auto& layer = core::shared_layer_mut(doc.root.layers[0]);
  core::SharedElement first = fixture::square(5, 10, 10, 20, {9, 9, 9, 255});
  // The handle is an offset from its node, not a position: node 1 is at (30, 10), so the handle's
  // end shows at (34, 10).
  std::get<core::VectorPath>(first->type).contours[0].nodes[1].ho = {4, 0};
  layer.keys[0] = fixture::key_of({first, fixture::square(6, 100, 100, 20, {9, 9, 9, 255})});
  doc.next_id = 100;
  Scene scene(doc);
  scene.session.active_layer_id = layer.id;
  scene.session.selection = {core::ElementId{5}, core::ElementId{6}};
  // The 1 names the node that was given the out-handle above, so both the selected look and the
  // handle are found on the same node.
  scene.session.node_selection = std::pair{core::ElementId{5}, std::uint32_t{1}};
  scene.tools.tool = tools::ToolKind::Subselection;
  const OverlayList list = scene.overlays();
  // The selected fills' dots, then four nodes of the first path only, the selected one with its
  // out-handle.
  ASSERT_EQ(list.size(), 1u + 2 + 4 + 2 + 2);
  EXPECT_TRUE(std::holds_alternative<overlay::Quads>(list[0]));
  const ui::Color blue = overlay_colour(0x2f8fffff);
  // An unselected node is a white square of 6 points around its position, followed by its outline
  // as a second box. The selected node further down is 8 points wide and filled blue.
  EXPECT_EQ(std::get<overlay::Box>(list[1]).rect, (ui::ScreenRect{{7, 7}, {13, 13}}));
  EXPECT_EQ(std::get<overlay::Box>(list[1]).fill, ui::Color::white);
  EXPECT_FALSE(std::get<overlay::Box>(list[2]).outline_outside);
  // The handle's line and end disc come before their node's box, so the box is drawn over the
  // start of the line.
  expect_segment(list, 3, {30, 10}, {34, 10}, 1, blue);
  EXPECT_EQ(std::get<overlay::Disc>(list[4]).centre, (ui::Vec2{34, 10}));
  EXPECT_EQ(std::get<overlay::Box>(list[5]).rect, (ui::ScreenRect{{26, 6}, {34, 14}}));
  EXPECT_EQ(std::get<overlay::Box>(list[5]).fill, blue);
}

TEST(SelectionPattern, StrokesFillsTinyShapesAndLimits) {
  // Builds a path of straight pieces through the points. Only a filled path is closed, so a stroke
  // alone stays an open line whose length is the sum of its pieces. Strokes are 2 units wide.
  const auto line = [](std::vector<core::Pt> pts, bool fill, bool stroke) {
    core::VectorPath p;
    core::Contour c;
    for (std::size_t i = 0; i < pts.size(); ++i)
      c.nodes.push_back(core::PathNode{static_cast<std::uint32_t>(i), pts[i], {}, {}, 1.0f});
    c.closed = fill;
    p.contours.push_back(c);
    if (fill) p.fill = core::Paint{core::Paint::Solid{{1, 2, 3, 255}}};
    if (stroke) p.stroke = core::StrokeStyle{core::Paint{core::Paint::Solid{{1, 2, 3, 255}}}, 2.0};
    return p;
  };
  const core::Rect view{0, 0, 100, 100};
  // A stroke from (0, 50) to (25, 50): a dot every 10 units of its length, from its start.
  const core::VectorPath stroke = line({{0, 50}, {25, 50}}, false, true);
  // The pattern takes an array of pointers to paths, so each path has to stay alive as a named
  // local for as long as the array is used.
  const core::VectorPath* one[] = {&stroke};
  // On a length of 25 the dots fall at 0, 10 and 20. When the view begins at 12 instead, as below,
  // half the stroke width moves its edge to 11, which leaves out the dots at 0 and 10 and keeps
  // the one at 20.
  const auto along = gestures::selection_pattern_points(one, 10, view, false);
  ASSERT_EQ(along.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(along[i].x, 10.0 * i, 1e-9);
    EXPECT_NEAR(along[i].y, 50, 1e-9);
  }
  // Only the part in the view widened by half the stroke width takes dots.
  EXPECT_EQ(gestures::selection_pattern_points(one, 10, core::Rect{12, 0, 100, 100}, false).size(),
            1u);
  // A fill smaller than the step still gets one dot on its outline.
  const core::VectorPath tiny = line({{41, 41}, {43, 41}, {43, 43}, {41, 43}}, true, false);
  const core::VectorPath* small[] = {&tiny};
  const auto dots = gestures::selection_pattern_points(small, 10, view, true);
  // The square is only 2 units high, so rows 10 units apart can pass it by. Without the fallback
  // such a shape would look unselected. The dot lands on the top edge, y = 41.
  ASSERT_EQ(dots.size(), 1u);
  EXPECT_NEAR(dots[0].y, 41, 1e-9);
  // No step, no dots; never more than the cap.
  EXPECT_TRUE(gestures::selection_pattern_points(one, 0, view, false).empty());
  // NaN compares false with everything, so a test for a step of zero or less would let it through;
  // it needs its own row.
  EXPECT_TRUE(gestures::selection_pattern_points(one, NAN, view, false).empty());
  const core::VectorPath huge = line({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, true, false);
  const core::VectorPath* big[] = {&huge};
  // At a step of 1 this square has about a million grid positions, far more than are returned. The
  // result stops at exactly the cap, which bounds the work for huge shapes or tiny steps.
  EXPECT_EQ(gestures::selection_pattern_points(big, 1, core::Rect{0, 0, 1000, 1000}, false).size(),
            gestures::selection_pattern_max);
}

}  // namespace
}  // namespace kinu::app::canvas
