// Both menu bars in the studio's own frames, read through the accessibility tree on a fixture
// document: every row's text with its shortcut, its enabled and check state and the reason of a
// greyed row; a Classic pick runs after the bar, a Modern row at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/menu_rows.hpp"
#include "app/settings.hpp"
#include "app/window_services.hpp"
#include "classic/look.hpp"
#include "classic/menu_lists.hpp"
#include "classic/menus.hpp"
#include "classic/symbol_picker.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/layout.hpp"
#include "widgets/menu.hpp"
#include "env_var.hpp"
#include "png_file.hpp"
#include "ui_harness.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app {
namespace {

using testing::FrameScript;

using testing::centre_of;

// One line per described node of the layer that holds `first`, from `first` on (a submenu's rows
// follow those of the menus it opens from): the name (a label's value after "label: "),
// " = {value}" when it has one, " (off)" when disabled, " [x]" or " [ ]" for a check item.
std::vector<std::string> rows_with(const ui::AccessTree& tree, std::string_view first) {
  // When the row or its parent is not in the tree the result is an empty list, so a menu that did
  // not open shows up as a failed comparison and not as a crash.
  const ui::AccessNode* start = tree.find(first);
  if (start == nullptr) return {};
  const ui::AccessNode* layer = tree.node(start->parent);
  if (layer == nullptr) return {};
  std::vector<std::string> out;
  // The layer's children are taken in order and those before the first row are skipped, so
  // whatever the layer describes ahead of the menu stays out of the list.
  bool reached = false;
  for (const ui::Id id : layer->children) {
    const ui::AccessNode* n = tree.node(id);
    if (n == nullptr) continue;
    reached = reached || n == start;
    if (!reached) continue;
    // A label carries its text as the node's value, the other roles as the name. That is why the
    // next line adds a value only for nodes that are not labels.
    std::string line =
        n->role == ui::Role::Label ? "label: " + n->value.value_or("") : n->name.value_or("");
    if (n->role != ui::Role::Label && n->value) line += " = " + *n->value;
    if (n->disabled) line += " (off)";
    // A node without a toggled state gets no brackets, and any state other than True prints as \"[
    // ]\".
    if (n->toggled) line += *n->toggled == ui::Toggled::True ? " [x]" : " [ ]";
    out.push_back(line);
  }
  return out;
}

// A picture of the window kept as {name}.png in the folder KINU_MENU_SHOTS names, when it is set.
void keep_menu_shot(const std::string& name, const ui::WindowImage& image) {
  if (const char* dir = std::getenv("KINU_MENU_SHOTS")) {
    EXPECT_TRUE(testing::write_png_file(std::filesystem::path(dir) / (name + ".png"), image));
  }
}

// A row of a menu as it was laid out, with where its text ends.
struct ShownRow {
  // A copy of the node, because the checks run after the window's run has ended.
  ui::AccessNode node;
  float text_end = 0;
};

// Whether the menu shows the row's text whole: the menu's fill runs unbroken along the row's top
// edge to the text's end, and the last quarter of the text has ink on it.
void expect_text_shows_whole(const ui::WindowImage& image, const ShownRow& row) {
  const testing::Pixels px{image};
  const float left = static_cast<float>(row.node.bounds.left);
  // The samples for the fill run one point below the row's top edge, above the middle band where
  // the text is looked for, so letters should not interrupt them.
  const float top = static_cast<float>(row.node.bounds.top) + 1;
  const float cy = centre_of(row.node).y;
  const std::array<int, 3> fill = px.at(left + 1, top);
  for (float x = left + 1; x <= row.text_end; x += 1) {
    // A failed assertion leaves this helper only, not the test that called it, so callers use it
    // as their last check of a picture.
    ASSERT_EQ(px.at(x, top), fill)
        << "the menu's fill ends at x " << x << " before the text's end at " << row.text_end;
  }
  int ink = 0;
  // The width counts from the row's left edge and so includes a check-mark column. For a text 100
  // points wide behind a 30-point column the width is 130, and the search for ink starts 32.5
  // points before the text's end.
  const float width = row.text_end - left;
  for (float x = row.text_end - width / 4; x <= row.text_end; x += 1) {
    // Ink is the largest grey difference from the fill's mean in a band of nine samples around the
    // row's centre. The difference is absolute, so dark text on a light menu and light text on a
    // dark one both count.
    for (float y = cy - 4; y <= cy + 4; y += 1)
      ink = std::max(ink, std::abs(px.grey(x, y) - (fill[0] + fill[1] + fill[2]) / 3));
  }
  EXPECT_GT(ink, 20) << "the end of the text shows";
}

// Drives the whole app through a scripted window. A test calls start() for the workspace, then
// drive() or its short form walk(), and checks what the callbacks copied out. The order of the
// members matters: config is built before app and destroyed after it, so the directory outlives
// the app that uses it.
struct MenusGui : testing::WindowTest {
  testing::TempConfigDir config{"menus_gui"};
  std::optional<App> app;

  void start(prefs::WorkspaceKind workspace) {
    prefs::Prefs p;
    p.workspace = workspace;
    p.workspace_settled = true;
    p.show_home = false;
    // emplace destroys an earlier app first, so a test may call start() again for another
    // workspace and begin with fresh preferences and a fresh document.
    app.emplace(p);
    app->rebuild_keymap();
    app->add_document(core::fixture::scene());
    app->active_doc_mut().active_layer_id = core::LayerId{1};
  }

  // Clicks the bar's menu `path[0]`, hovers each later name (a submenu row) in turn, and once
  // the row `first` shows, hands the frame's context to `read`; then, with `click`, clicks that
  // row and runs a few more frames.
  // A pointer step: move to the centre of the row named `target` once it shows (and click it).
  struct Step {
    std::string target;
    bool click = false;
  };
  // Carries out the steps in order, waits for the row `ready` when one is named, hands the
  // frame's context and window to `last`, then clicks the row `then_click` when one is named and
  // runs a few more frames (a screenshot asked for in `last` arrives in them). `each` sees every
  // frame.
  void drive(const char* name, std::vector<Step> steps,
             const std::function<void(ui::Context&, ui::WindowFrame&)>& last,
             const std::function<void(int, ui::Context&, ui::WindowFrame&)>& each = {},
             std::optional<std::string> ready = std::nullopt,
             std::optional<std::string> then_click = std::nullopt) {
    // Each run is a new window, whose context gets the look of the preferences again.
    app->services().applied_visuals.reset();
    // These variables are shared by the two callbacks below: draw looks a row up and sets target,
    // target_frame and clicks; input turns them into events in a later frame. end_frame stays 0
    // until last has run and from then on tells when to stop.
    std::size_t step = 0;
    std::optional<ui::Vec2> target;
    int target_frame = 0;
    bool clicks = false;
    int end_frame = 0;
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      if (!target) return;
      // The move goes in ahead of the press of the same frame, so that the press lands on the row.
      // The release follows one frame later, which makes it a click and not a single long press.
      if (frame == target_frame) in.events.push_back(testing::move_to(*target));
      if (clicks && frame == target_frame) in.events.push_back(testing::primary(*target, true));
      if (clicks && frame == target_frame + 1)
        in.events.push_back(testing::primary(*target, false));
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
      app->update(ctx, wf);
      if (each) each(frame, ctx, wf);
      if (end_frame != 0) return frame < end_frame;
      // A limit on the frames, so that a row that never appears ends in a failure naming its step
      // instead of an endless run.
      if (frame >= 200) {
        ADD_FAILURE() << "step " << step << " never showed its row";
        return false;
      }
      // Lets the first frames pass, then gives each step time to take effect. A row found in frame
      // 10 is pressed in frame 11 and released in frame 12, and the next step is looked up from
      // frame 15 on.
      if (frame < 3 || (target && frame < target_frame + 4)) return true;
      if (step < steps.size()) {
        const ui::AccessNode* n = ctx.access().find(steps[step].target);
        // A row that is not there yet is looked for again in the next frame; this is how a step
        // waits for the menu that the step before it opened.
        if (n == nullptr) return true;
        target = centre_of(*n);
        target_frame = frame + 1;
        clicks = steps[step].click;
        ++step;
        return true;
      }
      if (ready && ctx.access().find(*ready) == nullptr) return true;
      // Runs once per drive: end_frame becomes nonzero on the next line, and from then on draw
      // returns before it gets here.
      last(ctx, wf);
      end_frame = frame + 3;
      if (!then_click) return true;
      const ui::AccessNode* row = ctx.access().find(*then_click);
      EXPECT_NE(row, nullptr) << *then_click;
      if (row == nullptr) return false;
      target = centre_of(*row);
      // The press goes out one frame on and the release two frames on. Ending at six instead of
      // three leaves a few frames after the release for the command to run.
      target_frame = frame + 1;
      clicks = true;
      end_frame = frame + 6;
      return true;
    };
    run(name, script);
  }

  // Clicks the bar's menu `path[0]`, hovers each later name (a submenu row) in turn, and once
  // the row `first` shows, hands the frame's context to `read`; then, with `click`, clicks that
  // row and runs a few more frames.
  void walk(const char* name, std::vector<std::string> path, std::string_view first,
            const std::function<void(ui::Context&)>& read,
            std::optional<std::string> click = std::nullopt) {
    std::vector<Step> steps;
    // Only the first name is clicked, which opens the menu; the later ones are hovered. An empty
    // path makes no steps, so the window is read without any pointer event, as for the symbol icon
    // of the edit bar.
    for (std::size_t i = 0; i < path.size(); ++i) steps.push_back({path[i], i == 0});
    drive(
        name, std::move(steps), [&](ui::Context& ctx, ui::WindowFrame&) { read(ctx); }, {},
        std::string(first), std::move(click));
  }
};

TEST_F(MenusGui, ClassicEditMenuRowsWithTheirShortcutsAndReasons) {
  start(prefs::WorkspaceKind::Classic);
  std::vector<std::string> rows;
  std::optional<std::string> undo_reason, edit_selected_reason;
  // A Classic row has its shortcut as part of its name, so lookups need \"Undo Ctrl+Z\" in full.
  // In the Modern menus the shortcut is the node's value, and the name is \"Undo\" alone.
  walk("classic edit", {"Edit"}, "Undo Ctrl+Z", [&](ui::Context& ctx) {
    rows = rows_with(ctx.access(), "Undo Ctrl+Z");
    // walk has waited for this row before calling back, so the lookup cannot come back empty. The
    // description of a greyed row holds the reason why it cannot run.
    undo_reason = ctx.access().find("Undo Ctrl+Z")->description;
    edit_selected_reason = ctx.access().find("Edit Selected")->description;
  });
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Undo Ctrl+Z (off)", "Redo Ctrl+Y (off)", "Cut Ctrl+X (off)",
                      "Copy Ctrl+C (off)", "Paste in Center Ctrl+V (off)",
                      "Paste in Place Ctrl+Shift+V (off)", "Clear Backspace (off)",
                      "Duplicate Ctrl+D (off)", "Select All Ctrl+A", "Deselect All Ctrl+Shift+A",
                      "Invert Selection", "Timeline", "Edit Symbols Ctrl+E", "Edit Selected (off)",
                      "Edit in Place (off)", "Preferences", "Keyboard Shortcuts\u2026"}));
  EXPECT_EQ(undo_reason, "Nothing to undo.");
  EXPECT_EQ(edit_selected_reason, "Select a symbol instance on the stage first.");
}

TEST_F(MenusGui, EscapeClosesAnOpenMenuAndKeepsTheSelection) {
  start(prefs::WorkspaceKind::Classic);
  // Something is selected so that an Escape that went on past the menu to the stage would have a
  // selection to clear.
  app->active_doc_mut().selection = {core::ElementId{10}};
  std::optional<ui::Vec2> title;
  int press_frame = 0;
  bool menu_seen = false;
  // Starts as true, so a run that never gets as far as the check after Escape fails instead of
  // passing by default.
  bool menu_after_escape = true;
  int escape_frame = 0;
  FrameScript script;
  // A script of its own, because drive() sends pointer events only. It clicks the title, waits for
  // the menu, then presses and releases Escape.
  script.input = [&](int frame, ui::RawInput& in) {
    if (title && frame == press_frame) {
      in.events.push_back(testing::move_to(*title));
      in.events.push_back(testing::primary(*title, true));
    }
    if (title && frame == press_frame + 1) in.events.push_back(testing::primary(*title, false));
    if (escape_frame != 0 && frame == escape_frame)
      in.events.push_back(testing::key(ui::Key::Escape, true));
    if (escape_frame != 0 && frame == escape_frame + 1)
      in.events.push_back(testing::key(ui::Key::Escape, false));
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
    app->update(ctx, wf);
    if (!title && frame >= 3) {
      if (const ui::AccessNode* n = ctx.access().find("Edit")) {
        title = centre_of(*n);
        press_frame = frame + 1;
      }
    }
    const bool menu_shows = ctx.access().find("Undo Ctrl+Z") != nullptr;
    // Only the first sight of the menu sets the Escape frame; setting it again in later frames
    // would push the key ahead for as long as the menu stayed open.
    if (!menu_seen && menu_shows) {
      menu_seen = true;
      escape_frame = frame + 1;
    }
    // With the menu first seen in frame 6, Escape goes down in frame 7 and up in frame 8, and the
    // menu is looked for again in frame 11.
    if (escape_frame != 0 && frame == escape_frame + 4) {
      menu_after_escape = menu_shows;
      return false;
    }
    return frame < 150;
  };
  run("escape closes menu", script);
  EXPECT_TRUE(menu_seen);
  EXPECT_FALSE(menu_after_escape) << "Escape closes the menu";
  EXPECT_EQ(app->active_doc().selection, (std::vector<core::ElementId>{core::ElementId{10}}))
      << "and only the menu";
}

TEST_F(MenusGui, ClassicInsertTimelineAddsALayerAfterTheBar) {
  start(prefs::WorkspaceKind::Classic);
  std::vector<std::string> rows;
  // Counted before the window opens. The pick has to add exactly one layer by the time the run
  // ends, a few frames after the click.
  const std::size_t layers = app->active_doc().history.document().root.layers.size();
  walk(
      "classic insert", {"Insert", "Timeline"}, "Layer",
      [&](ui::Context& ctx) { rows = rows_with(ctx.access(), "Layer"); }, "Layer");
  EXPECT_EQ(rows, (std::vector<std::string>{"Layer", "Layer Folder", "Frame F5", "Keyframe Alt+K",
                                            "Blank Keyframe Alt+J", "Paint Layer", "Audio Layer",
                                            "Camera Layer"}));
  EXPECT_EQ(app->active_doc().history.document().root.layers.size(), layers + 1);
}

// One window per test: a second window of the same run would start without the first one's fonts.
TEST_F(MenusGui, ClassicSubmenuRowsOpenBesideTheirMenu) {
  start(prefs::WorkspaceKind::Classic);
  std::optional<ui::AccessNode> row, first;
  bool open_inside = false;
  // The last two steps move the pointer into the submenu and down to its last row, and the
  // callback then checks that the first row is still there. A submenu that followed the hover of
  // its parent row alone would have closed by then.
  drive(
      "classic submenu", {{"Insert", true}, {"Timeline"}, {"Layer"}, {"Camera Layer"}},
      [&](ui::Context& ctx, ui::WindowFrame&) {
        open_inside = ctx.access().find("Layer") != nullptr;
      },
      [&](int, ui::Context& ctx, ui::WindowFrame&) {
        const ui::AccessNode* layer = ctx.access().find("Layer");
        // Keeps the bounds from the first frame in which the submenu shows, together with the row
        // that opened it, so later frames cannot mix positions.
        if (layer == nullptr || first) return;
        first = *layer;
        if (const ui::AccessNode* n = ctx.access().find("Timeline")) row = *n;
      });
  ASSERT_TRUE(row.has_value()) << "hovering the row opens its submenu";
  EXPECT_EQ(row->role, ui::Role::Button) << "the chevron row is a button named by its title";
  ASSERT_TRUE(first.has_value());
  // One point of overlap is allowed at the side and 12 points of difference in height.
  EXPECT_GE(first->bounds.left, row->bounds.right - 1) << "the submenu opens beside its menu";
  EXPECT_NEAR(first->bounds.top, row->bounds.top, 12) << "level with its row";
  EXPECT_TRUE(open_inside) << "moving inside the submenu keeps it open";
}

TEST_F(MenusGui, AClassicSubmenuClosesWhenAnotherRowOfItsMenuIsHovered) {
  start(prefs::WorkspaceKind::Classic);
  // seen_open guards against a submenu that never opened, which would otherwise pass as closed.
  // open_after starts as true and menu_open as false, so both need the callback to run.
  bool seen_open = false, open_after = true, menu_open = false;
  drive(
      "classic submenu closes", {{"Edit", true}, {"Timeline"}, {"Invert Selection"}},
      [&](ui::Context& ctx, ui::WindowFrame&) {
        open_after = ctx.access().find("Remove Frames Shift+F5") != nullptr;
        menu_open = ctx.access().find("Invert Selection") != nullptr;
      },
      [&](int, ui::Context& ctx, ui::WindowFrame&) {
        seen_open = seen_open || ctx.access().find("Remove Frames Shift+F5") != nullptr;
      });
  EXPECT_TRUE(seen_open);
  EXPECT_TRUE(menu_open) << "the menu itself stays open";
  EXPECT_FALSE(open_after) << "hovering another row of the menu closes the submenu";
}

TEST_F(MenusGui, AnOpenClassicMenuHasTheFrameBehindItsTitle) {
  start(prefs::WorkspaceKind::Classic);
  // The greys expected below, 58 for the frame and more for its border, are read with the dark
  // theme on.
  ASSERT_TRUE(app->settings().prefs.dark_theme);
  std::optional<ui::AccessNode> title;
  std::optional<ui::WindowImage> closed, open;
  // The pointer rests on a row of the open menu, off the title.
  drive(
      "classic title", {{"Edit", true}, {"Select All Ctrl+A"}},
      [&](ui::Context&, ui::WindowFrame& wf) {
        wf.request_screenshot([&](ui::WindowImage shot) { open = std::move(shot); });
      },
      [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
        // Frame 3 is the first in which drive looks for the title, and its click goes out with
        // frame 4 at the earliest, so this picture is asked for while the menu is still closed.
        if (frame != 3) return;
        if (const ui::AccessNode* n = ctx.access().find("Edit")) title = *n;
        wf.request_screenshot([&](ui::WindowImage shot) { closed = std::move(shot); });
      });
  ASSERT_TRUE(title.has_value());
  ASSERT_TRUE(closed.has_value());
  ASSERT_TRUE(open.has_value());
  // Inside the frame's one-point border, left of the title's text.
  const float x = static_cast<float>(title->bounds.left) + 2.5f;
  const float y = static_cast<float>((title->bounds.top + title->bounds.bottom) / 2);
  EXPECT_EQ(testing::Pixels{*open}.at(x, y), (std::array<int, 3>{58, 58, 58}));
  EXPECT_NE(testing::Pixels{*closed}.at(x, y), (std::array<int, 3>{58, 58, 58}))
      << "no frame while the menu is closed";
  // Its lighter border runs along the top edge.
  int border = 0;
  // Takes the brightest of four samples, from one point above the title's top edge to two below,
  // so the check does not depend on the exact pixel row of the line. It must be brighter than 58 +
  // 8 = 66 to count as lighter than the fill.
  for (float dy = -1; dy <= 2; ++dy)
    border = std::max(border,
                      testing::Pixels{*open}.grey(x, static_cast<float>(title->bounds.top) + dy));
  EXPECT_GT(border, 58 + 8);
}

TEST_F(MenusGui, ClassicViewChecksAndTheWorkspacesList) {
  start(prefs::WorkspaceKind::Classic);
  // Set by hand so that the expected list has a check that does not come from the defaults.
  app->settings().prefs.stage_view.classic.rulers = true;
  std::vector<std::string> view, workspaces;
  walk("classic view", {"View"}, "Zoom In Ctrl+=", [&](ui::Context& ctx) {
    view = rows_with(ctx.access(), "Zoom In Ctrl+=");
  });
  EXPECT_EQ(view,
            (std::vector<std::string>{
                "Zoom In Ctrl+=", "Zoom Out Ctrl+-", "Magnification", "Rulers Ctrl+Alt+Shift+R [x]",
                "Guides", "Snapping", actions::command_label(actions::ActionId::RotateViewCw),
                actions::command_label(actions::ActionId::RotateViewCcw),
                actions::command_label(actions::ActionId::ResetViewRotation) + " (off)",
                "Onion Skin Alt+Shift+O [ ]", "Camera Preview [ ]", "Dark Theme [x]"}));
  // A second run on the same app: its window starts with the menus closed. Only the tree is read
  // here, no widths and no picture.
  walk("classic workspaces", {"Workspaces menu"}, "Velmora Zizuvora Modern",
       [&](ui::Context& ctx) { workspaces = rows_with(ctx.access(), "Velmora Zizuvora Modern"); });
  EXPECT_EQ(workspaces,
            (std::vector<std::string>{"Velmora Zizuvora Modern [ ]", "Studio Classic [x]",
                                      "Reset \"Studio Classic\""}));
}

// The Classic Window menu of the default layout checks the panels on screen, Tools among them,
// in the accessibility tree and in the picture: a dark check mark stands in the margin of each
// checked row and nothing in that of the others.
TEST_F(MenusGui, ClassicWindowMenuChecksThePanelsOnScreen) {
  start(prefs::WorkspaceKind::Classic);
  const char* first = "Timeline Ctrl+Alt+T";
  std::vector<std::string> rows;
  struct Mark {
    std::string row;
    ui::ScreenRect margin;
  };
  // Filled in the frame that also asks for the picture, so that the rectangles and the pixels
  // belong to the same layout.
  std::vector<Mark> marks;
  std::optional<ui::WindowImage> picture;
  drive(
      "classic window", {{"Window", true}},
      [&](ui::Context& ctx, ui::WindowFrame& wf) {
        rows = rows_with(ctx.access(), first);
        for (const char* name :
             {"Timeline Ctrl+Alt+T", "Tools Ctrl+F2", "Properties Ctrl+F3", "Library Ctrl+L"}) {
          if (const ui::AccessNode* n = ctx.access().find(name)) {
            // The check mark's column: 8 to 16 points into the row, 3.2 above to 3 below its
            // centre.
            const float left = static_cast<float>(n->bounds.left);
            const float cy = centre_of(*n).y;
            // The rectangle goes a point past the mark on the left and right, 7 to 17 for a mark
            // from 8 to 16, and four points above and below the centre.
            marks.push_back({name, ui::ScreenRect{{left + 7, cy - 4}, {left + 17, cy + 4}}});
          }
        }
        wf.request_screenshot([&](ui::WindowImage image) { picture = std::move(image); });
      },
      {}, std::string(first));
  ASSERT_GE(rows.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 4),
            (std::vector<std::string>{"Timeline Ctrl+Alt+T [x]", "Tools Ctrl+F2 [x]",
                                      "Properties Ctrl+F3 [x]", "Library Ctrl+L [ ]"}));
  ASSERT_TRUE(picture.has_value());
  // A row that was not found adds no mark and would be skipped silently by the loop, so the number
  // is checked first.
  ASSERT_EQ(marks.size(), 4u);
  const testing::Pixels px{*picture};
  for (const Mark& m : marks) {
    SCOPED_TRACE(m.row);
    // One dark pixel anywhere in the margin is enough to count as a mark, since the minimum is
    // kept. An unmarked margin has to stay above 200 throughout.
    int darkest = 255;
    for (float y = m.margin.min.y; y <= m.margin.max.y; y += 1) {
      for (float x = m.margin.min.x; x <= m.margin.max.x; x += 1)
        darkest = std::min(darkest, px.grey(x, y));
    }
    // Library is the one row of the four without a check in the default Classic layout.
    if (m.row.starts_with("Library")) {
      EXPECT_GT(darkest, 200) << "no mark on the light menu";
    } else {
      EXPECT_LT(darkest, 100) << "a dark check mark";
    }
  }
}

TEST_F(MenusGui, ModernEditMenuShowsTheNextStepsAndRunsUndoAtOnce) {
  start(prefs::WorkspaceKind::Modern);
  // One edit gives Undo something to do and leaves Redo with nothing, which is why Redo is
  // expected to be off.
  ASSERT_TRUE(app->apply_ui_command(core::Command::DocumentRename{"Renamed"}));
  const std::string label = app->active_doc().history.undo_steps().back().label;
  std::vector<std::string> rows;
  bool next_steps_shown = false;
  walk(
      "modern edit", {"Edit"}, "Undo",
      [&](ui::Context& ctx) {
        rows = rows_with(ctx.access(), "Undo");
        // Nothing stands after \"redo:\" because no step has been undone yet. The line has to be a
        // label, not a row that could be picked.
        const ui::AccessNode* line = ctx.access().find("Next undo: " + label + "  \u00b7  redo:");
        next_steps_shown = line != nullptr && line->role == ui::Role::Label;
      },
      "Undo");
  EXPECT_TRUE(next_steps_shown);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 2),
            (std::vector<std::string>{"Undo = Ctrl+Z", "Redo = Ctrl+Y (off)"}));
  // The rename moved from the undo list to the redo list, so the click ran Undo once.
  EXPECT_TRUE(app->active_doc().history.undo_steps().empty());
  EXPECT_EQ(app->active_doc().history.redo_steps().size(), 1u);
}

// With no recent documents the Open Recent submenu holds one label row; the submenu is as wide
// as that label, which shows whole (Classic labels stand after the 30-point check-mark column).
struct EmptyRecentCase {
  const char* shot;
  prefs::WorkspaceKind workspace;
  const char* label;
  float label_left;
};

// Takes the fixture as an argument so that the two tests below share one body and differ only in
// workspace, label and the column before the label.
void expect_empty_recent_submenu(MenusGui& t, const EmptyRecentCase& c) {
  t.start(c.workspace);
  // The expected label row depends on an empty list, so the starting preferences are checked
  // first.
  ASSERT_TRUE(t.app->settings().prefs.recent_files.empty());
  std::optional<ShownRow> row;
  std::optional<ui::WindowImage> picture;
  t.drive(
      c.shot, {{"File", true}, {"Open Recent"}},
      [&](ui::Context& ctx, ui::WindowFrame& wf) {
        if (const ui::AccessNode* n = ctx.access().find(c.label)) {
          // The text's end is the row's left edge plus the column plus the measured width. For a
          // Classic row at 100 with a text 120 points wide that is 100 + 30 + 120 = 250, and the
          // row must reach at least that far.
          row = ShownRow{*n, static_cast<float>(n->bounds.left) + c.label_left +
                                 widgets::text_width(ctx, c.label)};
        }
        wf.request_screenshot([&](ui::WindowImage image) { picture = std::move(image); });
      },
      {}, std::string(c.label));
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->node.role, ui::Role::Label);
  EXPECT_FALSE(row->node.clickable) << "the label cannot be clicked";
  EXPECT_GE(static_cast<float>(row->node.bounds.right), row->text_end)
      << "the row is as wide as its text";
  ASSERT_TRUE(picture.has_value());
  keep_menu_shot(c.shot, *picture);
  expect_text_shows_whole(*picture, *row);
}

TEST_F(MenusGui, AnEmptyModernOpenRecentShowsNoneWhole) {
  expect_empty_recent_submenu(
      *this, {"modern empty open recent", prefs::WorkspaceKind::Modern, "(none)", 0});
}

TEST_F(MenusGui, AnEmptyClassicOpenRecentShowsNoRecentDocumentsWhole) {
  expect_empty_recent_submenu(*this, {"classic empty open recent", prefs::WorkspaceKind::Classic,
                                      "No recent documents", 30});
}

TEST_F(MenusGui, ModernInsertAndWindowMenus) {
  start(prefs::WorkspaceKind::Modern);
  std::vector<std::string> insert, window;
  walk("modern insert", {"Insert"}, "New Layer",
       [&](ui::Context& ctx) { insert = rows_with(ctx.access(), "New Layer"); });
  // The size is checked before the first four rows are cut out, as begin() + 4 needs them to
  // exist. The rows after them are left open here.
  ASSERT_GE(insert.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(insert.begin(), insert.begin() + 4),
            (std::vector<std::string>{"New Layer", "New Paint Layer", "New Audio Layer",
                                      "New Camera Layer"}));
  walk("modern window", {"Window"}, "Workspace",
       [&](ui::Context& ctx) { window = rows_with(ctx.access(), "Workspace"); });
  // Unlike the Insert list above, this one is compared whole: all four panels are checked, with
  // their shortcuts as values.
  EXPECT_EQ(window, (std::vector<std::string>{
                        "Workspace", "Tools = Ctrl+F2 [x]", "Timeline = Ctrl+Alt+T [x]",
                        "Properties = Ctrl+F3 [x]", "Library = Ctrl+L [x]",
                        actions::command_label(actions::ActionId::PenDiagnostics),
                        actions::command_label(actions::ActionId::ShowMessages)}));
}

TEST_F(MenusGui, ModernCheckBoxesStayOpenAndWriteTheirPreferences) {
  start(prefs::WorkspaceKind::Modern);
  const bool onion = app->settings().prefs.onion.enabled;
  const bool loop = app->settings().prefs.loop_playback;
  bool view_still_open = false, control_still_open = false;
  std::optional<ui::AccessNode> box;
  // Both steps click, so the check box is pressed while its menu is open. The callback runs some
  // frames after that press, late enough to tell whether the click closed the menu.
  drive("modern onion", {{"View", true}, {"Onion Skin", true}},
        [&](ui::Context& ctx, ui::WindowFrame&) {
          // Another row of the same menu stands for the menu being open.
          view_still_open = ctx.access().find("Dark Theme") != nullptr;
          if (const ui::AccessNode* n = ctx.access().find("Onion Skin")) box = *n;
        });
  EXPECT_EQ(app->settings().prefs.onion.enabled, !onion);
  EXPECT_TRUE(view_still_open) << "the View menu stays open after its check box was clicked";
  ASSERT_TRUE(box.has_value());
  ASSERT_TRUE(box->toggled.has_value());
  // The box is read after the click, so it must show the new value of the preference and not the
  // one it was opened with.
  EXPECT_EQ(*box->toggled == ui::Toggled::True, !onion);

  // Cleared beforehand so that the flag checked below can only have been set during this run.
  app->settings().prefs.loop_chosen = false;
  drive("modern loop", {{"Control", true}, {"Loop Playback", true}},
        [&](ui::Context& ctx, ui::WindowFrame&) {
          control_still_open = ctx.access().find("Loop Playback") != nullptr;
        });
  EXPECT_EQ(app->settings().prefs.loop_playback, !loop);
  EXPECT_TRUE(app->settings().prefs.loop_chosen) << "a loop set by hand is a choice made";
  EXPECT_TRUE(control_still_open);
  EXPECT_TRUE(app->settings().prefs_dirty);
}

TEST_F(MenusGui, TheTopBarHoldsTheMenusOfTheWorkspaceInUse) {
  struct Row {
    const char* name;
    prefs::WorkspaceKind workspace;
    bool classic_bar;
  };
  const Row rows[] = {{"classic", prefs::WorkspaceKind::Classic, true},
                      {"modern", prefs::WorkspaceKind::Modern, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start(row.workspace);
    // The Classic bar ends in the Workspaces popup; the Modern one opens with the Home button.
    bool workspaces = false;
    bool home = false;
    // With no steps and no row to wait for, the callback runs in frame 3 and reads the bar before
    // any menu has been opened.
    drive(row.name, {}, [&](ui::Context& ctx, ui::WindowFrame&) {
      workspaces = ctx.access().find("Workspaces menu") != nullptr;
      home = ctx.access().find("Home") != nullptr;
    });
    EXPECT_EQ(workspaces, row.classic_bar);
    EXPECT_EQ(home, !row.classic_bar);
  }
}

TEST_F(MenusGui, HomeIsOfferedAndShowsTheStartScreen) {
  start(prefs::WorkspaceKind::Modern);
  std::optional<ui::AccessNode> home;
  drive("modern home", {{"File", true}}, [&](ui::Context& ctx, ui::WindowFrame&) {
    if (const ui::AccessNode* n = ctx.access().find("Home")) home = *n;
  });
  ASSERT_TRUE(home.has_value());
  EXPECT_FALSE(home->disabled);
  EXPECT_EQ(app->action_refusal_reason(actions::ActionId::ShowHome), std::nullopt);
  // The action is run on the app directly after the window has closed, without a context, and only
  // has to set the flag.
  app->run_action(actions::ActionId::ShowHome);
  EXPECT_TRUE(app->dialogs().home_visible);
}

// A described row's hover text is its description while its action can run and the refusal,
// on the greyed row, while it cannot.
TEST_F(MenusGui, ModernGuidesRowsHoverWithTheirDescriptionOrTheirRefusal) {
  start(prefs::WorkspaceKind::Modern);
  const std::optional<std::string> refusal =
      app->action_refusal_reason(actions::ActionId::ClearGuides);
  // Without this check two empty optionals would compare equal further down, and a row without any
  // reason would pass.
  ASSERT_TRUE(refusal.has_value()) << "the scene has no guides";
  std::optional<ui::AccessNode> show, clear;
  const auto row = [](ui::Context& ctx, std::string_view label) -> std::optional<ui::AccessNode> {
    // Matches the start of the name and takes the last such node, then copies it out of the frame.
    const ui::AccessNode* n = testing::last_matching(ctx, [&](const ui::AccessNode& node) {
      return node.name && node.name->starts_with(label);
    });
    return n ? std::optional(*n) : std::nullopt;
  };
  walk("modern guides", {"View", "Guides"}, "Clear Guides", [&](ui::Context& ctx) {
    show = row(ctx, "Show Guides");
    clear = row(ctx, "Clear Guides");
  });
  ASSERT_TRUE(show.has_value());
  ASSERT_TRUE(clear.has_value());
  EXPECT_FALSE(show->disabled);
  EXPECT_EQ(show->description,
            std::optional<std::string>("Show the guides pulled from the rulers"));
  EXPECT_TRUE(clear->disabled);
  EXPECT_EQ(clear->description, refusal) << "never the description of a row that cannot run";
}

TEST_F(MenusGui, EditBarButtonsRunTheirActionsAndTheCrumbsLeaveSymbols) {
  start(prefs::WorkspaceKind::Classic);
  const bool clip = app->settings().prefs.stage_view.classic.clip_to_stage;
  std::optional<ui::AccessNode> rotation;
  // The walk's only step clicks the clip button, and the rotation button is the row waited for.
  // One run thus covers both the flipped preference and the greyed button with its reason.
  walk("edit bar clip", {"Clip content outside the stage"}, "Reset stage rotation",
       [&](ui::Context& ctx) { rotation = *ctx.access().find("Reset stage rotation"); });
  EXPECT_EQ(app->settings().prefs.stage_view.classic.clip_to_stage, !clip);
  ASSERT_TRUE(rotation.has_value());
  EXPECT_TRUE(rotation->disabled);
  EXPECT_EQ(
      rotation->description,
      "The stage is not rotated (View \u203a Rotate View rotates it); this resets the rotation.");

  app->enter_symbol(core::SymbolId{30});
  ASSERT_FALSE(app->active_doc().edit_context.is_root());
  std::optional<ui::AccessNode> symbol_icon;
  // The empty path sends no pointer events: the icon has to show just because a symbol is being
  // edited.
  walk("edit bar symbol icon", {}, "Symbol",
       [&](ui::Context& ctx) { symbol_icon = *ctx.access().find("Symbol"); });
  ASSERT_TRUE(symbol_icon.has_value());
  EXPECT_EQ(symbol_icon->role, ui::Role::Image);
  std::vector<std::string> crumbs;
  // Scene 1 is both the crumb that is clicked and the row waited for, since it stays in the bar
  // after the symbol is left. crumbs starts out empty, so a callback that never ran fails the
  // comparison as well.
  walk("edit bar crumbs", {"Scene 1"}, "Scene 1", [&](ui::Context& ctx) {
    crumbs = {ctx.access().find("Back to the parent timeline") == nullptr ? "no back button"
                                                                          : "back button"};
  });
  EXPECT_EQ(crumbs, std::vector<std::string>{"no back button"});
  EXPECT_TRUE(app->active_doc().edit_context.is_root());
}

struct SymbolPickerGui : testing::WindowTest {};

TEST_F(SymbolPickerGui, TheCurrentSymbolIsTickedAndOnlyAnotherOneIsPicked) {
  const classic::SymbolPickerEntry entries[] = {{core::SymbolId{30}, "Ball"},
                                                {core::SymbolId{50}, "Dot"}};
  // Symbol 30, Ball, is the current one in every row. Clicking Dot reports 50, while clicking Ball
  // reports nothing, and the popup closes in both cases; each is tried in both styles.
  const struct {
    const char* click;
    std::optional<core::SymbolId> picked;
    bool classic;
  } rows[] = {{"Dot", core::SymbolId{50}, false},
              {"Ball", std::nullopt, false},
              {"Dot", core::SymbolId{50}, true},
              {"Ball", std::nullopt, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.click) +
                 (row.classic ? " in the Classic rows" : " in the plain rows"));
    std::optional<core::SymbolId> picked;
    std::optional<ui::Vec2> at;
    std::optional<bool> ball_ticked;
    bool open_after = true;
    const ui::Id popup = ui::make_id("picker_test_popup");
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      if (at) testing::click_in_frames(frame, in, *at, 5);
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      classic::apply_classic_style(ctx, row.classic);
      testing::begin_test_panel(ctx, "picker_panel", ui::ScreenRect{{0, 0}, {400, 300}});
      // Opened in one frame only: opening it in each frame would bring it back after the click and
      // hide whether the click closed it.
      if (frame == 1) widgets::open_popup(popup);
      const bool open = widgets::begin_popup(popup);
      if (open) {
        // The list writes the chosen symbol to picked, which stays empty when the current one is
        // clicked.
        classic::symbol_picker_list(ctx, 200, {entries, core::SymbolId{30}, 160, picked});
        widgets::end_popup();
      }
      testing::end_test_panel(ctx);
      // The rows are looked up once the popup has had frames to lay itself out. The click is
      // scripted for frame 5, and whether the popup is still open is read in frame 9.
      if (frame == 3) {
        if (const ui::AccessNode* n = ctx.access().find(row.click)) at = centre_of(*n);
        if (const ui::AccessNode* n = ctx.access().find("Ball"); n != nullptr && n->toggled) {
          ball_ticked = *n->toggled == ui::Toggled::True;
        }
      }
      if (frame == 9) open_after = open;
      return frame < 9;
    };
    run("symbol picker", script);
    // Comparing the optional with true also fails when the Ball row was not found or had no
    // toggled state.
    EXPECT_EQ(ball_ticked, true);
    EXPECT_EQ(picked, row.picked);
    EXPECT_FALSE(open_after) << "a click closes the popup";
  }
}

struct ToolFlyoutGui : testing::WindowTest {};

TEST_F(ToolFlyoutGui, RowsNameEachToolWithItsKeysAndAClickChoosesOne) {
  const tools::ToolKind tools[] = {tools::ToolKind::Rectangle, tools::ToolKind::Oval,
                                   tools::ToolKind::Polygon};
  // Oval has two bindings, and its row lists both in this order, \"O, Shift+O\"; the second flag
  // of a Shortcut is the one that stands for Shift. Polygon has none, so its row is named
  // \"PolyStar Tool\" with no keys after it.
  const keymap::Keymap keymap{
      keymap::KeyBinding{actions::MenuCommand::tool(tools::ToolKind::Rectangle),
                         keymap::Shortcut{false, false, false, ui::Key::R}},
      keymap::KeyBinding{actions::MenuCommand::tool(tools::ToolKind::Oval),
                         keymap::Shortcut{false, false, false, ui::Key::O}},
      keymap::KeyBinding{actions::MenuCommand::tool(tools::ToolKind::Oval),
                         keymap::Shortcut{false, true, false, ui::Key::O}}};
  std::optional<tools::ToolKind> choice;
  std::optional<ui::Vec2> at;
  std::optional<ui::AccessNode> oval;
  std::optional<bool> rectangle_selected;
  bool polystar_shown = false;
  bool open_after = true;
  const ui::Id popup = ui::make_id("flyout_test_popup");
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) {
    if (at) testing::click_in_frames(frame, in, *at, 5);
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    classic::apply_classic_style(ctx, true);
    testing::begin_test_panel(ctx, "flyout_panel", ui::ScreenRect{{0, 0}, {400, 300}});
    if (frame == 1) widgets::open_popup(popup);
    const bool open = widgets::begin_popup(popup);
    if (open) {
      // Rectangle is passed as the current tool and must be the marked row; the clicked tool comes
      // back through choice.
      classic::classic_tool_flyout_menu(ctx, tools, keymap, tools::ToolKind::Rectangle, choice);
      widgets::end_popup();
    }
    testing::end_test_panel(ctx);
    // The position is taken from the Oval row's own bounds. If its name did not match, at would
    // stay empty, no click would be sent, and the assertion after the run would fail.
    if (frame == 3) {
      if (const ui::AccessNode* n = ctx.access().find("Oval Tool O, Shift+O")) {
        oval = *n;
        at = centre_of(*n);
      }
      if (const ui::AccessNode* n = ctx.access().find("Rectangle Tool R");
          n != nullptr && n->toggled) {
        rectangle_selected = *n->toggled == ui::Toggled::True;
      }
      polystar_shown = ctx.access().find("PolyStar Tool") != nullptr;
    }
    if (frame == 9) open_after = open;
    return frame < 9;
  };
  run("tool flyout", script);
  ASSERT_TRUE(oval.has_value());
  EXPECT_TRUE(polystar_shown);
  EXPECT_NEAR(oval->bounds.bottom - oval->bounds.top, 24, 0.5);
  EXPECT_EQ(rectangle_selected, true) << "the flyout's current tool is marked";
  EXPECT_EQ(choice, tools::ToolKind::Oval);
  EXPECT_FALSE(open_after) << "a click closes the flyout";
}

// Each kind of menu row, alone in a menu, in the Classic look and the plain (Modern) one: a menu
// sizes itself to its rows, so each row must ask for its text's width. Two rows of a kind, with
// labels wider than a menu opens, one menu after another in one window.
struct MenuRowKindsGui : testing::WindowTest {};

TEST_F(MenuRowKindsGui, AMenuOfOneKindOfRowIsAsWideAsItsLabels) {
  using Draw = std::function<void(ui::Context&, const std::string&)>;
  const struct {
    const char* name;
    Draw draw;
  } kinds[] = {
      {"label rows",
       [](ui::Context& ctx, const std::string& l) { classic::menu_label_row(ctx, l); }},
      {"menu rows",
       [](ui::Context& ctx, const std::string& l) {
         const ui::Response r = classic::menu_row(ctx, classic::MenuRow{{}, l, std::nullopt});
         // Describes the row under its label, which is how the test finds it in the accessibility
         // tree to read its bounds.
         widgets::widget_info_menu_item(ctx, r, l, true);
       }},
      {"rows with a shortcut",
       [](ui::Context& ctx, const std::string& l) {
         const ui::Response r =
             classic::menu_row(ctx, classic::MenuRow{{}, l, std::string_view("Ctrl+Shift+F12")});
         widgets::widget_info_menu_item(ctx, r, l, true);
       }},
      {"entry rows",
       [](ui::Context& ctx, const std::string& l) {
         (void)menu_entry_row(ctx, l, std::nullopt, check_off, std::nullopt, std::nullopt);
       }},
      {"check rows",
       [](ui::Context& ctx, const std::string& l) {
         bool on = true;
         (void)classic::checkable_menu_item(ctx, on, l);
       }},
      {"radio rows",
       [](ui::Context& ctx, const std::string& l) {
         (void)classic::classic_radio_menu_row(ctx, false, l);
       }},
      {"submenu rows",
       [](ui::Context& ctx, const std::string& l) {
         // The end call belongs to a begin that returned true. The script sends no pointer events,
         // so what is measured is the row itself and not an opened submenu.
         if (classic::begin_submenu_row(ctx, ui::make_id("kinds_submenu", l), l))
           classic::end_submenu_row();
       }},
      {"toolkit rows",
       [](ui::Context& ctx, const std::string& l) {
         (void)widgets::menu_item(ctx, ui::make_id("kinds_item", l), l, std::string("Ctrl+K"),
                                  std::nullopt, true);
       }},
      {"toolkit rows that stay open",
       [](ui::Context& ctx, const std::string& l) {
         (void)widgets::menu_item(ctx, ui::make_id("kinds_item", l), l, std::nullopt, false, true,
                                  false);
       }},
      {"check boxes",
       [](ui::Context& ctx, const std::string& l) {
         bool on = false;
         (void)widgets::classic_checkbox(ctx, on, l);
       }},
  };
  constexpr int slot_frames = 6;  // opened in a slot's first frame, read in its fourth
  // The two labels differ so that each row can be found by its own text and gets its own id where
  // the id is made from the label.
  const std::array<std::string, 2> labels{"A row whose label is wider than a menu opens, first",
                                          "A row whose label is wider than a menu opens, second"};
  for (const bool classic_look : {true, false}) {
    struct Read {
      std::string kind;
      std::array<std::optional<ui::AccessNode>, 2> rows;
      std::array<float, 2> text_widths{};
    };
    std::vector<Read> reads;
    std::optional<ui::WindowImage> labels_picture;
    testing::FrameScript script;
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
      // Each kind gets a slot of six frames: frames 1 to 6 are kind 0, frame 7 opens kind 1, and
      // the run ends once k passes the last kind. A frame 0 would give k = 0 and in_slot = -1,
      // which neither opens nor reads a menu.
      const std::size_t k = static_cast<std::size_t>((frame - 1) / slot_frames);
      const int in_slot = (frame - 1) % slot_frames;
      if (k >= std::size(kinds)) return false;
      classic::apply_classic_style(ctx, classic_look);
      testing::begin_test_panel(ctx, "row_kinds_panel", ui::ScreenRect{{0, 0}, {900, 500}});
      // The id is made from the kind's name, so each kind has a popup of its own and takes over no
      // state from the one before it.
      const ui::Id popup = ui::make_id("row_kinds_popup", kinds[k].name);
      if (in_slot == 0) widgets::open_popup(popup);
      if (classic::begin_classic_menu(ctx, popup)) {
        for (const std::string& l : labels) kinds[k].draw(ctx, l);
        classic::end_classic_menu(ctx);
      }
      testing::end_test_panel(ctx);
      // Read in the fourth frame rather than the first, so that the menu has had frames to take
      // the width its rows ask for.
      if (in_slot == 3) {
        Read read{kinds[k].name, {}, {}};
        for (std::size_t i = 0; i < labels.size(); ++i) {
          if (const ui::AccessNode* n = ctx.access().find(labels[i])) read.rows[i] = *n;
          // Measured with the context of the same frame, so that the widths and the bounds rest on
          // the same fonts and style.
          read.text_widths[i] = widgets::text_width(ctx, labels[i]);
        }
        reads.push_back(std::move(read));
        // Only the first kind, the label rows, is pictured; the slots of the other kinds follow,
        // so the run goes on long enough for the picture to arrive.
        if (k == 0)
          wf.request_screenshot([&](ui::WindowImage image) { labels_picture = std::move(image); });
      }
      return true;
    };
    run(classic_look ? "menu row kinds, Classic" : "menu row kinds, plain", script);
    // Each kind must have been read once; a run that ended early would otherwise leave kinds
    // unchecked.
    ASSERT_EQ(reads.size(), std::size(kinds));
    for (const Read& read : reads) {
      SCOPED_TRACE(read.kind + (classic_look ? " in the Classic look" : " in the plain look"));
      for (std::size_t i = 0; i < labels.size(); ++i) {
        ASSERT_TRUE(read.rows[i].has_value()) << labels[i];
        const auto& b = read.rows[i]->bounds;
        // A lower limit only: a row may be wider, as one with a shortcut or a check-mark column
        // needs to be, but never narrower than its text.
        EXPECT_GE(b.right - b.left, read.text_widths[i]) << "the row asks for its label's width";
      }
    }
    // The menu of labels, looked at: its fill runs past the end of each label's text.
    ASSERT_TRUE(labels_picture.has_value());
    keep_menu_shot(classic_look ? "classic menu of labels" : "modern menu of labels",
                   *labels_picture);
    const float label_left = classic_look ? 30.0f : 0.0f;  // after the Classic check-mark column
    for (std::size_t i = 0; i < labels.size(); ++i) {
      SCOPED_TRACE(labels[i]);
      // The front entry is kind 0, the one in the picture. Reading its rows directly is sound
      // because the loop above has already asserted that each was found.
      const ui::AccessNode& node = *reads.front().rows[i];
      expect_text_shows_whole(*labels_picture,
                              ShownRow{node, static_cast<float>(node.bounds.left) + label_left +
                                                 reads.front().text_widths[i]});
    }
  }
}

}  // namespace
}  // namespace kinu::app
