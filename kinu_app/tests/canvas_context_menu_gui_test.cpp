// The canvas's context click in the studio's own frames: the element under a secondary click
// becomes the selection unless it is selected already, the stage's context menu opens with its
// entries greyed and explained while they cannot run, the symbol entries follow what is selected
// and edited, a click on an entry runs its action, and nothing is selected while a Pen path is
// drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/view_states.hpp"
#include "studio_prefs.hpp"
#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "canvas/panel.hpp"
#include "doc/stage_view.hpp"
#include "env_var.hpp"
#include "ui_harness.hpp"

namespace kinu::app {
namespace {

using testing::FrameScript;

constexpr std::string_view convert_label = "Convert to Symbol\u2026";
constexpr core::Pt on_first_path{5, 0};    // on the stroke of E10 in the fixture's Ink layer
constexpr core::Pt empty_point{320, 300};  // nothing is drawn there

using testing::centre_of;
using testing::secondary;

std::vector<core::ElementId> ink_order(const App& app) {
  std::vector<core::ElementId> ids;
  const auto layer =
      core::find_layer(app.active_doc().history.document().root.layers, core::LayerId{1});
  for (const auto& e : (*layer)->keys.at(0)->elements) ids.push_back(e->id());
  return ids;
}

struct CanvasContextMenuGui : testing::WindowTest {
  testing::TempConfigDir config{"canvas_context"};
  App app{prefs()};

  static prefs::Prefs prefs() {
    prefs::Prefs p = testing::modern_studio_prefs();
    p.stage_view.modern.rulers = false;
    return p;
  }

  void SetUp() override {
    testing::WindowTest::SetUp();
    // Inside "Ball", beside its bitmap E32: E33, an instance of an empty symbol "Dot".
    core::Document doc = core::fixture::scene();
    auto dot = std::make_shared<core::SymbolDef>();
    dot->id = core::SymbolId{50};
    dot->name = "Dot";
    dot->timeline.layers.push_back(core::fixture::layer(51, "Layer 1"));
    doc.symbols.emplace(dot->id, dot);
    doc.symbols.at(core::SymbolId{30})
        ->timeline.layers.front()
        ->keys.at(0)
        ->elements.push_back(core::fixture::instance(33, 50));
    app.add_document(doc);
    app.active_doc_mut().active_layer_id = core::LayerId{1};
  }

  // The screen point of a stage point in the view of the frame drawn last.
  ui::Vec2 screen_of(core::Pt p) const {
    return doc::stage_to_screen(app.active_doc().view, doc::last_canvas_rect()->min, p);
  }

  // A primary click the frames after the right click ask for: at the point, from that frame on.
  struct LaterClick {
    int frame = 0;
    ui::Vec2 at;
  };
  std::optional<LaterClick> later_click;
  // Hovers the point from that frame on, until a later click (a submenu opens meanwhile).
  void hover_then_click(int frame, ui::Vec2 at) { hover = LaterClick{frame, at}; }
  std::optional<LaterClick> hover;

  // Right-clicks the stage point in frames 4 and 5 (once the first fit is done), then runs
  // `after` with each later frame's context until it returns false; frames stop at 80.
  void right_click_then(const char* name, core::Pt at,
                        const std::function<bool(int frame, ui::Context&)>& after) {
    std::optional<ui::Vec2> point;
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      if (frame == 4)
        in.events.insert(in.events.end(), {testing::move_to(*point), secondary(*point, true)});
      if (frame == 5) in.events.push_back(secondary(*point, false));
      if (later_click) testing::click_in_frames(frame, in, later_click->at, later_click->frame);
      if (hover && frame == hover->frame) in.events.push_back(testing::move_to(hover->at));
      if (hover && frame > hover->frame && !later_click)
        in.events.push_back(testing::move_to(hover->at + ui::Vec2{frame % 2 ? 1.0f : -1.0f, 0}));
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      if (frame == 3) point = screen_of(at);
      if (frame <= 5) return true;
      return frame < 80 && after(frame, ctx);
    };
    run(name, script);
  }
};

const ui::AccessNode* node(ui::Context& ctx, std::string_view name) {
  return ctx.access().find(name);
}

TEST_F(CanvasContextMenuGui, ARightClickSelectsAnUnselectedElementAloneAndKeepsAMultipleSelection) {
  using Ids = std::vector<core::ElementId>;
  const struct {
    const char* name;
    core::LayerId layer;  // active before the click
    Ids before;
    Ids after;
  } rows[] = {
      {"an element of another layer's selection",
       core::LayerId{2},
       {core::ElementId{20}},
       {core::ElementId{10}}},
      {"one of a multiple selection",
       core::LayerId{1},
       {core::ElementId{11}, core::ElementId{10}},
       {core::ElementId{11}, core::ElementId{10}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    doc::DocSession& s = app.active_doc_mut();
    s.active_layer_id = row.layer;
    s.selection = row.before;
    s.frame_selection = doc::FrameSelection{{row.layer}, 0, 1};
    bool menu_shown = false;
    right_click_then(row.name, on_first_path, [&](int, ui::Context& ctx) {
      menu_shown = node(ctx, convert_label) != nullptr;
      return !menu_shown;
    });
    EXPECT_TRUE(menu_shown);
    EXPECT_EQ(app.active_doc().active_layer_id, core::LayerId{1});
    EXPECT_EQ(app.active_doc().selection, row.after);
    const bool kept = row.before == row.after;
    EXPECT_EQ(app.active_doc().frame_selection.has_value(), kept)
        << "a new pick clears the frame selection";
  }
}

TEST_F(CanvasContextMenuGui, WithNothingSelectedTheMenuHasNoSymbolEntriesAndExplainsWhatCannotRun) {
  struct Seen {
    std::optional<ui::AccessNode> convert, edit_in_place, edit_symbol, back, cut, copy, paste,
        select_all, deselect;
  } seen;
  right_click_then("context empty", empty_point, [&](int, ui::Context& ctx) {
    const auto keep = [&](std::optional<ui::AccessNode>& slot, std::string_view name) {
      if (const ui::AccessNode* n = node(ctx, name)) slot = *n;
    };
    keep(seen.convert, convert_label);
    keep(seen.edit_in_place, "Edit in Place");
    keep(seen.edit_symbol, "Edit Symbol");
    keep(seen.back, "Back to the Parent Timeline");
    keep(seen.cut, "Cut");
    keep(seen.copy, "Copy");
    keep(seen.paste, "Paste in Center");
    keep(seen.select_all, "Select All");
    keep(seen.deselect, "Deselect All");
    return !seen.select_all;
  });
  EXPECT_TRUE(app.active_doc().selection.empty());
  ASSERT_TRUE(seen.convert && seen.cut && seen.copy && seen.paste && seen.select_all &&
              seen.deselect);
  EXPECT_FALSE(seen.edit_in_place);
  EXPECT_FALSE(seen.edit_symbol);
  EXPECT_FALSE(seen.back);
  const struct {
    const std::optional<ui::AccessNode>& entry;
    const char* reason;
  } refused[] = {{seen.convert, "Select something on the stage first."},
                 {seen.cut, "Select something on the stage first."},
                 {seen.copy, "Select something on the stage first."},
                 {seen.paste, "Copy something on the stage first."}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.entry->name.value_or(""));
    EXPECT_TRUE(r.entry->disabled);
    EXPECT_EQ(r.entry->description, r.reason);
  }
  // The selection entries are never refused: Deselect All with nothing selected runs and says
  // "Nothing is selected."
  EXPECT_FALSE(seen.select_all->disabled);
  EXPECT_FALSE(seen.deselect->disabled);
  // Entries follow the menu's order down the menu.
  EXPECT_LT(seen.convert->bounds.top, seen.cut->bounds.top);
  EXPECT_LT(seen.paste->bounds.top, seen.select_all->bounds.top);
}

// Opened just left of the border between the canvas and the Properties area, the menu covers
// that border: no line of it runs down through the menu's entries.
TEST_F(CanvasContextMenuGui, TheMenuLiesOverTheBorderOfTheDockedPanels) {
  std::optional<ui::Vec2> point;
  std::optional<ui::ScreenRect> canvas;
  std::optional<ui::AccessNode> top, bottom;
  std::optional<ui::WindowImage> image;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    if (frame == 4)
      in.events.insert(in.events.end(), {testing::move_to(*point), secondary(*point, true)});
    if (frame == 5) in.events.push_back(secondary(*point, false));
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    app.update(ctx, wf);
    if (frame == 3) {
      canvas = doc::last_canvas_rect();
      point = ui::Vec2{canvas->max.x - 40, canvas->center().y};
    }
    if (frame == 12) {
      if (const ui::AccessNode* n = node(ctx, convert_label)) top = *n;
      if (const ui::AccessNode* n = node(ctx, "Select All")) bottom = *n;
      wf.request_screenshot([&](ui::WindowImage shot) { image = std::move(shot); });
    }
    return !image && frame < 40;
  };
  run("context menu over the border", script);
  ASSERT_TRUE(canvas && top && bottom && image);
  const float border = canvas->max.x;
  ASSERT_LT(top->bounds.left, border - 10) << "the menu starts left of the border";
  ASSERT_GT(top->bounds.right, border + 10) << "and reaches past it";
  const testing::Pixels px{*image};
  // A line along the border stands out from the menu a few points to either side, row after row.
  for (const float x : {border - 1, border, border + 1}) {
    int rows = 0;
    int lined = 0;
    for (float y = static_cast<float>(top->bounds.top) + 2;
         y < static_cast<float>(bottom->bounds.bottom) - 2; y += 1) {
      ++rows;
      const int here = px.grey(x, y);
      if (std::abs(here - px.grey(x - 4, y)) > 6 && std::abs(here - px.grey(x + 4, y)) > 6) ++lined;
    }
    ASSERT_GT(rows, 20);
    EXPECT_LT(lined, rows / 4) << "a line down the menu at x " << x << " in " << lined << " of "
                               << rows << " rows";
  }
}

TEST_F(CanvasContextMenuGui, WhileASymbolIsEditedBackToTheParentTimelineIsListedAndLeavesIt) {
  app.enter_symbol(core::SymbolId{30});
  ASSERT_FALSE(app.active_doc().edit_context.is_root());
  std::optional<ui::AccessNode> convert, back;
  right_click_then("context back", empty_point, [&](int frame, ui::Context& ctx) {
    if (!later_click) {
      if (const ui::AccessNode* n = node(ctx, convert_label)) convert = *n;
      if (const ui::AccessNode* n = node(ctx, "Back to the Parent Timeline")) {
        back = *n;
        later_click = LaterClick{frame + 1, centre_of(*n)};
      }
      return true;
    }
    return frame < later_click->frame + 3;
  });
  ASSERT_TRUE(convert && back);
  EXPECT_FALSE(back->disabled);
  EXPECT_LT(convert->bounds.top, back->bounds.top);
  EXPECT_TRUE(app.active_doc().edit_context.is_root());
}

TEST_F(CanvasContextMenuGui, ASelectedInstanceAddsTheEditEntriesBeforeBackToTheParentTimeline) {
  app.enter_symbol(core::SymbolId{30});
  doc::DocSession& s = app.active_doc_mut();
  s.active_layer_id = core::LayerId{31};
  s.selection = {core::ElementId{32}, core::ElementId{33}};
  std::vector<std::string> order;
  right_click_then("context instance", empty_point, [&](int, ui::Context& ctx) {
    for (const std::string_view name :
         {convert_label, std::string_view("Edit in Place"), std::string_view("Edit Symbol"),
          std::string_view("Back to the Parent Timeline"), std::string_view("Cut")}) {
      if (ctx.access().find(name) == nullptr) return true;
    }
    std::vector<std::pair<double, std::string>> rows;
    for (const std::string_view name :
         {convert_label, std::string_view("Edit in Place"), std::string_view("Edit Symbol"),
          std::string_view("Back to the Parent Timeline"), std::string_view("Cut")}) {
      rows.emplace_back(ctx.access().find(name)->bounds.top, std::string(name));
    }
    std::ranges::sort(rows);
    for (auto& [top, name] : rows) order.push_back(std::move(name));
    return false;
  });
  EXPECT_EQ(order, (std::vector<std::string>{std::string(convert_label), "Edit in Place",
                                             "Edit Symbol", "Back to the Parent Timeline", "Cut"}));
}

TEST_F(CanvasContextMenuGui, AClickOnAnEntryRunsItsActionAndClosesTheMenu) {
  bool closed = false;
  right_click_then("context select all", empty_point, [&](int frame, ui::Context& ctx) {
    const ui::AccessNode* n = node(ctx, "Select All");
    if (!later_click) {
      if (n != nullptr) later_click = LaterClick{frame + 1, centre_of(*n)};
      return true;
    }
    closed = frame > later_click->frame + 1 && n == nullptr;
    return !closed;
  });
  EXPECT_TRUE(closed);
  EXPECT_EQ(app.active_doc().selection,
            (std::vector<core::ElementId>{core::ElementId{10}, core::ElementId{11}}));
}

TEST_F(CanvasContextMenuGui, BringToFrontInTheArrangeSubmenuRunsOnTheClickedElement) {
  ASSERT_EQ(ink_order(app),
            (std::vector<core::ElementId>{core::ElementId{10}, core::ElementId{11}}));
  std::optional<ui::AccessNode> front;
  right_click_then("context arrange", on_first_path, [&](int frame, ui::Context& ctx) {
    if (!hover) {
      if (const ui::AccessNode* n = node(ctx, "Arrange"))
        hover_then_click(frame + 1, centre_of(*n));
      return true;
    }
    if (!later_click) {
      // A submenu settles in its place a frame after it appears.
      if (const ui::AccessNode* n = node(ctx, "Bring to Front")) {
        if (front && front->bounds == n->bounds && !n->disabled)
          later_click = LaterClick{frame + 1, centre_of(*n)};
        front = *n;
      }
      return true;
    }
    return frame < later_click->frame + 3;
  });
  ASSERT_TRUE(front);
  EXPECT_FALSE(front->disabled);
  EXPECT_EQ(app.active_doc().selection, (std::vector<core::ElementId>{core::ElementId{10}}));
  EXPECT_EQ(ink_order(app),
            (std::vector<core::ElementId>{core::ElementId{11}, core::ElementId{10}}));
}

TEST_F(CanvasContextMenuGui, NothingIsSelectedAndNoMenuOpensWhileAPenPathIsDrawn) {
  // A path lasts only while the Pen is the tool; with another one it is finished at once.
  app.views().tool_state.tool = tools::ToolKind::Pen;
  app.views().tool_state.pen_path =
      tools::PenPathDraft{core::TimelineRef::root(),
                          app.active_doc().session_id,
                          core::LayerId{1},
                          0,
                          {core::PathNode{0, {200, 200}, {}, {}, 1.0f}}};
  bool menu_shown = false;
  right_click_then("context pen path", on_first_path, [&](int frame, ui::Context& ctx) {
    menu_shown = menu_shown || node(ctx, convert_label) != nullptr;
    return frame < 10;
  });
  EXPECT_FALSE(menu_shown);
  EXPECT_TRUE(app.active_doc().selection.empty());
}

}  // namespace
}  // namespace kinu::app
