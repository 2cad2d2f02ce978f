// Controls that lie over a larger area sensing the pointer, reached as a person reaches them in
// the studio's own frames, with input through the toolkit's raw-input hook: the Classic onion-skin
// markers in the frame grid's ruler, the "Rulers hidden" notice over a small stage and a Classic
// folder's fold triangle inside its row take the rest, the press and the drag, and the area under
// them keeps its own. And the command rows of the stage's and the library's menus run on a click
// only, never on a release whose press began on another row; where a Classic control's area
// reaches over another's edge, that edge goes to the control drawn there.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "doc/session.hpp"
#include "doc/timeline_drag.hpp"
#include "env_var.hpp"
#include "library_fixture.hpp"
#include "studio_prefs.hpp"
#include "ui_harness.hpp"

// Its own namespace: its step helpers share names with other window tests'.
namespace kinu::app::overlap_gui {
namespace {

namespace fx = core::fixture;

// Past the hover delay of the workspace's style, with a few frames for the tooltip to show.
constexpr double rest_beyond_delay_secs = 0.4;
constexpr int drag_moves = 10;
constexpr float frame_width = 39;  // the Classic grid's default
constexpr double tab_height = 19;  // a Classic panel tab's, on its strip of 17
const std::string start_marker = "Onion Skin Start Marker";
const std::string end_marker = "Onion Skin End Marker";
const std::string marker_hover =
    ": drag to change how many frames onion skin shows (Ctrl+drag: both sides)";
const std::string need_room = "Rulers hidden: the stage area is too small for them";

using Finder = std::function<const ui::AccessNode*(ui::Context&)>;

Finder by_name(std::string name, std::optional<ui::Role> role = std::nullopt) {
  return [name = std::move(name), role](ui::Context& ctx) {
    return testing::last_named(
        ctx, name, [role](const ui::AccessNode& n) { return !role || n.role == *role; });
  };
}

// Ink, Paint and Sound of the fixture scene, 30 frames long; with `folder`, Ink lies in the
// folder "Group" above it.
core::Document scene(bool folder) {
  core::Document doc = fx::scene();
  core::shared_layer_mut(doc.root.layers[0]).length = 30;
  if (folder) {
    core::shared_layer_mut(doc.root.layers[0]).parent = core::LayerId{50};
    doc.root.layers.insert(
        doc.root.layers.begin(),
        std::make_shared<core::Layer>(core::Layer::create(
            core::LayerId{50}, "Group", core::LayerKind::Folder, {255, 140, 26, 255}, 30)));
  }
  testing::add_library_symbol(doc, 62, "Walk", "", core::SymbolKind::MovieClip, true);
  doc.next_id = 10000;
  return doc;
}

struct OverlapGui : testing::WindowTest {
  testing::TempConfigDir config{"overlap_gui"};
  std::optional<App> app;
  std::vector<testing::Step> steps;

  void start(prefs::Prefs prefs, bool folder = false) {
    doc::timeline_drag_set(std::nullopt);
    app.emplace(std::move(prefs));
    app->add_document(scene(folder));
    app->active_doc_mut().active_layer_id = core::LayerId{1};
  }
  const doc::DocSession& session() const { return app->active_doc(); }

  // The pointer onto the widget, resting there past the hover delay; `shown` tells whether the
  // tooltip then shown was the widget's, `description` its accessible description.
  void rest_on(std::string what, Finder find, bool& shown,
               std::optional<std::string>& description) {
    rest_at(
        std::move(what), find,
        [find](ui::Context& ctx) -> std::optional<ui::Vec2> {
          const ui::AccessNode* n = find(ctx);
          if (n == nullptr) return std::nullopt;
          return testing::centre_of(*n);
        },
        shown, description);
  }
  // The same, resting at the point `where` gives.
  void rest_at(std::string what, Finder find,
               std::function<std::optional<ui::Vec2>(ui::Context&)> where, bool& shown,
               std::optional<std::string>& description) {
    steps.push_back(
        {"the pointer onto " + what,
         [where](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
           const std::optional<ui::Vec2> at = where(ctx);
           if (!at) return std::nullopt;
           return testing::StepPlan{}.then({testing::move_to(*at)});
         }});
    auto since = std::make_shared<double>(-1);
    steps.push_back({"a rest on " + what,
                     [find, since, &shown, &description](
                         ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
                       if (*since < 0) *since = ctx.time();
                       if (ctx.time() - *since <
                           ctx.style().tooltip_delay_secs + rest_beyond_delay_secs)
                         return std::nullopt;
                       const ui::AccessNode* n = find(ctx);
                       if (n == nullptr) return std::nullopt;
                       shown = ctx.interaction().tooltip_shown_now == n->id.imgui_id();
                       description = n->description;
                       return testing::StepPlan{};
                     }});
  }
  // A press on the widget `from` finds (moved by `offset`), dragged by `by` in `moves` even
  // steps, then released; `ctrl` is held from the press until the release.
  void drag(Finder from, ui::Vec2 offset, ui::Vec2 by, int moves, bool ctrl) {
    steps.push_back({"a drag",
                     [from, offset, by, moves, ctrl](
                         ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
                       const ui::AccessNode* n = from(ctx);
                       if (n == nullptr) return std::nullopt;
                       const ui::Vec2 at = testing::centre_of(*n) + offset;
                       ui::Modifiers held;
                       held.ctrl = ctrl;
                       held.command = ctrl;
                       const auto button = [held](ui::Vec2 p, bool down) -> ui::Event {
                         return ui::PointerButtonEvent{p, ui::PointerButton::Primary, down, held};
                       };
                       // Every frame says what is held: a frame without it takes the window's.
                       testing::StepPlan plan;
                       plan.then({testing::move_to(at)});
                       plan.then({ui::ModifiersEvent{held}, button(at, true)});
                       for (int i = 1; i <= moves; ++i) {
                         const float t = static_cast<float>(i) / static_cast<float>(moves);
                         plan.then({ui::ModifiersEvent{held}, testing::move_to(at + by * t)});
                       }
                       plan.then({ui::ModifiersEvent{held}, button(at + by, false)});
                       plan.then({ui::ModifiersEvent{}});
                       return plan.after(3);
                     }});
  }
  // A press on the widget `from` finds, slid onto the one `to` finds and released there.
  void slide(Finder from, Finder to) {
    steps.push_back(
        {"a press slid onto another widget",
         [from, to](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
           const ui::AccessNode* a = from(ctx);
           const ui::AccessNode* b = to(ctx);
           if (a == nullptr || b == nullptr) return std::nullopt;
           const ui::Vec2 p = testing::centre_of(*a);
           const ui::Vec2 q = testing::centre_of(*b);
           testing::StepPlan plan;
           plan.then({testing::move_to(p)});
           plan.then({testing::primary(p, true)});
           for (int i = 1; i <= drag_moves; ++i) {
             const float t = static_cast<float>(i) / drag_moves;
             plan.then({testing::move_to(p + (q - p) * t)});
           }
           plan.then({testing::primary(q, false)});
           return plan.after(3);
         }});
  }
  void click(Finder find, bool secondary = false) {
    steps.push_back(
        {"a click",
         [find, secondary](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
           const ui::AccessNode* n = find(ctx);
           if (n == nullptr) return std::nullopt;
           const ui::Vec2 at = testing::centre_of(*n);
           return testing::StepPlan{}
               .then({testing::move_to(at)})
               .then({secondary ? testing::secondary(at, true) : testing::primary(at, true)})
               .then({secondary ? testing::secondary(at, false) : testing::primary(at, false)})
               .after(3);
         }});
  }
  // A click at the point `where` gives once the widgets it reads have shown.
  void click_at(std::function<std::optional<ui::Vec2>(ui::Context&)> where) {
    steps.push_back(
        {"a click at a point",
         [where](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
           const std::optional<ui::Vec2> at = where(ctx);
           if (!at) return std::nullopt;
           return testing::StepPlan{}
               .then({testing::move_to(*at)})
               .then({testing::primary(*at, true)})
               .then({testing::primary(*at, false)})
               .after(3);
         }});
  }
  void escape() {
    steps.push_back({"Escape", [](ui::Context&, ui::WindowFrame&) {
                       return std::optional(testing::StepPlan{}.key(ui::Key::Escape).after(3));
                     }});
  }
  void check(std::function<void(ui::Context&)> f) {
    steps.push_back(testing::check_step(std::move(f), 1));
  }
  bool play(const char* name, int width = 1600, int height = 960) {
    testing::StepScript script;
    script.steps = std::move(steps);
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app->update(ctx, wf);
      return true;
    };
    script.first = 6;
    script.patience = 200;
    script.max_frames = 2000;
    script.width = width;
    script.height = height;
    return run_steps(name, script).all(script);
  }
};

prefs::Prefs onion_prefs() {
  prefs::Prefs p = testing::classic_studio_prefs();
  p.onion.enabled = true;
  p.onion.before = 1;
  p.onion.after = 2;
  p.classic_frame_width = frame_width;
  return p;
}

// At frame 4 (index 3) with one onion frame before and two after: resting on a marker shows its
// hover text; dragging a marker changes the counts and leaves the current frame; a drag in the
// ruler beside a marker still scrubs.
TEST_F(OverlapGui, TheClassicOnionMarkersTakeTheirRestAndTheirDrags) {
  const struct {
    const char* name;
    std::string marker;
    ui::Vec2 offset;  // from the marker's middle
    ui::Vec2 by;
    int moves;
    bool ctrl;
    std::uint32_t before, after;
    bool scrubbed;
  } rows[] = {
      // In one leap: on its way there it would pass the current frame, after which a start
      // marker further left shows no more frames and changes nothing.
      {"start marker far to the left", start_marker, {}, {-400, 0}, 1, false, 10, 2, false},
      {"end marker 15 frames right with Ctrl",
       end_marker,
       {},
       {15 * frame_width, 0},
       drag_moves,
       true,
       10,
       10,
       false},
      {"beside the end marker",
       end_marker,
       {2 * frame_width, 0},
       {3 * frame_width, 0},
       drag_moves,
       false,
       1,
       2,
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    start(onion_prefs());
    app->active_doc_mut().current_frame = 3;
    bool shown = false;
    std::optional<std::string> description;
    rest_on(row.marker, by_name(row.marker, ui::Role::Slider), shown, description);
    steps.push_back(testing::shot_step("KINU_OVERLAP_SHOTS", std::string("onion ") + row.name, 2));
    drag(by_name(row.marker, ui::Role::Slider), row.offset, row.by, row.moves, row.ctrl);
    ASSERT_TRUE(play(row.name));
    EXPECT_TRUE(shown) << "the marker's own hover text shows";
    EXPECT_EQ(description, row.marker + marker_hover);
    EXPECT_EQ(app->settings().prefs.onion.before, row.before);
    EXPECT_EQ(app->settings().prefs.onion.after, row.after);
    EXPECT_EQ(session().current_frame != 3, row.scrubbed) << "frame " << session().current_frame;
  }
}

// A window so low that the stage area between the bars and the timeline is under 72 points: the
// notice shows instead of the rulers, and resting on it shows its hover text.
TEST_F(OverlapGui, TheRulersHiddenNoticeShowsItsHoverText) {
  const struct {
    const char* name;
    prefs::WorkspaceKind workspace;
    int height;  // of the window, leaving a canvas of about 70 points
  } rows[] = {{"modern", prefs::WorkspaceKind::Modern, 360},
              {"classic", prefs::WorkspaceKind::Classic, 410}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    prefs::Prefs p = testing::studio_prefs(row.workspace);
    p.stage_view.modern.rulers = true;
    p.stage_view.classic.rulers = true;
    start(p);
    bool shown = false, ruler = true;
    std::optional<std::string> description;
    // A label: its text is the node's value.
    rest_on(
        "the notice (is the stage area under 72 points at this window height?)",
        [](ui::Context& ctx) { return ctx.access().find(need_room); }, shown, description);
    check([&](ui::Context& ctx) { ruler = by_name("Horizontal ruler")(ctx) != nullptr; });
    steps.push_back(
        testing::shot_step("KINU_OVERLAP_SHOTS", std::string("rulers_hidden_") + row.name, 2));
    ASSERT_TRUE(play(row.name, 1600, row.height));
    EXPECT_FALSE(ruler);
    EXPECT_TRUE(shown) << "the notice's own hover text shows";
    EXPECT_EQ(description,
              "View \u203a Rulers is on, but the rulers need a stage area wider and taller than 72 "
              "points. Make the window (or the stage area between the panels) larger to show "
              "them.");
  }
}

// A click on the fold triangle of a Classic folder folds it, a second unfolds it, and resting on
// it names what the next click does; the row stays unselected by either click.
TEST_F(OverlapGui, AClickOnAClassicFoldTriangleFoldsTheFolder) {
  start(testing::classic_studio_prefs(), true);
  bool collapse_shown = false, expand_shown = false;
  std::optional<std::string> collapse_text, expand_text;
  bool ink_after_fold = true, ink_after_unfold = false;
  rest_on("Collapse Group", by_name("Collapse Group"), collapse_shown, collapse_text);
  steps.push_back(testing::shot_step("KINU_OVERLAP_SHOTS", "fold_collapse", 2));
  click(by_name("Collapse Group"));
  check([&](ui::Context& ctx) { ink_after_fold = by_name("Ink")(ctx) != nullptr; });
  rest_on("Expand Group", by_name("Expand Group"), expand_shown, expand_text);
  click(by_name("Expand Group"));
  check([&](ui::Context& ctx) { ink_after_unfold = by_name("Ink")(ctx) != nullptr; });
  ASSERT_TRUE(play("classic fold triangle"));
  EXPECT_TRUE(collapse_shown);
  EXPECT_EQ(collapse_text, "Collapse folder");
  EXPECT_FALSE(ink_after_fold) << "the folded folder hides its layer";
  EXPECT_TRUE(expand_shown);
  EXPECT_EQ(expand_text, "Expand folder");
  EXPECT_TRUE(ink_after_unfold) << "and shows it again unfolded";
  EXPECT_EQ(session().active_layer_id, core::LayerId{1}) << "the folder row was not selected";
}

// In both workspaces: a press on the stage menu's New Symbol row slid onto Select All and
// released there runs neither, a press on the library menu's Delete row slid onto the row that
// changes the symbol's type changes nothing, one on the layer menu's duplicate row slid onto its
// delete row neither duplicates nor deletes the layer, and one on a Classic panel menu's Dock
// Left slid onto Float in Window neither docks nor floats the panel.
TEST_F(OverlapGui, AMenuRowRunsOnAClickNotOnAReleaseFromAnotherRow) {
  const struct {
    const char* name;
    prefs::WorkspaceKind workspace;
    std::vector<std::string> clicks_first;
    Finder library_row;
    std::string change_type;
    std::string duplicate_layer, delete_layer;
    std::optional<std::string> panel_tab;  // whose context menu is the panel menu
  } rows[] = {
      {"modern",
       prefs::WorkspaceKind::Modern,
       {},
       [](ui::Context& ctx) {
         return testing::last_matching(
             ctx, [](const ui::AccessNode& n) { return n.name && n.name->starts_with("Walk   "); });
       },
       "Toggle Graphic / Movie clip",
       "Duplicate Layer",
       "Delete Layer",
       std::nullopt},
      {"classic",
       prefs::WorkspaceKind::Classic,
       {"Library"},
       by_name("Walk", ui::Role::ListBoxOption),
       "Change Type to Graphic",
       "Duplicate Layers",
       "Delete Layers",
       "Properties"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    start(testing::studio_prefs(row.workspace));
    const Finder stage = by_name("Stage canvas");
    click(stage, true);
    slide(by_name("New Symbol\u2026", ui::Role::Button), by_name("Select All", ui::Role::Button));
    bool menu_still_open = false, selected = true;
    check([&](ui::Context& ctx) {
      menu_still_open = by_name("Select All", ui::Role::Button)(ctx) != nullptr;
      selected = !session().selection.empty();
    });
    escape();
    for (const std::string& name : row.clicks_first) click(by_name(name, ui::Role::Button));
    click(row.library_row, true);
    slide(by_name("Delete", ui::Role::Button), by_name(row.change_type, ui::Role::Button));
    escape();
    click(by_name("Ink", ui::Role::Button), true);
    slide(by_name(row.duplicate_layer, ui::Role::Button),
          by_name(row.delete_layer, ui::Role::Button));
    escape();
    if (row.panel_tab) {
      click(by_name(*row.panel_tab, ui::Role::Button), true);
      slide(by_name("Dock Left", ui::Role::Button), by_name("Float in Window", ui::Role::Button));
      escape();
    }
    ASSERT_TRUE(play(row.name));
    EXPECT_TRUE(menu_still_open) << "nothing was chosen";
    EXPECT_FALSE(selected) << "Select All did not run";
    const core::Document& doc = session().history.document();
    ASSERT_TRUE(doc.symbols.contains(core::SymbolId{62})) << "Delete did not run";
    EXPECT_EQ(doc.symbols.at(core::SymbolId{62})->kind, core::SymbolKind::MovieClip)
        << "the type did not change";
    EXPECT_EQ(doc.root.layers.size(), 3u) << "no layer was duplicated or deleted";
    EXPECT_NE(doc::layer_by_id(doc.root.layers, core::LayerId{1}), nullptr);
    EXPECT_TRUE(app->current_layout().floating.empty()) << "no panel was floated";
  }
}

// The middle of the part of `a`'s bounds that `b`'s cover too.
std::optional<ui::Vec2> shared_middle(const ui::AccessNode* a, const ui::AccessNode* b) {
  if (a == nullptr || b == nullptr) return std::nullopt;
  const double left = std::max(a->bounds.left, b->bounds.left);
  const double right = std::min(a->bounds.right, b->bounds.right);
  const double top = std::max(a->bounds.top, b->bounds.top);
  const double bottom = std::min(a->bounds.bottom, b->bounds.bottom);
  if (!(left < right && top < bottom)) return std::nullopt;
  return ui::Vec2{static_cast<float>((left + right) / 2), static_cast<float>((top + bottom) / 2)};
}

// Where two Classic controls overlap, the pointer goes to the one the layout gives that place: the
// fill chip painted over the stroke chip's corner shows its hover text there, and the Auto-Key
// toggle, whose hit area reaches 6 points into Next Keyframe, takes the click there.
TEST_F(OverlapGui, WhereTwoClassicControlsOverlapThePointerGoesToTheOneOnTop) {
  start(testing::classic_studio_prefs());
  app->active_doc_mut().current_frame = 1;
  const bool auto_key_before = app->settings().prefs.auto_keyframe;
  bool fill_shown = false;
  std::optional<std::string> fill_text;
  rest_at(
      "the fill chip where the stroke chip lies under it", by_name("Fill Color"),
      [](ui::Context& ctx) {
        return shared_middle(by_name("Fill Color")(ctx), by_name("Stroke Color")(ctx));
      },
      fill_shown, fill_text);
  steps.push_back(testing::shot_step("KINU_OVERLAP_SHOTS", "fill_chip", 2));
  click_at([](ui::Context& ctx) {
    return shared_middle(by_name("Auto-Key")(ctx), by_name("Next Keyframe")(ctx));
  });
  ASSERT_TRUE(play("classic overlaps"));
  EXPECT_TRUE(fill_shown) << "the fill chip's hover text shows";
  EXPECT_EQ(fill_text, "Fill Color");
  EXPECT_NE(app->settings().prefs.auto_keyframe, auto_key_before) << "Auto-Key was toggled";
  EXPECT_EQ(session().current_frame, 1u) << "Next Keyframe did not run";
}

Finder clickable(std::string name) {
  return [name = std::move(name)](ui::Context& ctx) {
    return testing::last_named(ctx, name, [](const ui::AccessNode& n) { return n.clickable; });
  };
}

// Where a Classic control's area covers the edge of another's, the edge goes to the control the
// layout draws there: the Timeline tab, 19 points high on its 17-point strip, leaves the top of
// the New Layer button under it to the button; the Color panel's Black and White button, drawn
// after the Stroke row whose target button reaches over its top, takes its top; the Alpha field
// takes its left end from the "A:" label's box. Resting there hovers that control, and a press
// there works it: a new layer, black and white, a drag of the alpha.
TEST_F(OverlapGui, TheEdgeOfAClassicControlUnderAnotherAreaGoesToIt) {
  start(testing::classic_studio_prefs());
  using Edge = std::function<std::optional<ui::Vec2>(ui::Context&)>;
  const auto overlap = [](Finder control, Finder other) -> Edge {
    return [=](ui::Context& ctx) { return shared_middle(control(ctx), other(ctx)); };
  };
  const struct {
    const char* name;
    Finder control;
    Edge edge;
  } rows[] = {
      // The tab reaches 19 points down from the strip's top, the New Layer button begins 17.2
      // below it.
      {"New Layer under the Timeline tab", clickable("New Layer"),
       [](ui::Context& ctx) -> std::optional<ui::Vec2> {
         const ui::AccessNode* tab = clickable("Timeline")(ctx);
         const ui::AccessNode* button = clickable("New Layer")(ctx);
         if (tab == nullptr || button == nullptr) return std::nullopt;
         const double tab_bottom = tab->bounds.top + tab_height;
         if (!(button->bounds.top < tab_bottom)) return std::nullopt;
         const double left = std::max(tab->bounds.left, button->bounds.left);
         const double right = std::min(tab->bounds.right, button->bounds.right);
         return ui::Vec2{static_cast<float>((left + right) / 2),
                         static_cast<float>((button->bounds.top + tab_bottom) / 2)};
       }},
      {"Black and White under the Stroke row", clickable("Black and White"),
       overlap(clickable("Black and White"), by_name("Stroke", ui::Role::RadioButton))},
      {"Alpha under the A: label", clickable("Alpha"),
       overlap(clickable("Alpha"),
               [](ui::Context& ctx) {
                 return testing::last_matching(ctx, [](const ui::AccessNode& n) {
                   return n.role == ui::Role::Label && n.value == "A:";
                 });
               })},
  };
  click(by_name("Color", ui::Role::Button));
  std::vector<int> hovered(std::size(rows), -1);  // 1: the control, 0: another widget
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    const Edge edge = row.edge;
    steps.push_back(
        {std::string("the pointer onto the edge of ") + row.name,
         [edge](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
           const std::optional<ui::Vec2> at = edge(ctx);
           if (!at) return std::nullopt;
           return testing::StepPlan{}.then({testing::move_to(*at)}).after(3);
         }});
    check([&hovered, i, control = row.control](ui::Context& ctx) {
      const ui::AccessNode* n = control(ctx);
      const std::optional<ui::Id> reached = ctx.access().reach().hovered;
      hovered[i] = n != nullptr && reached == n->id ? 1 : 0;
    });
  }
  steps.push_back(testing::shot_step("KINU_OVERLAP_SHOTS", "classic_edges", 2));
  click_at(rows[0].edge);
  click_at(rows[1].edge);
  // Dragged 20 points left from the edge: the field's 100 % goes down by one per point.
  steps.push_back(
      {"a drag from the Alpha field's edge",
       [&](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
         const std::optional<ui::Vec2> at = rows[2].edge(ctx);
         if (!at) return std::nullopt;
         testing::StepPlan plan;
         plan.then({testing::move_to(*at)});
         plan.then({testing::primary(*at, true)});
         for (int i = 1; i <= drag_moves; ++i)
           plan.then({testing::move_to(*at - ui::Vec2{2.0f * static_cast<float>(i), 0})});
         plan.then({testing::primary(*at - ui::Vec2{2.0f * drag_moves, 0}, false)});
         return plan.after(3);
       }});
  ASSERT_TRUE(play("classic edges"));
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(hovered[i], 1) << rows[i].name << ": the pointer on the edge hovers the control";
  EXPECT_EQ(session().history.document().root.layers.size(), 4u) << "New Layer ran";
  const prefs::Prefs& p = app->settings().prefs;
  EXPECT_EQ(p.stroke_color, (core::Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(p.fill_color, (core::Rgba8{255, 255, 255, 204}))
      << "Black and White made the fill white, the drag took its alpha from 100 % to 80 %";
}

// The colour picker's channel radio owns its box, 41.6 × 20 from 200 points right of the picker's
// origin, though its label ends sooner; the box reaches 7 points into the channel's number field,
// whose left end stays the field's. The Red row's box right of its label and on its top line
// hover the radio, the field's left end the field, and a click on the box's right end puts red
// on the bar.
TEST_F(OverlapGui, AChannelRadioTakesItsBoxAndTheFieldBesideItItsLeftEnd) {
  start(testing::classic_studio_prefs());
  const Finder field = clickable("Red");
  const Finder radio = by_name("Red bar", ui::Role::RadioButton);
  using Point = std::function<std::optional<ui::Vec2>(ui::Context&)>;
  // From the field's left edge and middle: the radio's box ends 7 points into it.
  const auto beside = [field](float dx, float dy_from_top) -> Point {
    return [=](ui::Context& ctx) -> std::optional<ui::Vec2> {
      const ui::AccessNode* f = field(ctx);
      if (f == nullptr) return std::nullopt;
      const double y =
          dy_from_top < 0 ? (f->bounds.top + f->bounds.bottom) / 2 : f->bounds.top + dy_from_top;
      return ui::Vec2{static_cast<float>(f->bounds.left) + dx, static_cast<float>(y)};
    };
  };
  const struct {
    const char* name;
    Finder control;
    Point at;
  } rows[] = {
      {"the radio's box right of its label", radio, beside(-1.5f, -1)},
      {"the radio's box on its top line", radio, beside(-20, 0.5f)},
      {"the field's left end", field, beside(2, -1)},
  };
  click(by_name("Color", ui::Role::Button));
  std::vector<int> hovered(std::size(rows), -1);  // 1: the control, 0: another widget or none
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Point at = rows[i].at;
    steps.push_back({std::string("the pointer onto ") + rows[i].name,
                     [at](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
                       const std::optional<ui::Vec2> p = at(ctx);
                       if (!p) return std::nullopt;
                       return testing::StepPlan{}.then({testing::move_to(*p)}).after(3);
                     }});
    check([&hovered, i, control = rows[i].control](ui::Context& ctx) {
      const ui::AccessNode* n = control(ctx);
      const std::optional<ui::Id> reached = ctx.access().reach().hovered;
      hovered[i] = n != nullptr && reached == n->id ? 1 : 0;
    });
  }
  click_at(rows[0].at);
  bool red_on_bar = false;
  check([&red_on_bar, radio](ui::Context& ctx) {
    const ui::AccessNode* n = radio(ctx);
    red_on_bar = n != nullptr && n->toggled == ui::Toggled::True;
  });
  ASSERT_TRUE(play("channel radio box"));
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(hovered[i], 1) << rows[i].name << ": the pointer there hovers its control";
  EXPECT_TRUE(red_on_bar) << "a click on the radio's box puts red on the bar";
}

}  // namespace
}  // namespace kinu::app::overlap_gui
