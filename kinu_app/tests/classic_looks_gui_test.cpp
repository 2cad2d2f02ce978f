// The Classic looks read back from the pixels of the studio's own window, in the dark and the
// light theme: the tools panel's three separator lines and fill chip, a Classic tooltip, a Classic
// menu's separator and shadow, a hovered title of the menu bar, the Swap Symbol popup's fill,
// outline, check mark, hovered row and shadow, the Looping strip's segment lines and current
// glyph, and the Classic scroll bar, which floats over its list, thin while the pointer is away and
// full width on it. Pictures go to the folder KINU_LOOKS_SHOTS names, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "actions/menu_command.hpp"
#include "app/app.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/window_services.hpp"
#include "classic/menus.hpp"
#include "doc/session.hpp"
#include "env_var.hpp"
#include "panels_classic/tools_panel_groups.hpp"
#include "png_file.hpp"
#include "studio_prefs.hpp"
#include "tools/tool_state.hpp"
#include "tween_scene.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "looks_pixels.hpp"
#include "ui_harness.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

// Its own namespace: its helpers share names with other window tests'.
namespace kinu::app::looks_gui {
namespace {

using testing::distance;
using testing::Rgb;
using testing::save_picture;
using testing::text_of;

constexpr int settle_frames = 6;

// What the pointer does before the picture: a click on a widget, or a rest on it.
struct Action {
  std::string name;
  std::optional<ui::Role> role = ui::Role::Button;
  bool rest = false;
  bool past_hover_delay = false;  // the rest lasts until a tooltip shows
};

// Waits past the hover delay of the style in force, with a few frames for the tooltip to show.
testing::Step past_hover_delay() {
  auto since = std::make_shared<double>(-1);
  return {"a rest past the hover delay",
          [since](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
            if (*since < 0) *since = ctx.time();
            if (ctx.time() - *since < ctx.style().tooltip_delay_secs + 0.4) return std::nullopt;
            return testing::StepPlan{}.after(2);
          }};
}

testing::Step act(const Action& a) {
  return {"'" + a.name + "'",
          [a](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
            const ui::AccessNode* n = ctx.access().find(a.name, a.role);
            if (n == nullptr) return std::nullopt;
            const ui::Vec2 at = testing::centre_of(*n);
            testing::StepPlan plan;
            if (a.rest) {
              plan.then({testing::move_to(at)});
            } else {
              plan.click(at);
            }
            return plan.after(4);
          }};
}

struct ClassicLooksGui : testing::WindowTest {
  testing::TempConfigDir config{"classic_looks_gui"};
  App app{testing::classic_studio_prefs()};

  void SetUp() override {
    testing::WindowTest::SetUp();
    core::Document doc = testing::tween_scene();
    // A second symbol, so that the Swap popup has a row besides the current one.
    auto star = std::make_shared<core::SymbolDef>(*doc.symbols.at(core::SymbolId{30}));
    star->id = core::SymbolId{60};
    star->name = "Star";
    doc.symbols.emplace(star->id, star);
    app.add_document(std::move(doc));
    app.active_doc_mut().active_layer_id = core::LayerId{1};
  }

  // The actions in order, then `look` at the tree, and the picture of the window.
  bool play(const std::string& shot, const std::vector<Action>& actions,
            const std::function<void(ui::Context&)>& look,
            std::optional<ui::WindowImage>& picture) {
    // A new window's context holds no look yet: the theme and the Classic chrome apply again.
    app.services().applied_visuals.reset();
    testing::StepScript script;
    for (const Action& a : actions) {
      script.steps.push_back(act(a));
      if (a.past_hover_delay) script.steps.push_back(past_hover_delay());
    }
    script.steps.push_back(testing::check_step(look, 1));
    script.steps.push_back(testing::picture_step(
        shot, [&picture](ui::WindowImage image) { picture = std::move(image); }, 1));
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      return true;
    };
    script.first = settle_frames;
    script.patience = 200;  // a rest waits for the hover delay
    const bool played = run_steps(shot.c_str(), script).all(script);
    if (picture) save_picture(shot, *picture);
    return played;
  }
};

float mid_y(const ui::AccessNode& n) {
  return static_cast<float>((n.bounds.top + n.bounds.bottom) / 2);
}
float mid_x(const ui::AccessNode& n) {
  return static_cast<float>((n.bounds.left + n.bounds.right) / 2);
}

TEST_F(ClassicLooksGui, TheClassicChromeShowsItsColoursLinesAndShadowsInBothThemes) {
  const keymap::Keymap& keys = app.settings().keymap;
  using tools::ToolKind;
  // The separators follow these groups' buttons.
  const std::array<std::array<ToolKind, 2>, 3> separated{
      {{ToolKind::FreeTransform, ToolKind::Brush},
       {ToolKind::Pencil, ToolKind::Pen},
       {ToolKind::Eyedropper, ToolKind::Hand}}};
  for (const bool dark : {true, false}) {
    const std::string theme = dark ? "_dark" : "_light";
    SCOPED_TRACE(theme);
    app.settings().prefs.dark_theme = dark;
    app.views().tool_state.tool = ToolKind::Selection;
    app.active_doc_mut().selection = {core::ElementId{13}};

    // The tools panel: each separator a line of the Part's colour, 32 points long, in the gap
    // between the buttons.
    {
      std::vector<std::array<ui::AccessNode, 2>> pairs;
      std::optional<ui::WindowImage> picture;
      ASSERT_TRUE(play(
          "tools_separators" + theme, {},
          [&](ui::Context& ctx) {
            for (const auto& [above, below] : separated) {
              const ui::AccessNode* a =
                  ctx.access().find(panels_classic::tool_label_with_shortcuts(keys, above));
              const ui::AccessNode* b =
                  ctx.access().find(panels_classic::tool_label_with_shortcuts(keys, below));
              if (a != nullptr && b != nullptr) pairs.push_back({*a, *b});
            }
          },
          picture));
      ASSERT_EQ(pairs.size(), 3u);
      ASSERT_TRUE(picture.has_value());
      const testing::Pixels px{*picture};
      const Rgb line = dark ? Rgb{43, 43, 43} : Rgb{205, 205, 205};
      for (const auto& [above, below] : pairs) {
        SCOPED_TRACE(*above.name);
        const float x = mid_x(above);
        const Rgb panel = px.at(x, static_cast<float>(above.bounds.bottom) + 0.5f);
        std::vector<float> drawn;
        for (float y = static_cast<float>(above.bounds.bottom) + 0.5f;
             y < static_cast<float>(below.bounds.top); y += 1) {
          if (px.at(x, y) != panel) drawn.push_back(y);
        }
        EXPECT_EQ(drawn.size(), 1u) << "one row of pixels between the buttons";
        if (drawn.empty()) continue;
        EXPECT_EQ(text_of(px.at(x, drawn[0])), text_of(line));
        int length = 0;
        for (float dx = -24; dx <= 24; dx += 1) length += px.at(x + dx, drawn[0]) == line ? 1 : 0;
        EXPECT_EQ(length, 32);
      }
    }

    // The fill chip's 1-point outline on one column of pixels.
    {
      std::optional<ui::AccessNode> chip;
      std::optional<ui::WindowImage> picture;
      ASSERT_TRUE(play(
          "fill_chip" + theme, {},
          [&](ui::Context& ctx) {
            if (const ui::AccessNode* n = ctx.access().find("Fill Color")) chip = *n;
          },
          picture));
      ASSERT_TRUE(chip.has_value() && picture.has_value());
      const testing::Pixels px{*picture};
      EXPECT_EQ(text_of(px.at(static_cast<float>(chip->bounds.left) + 0.5f, mid_y(*chip))),
                text_of(dark ? Rgb{205, 205, 205} : Rgb{80, 80, 80}))
          << "the chip's outline";
    }

    // The Classic tooltip of a tool button: white, its 1-point border in rgb(214,214,214) on one
    // column of pixels.
    {
      const std::string brush = panels_classic::tool_label_with_shortcuts(keys, ToolKind::Brush);
      std::optional<ui::AccessNode> button;
      std::optional<ui::WindowImage> picture;
      ASSERT_TRUE(play(
          "tooltip" + theme, {{brush, ui::Role::Button, true, true}},
          [&](ui::Context& ctx) {
            if (const ui::AccessNode* n = ctx.access().find(brush, ui::Role::Button)) button = *n;
          },
          picture));
      ASSERT_TRUE(button.has_value() && picture.has_value());
      const testing::Pixels px{*picture};
      // The tooltip's left edge lies 12 points right of the pointer, its top 16 below.
      const ui::Vec2 pointer = testing::centre_of(*button);
      const float y = pointer.y + 16 + 8;
      const Rgb white{255, 255, 255};
      std::optional<float> inside;
      for (float x = pointer.x + 8; x < pointer.x + 20 && !inside; x += 1) {
        if (px.at(x, y) == white) inside = x;
      }
      ASSERT_TRUE(inside.has_value()) << "a white tooltip right of the pointer";
      EXPECT_EQ(text_of(px.at(*inside - 1, y)), text_of(Rgb{214, 214, 214})) << "the border";
    }

    // A separator of a Classic menu: one row of rgb(218,218,218) between Redo and Cut.
    {
      std::optional<ui::AccessNode> redo, cut;
      std::optional<ui::WindowImage> picture;
      ASSERT_TRUE(play(
          "menu_separator" + theme, {{"Edit"}},
          [&](ui::Context& ctx) {
            const auto row = [&ctx](std::string_view label) -> std::optional<ui::AccessNode> {
              const ui::AccessNode* n = testing::last_matching(ctx, [&](const ui::AccessNode& a) {
                return a.name && a.name->starts_with(label);
              });
              return n != nullptr ? std::optional(*n) : std::nullopt;
            };
            redo = row("Redo");
            cut = row("Cut");
          },
          picture));
      ASSERT_TRUE(redo.has_value() && cut.has_value() && picture.has_value());
      const testing::Pixels px{*picture};
      const float x = static_cast<float>(redo->bounds.left) + 40;
      const Rgb menu_fill{249, 249, 249};
      std::vector<Rgb> drawn;
      for (float y = static_cast<float>(redo->bounds.bottom) + 0.5f;
           y < static_cast<float>(cut->bounds.top); y += 1) {
        if (px.at(x, y) != menu_fill) drawn.push_back(px.at(x, y));
      }
      ASSERT_EQ(drawn.size(), 1u) << "one row of pixels between the rows";
      EXPECT_EQ(text_of(drawn[0]), text_of(Rgb{218, 218, 218}));
      // The menu's shadow, 3 points down with a 12-point blur, under the menu's lower edge (the
      // first row of its 1-point outline in rgb(229,229,229) below the rows).
      std::optional<float> edge;
      for (float y = static_cast<float>(cut->bounds.bottom); y < 900 && !edge; y += 1) {
        if (px.at(x, y) == Rgb{229, 229, 229}) edge = y;
      }
      ASSERT_TRUE(edge.has_value()) << "the menu's lower edge";
      EXPECT_LE(px.grey(x, *edge + 1) - px.grey(x, *edge + 20), -8) << "the shadow under the menu";
    }

    // A title of the menu bar under the pointer: the bar's hovered fill, not the toolkit's.
    {
      std::optional<ui::AccessNode> title;
      std::optional<ui::WindowImage> picture;
      ASSERT_TRUE(play(
          "menu_title_hovered" + theme, {{"View", ui::Role::Button, true}},
          [&](ui::Context& ctx) {
            if (const ui::AccessNode* n = ctx.access().find("View", ui::Role::Button)) title = *n;
          },
          picture));
      ASSERT_TRUE(title.has_value() && picture.has_value());
      const testing::Pixels px{*picture};
      EXPECT_EQ(text_of(px.at(static_cast<float>(title->bounds.left) + 3, mid_y(*title))),
                text_of(dark ? Rgb{58, 58, 58} : Rgb{236, 236, 236}))
          << "the hovered title's fill";
    }

    // The Swap popup: the theme's option menu frame, not the light Classic menus'.
    for (const bool rest_on_other : {false, true}) {
      std::vector<Action> actions{{"Object"}, {"Swap Symbol", std::nullopt}};
      if (rest_on_other) actions.push_back({"Star", ui::Role::Button, true});
      const std::string shot = (rest_on_other ? "swap_popup_hovered" : "swap_popup") + theme;
      SCOPED_TRACE(shot);
      std::optional<ui::AccessNode> current, other, loop, play_once;
      std::optional<ui::WindowImage> picture;
      ASSERT_TRUE(play(
          shot, actions,
          [&](ui::Context& ctx) {
            const auto row = [](const ui::AccessNode& n) {
              return n.role == ui::Role::Button && n.bounds.bottom - n.bounds.top == 22;
            };
            if (const ui::AccessNode* n = testing::last_named(ctx, "Ball", row)) current = *n;
            if (const ui::AccessNode* n = testing::last_named(ctx, "Star", row)) other = *n;
            const auto segment = [](const ui::AccessNode& n) {
              return n.bounds.bottom - n.bounds.top == 30;
            };
            if (const ui::AccessNode* n = testing::last_named(ctx, "Loop", segment)) loop = *n;
            if (const ui::AccessNode* n = testing::last_named(ctx, "Play Once", segment))
              play_once = *n;
          },
          picture));
      ASSERT_TRUE(current.has_value() && other.has_value()) << "the popup shows both symbols";
      ASSERT_TRUE(picture.has_value());
      const testing::Pixels px{*picture};
      const float right = static_cast<float>(other->bounds.right) - 3;
      if (rest_on_other) {
        EXPECT_EQ(text_of(px.at(right, mid_y(*other))),
                  text_of(dark ? Rgb{53, 64, 77} : Rgb{200, 212, 226}))
            << "the hovered row's fill";
        continue;
      }
      EXPECT_EQ(text_of(px.at(right, mid_y(*other))),
                text_of(dark ? Rgb{47, 47, 47} : Rgb{248, 248, 248}))
          << "the popup's fill";
      // The check mark, anti-aliased: its most saturated pixel comes near the Part's colour.
      const Rgb tick = dark ? Rgb{92, 168, 255} : Rgb{0, 95, 190};
      int nearest = 255;
      for (float dx = 20; dx <= 36; dx += 1) {
        for (float dy = -5; dy <= 5; dy += 1) {
          nearest = std::min(nearest, distance(px.at(static_cast<float>(current->bounds.left) + dx,
                                                     mid_y(*current) + dy),
                                               tick));
        }
      }
      EXPECT_LE(nearest, 40) << "the check mark in " << text_of(tick);
      // The outline, 0.8 wide on the popup's edge, blends with the fill and what lies outside;
      // it is blue only when drawn in the Part's colour.
      int bluest = -255;
      for (float dx = -2; dx <= 1; dx += 1) {
        const Rgb c = px.at(static_cast<float>(other->bounds.left) + dx, mid_y(*other));
        bluest = std::max(bluest, c[2] - c[0]);
      }
      EXPECT_GE(bluest, 60) << "a blue outline on the popup's left edge";
      // The shadow, 3 points down with a 12-point blur, darkens what lies just below the popup.
      const float below = static_cast<float>(other->bounds.bottom);
      const int shade = px.grey(mid_x(*other), below + 2) - px.grey(mid_x(*other), below + 16);
      EXPECT_LE(shade, dark ? -8 : -40) << "the shadow under the popup";

      // The Looping strip under the popup: the 0.8-point line between two segments, and the
      // current mode's glyph in the accent.
      ASSERT_TRUE(loop.has_value() && play_once.has_value()) << "the Looping strip shows";
      EXPECT_EQ(text_of(px.at(static_cast<float>(play_once->bounds.left) + 0.5f,
                              static_cast<float>(play_once->bounds.top) + 6)),
                text_of(dark ? Rgb{109, 109, 109} : Rgb{170, 170, 170}))
          << "the line between two segments";
      const Rgb accent = dark ? Rgb{92, 168, 255} : Rgb{0, 95, 190};
      int nearest_glyph = 255;
      for (float dx = -7; dx <= 7; dx += 1) {
        for (float dy = -7; dy <= 7; dy += 1)
          nearest_glyph = std::min(nearest_glyph,
                                   distance(px.at(mid_x(*loop) + dx, mid_y(*loop) + dy), accent));
      }
      EXPECT_LE(nearest_glyph, 10) << "the current loop mode's glyph in " << text_of(accent);
    }
  }
}

using ClassicScrollGui = testing::WindowTest;

// The Classic scroll style on a list longer than its area: the bar floats over the rows at the
// area's right edge, 3.2 points wide while the pointer is away, 10 while it is on the bar, and at
// 0.6 opacity while it is dragged; the rows give up 6 points of their width for it.
TEST_F(ClassicScrollGui, TheClassicScrollBarFloatsOverTheListInBothThemes) {
  constexpr ui::ScreenRect panel{{0, 0}, {400, 300}};
  constexpr ui::ScreenRect area{{50, 50}, {250, 170}};  // 200 × 120 points
  constexpr ui::Color row_colour = ui::Color::from_rgb(200, 40, 40);
  constexpr ui::Vec2 away{380, 280};
  constexpr ui::Vec2 on_bar{area.max.x - 2, area.min.y + 10};
  constexpr ui::Vec2 dragged_to{area.max.x - 2, area.min.y + 40};
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    std::array<std::optional<ui::WindowImage>, 3> pictures;  // away, on the bar, dragging
    float rows_right = 0;
    testing::FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) {
      if (frame == 2) in.events.push_back(testing::move_to(away));
      if (frame == 8) in.events.push_back(testing::move_to(on_bar));
      if (frame == 14) in.events.push_back(testing::primary(on_bar, true));
      if (frame == 16) in.events.push_back(testing::move_to(dragged_to));
      if (frame == 22) in.events.push_back(testing::primary(dragged_to, false));
    };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame& wf) {
      ctx.set_dark_theme(dark);
      widgets::set_classic_chrome_on(ctx, true);
      testing::begin_test_panel(ctx, "classic_scroll_panel", panel);
      widgets::set_cursor_screen_pos(area.min);
      if (classic::begin_classic_scroll_area(ctx, ui::make_id("classic_scroll_list"),
                                             area.size())) {
        const widgets::SpacingScope tight({0, 0});
        for (int i = 0; i < 20; ++i) {
          const ui::ScreenRect row = widgets::reserve_space({widgets::available_size().x, 20});
          ui::Painter::current(ctx).rect_filled(row, {}, row_colour);
          rows_right = row.max.x;
        }
      }
      classic::end_classic_scroll_area();
      testing::end_test_panel(ctx);
      constexpr std::array<int, 3> picture_frames{6, 12, 20};
      for (std::size_t slot = 0; slot < picture_frames.size(); ++slot) {
        if (frame == picture_frames[slot]) {
          wf.request_screenshot(
              [&pictures, slot](ui::WindowImage i) { pictures[slot] = std::move(i); });
        }
      }
      return frame < 24;
    };
    run("classic_scroll_bar", script);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      ASSERT_TRUE(pictures[i].has_value());
      save_picture(std::string("classic_scroll_") + (dark ? "dark_" : "light_") +
                       std::array{"away", "on_bar", "dragging"}[i],
                   *pictures[i]);
    }
    const Rgb handle = dark ? Rgb{209, 209, 209} : Rgb{150, 150, 150};
    const Rgb track = dark ? Rgb{84, 84, 84} : Rgb{214, 214, 214};
    const Rgb rows{200, 40, 40};
    const float y = on_bar.y;
    EXPECT_FLOAT_EQ(rows_right, area.max.x - 6) << "the rows give up 6 points for the bar";

    const testing::Pixels away_px{*pictures[0]};
    const Rgb beside = away_px.at(area.max.x - 5.5f, y);  // the room set aside, under no bar
    EXPECT_NE(beside, handle);
    EXPECT_NE(beside, rows);
    for (float x = area.max.x - 3; x < area.max.x; x += 1)
      EXPECT_EQ(text_of(away_px.at(x + 0.5f, y)), text_of(handle)) << "x " << x;
    EXPECT_EQ(text_of(away_px.at(area.max.x - 2.5f, area.max.y - 2)), text_of(track))
        << "the track under the handle's end";
    EXPECT_EQ(text_of(away_px.at(area.max.x - 7.5f, y)), text_of(rows));

    const testing::Pixels on_px{*pictures[1]};
    for (float x = area.max.x - 10; x < area.max.x; x += 1)
      EXPECT_EQ(text_of(on_px.at(x + 0.5f, y)), text_of(handle)) << "x " << x;
    EXPECT_EQ(text_of(on_px.at(area.max.x - 10.5f, y)), text_of(rows)) << "the bar floats";

    // Dragged 30 points down, the handle has moved off the top and is drawn at 0.6 over the track
    // at 0.6 over the room beside the rows.
    const testing::Pixels drag_px{*pictures[2]};
    const Rgb dragged = drag_px.at(area.max.x - 2.5f, dragged_to.y);
    Rgb expected{};
    for (int c = 0; c < 3; ++c) {
      const double under = 0.6 * track[c] + 0.4 * beside[c];
      expected[c] = static_cast<int>(0.6 * handle[c] + 0.4 * under + 0.5);
    }
    EXPECT_LE(distance(dragged, expected), 2)
        << "seen " << text_of(dragged) << ", expected " << text_of(expected);
    const Rgb top = drag_px.at(area.max.x - 2.5f, area.min.y + 1);
    EXPECT_NE(top, dragged) << "the handle left the top of the track";
  }
}

}  // namespace
}  // namespace kinu::app::looks_gui
