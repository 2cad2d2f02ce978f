// The timeline panels' logic without a window: the grid geometry, the drag state, the rows and
// their builders, keyframe spans in view, the layer commands, the frame and clip drags on fixture
// documents (each resulting command one undo step), waveform sampling and the transport texts.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "doc/clip_waveform.hpp"
#include "doc/frame_drag.hpp"
#include "doc/layer_ops.hpp"
#include "doc/timeline_drag.hpp"
#include "doc/timeline_rows.hpp"
#include "timeline_ui/grid.hpp"
#include "timeline_ui/transport.hpp"

namespace kinu::app {
namespace {

using core::LayerId;
using core::LayerKind;

// A grid at (100, 50) with the Modern metrics: ruler 18, rows 22.
doc::TimelineGeometry modern_grid(float frame_width, float scroll_frames, std::uint64_t first_row) {
  // The first row starts below the ruler, at y = 50 + 18 = 68, which is the 68 in the tables and
  // sums of these tests.
  doc::TimelineGeometry g;
  g.min_x = 100;
  g.min_y = 50;
  g.max_x = 900;
  g.max_y = 300;
  g.first_row = first_row;
  g.ruler_height = 18;
  g.row_height = 22;
  g.frame_width = frame_width;
  g.scroll_frames = scroll_frames;
  return g;
}

// The frame is the whole part of (x - min_x) / frame_width + scroll_frames: at x = 106 with a
// scroll of 10.5 that is 0.5 + 10.5 = 11. The row is the whole part of (y - 68) / 22 plus
// first_row: 67 points down with two rows scrolled away is 3 + 2 = 5.
TEST(TimelineGeometry, FrameAtXAndRowAtYFollowZoomAndScroll) {
  const struct {
    const char* name;
    doc::TimelineGeometry g;
    float x, y;
    std::uint32_t frame;
    std::optional<std::uint64_t> row;
  } rows[] = {
      {"left edge, first row", modern_grid(12, 0, 0), 100, 68, 0, 0},
      {"inside frame 2 at width 12", modern_grid(12, 0, 0), 100 + 2 * 12 + 5, 68 + 21.9f, 2, 0},
      {"second row", modern_grid(12, 0, 0), 130, 68 + 22, 2, 1},
      {"zoomed to 40", modern_grid(40, 0, 0), 100 + 3 * 40, 80, 3, 0},
      {"scrolled by 10.5 frames", modern_grid(12, 10.5f, 0), 100 + 6, 80, 11, 0},
      {"scrolled down two rows", modern_grid(12, 0, 2), 101, 68 + 22 * 3 + 1, 0, 5},
      {"the ruler has no row", modern_grid(12, 0, 0), 101, 67.9f, 0, std::nullopt},
      {"left of the grid saturates at 0", modern_grid(12, 0, 0), 50, 80, 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(doc::grid_frame_at(r.g, r.x), r.frame);
    EXPECT_EQ(doc::grid_row_at(r.g, r.y), r.row);
  }
}

TEST(TimelineDragState, EachRecordIsCopiedWholeInAndOut) {
  // The drag record is reached through free functions, with no session or fixture passed in, so it
  // outlives the call that set it. A test that starts a drag has to clear it again.
  doc::timeline_drag_set(doc::drag::FrameMove{2, 5, 1, 3});
  EXPECT_EQ(doc::timeline_drag_get(),
            (std::optional<doc::TimelineDrag>{doc::drag::FrameMove{2, 5, 1, 3}}));
  doc::timeline_drag_set(std::nullopt);
  EXPECT_FALSE(doc::timeline_drag_get());
  const doc::TimelineGeometry g = modern_grid(16, 3, 1);
  doc::timeline_geometry_set(g);
  EXPECT_EQ(doc::timeline_geometry_get(), g);
}

TEST(VisibleKeySpans, OnlySpansThatReachIntoTheWindow) {
  auto layer = core::fixture::layer(1, "L", LayerKind::Normal, 20);
  // The second key splits the layer of length 20 into the spans [0, 10) and [10, 20). The bool in
  // the expected tuples is true for the first, which ends at another key, and false for the last,
  // which ends at the layer's length.
  layer->keys[10] = core::fixture::key({});
  const struct {
    const char* name;
    std::uint32_t first, end;
    std::vector<std::tuple<std::uint32_t, std::uint32_t, bool>> spans;
  } rows[] = {
      {"window 0 to 5", 0, 5, {{0, 10, true}}},
      {"window 12 to 30", 12, 30, {{10, 20, false}}},
      {"a span ending at first is left out", 10, 15, {{10, 20, false}}},
      {"a span starting at end is left out", 0, 10, {{0, 10, true}}},
      {"both", 5, 11, {{0, 10, true}, {10, 20, false}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::tuple<std::uint32_t, std::uint32_t, bool>> got;
    for (const doc::KeySpan& s : doc::visible_key_spans(*layer, r.first, r.end)) {
      got.emplace_back(s.start, s.end, s.followed_by_key);
      EXPECT_EQ(s.keyframe, layer->keys.at(s.start)) << "the keyframe is shared, not copied";
    }
    EXPECT_EQ(got, r.spans);
  }
  // A last key at or past the length gives an empty span; no keys give none.
  layer->keys[25] = core::fixture::key({});
  // The keys are now 0, 10 and 25 with a length of 20. The window reaches to 40, so the key at 25
  // is left out for its empty span and not because it is out of view.
  EXPECT_EQ(doc::visible_key_spans(*layer, 0, 40).size(), 2u);
  layer->keys.clear();
  EXPECT_TRUE(doc::visible_key_spans(*layer, 0, 40).empty());
}

// Layers 0 … 7 at the top level, each one its own; layer 1 holds nothing.
core::LayerList flat(std::uint64_t n) {
  // An id is one more than its index: index 2 holds LayerId{3}, named L2. The move tests speak of
  // indices in their messages but pass ids.
  core::LayerList layers;
  for (std::uint64_t i = 0; i < n; ++i)
    layers.push_back(core::fixture::layer(i + 1, "L" + std::to_string(i)));
  return layers;
}

TEST(LayerOps, MoveLayerCommandReordersParentsOrRefuses) {
  using C = core::Command;
  const core::TimelineRef tl = core::TimelineRef::root();
  core::LayerList layers = flat(8);
  // Takes the target index out of a "Move Layer" batch of exactly two commands. A refused move, a
  // single command or another label gives nullopt, which fails the comparison with an index below.
  const auto reorder_to =
      [](const std::optional<core::Command>& c) -> std::optional<std::uint64_t> {
    if (!c) return std::nullopt;
    const auto* batch = std::get_if<C::Batch>(&c->kind);
    if (batch == nullptr || batch->label != "Move Layer" || batch->commands.size() != 2)
      return std::nullopt;
    // The reorder has to be the first of the two commands; std::get throws if another kind stands
    // there, and that fails the test too.
    return std::get<C::LayerReorder>(batch->commands[0].kind).to_index;
  };
  // The index is counted with the moved layer already taken out. Moving down, the target slides
  // from 5 to 4, and the layer goes after it, at 5.
  EXPECT_EQ(reorder_to(doc::move_layer_command(layers, tl, LayerId{3}, {LayerId{6}})), 5u)
      << "index 2 onto index 5";
  // Moving up, nothing in front of the target is taken out, so the layer takes the target's own
  // index and pushes it down.
  EXPECT_EQ(reorder_to(doc::move_layer_command(layers, tl, LayerId{6}, {LayerId{3}})), 2u)
      << "index 5 onto index 2";
  EXPECT_FALSE(doc::move_layer_command(layers, tl, LayerId{3}, {LayerId{3}})) << "onto itself";

  // A folder at index 0 holding the next three layers, dropped on the layer at index 6.
  core::LayerList nested = flat(8);
  core::shared_layer_mut(nested[0]).kind = LayerKind::Folder;
  // Ids 2, 3 and 4 go into folder 1, which makes a block of four rows at indices 0 to 3 that moves
  // as one. Without the block the target at index 6 slides to 2, and the folder lands after it at
  // 3.
  for (int i = 1; i <= 3; ++i) core::shared_layer_mut(nested[i]).parent = LayerId{1};
  EXPECT_EQ(reorder_to(doc::move_layer_command(nested, tl, LayerId{1}, {LayerId{7}})), 3u)
      << "6 - 4 + 1";
  EXPECT_FALSE(doc::move_layer_command(nested, tl, LayerId{1}, {LayerId{3}}))
      << "a folder into its own inside";

  // Onto a folder or a mask: a child, no reordering.
  const auto parent_of = [](const std::optional<core::Command>& c) -> std::optional<LayerId> {
    // A missing command, another kind of command and a parent that is cleared all come out as
    // nullopt, so this helper proves something only when it is compared with an actual id.
    const auto* p = c ? std::get_if<C::LayerSetParent>(&c->kind) : nullptr;
    return p != nullptr ? p->parent : std::nullopt;
  };
  EXPECT_EQ(
      parent_of(doc::move_layer_command(nested, tl, LayerId{6}, {LayerId{1}, LayerKind::Folder})),
      LayerId{1});
  // Nothing here marks layer 5 as a mask in the list: the kind and the role that decide the case
  // are handed over with the drop target.
  EXPECT_EQ(parent_of(doc::move_layer_command(
                layers, tl, LayerId{2}, {LayerId{5}, LayerKind::Normal, core::LayerRole::Mask})),
            LayerId{5});
  // Onto a layer inside the folder: it joins that folder.
  const auto joined = doc::move_layer_command(nested, tl, LayerId{7}, {LayerId{3}});
  ASSERT_TRUE(joined);
  // The second command of the batch sets the parent. It is folder 1, the parent of the layer
  // dropped on, and not that layer itself.
  EXPECT_EQ(std::get<C::LayerSetParent>(std::get<C::Batch>(joined->kind).commands[1].kind).parent,
            LayerId{1});
}

TEST(LayerOps, RenameSendsOnlyARealChangeAsTyped) {
  const core::LayerList layers = flat(2);
  const core::TimelineRef tl = core::TimelineRef::root();
  const struct {
    const char* name;
    std::string text;
    bool sent;
  } rows[] = {{"spaces only", "   ", false},
              {"the unchanged name", "L0", false},
              {"a leading space", " Ink", true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto c = doc::layer_rename_command(layers, tl, LayerId{1}, r.text);
    // Asserts whether a command came at all, so the row ends here on a mismatch. The text is then
    // compared untrimmed: \" Ink\" keeps its leading space in the command, although a name of
    // spaces alone is not sent.
    ASSERT_EQ(c.has_value(), r.sent);
    if (c) {
      EXPECT_EQ(std::get<core::Command::LayerRename>(c->kind).name, r.text);
    }
  }
  EXPECT_FALSE(doc::layer_rename_command(layers, tl, LayerId{99}, "x")) << "a layer that is gone";
  EXPECT_EQ(
      doc::rename_out_of_view_notice("Ink", "Line"),
      "Layer 'Ink' renamed to 'Line': its name field went out of view, which ends the rename (Undo puts the "
      "old name back).");
}

TEST(LayerOps, RevealOpensEveryFolderAroundTheLayer) {
  core::LayerList layers = flat(4);
  core::shared_layer_mut(layers[0]).kind = LayerKind::Folder;
  core::shared_layer_mut(layers[1]).kind = LayerKind::Folder;
  core::shared_layer_mut(layers[1]).parent = LayerId{1};
  core::shared_layer_mut(layers[2]).parent = LayerId{2};
  // Layer 3 sits in folder 2, which sits in folder 1. Both have to be opened for its row to show;
  // layer 4 is not on that path, so it must stay in the set, which reveal_layer edits in place.
  std::set<LayerId> folded{LayerId{1}, LayerId{2}, LayerId{4}};
  doc::reveal_layer(layers, folded, LayerId{3});
  EXPECT_EQ(folded, (std::set<LayerId>{LayerId{4}}));
  // Folder 1 alone is collapsed, yet layer 3 is hidden as well, since its chain goes through layer
  // 2 up to 1. What comes back are indices into the list, not ids: 0 is folder 1 and 3 is layer 4.
  EXPECT_EQ(doc::collect_timeline_rows(layers, {LayerId{1}}), (std::vector<std::size_t>{0, 3}));
}

TEST(TimelineRowBuilders, AncestorsChildrenTogglesAndMasks) {
  core::LayerList chain;
  for (std::uint64_t id = 1; id <= 70; ++id) {
    auto l = core::fixture::layer(id, "L", id < 70 ? LayerKind::Folder : LayerKind::Normal);
    if (id > 1) l->parent = LayerId{id - 1};
    chain.push_back(l);
  }
  const auto up = doc::layer_ancestors_collect(chain, LayerId{70});
  // Layer 70 has 69 ancestors, but the list stops at 64, nearest first. It therefore reaches from
  // 69 down to 6.
  ASSERT_EQ(up.size(), 64u);
  EXPECT_EQ(up.front(), LayerId{69});
  EXPECT_EQ(doc::folder_child_ids(chain, LayerId{1}), (std::vector<LayerId>{LayerId{2}}))
      << "no grandchild";
  // The first argument holds indices: 69 is layer 70 and 0 is layer 1, kept in the order given.
  // With 70 layers, index 70 is one past the end and is dropped.
  EXPECT_EQ(doc::row_layer_ids({69, 0, 70}, chain), (std::vector<LayerId>{LayerId{70}, LayerId{1}}))
      << "in row order, past the end skipped";

  const core::TimelineRef tl = core::TimelineRef::root();
  // The last argument is the present state, and the commands set its opposite: false for Visible
  // makes the layers visible. The labels follow the same rule, so Locked with true reads \"Unlock
  // All Layers\".
  const auto shown = doc::all_layers_toggle_commands({LayerId{1}, LayerId{2}}, tl,
                                                     doc::LayerToggle::Visible, false);
  ASSERT_EQ(shown.size(), 2u);
  const auto& props = std::get<core::Command::LayerSetProps>(shown[1].kind);
  EXPECT_EQ(props.layer, LayerId{2});
  EXPECT_EQ(props.visible, true);
  // A command touches the one property that was toggled; setting the others as well would
  // overwrite locks and outlines the user had chosen.
  EXPECT_FALSE(props.locked || props.outline);
  EXPECT_EQ(doc::all_layers_toggle_label(doc::LayerToggle::Visible, false), "Show All Layers");
  EXPECT_EQ(doc::all_layers_toggle_label(doc::LayerToggle::Locked, true), "Unlock All Layers");
  EXPECT_EQ(doc::mask_lock_commands(flat(3), tl, LayerId{2}, true).size(), 1u)
      << "a mask that masks nothing";

  const auto e = doc::row_icon_ellipse_points(0, 0, 20, 10);
  // The bounds start the wrong way round, so that the first point replaces all four of them.
  double lo_x = 1e9, hi_x = -1e9, lo_y = 1e9, hi_y = -1e9;
  for (const core::Pt& p : e) {
    lo_x = std::min(lo_x, p.x), hi_x = std::max(hi_x, p.x), lo_y = std::min(lo_y, p.y),
    hi_y = std::max(hi_y, p.y);
  }
  EXPECT_NEAR(hi_x - lo_x, 4.8, 1e-9);
  EXPECT_NEAR(hi_y - lo_y, 3.6, 0.01);  // the 24 points miss the exact top and bottom
  EXPECT_NEAR((lo_x + hi_x) / 2, 10, 1e-9);
}

// Frame and clip drags

// Rows: Ink (keys 0 and 5), Sketch (L50, a key at 0), Paint (raster), Sound (a clip of 48 000
// samples at 0), at 24 fps: a frame is 2000 samples.
core::Document drag_scene() {
  core::Document doc = core::fixture::scene();
  // Sketch goes in at index 1, so the rows from top to bottom have the ids 1, 50, 2 and 3. Row
  // numbers and ids differ from here on: row 2 is LayerId{2}, and row 1 is LayerId{50}.
  doc.root.layers.insert(doc.root.layers.begin() + 1, core::fixture::layer(50, "Sketch"));
  return doc;
}

// Drives frame_drag_move the way a panel would, one call per frame. What links a press to the
// moves and the release after it is the drag record outside this object, so it is cleared before
// and after each test; a drag left open by one test would otherwise be carried on by the next.
struct DragFixture : ::testing::Test {
  doc::DocSession session{drag_scene(), std::nullopt};
  doc::TimelineGeometry g = modern_grid(10, 0, 0);

  void SetUp() override { doc::timeline_drag_set(std::nullopt); }
  void TearDown() override { doc::timeline_drag_set(std::nullopt); }

  // Builds the input afresh from the session, with no pointer event in it. The ids and the kinds
  // are parallel lists, one entry per row, and must stay the same length and order.
  doc::FrameDragInput input() const {
    doc::FrameDragInput in;
    in.geometry = g;
    for (const auto& l : session.current_timeline()) {
      in.row_layers.push_back(l->id);
      in.row_kinds.push_back(l->kind);
    }
    in.fps = session.history.document().stage.fps;
    return in;
  }
  // The point of a cell: frame f of row r.
  doc::GridPoint cell(double f, std::uint64_t r) const {
    // The x is the middle of the frame: cell(3, 0) is 100 + 3.5 × 10 = 135, and the y is 68 + 5 =
    // 73. A test that needs an exact position has to set x itself, as the clip test does.
    return {static_cast<float>(g.min_x + (f + 0.5) * g.frame_width),
            g.min_y + g.ruler_height + 22.0f * r + 5};
  }
  std::vector<doc::FrameDragStep> press(doc::GridPoint at, bool drag_start) {
    doc::FrameDragInput in = input();
    in.press_at = at;
    // True stands for a press that turns into a drag, false for a plain click.
    in.drag_started = drag_start;
    return doc::frame_drag_move(in, &session);
  }
  std::vector<doc::FrameDragStep> drag_to(doc::GridPoint at, bool alt = false) {
    doc::FrameDragInput in = input();
    in.drag_at = at;
    in.alt = alt;
    return doc::frame_drag_move(in, &session);
  }
  std::vector<doc::FrameDragStep> release() {
    // No point is passed on release: the drop lands where the last drag_to left it, so a drag_to
    // has to come first.
    doc::FrameDragInput in = input();
    in.released = true;
    return doc::frame_drag_move(in, &session);
  }
  // The steps of a whole drag of the selection from one cell to another.
  std::vector<doc::FrameDragStep> move_selection(doc::GridPoint from, doc::GridPoint to) {
    // The steps of the press and of the move are dropped here, so the picks in them are not
    // applied to the session. A test that needs the session to follow has to apply them itself.
    press(from, true);
    drag_to(to);
    return release();
  }
};

// Copies, so that the steps of a call can be looked at after the call's list is gone.
template <class T>
std::vector<std::optional<T>> steps_of(const std::vector<doc::FrameDragStep>& steps) {
  std::vector<std::optional<T>> out;
  for (const auto& s : steps) {
    // Steps of other kinds are skipped and the order is kept. An empty result means that no step
    // of this kind came, and back() is the last one sent.
    if (const auto* t = std::get_if<T>(&s)) out.emplace_back(*t);
  }
  return out;
}

TEST_F(DragFixture, MovingTheSelectionGivesOneMoveFramesCommandAndOneUndoStep) {
  session.active_layer_id = LayerId{1};
  // The end of a selection is exclusive: [3, 5) is frames 3 and 4. Pressed at 3 and dropped at 0,
  // it moves by -3 frames and one row down, so it becomes [0, 2) on Sketch.
  session.frame_selection = doc::FrameSelection{{LayerId{1}}, 3, 5};
  const auto steps = move_selection(cell(3, 0), cell(0, 1));  // Ink [3, 5) to Sketch at 0
  const auto applied = steps_of<doc::frame_step::Apply>(steps);
  ASSERT_EQ(applied.size(), 1u);
  const auto& move = std::get<core::Command::MoveFrames>(applied[0]->command.kind);
  EXPECT_EQ(move.layers, (std::vector<LayerId>{LayerId{1}}));
  EXPECT_EQ(move.to_layers, (std::vector<LayerId>{LayerId{50}}));
  EXPECT_EQ(move.start, 3u);
  EXPECT_EQ(move.end, 5u);
  EXPECT_EQ(move.to, 0u);
  // The command comes with the pick that belongs after it, so that the selection can follow the
  // frames to their new place.
  ASSERT_TRUE(applied[0]->then && applied[0]->then->selection);
  EXPECT_EQ(applied[0]->then->selection->layers, (std::vector<LayerId>{LayerId{50}}));
  EXPECT_EQ(applied[0]->then->selection->start, 0u);
  EXPECT_EQ(applied[0]->then->selection->end, 2u);
  EXPECT_EQ(applied[0]->then->frame, 0u);
  const std::size_t undo = session.history.undo_steps().size();
  // The release hands the command back without running it; the undo step appears once the session
  // applies it.
  ASSERT_TRUE(session.apply_command(applied[0]->command));
  EXPECT_EQ(session.history.undo_steps().size(), undo + 1);
  EXPECT_FALSE(doc::timeline_drag_get()) << "the release ends the drag";
}

TEST_F(DragFixture, RefusedMovesWarnAndSendNothing) {
  // The first row moves the rows 2 and 3 down by one, and there is no row 4. The second moves [2,
  // 4) by 0 - 3 = -3, which would start at -1. The third does not move at all, which is no mistake
  // by the user and so brings neither a command nor a warning.
  const struct {
    const char* name;
    doc::FrameSelection selection;
    double from, to;
    std::uint64_t from_row, to_row;
    std::optional<std::string> warning;
  } rows[] = {
      {"one row down with the lowest on the last row",
       {{LayerId{2}, LayerId{3}}, 0, 1},
       0,
       0,
       2,
       3,
       doc::frames_outside_text},
      {"3 frames left from frame 2", {{LayerId{1}}, 2, 4}, 3, 0, 0, 0, doc::frames_outside_text},
      {"dropped where it started", {{LayerId{1}}, 2, 3}, 2, 2, 0, 0, std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    session.frame_selection = r.selection;
    const auto steps = move_selection(cell(r.from, r.from_row), cell(r.to, r.to_row));
    EXPECT_TRUE(steps_of<doc::frame_step::Apply>(steps).empty());
    const auto warned = steps_of<doc::frame_step::Warn>(steps);
    ASSERT_EQ(warned.size(), r.warning ? 1u : 0u);
    if (r.warning) {
      EXPECT_EQ(warned[0]->text, *r.warning);
    }
  }
  // From frame 3 the same drag lands at frame 0.
  session.frame_selection = doc::FrameSelection{{LayerId{1}}, 3, 5};
  // Again a move by -3, now of [3, 5): it starts exactly at 0, the lowest frame allowed.
  const auto moved = steps_of<doc::frame_step::Apply>(move_selection(cell(4, 0), cell(1, 0)));
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(std::get<core::Command::MoveFrames>(moved[0]->command.kind).to, 0u);
}

TEST_F(DragFixture, ASelectionOnAHiddenRowCannotMove) {
  session.frame_selection = doc::FrameSelection{{LayerId{1}, LayerId{2}}, 0, 1};
  // The steps are driven by hand here, because press() and drag_to() build the full row list again
  // and would bring Paint back.
  doc::FrameDragInput in = input();
  in.row_layers.erase(in.row_layers.begin() + 2);  // Paint is inside a collapsed folder
  in.row_kinds.erase(in.row_kinds.begin() + 2);
  in.press_at = cell(0, 0);
  in.drag_started = true;
  doc::frame_drag_move(in, &session);
  // One input stands for one event, so the press is taken out before the move is put in, and the
  // move before the release.
  in.press_at.reset();
  in.drag_at = cell(2, 0);
  doc::frame_drag_move(in, &session);
  in.drag_at.reset();
  in.released = true;
  const auto warned = steps_of<doc::frame_step::Warn>(doc::frame_drag_move(in, &session));
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0]->text, doc::frames_not_shown_text);
}

TEST_F(DragFixture, AClipMovesAlongItsLayerSnappedToFramesUnlessAltIsHeld) {
  // A point is 200 samples at width 10: the clip covers frames 0 … 23. Pressed at frame 1.5
  // (sample 3000), the clip moves by (to − 1.5) frames.
  session.frame_selection =
      doc::FrameSelection{{LayerId{3}}, 0, 5};  // the press still takes the clip
  // cell(1, 3) is the middle of frame 1, at x = 115. At 200 samples a point that is sample 15 ×
  // 200 = 3000, the place where the clip is held.
  press(cell(1, 3), true);
  ASSERT_TRUE(doc::timeline_drag_get() &&
              std::holds_alternative<doc::drag::ClipMove>(*doc::timeline_drag_get()));
  const struct {
    const char* name;
    double to;  // frames
    bool alt;
    std::uint64_t start;
  } rows[] = {
      {"to sample 5500, snapped to its frame", 4.25, false, 4000},
      {"with Alt any sample", 4.25, true, 5500},
      {"past the layer's start stops at 0", -0.4, false, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    doc::GridPoint at = cell(0, 3);
    // Replaces the x from cell(), which would add half a frame. At 4.25 the pointer is on sample
    // 8500, so the clip starts at 8500 - 3000 = 5500; snapped, that is frame 2, at 4000. At -0.4
    // the start would be -800 - 3000 = -3800 and is held at 0.
    at.x = static_cast<float>(g.min_x + r.to * g.frame_width);
    drag_to(at, r.alt);
    // Kept in a local, so that the pointer from get_if stays valid for the check below.
    const std::optional<doc::TimelineDrag> now = doc::timeline_drag_get();
    ASSERT_TRUE(now);
    const auto* clip = std::get_if<doc::drag::ClipMove>(&*now);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->new_start, r.start);
  }
  // The last row of the table left the clip at 0. The first move is repeated so that the release
  // has a start of 4000 to send.
  drag_to(doc::GridPoint{static_cast<float>(g.min_x + 4.25 * g.frame_width), cell(0, 3).y});
  const auto applied = steps_of<doc::frame_step::Apply>(release());
  ASSERT_EQ(applied.size(), 1u);
  const auto& set = std::get<core::Command::AudioSetClip>(applied[0]->command.kind);
  EXPECT_EQ(set.layer, LayerId{3});
  EXPECT_EQ(set.clip, core::ClipId{4});
  EXPECT_EQ(set.start, 4000u);
  // The move sends the new start alone; a length, offset, gain or mute in the command would change
  // more of the clip than was dragged.
  EXPECT_FALSE(set.length || set.src_offset || set.gain_db || set.muted);
  const std::size_t undo = session.history.undo_steps().size();
  ASSERT_TRUE(session.apply_command(applied[0]->command));
  EXPECT_EQ(session.history.undo_steps().size(), undo + 1);
}

TEST(FrameSnap, TheFirstSampleOfAFrameAtBroadcastRates) {
  // At 24 fps a frame is 2000 samples, so 6001 is one sample into frame 3.
  EXPECT_EQ(doc::snap_to_frame_start(6001, core::Fps{24, 1}), 6000u);
  // 30000/1001: frame k starts at ⌈k × 1601.6⌉.
  EXPECT_EQ(doc::snap_to_frame_start(1602, core::Fps{30000, 1001}), 1602u);
  // Frame 2 starts at ⌈3203.2⌉ = 3204. One sample earlier is still frame 1, which starts at 1602,
  // so rounding down to 3203 would put the snap in the wrong frame.
  EXPECT_EQ(doc::snap_to_frame_start(3204, core::Fps{30000, 1001}), 3204u);
  EXPECT_EQ(doc::snap_to_frame_start(3203, core::Fps{30000, 1001}), 1602u);
}

TEST_F(DragFixture, ClicksSelectExtendAndKeepForTheMenu) {
  // A plain click selects the cell and anchors there.
  auto picks = steps_of<doc::FramePick>(press(cell(4, 1), false));
  ASSERT_FALSE(picks.empty());
  // A press can give more than one pick, and the last one is what remains after applying them in
  // order.
  const doc::FramePick& plain = *picks.back();
  EXPECT_EQ(plain.active_layer, LayerId{50});
  EXPECT_EQ(plain.frame, 4u);
  EXPECT_EQ(plain.selection->layers, (std::vector<LayerId>{LayerId{50}}));
  EXPECT_EQ(plain.anchor, (std::pair{LayerId{50}, 4u}));
  // Shift-click without an anchor extends from (the clicked layer, the current frame).
  session.current_frame = 1;
  // The pick of the plain click was never applied, so the session still has no anchor, which is
  // the case wanted here.
  doc::FrameDragInput in = input();
  in.press_at = cell(6, 0);
  in.shift = true;
  picks = steps_of<doc::FramePick>(doc::frame_drag_move(in, &session));
  const doc::FramePick& extended = *picks.back();
  EXPECT_EQ(extended.selection->layers, (std::vector<LayerId>{LayerId{1}}));
  // From the current frame 1 to the clicked frame 6, both included: [1, 7) with the exclusive end.
  EXPECT_EQ(extended.selection->start, 1u);
  EXPECT_EQ(extended.selection->end, 7u);
  EXPECT_FALSE(extended.anchor) << "the anchor stays";
  // A secondary click on a selected frame leaves the selection for the menu.
  session.frame_selection = doc::FrameSelection{{LayerId{1}}, 2, 6};
  in = input();
  in.press_at = cell(3, 0);
  in.secondary = true;
  picks = steps_of<doc::FramePick>(doc::frame_drag_move(in, &session));
  // Frame 3 lies inside the selection [2, 6). A pick with a selection here would shrink it to one
  // cell before the menu could act on all of it.
  ASSERT_EQ(picks.size(), 1u) << "only the hold at the current frame";
  EXPECT_FALSE(picks[0]->selection);
  // A press in the ruler scrubs, stops playback and previews the sound.
  doc::GridPoint ruler = cell(7, 0);
  // The ruler reaches from y = 50 to 68, so 55 is inside it and above the first row.
  ruler.y = g.min_y + 5;
  const auto steps = press(ruler, false);
  EXPECT_FALSE(steps_of<doc::frame_step::StopPlayback>(steps).empty());
  ASSERT_EQ(steps_of<doc::frame_step::ScrubPreview>(steps).size(), 1u);
  EXPECT_EQ(steps_of<doc::frame_step::ScrubPreview>(steps)[0]->frame, 7u);
  ASSERT_TRUE(doc::timeline_drag_get());
  EXPECT_TRUE(std::holds_alternative<doc::drag::Scrub>(*doc::timeline_drag_get()));
  release();
  EXPECT_FALSE(doc::timeline_drag_get()) << "the release ends the scrub";
}

// Waveforms

TEST_F(DragFixture, ARubberBandAndAMovedSelectionKeepTheirAnchor) {
  // Feeds the picks back into the session after each call, so that the next call starts from the
  // selection, frame and anchor the one before produced.
  const auto apply = [this](const std::vector<doc::FrameDragStep>& steps) {
    for (const auto& pick : steps_of<doc::FramePick>(steps)) doc::apply_frame_pick(session, *pick);
  };
  // A band from frame 2 of Sketch, dragged over two frames to frame 7 of Paint.
  apply(press(cell(2, 1), true));
  // The band passes through a state that ends at frame 5 before it reaches 7, which shows that it
  // is measured from the press each time and not from the last position.
  apply(drag_to(cell(5, 1)));
  apply(drag_to(cell(7, 2)));
  apply(release());
  ASSERT_TRUE(session.frame_selection);
  EXPECT_EQ(session.frame_selection->layers, (std::vector<LayerId>{LayerId{50}, LayerId{2}}));
  EXPECT_EQ(session.frame_selection->start, 2u);
  // The band covers frames 2 to 7 with both ends included, so its exclusive end is 8. The current
  // frame follows the pointer, while the anchor stays at the press.
  EXPECT_EQ(session.frame_selection->end, 8u);
  EXPECT_EQ(session.current_frame, 7u);
  EXPECT_EQ(session.range_anchor, (std::pair{LayerId{50}, 2u}));
  // Shift-click extends from where the band began.
  doc::FrameDragInput in = input();
  in.press_at = cell(0, 1);
  in.shift = true;
  apply(doc::frame_drag_move(in, &session));
  // Clicking at 0 with the anchor at 2 selects backwards, and the anchor's own frame stays in: [0,
  // 3).
  EXPECT_EQ(session.frame_selection->start, 0u);
  EXPECT_EQ(session.frame_selection->end, 3u);
  // And so does the next one: a Shift-click leaves the anchor where it was.
  in.press_at = cell(5, 1);
  apply(doc::frame_drag_move(in, &session));
  // Measured from the anchor at 2 the range is [2, 6). Growing the selection already there, [0,
  // 3), would have kept 0 as the start.
  EXPECT_EQ(session.frame_selection->start, 2u);
  EXPECT_EQ(session.frame_selection->end, 6u);
  EXPECT_EQ(session.range_anchor, (std::pair{LayerId{50}, 2u}));
  // A moved selection lands whole, and the anchor stays where it was.
  session.frame_selection = doc::FrameSelection{{LayerId{50}}, 2, 4};
  session.range_anchor = std::pair{LayerId{50}, 2u};
  session.current_frame = 2;
  const auto applied = steps_of<doc::frame_step::Apply>(move_selection(cell(2, 1), cell(7, 1)));
  ASSERT_EQ(applied.size(), 1u);
  ASSERT_TRUE(applied[0]->then);
  // Only the pick is applied, not the command, since the selection is what is tested. The move is
  // 7 - 2 = 5 frames, so [2, 4) becomes [7, 9).
  doc::apply_frame_pick(session, *applied[0]->then);
  EXPECT_EQ(session.frame_selection->start, 7u);
  EXPECT_EQ(session.frame_selection->end, 9u);
  EXPECT_EQ(session.current_frame, 7u);
  EXPECT_EQ(session.range_anchor, (std::pair{LayerId{50}, 2u}));
}

audio::Sound decoded(std::vector<float> samples, std::uint32_t rate, std::uint16_t channels = 1) {
  auto d = std::make_shared<audio::DecodedSound>();
  d->samples = std::move(samples);
  d->sample_rate = rate;
  d->channels = channels;
  return audio::SharedDecoded(d);
}

TEST(ClipWaveform, DecodedSoundsAreSampledAtMostSixtyFourTimesPerColumn) {
  // A ramp: the sample at position i is i / 1e6, so a column's high is its last sampled position.
  std::vector<float> ramp(48'000);
  // A rising ramp makes the highest value of a column tell which position was read last, so the
  // test can see how the samples are spaced and not just that some were read.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 1e6f;
  std::vector<doc::WaveColumn> cols;
  // 44.1 kHz, a clip of 48 000 samples over 100 points: 441 source samples per column.
  doc::clip_waveform_columns(decoded(ramp, 44'100), 0, 48'000, 100, 0, 100, cols);
  ASSERT_EQ(cols.size(), 100u);
  EXPECT_FLOAT_EQ(cols[0].hi, 434 / 1e6f);  // ⌊63 × 441 / 64⌋
  EXPECT_FLOAT_EQ(cols[1].hi, (441 + 434) / 1e6f);
  EXPECT_EQ(cols[0].lo, 0.0f);
  // Only the asked columns are computed.
  doc::clip_waveform_columns(decoded(ramp, 44'100), 0, 48'000, 100, 10, 12, cols);
  // The same vector is filled anew and not added to: it now holds columns 10 and 11, with column
  // 10 at index 0, starting at source sample 10 × 441 = 4410.
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_FLOAT_EQ(cols[0].hi, (4410 + 434) / 1e6f);
}

TEST(ClipWaveform, SilenceTicksPastTheEndAndNarrowClips) {
  std::vector<doc::WaveColumn> cols;
  // 400 samples over 4 points are 100 per column. The sound has 100 samples, so it fills column 0
  // and has nothing for columns 1 to 3.
  doc::clip_waveform_columns(decoded(std::vector<float>(100, 0.5f), 48'000), 0, 400, 4, 0, 4, cols);
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[0].hi, 0.5f);
  EXPECT_EQ(cols[3].hi, 0.0f) << "past the end of the sound is silence";
  EXPECT_EQ(cols[3].lo, 0.0f);
  doc::clip_waveform_columns(decoded({0.25f, -0.25f}, 48'000), 0, 2, 0, 0, 1, cols);
  EXPECT_EQ(cols.size(), 1u) << "a clip narrower than a point draws one column";
}

TEST(ClipWaveform, LongSoundsReadThePeaksTable) {
  auto s = std::make_shared<audio::StreamedSound>();
  // The pairs are the lowest and highest value of a block. Three blocks for 1440 frames make 480
  // frames each, so an offset of 480 skips the first pair and the two columns read the second and
  // the third.
  s->peaks = {{-0.1f, 0.2f}, {-0.5f, 0.3f}, {-0.2f, 0.9f}};
  s->frames = 1440;
  std::vector<doc::WaveColumn> cols;
  // Two columns over 960 samples: 480 each, one block apiece.
  doc::clip_waveform_columns(audio::SharedStreamed(s), 480, 960, 2, 0, 2, cols);
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[0].lo, -0.5f);
  EXPECT_EQ(cols[0].hi, 0.3f);
  EXPECT_EQ(cols[1].hi, 0.9f);
  // The short text leaves out the name and the percentage of the full message, and the one for a
  // missing sound its asset id.
  EXPECT_EQ(doc::waveform_status_text(audio::AudioError::preparing(
                "Preparing the long sound 'x' for playback (42%); it plays once ready.")),
            "preparing the long sound\u2026");
  EXPECT_EQ(doc::waveform_status_text(audio::AudioError::missing("Asset A9 is missing.")),
            "missing audio");
}

// Transport texts

TEST(TransportBar, TimeCodeAndFrameRateTexts) {
  // The seconds count whole frames at the rate rounded up or to the nearest: 30000/1001 counts 30
  // to the second, and 25/2 = 12.5 counts 13, so frame 12 is still in second 0. At 24, frame 3601
  // is 150 seconds and 1 frame.
  const struct {
    std::uint32_t frame;
    core::Fps fps;
    const char* code;
  } rows[] = {{0, {24, 1}, "00:00:00:00"},
              {3601, {24, 1}, "00:02:30:01"},
              {30, {30000, 1001}, "00:00:01:00"},
              {13, {25, 2}, "00:00:01:00"},
              {12, {25, 2}, "00:00:00:12"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(timeline_ui::time_code_text(r.frame, r.fps), r.code);
  }
  EXPECT_EQ(timeline_ui::transport_counter_text(48, 30, core::Fps{30000, 1001}),
            "/ 48  \u00b7  00:00:01:00  \u00b7  30000/1001 (29.970) fps");
}

// The grid's drawing

// Counts what the grid draws.
struct CountingCanvas final : timeline_ui::GridCanvas {
  std::size_t fills = 0, outlines = 0, lines = 0, circles = 0;
  std::vector<std::string> texts;
  void fill(ui::ScreenRect, float, ui::Color) override { ++fills; }
  void outline(ui::ScreenRect, float, ui::Color) override { ++outlines; }
  void line(ui::Vec2, ui::Vec2, float, ui::Color) override { ++lines; }
  void circle(ui::Vec2, float, float, ui::Color) override { ++circles; }
  void text(ui::Vec2, ui::Align2, std::string_view t, float, ui::Color) override {
    // Stored as a string, since the view may point at text that is gone after the call.
    texts.emplace_back(t);
  }
};

TEST(FrameGrid, OnlyTheVisibleWindowIsDrawnAndTheRulerLabelsFollowTheZoom) {
  auto layer = core::fixture::layer(1, "L", LayerKind::Normal, 10'000);
  // 5000 keys, far more than fit in the view, so that drawing outside the window would show up in
  // the circle count.
  for (std::uint32_t f = 0; f < 10'000; f += 2) layer->keys[f] = core::fixture::key({});
  timeline_ui::FrameGridView v;
  v.rect = ui::ScreenRect{{0, 0}, {120, 100}};
  v.frame_width = 12;
  v.frame_scroll = 5000;
  // The view holds a plain pointer, so the layer has to outlive it.
  v.rows = {layer.get()};
  v.end_frame = 10'000;
  // Frames count from 0 and are shown from 1: 5003 appears as \"5004\".
  v.current_frame = 5003;
  CountingCanvas c;
  paint_frame_grid(v, c);
  // Columns 5000 … 5010: the keys at 5000, 5002, …, 5010 (4998's span ends at 5000).
  EXPECT_EQ(c.circles, 6u);
  // Labels every 10th frame below 16 points: 5010 only; then the playhead's number.
  EXPECT_EQ(c.texts, (std::vector<std::string>{"5010", "5004"}));
  v.frame_width = 20;
  v.frame_scroll = 0;
  v.current_frame = 0;
  // A second canvas, so that the texts of the first drawing do not mix with these. At 20 points a
  // frame the view is 120 / 20 = 6 frames wide, so the labels are 1 and 5, and the last \"1\" is
  // the playhead's.
  CountingCanvas wide;
  paint_frame_grid(v, wide);
  EXPECT_EQ(wide.texts, (std::vector<std::string>{"1", "5", "1"}))
      << "every 5th, and always the first";
}

}  // namespace
}  // namespace kinu::app
