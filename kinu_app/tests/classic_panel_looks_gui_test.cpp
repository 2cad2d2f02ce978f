// The Classic properties panel's looks read back from the pixels of the studio's own window, in
// the dark and the light theme: the tab strip's pills, labels and bars, the square buttons in each
// state with the bar under their row, the sections' bars and titles, the caps and joins segments
// (enabled and disabled), the proportion lock, the option menus' frame, the Layer Properties
// window, the tween note, the frame rate error, the colour picker's channel circles and the
// Transform panel's Constrain switch; the sizes of the slider row's knob and track, the lock's
// bracket, an Align button and Remove Tween; and where the option menus, the Swap popup and a
// tool flyout open beside their button. Pictures go to the folder KINU_LOOKS_SHOTS names, to look
// at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/window_services.hpp"
#include "doc/session.hpp"
#include "env_var.hpp"
#include "panels_classic/tools_panel_groups.hpp"
#include "png_file.hpp"
#include "studio_prefs.hpp"
#include "tools/tool_state.hpp"
#include "tween_scene.hpp"
#include "ui/access.hpp"
#include "ui/style.hpp"
#include "looks_pixels.hpp"
#include "ui_harness.hpp"

// Its own namespace: its helpers share names with other window tests'.
namespace kinu::app::panel_looks_gui {
namespace {

using testing::distance;
using testing::Rgb;
using testing::text_of;

constexpr int settle_frames = 6;

Rgb grey(int g) { return {g, g, g}; }
Rgb by_theme(bool dark, Rgb d, Rgb l) { return dark ? d : l; }

// The colour `cover` of `top` over `under`, as a pixel shows a line thinner than itself.
Rgb over(Rgb top, Rgb under, double cover) {
  Rgb out{};
  for (int c = 0; c < 3; ++c)
    out[c] = static_cast<int>(cover * top[c] + (1 - cover) * under[c] + 0.5);
  return out;
}

// How far text drawn in `ink` over `under` covers its most covered pixel in the box (x0, y0)–(x1,
// y1): the pixels on the way from `under` to `ink` are looked at, others (edges of other things)
// are not. Text in another colour shows no pixel on that way or one past its end.
double ink_cover(const testing::Pixels& px, float x0, float y0, float x1, float y1, Rgb under,
                 Rgb ink) {
  int span = 0, channel = 0;
  for (int k = 0; k < 3; ++k) {
    if (std::abs(ink[k] - under[k]) > span) {
      span = std::abs(ink[k] - under[k]);
      channel = k;
    }
  }
  if (span == 0) return 0;
  double most = 0;
  for (float y = y0; y <= y1; y += 1) {
    for (float x = x0; x <= x1; x += 1) {
      const Rgb c = px.at(x, y);
      const double t = double(c[channel] - under[channel]) / (ink[channel] - under[channel]);
      if (t <= 0 || distance(c, over(ink, under, std::min(t, 1.0))) > 6) continue;
      most = std::max(most, t);
    }
  }
  return most;
}

// The pixel of the box (x0, y0)–(x1, y1) nearest to `want`, and how near it is: text and thin
// lines reach their colour only where they cover a whole pixel.
struct Nearest {
  Rgb seen{};
  int off = 255;
};
Nearest nearest_in(const testing::Pixels& px, float x0, float y0, float x1, float y1, Rgb want) {
  Nearest best;
  for (float y = y0; y <= y1; y += 1) {
    for (float x = x0; x <= x1; x += 1) {
      const Rgb c = px.at(x, y);
      if (distance(c, want) < best.off) best = {c, distance(c, want)};
    }
  }
  return best;
}

float mid_x(const ui::AccessNode& n) {
  return static_cast<float>((n.bounds.left + n.bounds.right) / 2);
}
float mid_y(const ui::AccessNode& n) {
  return static_cast<float>((n.bounds.top + n.bounds.bottom) / 2);
}
float left_of(const ui::AccessNode& n) { return static_cast<float>(n.bounds.left); }
float right_of(const ui::AccessNode& n) { return static_cast<float>(n.bounds.right); }
float top_of(const ui::AccessNode& n) { return static_cast<float>(n.bounds.top); }
float bottom_of(const ui::AccessNode& n) { return static_cast<float>(n.bounds.bottom); }

// What the pointer does before the picture: a click on a widget, a right-click, or a rest on it.
struct Action {
  std::string name;
  std::optional<ui::Role> role = ui::Role::Button;
  enum Kind { Click, RightClick, Rest } kind = Click;
  bool prefix = false;  // the name may end with a shortcut
  // Where the pointer goes, from the widget's top left; its middle when none.
  std::optional<ui::Vec2> at;
  // Typed after the click; a click elsewhere then ends the edit.
  std::optional<std::string> typed;
};

// A label is named by its text, which it holds as its value.
bool named(const ui::AccessNode& n, std::string_view name, bool prefix) {
  const std::optional<std::string>& text = n.role == ui::Role::Label ? n.value : n.name;
  return text && (prefix ? text->starts_with(name) : *text == name);
}

testing::Step act(const Action& a) {
  return {"'" + a.name + "'",
          [a](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
            const ui::AccessNode* n = testing::last_matching(ctx, [&a](const ui::AccessNode& x) {
              return named(x, a.name, a.prefix) && (!a.role || x.role == a.role);
            });
            if (n == nullptr) return std::nullopt;
            const ui::Vec2 at = a.at ? ui::Vec2{static_cast<float>(n->bounds.left) + a.at->x,
                                                static_cast<float>(n->bounds.top) + a.at->y}
                                     : testing::centre_of(*n);
            testing::StepPlan plan;
            if (a.kind == Action::Rest) {
              plan.then({testing::move_to(at)});
            } else if (a.kind == Action::RightClick) {
              plan.then({testing::move_to(at), testing::secondary(at, true)})
                  .then({testing::secondary(at, false)});
            } else {
              plan.click(at);
            }
            // A click 150 points below the field, on the panel's empty part, ends the edit.
            if (a.typed) plan.then({testing::typed(*a.typed)}).click({at.x, at.y + 150});
            return plan.after(4);
          }};
}

// The widgets a picture is read at: by name (or the start of it, when the name may end with a
// shortcut), the last drawn of that role (any role when none).
struct Wanted {
  std::string name;
  std::optional<ui::Role> role;
  bool prefix = false;
};
using Found = std::map<std::string, ui::AccessNode>;

struct ClassicPanelLooksGui : testing::WindowTest {
  testing::TempConfigDir config{"classic_panel_looks_gui"};
  App app{testing::classic_studio_prefs()};
  ui::Color panel_fill;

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

  void scene(bool dark, tools::ToolKind tool, std::vector<core::ElementId> selection) {
    app.settings().prefs.dark_theme = dark;
    app.views().tool_state.tool = tool;
    app.active_doc_mut().selection = std::move(selection);
  }

  // The actions in order, then the wanted widgets and the picture of the window, saved as
  // {shot}.png into KINU_LOOKS_SHOTS when that is set; false when a widget never showed.
  bool play(const std::string& shot, const std::vector<Action>& actions,
            const std::vector<Wanted>& wanted, Found& found,
            std::optional<ui::WindowImage>& picture) {
    // A new window's context holds no look yet: the theme and the Classic chrome apply again.
    app.services().applied_visuals.reset();
    testing::StepScript script;
    for (const Action& a : actions) script.steps.push_back(act(a));
    script.steps.push_back(testing::check_step(
        [&](ui::Context& ctx) {
          panel_fill = ctx.style().visuals.panel_fill;
          for (const Wanted& w : wanted) {
            const ui::AccessNode* n = testing::last_matching(ctx, [&w](const ui::AccessNode& x) {
              return named(x, w.name, w.prefix) && (!w.role || x.role == w.role);
            });
            if (n != nullptr) found[w.name] = *n;
          }
        },
        1));
    script.steps.push_back(testing::picture_step(
        shot, [&picture](ui::WindowImage image) { picture = std::move(image); }, 1));
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app.update(ctx, wf);
      return true;
    };
    script.first = settle_frames;
    const bool played = run_steps(shot.c_str(), script).all(script);
    if (const char* dir = std::getenv("KINU_LOOKS_SHOTS"); dir != nullptr && picture) {
      EXPECT_TRUE(testing::write_png_file(std::filesystem::path(dir) / (shot + ".png"), *picture));
    }
    for (const Wanted& w : wanted) EXPECT_TRUE(found.contains(w.name)) << w.name << " shows";
    return played && picture.has_value();
  }
};

// How much ink drawn in `ink` over `under` the pixels from (x0, y0) to (x1, y1), one column or
// one row, hold together: the points of a line's width that the path crosses.
double ink_across(const testing::Pixels& px, float x0, float y0, float x1, float y1, Rgb under,
                  Rgb ink) {
  int span = 0, channel = 0;
  for (int k = 0; k < 3; ++k) {
    if (std::abs(ink[k] - under[k]) > span) {
      span = std::abs(ink[k] - under[k]);
      channel = k;
    }
  }
  if (span == 0) return 0;
  double sum = 0;
  for (float y = y0; y <= y1; y += 1) {
    for (float x = x0; x <= x1; x += 1) {
      const Rgb c = px.at(x, y);
      const double t = double(c[channel] - under[channel]) / (ink[channel] - under[channel]);
      if (t <= 0 || distance(c, over(ink, under, std::min(t, 1.0))) > 6) continue;
      sum += std::min(t, 1.0);
    }
  }
  return sum;
}

// Rows of one column of pixels from y0 to y1 that hold exactly `want`.
int rows_of(const testing::Pixels& px, float x, float y0, float y1, Rgb want) {
  int n = 0;
  for (float y = y0; y <= y1; y += 1) n += px.at(x, y) == want ? 1 : 0;
  return n;
}

TEST_F(ClassicPanelLooksGui, TheTabStripShowsItsSegmentsLabelsAndBarsInBothThemes) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // Nothing selected, the Selection tool and no frame selection: Doc is chosen, the other three
    // are dimmed; the pointer rests on Frame.
    scene(dark, tools::ToolKind::Selection, {});
    Found at;
    std::optional<ui::WindowImage> picture;
    ASSERT_TRUE(play(std::string("tab_strip_") + (dark ? "dark" : "light"),
                     {{"Frame", ui::Role::Button, Action::Rest}},
                     {{"Tool", ui::Role::Button},
                      {"Object", ui::Role::Button},
                      {"Frame", ui::Role::Button},
                      {"Doc", ui::Role::Button}},
                     at, picture));
    const testing::Pixels px{*picture};
    const ui::AccessNode& doc = at["Doc"];
    const ui::AccessNode& frame = at["Frame"];
    // The fills, 24 points left of the segment's middle: inside the 28-point high pill, clear of
    // the label.
    EXPECT_EQ(text_of(px.at(mid_x(doc) - 24, mid_y(doc))),
              text_of(by_theme(dark, grey(85), grey(206))))
        << "the chosen segment's fill";
    EXPECT_EQ(text_of(px.at(mid_x(frame) - 24, mid_y(frame))),
              text_of(by_theme(dark, grey(62), grey(226))))
        << "the hovered segment's fill";
    // The chosen pill: 59.2 wide (the segments are wider than 62.4) and 28 high, read above the
    // label and clear of its rounded corners.
    const Rgb pill = by_theme(dark, grey(85), grey(206));
    const Rgb beside = px.at(mid_x(doc) - 40, mid_y(doc) - 10);
    int full = 0, touched = 0;
    for (float x = mid_x(doc) - 40; x <= mid_x(doc) + 40; x += 1) {
      full += px.at(x, mid_y(doc) - 10) == pill ? 1 : 0;
      touched += px.at(x, mid_y(doc) - 10) != beside ? 1 : 0;
    }
    // 59.2 points: 58 whole columns and the ones its anti-aliased edges cover in part.
    EXPECT_EQ(full, 58) << "the chosen pill's width";
    EXPECT_GE(touched, 60) << "the chosen pill's width";
    EXPECT_LE(touched, 61) << "the chosen pill's width";
    EXPECT_EQ(rows_of(px, mid_x(doc) - 24, mid_y(doc) - 20, mid_y(doc) + 20, pill), 28)
        << "the chosen pill's height";
    // The 1.6-point bar on the edge of Object and Frame, 25.6 points high.
    const Rgb bar = by_theme(dark, grey(100), grey(170));
    const float edge = right_of(at["Object"]);
    int columns = 0;
    for (float x = edge - 1.5f; x <= edge + 1.5f; x += 1) columns += px.at(x, mid_y(frame)) == bar;
    EXPECT_GE(columns, 1) << "the bar between two segments in " << text_of(bar);
    EXPECT_LE(columns, 2);
    int rows = 0;
    for (float x = edge - 1.5f; x <= edge + 1.5f; x += 1)
      rows = std::max(rows, rows_of(px, x, mid_y(frame) - 16, mid_y(frame) + 16, bar));
    EXPECT_NEAR(rows, 25.6, 1) << "the bar's height";
    // The labels, anti-aliased: their stems cover about three quarters of a pixel at most.
    const auto label = [&](const ui::AccessNode& n, Rgb ink) {
      const Rgb under = px.at(mid_x(n) - 24, mid_y(n));
      return ink_cover(px, mid_x(n) - 20, mid_y(n) - 6, mid_x(n) + 20, mid_y(n) + 6, under, ink);
    };
    const double chosen = label(doc, by_theme(dark, grey(255), grey(15)));
    EXPECT_GE(chosen, 0.6) << "the chosen label";
    EXPECT_LE(chosen, 1.0) << "the chosen label";
    const double dim = label(at["Tool"], by_theme(dark, grey(110), grey(150)));
    EXPECT_GE(dim, 0.6) << "a dimmed label";
    EXPECT_LE(dim, 1.0) << "a dimmed label";
  }
}

TEST_F(ClassicPanelLooksGui, SquareButtonsAndSectionsShowTheirFillsBordersAndBarsInBothThemes) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The Doc tab: Snap to Guides on, Rulers off, the pointer on Lock Guides.
    scene(dark, tools::ToolKind::Selection, {});
    Found at;
    std::optional<ui::WindowImage> picture;
    ASSERT_TRUE(play(std::string("doc_squares_") + (dark ? "dark" : "light"),
                     {{"Doc"}, {"Lock Guides", std::nullopt, Action::Rest, true}},
                     {{"Snap to Guides", std::nullopt, true},
                      {"Rulers", std::nullopt, true},
                      {"Lock Guides", std::nullopt, true},
                      {"Document Settings", ui::Role::DisclosureTriangle},
                      {"Document Settings\u2026", ui::Role::Button}},
                     at, picture));
    const testing::Pixels px{*picture};
    // A square is the 24 points centred on its 36 × 40 hit area.
    const auto square_left = [](const ui::AccessNode& n) { return mid_x(n) - 12; };
    const struct {
      const char* name;
      Rgb fill;
      Rgb border;
    } squares[] = {
        {"Snap to Guides", by_theme(dark, grey(84), grey(206)),
         by_theme(dark, grey(185), grey(110))},
        {"Rulers", by_theme(dark, grey(38), grey(246)), by_theme(dark, grey(118), grey(150))},
        {"Lock Guides", by_theme(dark, grey(47), grey(238)), by_theme(dark, grey(118), grey(150))},
    };
    for (const auto& s : squares) {
      SCOPED_TRACE(s.name);
      const ui::AccessNode& n = at[s.name];
      const float x = square_left(n);
      EXPECT_EQ(text_of(px.at(x + 2.5f, mid_y(n))), text_of(s.fill)) << "the fill";
      // The 0.8-point border inside the square's edge covers its pixel column by 0.8 over the
      // fill.
      const Nearest border =
          nearest_in(px, x - 0.5f, mid_y(n), x + 0.5f, mid_y(n), over(s.border, s.fill, 0.8));
      EXPECT_LE(border.off, 12) << "the border, seen " << text_of(border.seen);
    }
    // The 2-point bar under the row of squares, and the one under the section.
    const Rgb bar = by_theme(dark, grey(30), grey(205));
    const ui::AccessNode& snap = at["Snap to Guides"];
    EXPECT_EQ(rows_of(px, mid_x(snap), bottom_of(snap), bottom_of(snap) + 6, bar), 2)
        << "the bar under the row of squares";
    const ui::AccessNode& last = at["Document Settings\u2026"];
    EXPECT_EQ(rows_of(px, mid_x(last), bottom_of(last), bottom_of(last) + 14, bar), 2)
        << "the bar under the section, 8 points under its last row";
    std::optional<float> first;
    for (float y = bottom_of(last) + 0.5f; y < bottom_of(last) + 14 && !first; y += 1)
      if (px.at(mid_x(last), y) == bar) first = y - bottom_of(last) - 0.5f;
    ASSERT_TRUE(first.has_value());
    EXPECT_NEAR(*first, 8, 1) << "the body's 8-point margin under its last row, to a pixel";
    const ui::AccessNode& section = at["Document Settings"];
    EXPECT_EQ(rows_of(px, left_of(section) + 5, top_of(section) - 4, top_of(section) - 1, bar), 2)
        << "the bar above the section, under the squares";
    const double title = ink_cover(
        px, left_of(section) + 41, mid_y(section) - 6, left_of(section) + 160, mid_y(section) + 6,
        px.at(right_of(section) - 3, mid_y(section)), by_theme(dark, grey(235), grey(25)));
    EXPECT_GE(title, 0.6) << "the section's title";
    EXPECT_LE(title, 1.0) << "the section's title";
  }
}

TEST_F(ClassicPanelLooksGui, CapsSegmentsTheLockAndAnOpenOptionMenuShowTheirColoursInBothThemes) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // A shape's Color and Style: the caps group with the pointer on Square cap.
    {
      scene(dark, tools::ToolKind::Selection, {core::ElementId{10}});
      Found at;
      std::optional<ui::WindowImage> picture;
      ASSERT_TRUE(play(std::string("caps_and_lock_") + (dark ? "dark" : "light"),
                       {{"Object"}, {"Square cap", ui::Role::Button, Action::Rest}},
                       {{"Butt cap", ui::Role::Button},
                        {"Round cap", ui::Role::Button},
                        {"Square cap", ui::Role::Button},
                        {"Lock width and height together", std::nullopt}},
                       at, picture));
      const testing::Pixels px{*picture};
      // A segment is its 24-point square grown by 3 above and below; its fill is read 2.5 inside
      // its left edge, clear of the glyph and of the line before it.
      const auto fill_of = [&](const ui::AccessNode& n) {
        return text_of(px.at(left_of(n) + 2.5f, mid_y(n)));
      };
      const ui::AccessNode& butt = at["Butt cap"];
      const ui::AccessNode& round = at["Round cap"];
      const ui::AccessNode& square = at["Square cap"];
      ASSERT_EQ(round.toggled, ui::Toggled::True) << "the shape's cap is round";
      EXPECT_EQ(fill_of(round), text_of(by_theme(dark, grey(87), grey(206)))) << "selected";
      EXPECT_EQ(fill_of(square), text_of(by_theme(dark, grey(47), grey(238)))) << "hovered";
      EXPECT_EQ(fill_of(butt), text_of(by_theme(dark, grey(38), grey(246)))) << "background";
      // The 0.8-point line before Round cap: the one column holding its middle.
      const Rgb line = by_theme(dark, grey(109), grey(170));
      int columns = 0;
      for (float x = left_of(round) - 1.5f; x <= left_of(round) + 1.5f; x += 1)
        columns += px.at(x, mid_y(round) - 10) == line ? 1 : 0;
      EXPECT_EQ(columns, 1) << "the line between two segments in " << text_of(line);
      // The 0.8-point outline inside the group's top edge, over the background.
      const Rgb outline = by_theme(dark, grey(118), grey(150));
      const Nearest edge =
          nearest_in(px, mid_x(butt) + 9, top_of(butt) + 2.5f, mid_x(butt) + 9, top_of(butt) + 3.5f,
                     over(outline, by_theme(dark, grey(38), grey(246)), 0.8));
      EXPECT_LE(edge.off, 12) << "the group's outline, seen " << text_of(edge.seen);
      // The proportion lock's padlock body, 9 × 7 centred 12.5 right of and 23.1 below the top
      // left of its area, in the lock's grey while the pointer is away.
      const ui::AccessNode& lock = at["Lock width and height together"];
      EXPECT_EQ(text_of(px.at(left_of(lock) + 12.5f, top_of(lock) + 23.1f)),
                text_of(by_theme(dark, grey(205), grey(80))))
          << "the padlock";
    }
    // The padlock in the accent while the pointer is on the lock (at its lower end, off the
    // padlock).
    {
      Found at;
      std::optional<ui::WindowImage> picture;
      ASSERT_TRUE(play(
          std::string("lock_hovered_") + (dark ? "dark" : "light"),
          {{"Object"},
           {"Lock width and height together", std::nullopt, Action::Rest, false, ui::Vec2{3, 40}}},
          {{"Lock width and height together", std::nullopt}}, at, picture));
      const testing::Pixels px{*picture};
      const ui::AccessNode& lock = at["Lock width and height together"];
      EXPECT_EQ(text_of(px.at(left_of(lock) + 12.5f, top_of(lock) + 23.1f)),
                text_of(by_theme(dark, Rgb{92, 168, 255}, Rgb{0, 95, 190})))
          << "the hovered padlock";
    }
    // The Eraser's mode menu open: its square's open fill and border, the menu's fill, blue
    // outline and shadow.
    {
      scene(dark, tools::ToolKind::Eraser, {});
      Found at;
      std::optional<ui::WindowImage> picture;
      ASSERT_TRUE(play(std::string("eraser_menu_open_") + (dark ? "dark" : "light"),
                       {{"Tool"}, {"Eraser mode", ui::Role::ComboBox}},
                       {{"Eraser mode", ui::Role::ComboBox}, {"Whole objects", ui::Role::Button}},
                       at, picture));
      const testing::Pixels px{*picture};
      const ui::AccessNode& button = at["Eraser mode"];
      const float left = mid_x(button) - 12;
      const Rgb open_fill = by_theme(dark, grey(63), grey(226));
      EXPECT_EQ(text_of(px.at(left + 2.5f, mid_y(button))), text_of(open_fill))
          << "the open popup's square";
      const Nearest border = nearest_in(px, left - 0.5f, mid_y(button), left + 0.5f, mid_y(button),
                                        over(by_theme(dark, grey(140), grey(130)), open_fill, 0.8));
      EXPECT_LE(border.off, 12) << "its border, seen " << text_of(border.seen);
      const ui::AccessNode& last = at["Whole objects"];
      EXPECT_EQ(text_of(px.at(right_of(last) - 3, mid_y(last))),
                text_of(by_theme(dark, grey(47), grey(248))))
          << "the menu's fill";
      int bluest = -255;
      for (float dx = -2; dx <= 1; dx += 1) {
        const Rgb c = px.at(left_of(last) + dx, mid_y(last));
        bluest = std::max(bluest, c[2] - c[0]);
      }
      EXPECT_GE(bluest, 60) << "a blue outline on the menu's left edge";
      const float below = bottom_of(last) + 1;  // the 1-point margin under the rows
      const int shade = px.grey(mid_x(last), below + 2) - px.grey(mid_x(last), below + 16);
      EXPECT_LE(shade, dark ? -4 : -20) << "the shadow under the menu";
    }
  }
}

// The caps and joins of a shape without a stroke: no background, the disabled outline and lines.
TEST_F(ClassicPanelLooksGui, TheCapsSegmentsOfAShapeWithoutStrokeShowTheDisabledLinesInBothThemes) {
  core::Document doc = testing::tween_scene();
  core::Keyframe& first =
      core::shared_keyframe_mut(core::fixture::root_layer(doc, 1).keys.mut().at(0));
  auto bare = std::make_shared<core::Element>(*first.elements[0]);
  core::fixture::as_path(*bare).stroke.reset();
  first.elements[0] = bare;
  app.add_document(std::move(doc));
  app.active_doc_mut().active_layer_id = core::LayerId{1};
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    scene(dark, tools::ToolKind::Selection, {core::ElementId{10}});
    Found at;
    std::optional<ui::WindowImage> picture;
    ASSERT_TRUE(play(std::string("caps_disabled_") + (dark ? "dark" : "light"), {{"Object"}},
                     {{"Butt cap", ui::Role::Button}, {"Round cap", ui::Role::Button}}, at,
                     picture));
    const testing::Pixels px{*picture};
    const ui::AccessNode& butt = at["Butt cap"];
    const ui::AccessNode& round = at["Round cap"];
    EXPECT_TRUE(butt.disabled) << "the segments take no clicks";
    const Rgb panel = px.at(left_of(butt) - 6, mid_y(butt));
    EXPECT_EQ(text_of(px.at(left_of(butt) + 2.5f, mid_y(butt))), text_of(panel)) << "no background";
    const Rgb line = by_theme(dark, grey(88), grey(205));
    int columns = 0;
    for (float x = left_of(round) - 1.5f; x <= left_of(round) + 1.5f; x += 1)
      columns += px.at(x, mid_y(round) - 10) == line ? 1 : 0;
    EXPECT_EQ(columns, 1) << "the line between two segments in " << text_of(line);
    const Nearest edge = nearest_in(px, mid_x(butt) + 9, top_of(butt) + 2.5f, mid_x(butt) + 9,
                                    top_of(butt) + 3.5f, over(line, panel, 0.8));
    EXPECT_LE(edge.off, 12) << "the group's outline, seen " << text_of(edge.seen);
  }
}

// The Layer Properties window in the middle of the screen, 340 × 280 in the panel's fill with
// corners rounded by 6, over a shadow 6 points down: below the window it darkens the stage more
// than above it.
TEST_F(ClassicPanelLooksGui,
       TheLayerPropertiesWindowShowsThePanelFillCornersAndShadowInBothThemes) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    scene(dark, tools::ToolKind::Selection, {});
    Found at;
    std::optional<ui::WindowImage> picture;
    ASSERT_TRUE(play(std::string("layer_properties_") + (dark ? "dark" : "light"),
                     {{"Ink", ui::Role::Button, Action::RightClick}, {"Properties\u2026"}},
                     {{"OK", ui::Role::Button}}, at, picture));
    const testing::Pixels px{*picture};
    const Rgb fill{panel_fill.r, panel_fill.g, panel_fill.b};
    // The window's edges: the first rows and columns of its fill, seen from the stage around it.
    constexpr float mid = 800;  // the screen's middle, 1600 × 960
    float top = 0, bottom = 0, left = 0;
    for (float y = 300; y < 480 && top == 0; y += 1)
      if (px.at(mid + 0.5f, y + 0.5f) == fill) top = y;
    for (float y = 700; y > 480 && bottom == 0; y -= 1)
      if (px.at(mid + 0.5f, y - 0.5f) == fill) bottom = y;
    for (float x = 580; x < 800 && left == 0; x += 1)
      if (px.at(x + 0.5f, bottom - 10.5f) == fill) left = x;
    EXPECT_EQ(bottom - top, 280) << "the window's height";
    EXPECT_EQ((top + bottom) / 2, 480) << "the window's middle is the screen's";
    EXPECT_EQ(left, mid - 170) << "the window's left edge";
    // Rounded by 6: the corner's own pixel and the one inside it lie outside the fill; the top
    // edge is straight from 6 points on.
    EXPECT_NE(px.at(left + 1.5f, top + 1.5f), fill) << "the rounded corner";
    EXPECT_EQ(px.at(left + 6.5f, top + 0.5f), fill) << "the straight top edge";
    // The window lies over the white stage.
    const int below = px.grey(mid, bottom + 3) - 255;
    const int above = px.grey(mid, top - 3) - 255;
    EXPECT_LE(below, -20) << "the shadow under the window";
    EXPECT_LT(below, above - 10) << "the shadow lies 6 points down";
  }
}

// The tween's note and the frame rate's error, in their colours (anti-aliased text reaches them
// only in part).
TEST_F(ClassicPanelLooksGui, TheTweenNoteAndTheFrameRateErrorShowTheirColoursInBothThemes) {
  // A second document whose key at 5 starts a tween with no key after it.
  core::Document doc = testing::tween_scene();
  core::shared_keyframe_mut(core::fixture::root_layer(doc, 1).keys.mut().at(5)).tween =
      core::Tween{};
  app.add_document(std::move(doc));
  app.active_doc_mut().active_layer_id = core::LayerId{1};
  app.active_doc_mut().current_frame = 5;
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    scene(dark, tools::ToolKind::Selection, {});
    const struct {
      const char* shot;
      std::vector<Action> actions;
      const char* text;
      Rgb ink;
    } rows[] = {
        {"tween_note", {{"Frame"}}, "This tween has no end keyframe yet.", {230, 170, 40}},
        {"fps_error",
         {{"Doc"}, {"FPS", std::nullopt, Action::Click, false, std::nullopt, "abc"}},
         "invalid frame rate 'abc'",
         {230, 80, 80}},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.shot);
      Found at;
      std::optional<ui::WindowImage> picture;
      ASSERT_TRUE(play(std::string(row.shot) + (dark ? "_dark" : "_light"), row.actions,
                       {{row.text, ui::Role::Label}}, at, picture));
      const testing::Pixels px{*picture};
      const ui::AccessNode& label = at[row.text];
      const double cover =
          ink_cover(px, left_of(label), top_of(label), right_of(label), bottom_of(label),
                    px.at(left_of(label) - 4, mid_y(label)), row.ink);
      EXPECT_GE(cover, 0.6) << "the text in " << text_of(row.ink);
      EXPECT_LE(cover, 1.0) << "the text in " << text_of(row.ink);
    }
  }
}

// The colour picker's channel choice in the Classic look: the chosen row's filled circle with its
// dot, the others' rings, brighter (dark) or darker (light) under the pointer.
TEST_F(ClassicPanelLooksGui, TheChannelChoiceShowsItsCirclesDotsAndRingsInBothThemes) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    scene(dark, tools::ToolKind::Selection, {});
    Found at;
    std::optional<ui::WindowImage> picture;
    ASSERT_TRUE(play(std::string("channel_choice_") + (dark ? "dark" : "light"),
                     {{"Color"}, {"Brightness bar", ui::Role::RadioButton, Action::Rest}},
                     {{"Hue bar", ui::Role::RadioButton},
                      {"Saturation bar", ui::Role::RadioButton},
                      {"Brightness bar", ui::Role::RadioButton}},
                     at, picture));
    const testing::Pixels px{*picture};
    const ui::AccessNode& hue = at["Hue bar"];
    ASSERT_EQ(hue.toggled, ui::Toggled::True) << "the bar shows the hue";
    // The marker's centre lies 6 right of the row's left edge.
    const auto centre = [](const ui::AccessNode& n) { return ui::Vec2{left_of(n) + 6, mid_y(n)}; };
    const ui::Vec2 c = centre(hue);
    EXPECT_EQ(text_of(px.at(c.x, c.y)), text_of(by_theme(dark, grey(38), grey(246))))
        << "the chosen circle's dot";
    EXPECT_EQ(text_of(px.at(c.x + 4, c.y)), text_of(by_theme(dark, grey(221), grey(60))))
        << "the chosen circle";
    const Rgb inside = by_theme(dark, grey(38), grey(246));
    const struct {
      const char* name;
      Rgb ring;
    } rings[] = {{"Saturation bar", by_theme(dark, grey(178), grey(110))},
                 {"Brightness bar", by_theme(dark, grey(232), grey(50))}};
    for (const auto& r : rings) {
      SCOPED_TRACE(r.name);
      const ui::Vec2 m = centre(at[r.name]);
      EXPECT_EQ(text_of(px.at(m.x, m.y)), text_of(inside)) << "the circle's inside";
      // The 0.8-point ring at 5.2 from the centre, seen on the row through it.
      const double cover = ink_cover(px, m.x + 4, m.y, m.x + 6, m.y, inside, r.ring);
      EXPECT_GE(cover, 0.5) << "the ring in " << text_of(r.ring);
      EXPECT_LE(cover, 1.0) << "the ring in " << text_of(r.ring);
    }
  }
}

// The Transform panel's Constrain switch: the hover fill while the pointer is on it unlocked, the
// locked fill once clicked.
TEST_F(ClassicPanelLooksGui, TheConstrainSwitchShowsItsHoverAndLockedFillsInBothThemes) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    for (const bool clicked : {false, true}) {
      SCOPED_TRACE(clicked ? "clicked" : "hovered");
      scene(dark, tools::ToolKind::Selection, {core::ElementId{13}});
      std::vector<Action> actions{{"Transform"},
                                  {"Constrain", std::nullopt, Action::Rest, false, ui::Vec2{2, 2}}};
      if (clicked)
        actions.push_back({"Constrain", std::nullopt, Action::Click, false, ui::Vec2{2, 2}});
      Found at;
      std::optional<ui::WindowImage> picture;
      ASSERT_TRUE(play(std::string("constrain_") + (clicked ? "locked_" : "hovered_") +
                           (dark ? "dark" : "light"),
                       actions, {{"Constrain", std::nullopt}}, at, picture));
      const testing::Pixels px{*picture};
      const ui::AccessNode& lock = at["Constrain"];
      ASSERT_EQ(lock.toggled, clicked ? ui::Toggled::True : ui::Toggled::False);
      const Rgb fill =
          clicked ? by_theme(dark, grey(85), grey(206)) : by_theme(dark, grey(62), grey(226));
      EXPECT_EQ(text_of(px.at(left_of(lock) + 1.5f, mid_y(lock))), text_of(fill))
          << "the switch's fill";
      // The first link's top edge, 1.2 wide at 0.3 of the 14-point glyph square centred in the
      // 24-point switch, crossed by a column on its straight part (past its 3-point corner).
      const float x0 = left_of(lock) + 5, y0 = top_of(lock) + 5;
      EXPECT_NEAR(ink_across(px, x0 + 4, y0 + 1, x0 + 4, y0 + 7.5f, fill,
                             by_theme(dark, grey(235), grey(25))),
                  1.2, 0.25)
          << "the link outline's stroke";
    }
  }
}

// Sizes read off the pixels: the Stroke size slider row's knob ring (2.2 wide about a radius of
// 7.2 − 2.2) and its track (2.4 tall), the proportion lock's 0.8-point bracket lines, an Align
// button's 24-point hover fill and the Remove Tween button, 24 high across the section.
TEST_F(ClassicPanelLooksGui, TheSliderRowTheLockTheAlignButtonsAndRemoveTweenShowTheirSizes) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    {
      scene(dark, tools::ToolKind::Selection, {core::ElementId{10}});
      Found at;
      std::optional<ui::WindowImage> picture;
      ASSERT_TRUE(play(std::string("slider_row_and_lock_") + (dark ? "dark" : "light"),
                       {{"Object"}},
                       {{"Stroke size slider", ui::Role::Slider},
                        {"Lock width and height together", std::nullopt}},
                       at, picture));
      const testing::Pixels px{*picture};
      const Rgb panel{panel_fill.r, panel_fill.g, panel_fill.b};
      const ui::AccessNode& slider = at["Stroke size slider"];
      const Rgb ring = by_theme(dark, grey(205), grey(80));
      const float y = mid_y(slider);
      // No track left of the knob: the first ink from the left is the ring's left side.
      float first = right_of(slider);
      for (float x = left_of(slider) + 0.5f; x < right_of(slider); x += 1) {
        if (ink_across(px, x, y, x, y, panel, ring) > 0.2) {
          first = x;
          break;
        }
      }
      const auto side = [&](float from, float to) {
        double mass = 0, moment = 0;
        for (float x = from; x <= to; x += 1) {
          const double t = ink_across(px, x, y, x, y, panel, ring);
          mass += t;
          moment += t * x;
        }
        return std::pair{mass, mass > 0 ? moment / mass : 0.0};
      };
      const auto [left_mass, left_at] = side(first - 1, first + 3);
      const auto [right_mass, right_at] =
          side(static_cast<float>(left_at) + 8, static_cast<float>(left_at) + 12.5f);
      EXPECT_NEAR(left_mass, 2.2, 0.3) << "the ring's width, left";
      EXPECT_NEAR(right_mass, 2.2, 0.3) << "the ring's width, right";
      EXPECT_NEAR((right_at - left_at) / 2, 7.2 - 2.2, 0.3) << "the ring's radius";
      // The track, 2.4 tall and not anti-aliased, fills the two or three rows whose centres it
      // covers, 3 points before its right end (height / 2.5 inside the slider's).
      const Rgb track = by_theme(dark, grey(62), grey(190));
      const float track_x = right_of(slider) - 24 / 2.5f - 3;
      const int track_rows = rows_of(px, track_x, y - 4, y + 4, track);
      EXPECT_GE(track_rows, 2) << "the track's thickness";
      EXPECT_LE(track_rows, 3) << "the track's thickness";
      // The bracket: 0.8-wide lines 10 and 33.2 below the lock's top, and the leg down at 12.
      const ui::AccessNode& lock = at["Lock width and height together"];
      const float px0 = left_of(lock), py0 = top_of(lock);
      const struct {
        const char* name;
        ui::Vec2 from, to;
      } lines[] = {{"upper line", {px0 + 6, py0 + 7}, {px0 + 6, py0 + 13}},
                   {"upper leg", {px0 + 9, py0 + 12.5f}, {px0 + 15, py0 + 12.5f}},
                   {"lower line", {px0 + 6, py0 + 30}, {px0 + 6, py0 + 36}},
                   {"lower leg", {px0 + 9, py0 + 31}, {px0 + 15, py0 + 31}}};
      for (const auto& l : lines) {
        EXPECT_NEAR(ink_across(px, l.from.x, l.from.y, l.to.x, l.to.y, panel, ring), 0.8, 0.25)
            << "the bracket's " << l.name;
      }
    }
    // Remove Tween under the tween rows: across the section and 24 high on the screen.
    {
      scene(dark, tools::ToolKind::Selection, {});
      Found at;
      std::optional<ui::WindowImage> picture;
      ASSERT_TRUE(play(std::string("remove_tween_") + (dark ? "dark" : "light"), {{"Frame"}},
                       {{"Remove Tween", ui::Role::Button}}, at, picture));
      const testing::Pixels px{*picture};
      const Rgb panel{panel_fill.r, panel_fill.g, panel_fill.b};
      const ui::AccessNode& button = at["Remove Tween"];
      int rows = 0;
      for (float y = top_of(button) - 4.5f; y <= bottom_of(button) + 4.5f; y += 1)
        rows += px.at(left_of(button) + 6, y) != panel ? 1 : 0;
      EXPECT_EQ(rows, 24) << "the button's height on the screen";
      int columns = 0;
      for (float x = left_of(button) - 4.5f; x <= right_of(button) + 4.5f; x += 1)
        columns += px.at(x, mid_y(button) + 9) != panel ? 1 : 0;
      EXPECT_NEAR(columns, right_of(button) - left_of(button), 1)
          << "the button's width on the screen";
    }
  }
  // Last, since the Align panel's flyout stays open over the properties panel.
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The pointer on Align Left Edge: its hover fill across the 24-point square, the corners
    // rounded by 3 off the row and the column measured 2.5 inside its edges.
    {
      scene(dark, tools::ToolKind::Selection, {core::ElementId{10}, core::ElementId{13}});
      Found at;
      std::optional<ui::WindowImage> picture;
      ASSERT_TRUE(play(std::string("align_hovered_") + (dark ? "dark" : "light"),
                       {{"Align"}, {"Align Left Edge", std::nullopt, Action::Rest, true}},
                       {{"Align Left Edge", std::nullopt, true}}, at, picture));
      const testing::Pixels px{*picture};
      const Rgb panel{panel_fill.r, panel_fill.g, panel_fill.b};
      const Rgb hover = by_theme(dark, grey(62), grey(226));
      const ui::AccessNode& button = at["Align Left Edge"];
      EXPECT_NEAR(ink_across(px, left_of(button) - 3.5f, top_of(button) + 2.5f,
                             right_of(button) + 3.5f, top_of(button) + 2.5f, panel, hover),
                  24, 0.6)
          << "the hover fill's width";
      EXPECT_NEAR(ink_across(px, left_of(button) + 2.5f, top_of(button) - 3.5f,
                             left_of(button) + 2.5f, bottom_of(button) + 3.5f, panel, hover),
                  24, 0.6)
          << "the hover fill's height";
    }
  }
}

// Each option popup lies against its button: the Tool tab's and the Swap popup below its square,
// left edges level; the tools panel's gap menu and a tool's flyout right of the tool's button,
// tops level. None opens where the pointer was, over its button.
TEST_F(ClassicPanelLooksGui, EachOptionPopupOpensAgainstItsButton) {
  const std::string rectangle =
      panels_classic::tool_label_with_shortcuts(app.settings().keymap, tools::ToolKind::Rectangle);
  enum Side { Below, Right };
  const struct {
    const char* name;
    tools::ToolKind tool;
    std::vector<core::ElementId> selection;
    std::vector<Action> actions;
    Wanted button;
    bool square;  // the button is a 24-point square in the middle of its hit area
    const char* row;
    Side side;
  } rows[] = {
      {"swap_popup",
       tools::ToolKind::Selection,
       {core::ElementId{13}},
       {{"Object"}, {"Swap Symbol", std::nullopt}},
       {"Swap Symbol", ui::Role::ComboBox},
       true,
       "Star",
       Below},
      {"eraser_mode_popup",
       tools::ToolKind::Eraser,
       {},
       {{"Tool"}, {"Eraser mode", ui::Role::ComboBox}},
       {"Eraser mode", ui::Role::ComboBox},
       true,
       "Erase fills",
       Below},
      {"gap_size_popup",
       tools::ToolKind::PaintBucket,
       {},
       {{"Tool"}, {"Gap size", ui::Role::ComboBox}},
       {"Gap size", ui::Role::ComboBox},
       true,
       "Close small gaps (6 px)",
       Below},
      {"tools_gap_size_popup",
       tools::ToolKind::PaintBucket,
       {},
       {{"Gap Size", ui::Role::ComboBox}},
       {"Gap Size", ui::Role::ComboBox},
       false,
       "Close small gaps (6 px)",
       Right},
      {"tool_flyout_popup",
       tools::ToolKind::Rectangle,
       {},
       {{rectangle, ui::Role::Button, Action::RightClick}},
       {rectangle, ui::Role::Button},
       false,
       "Oval Tool O",
       Right},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    scene(true, row.tool, row.selection);
    Found at;
    std::optional<ui::WindowImage> picture;
    ASSERT_TRUE(
        play(row.name, row.actions, {row.button, {row.row, ui::Role::Button}}, at, picture));
    const ui::AccessNode& button = at[row.button.name];
    const ui::AccessNode& listed = at[row.row];
    const float left = row.square ? mid_x(button) - 12 : left_of(button);
    const float right = row.square ? mid_x(button) + 12 : right_of(button);
    const float top = row.square ? mid_y(button) - 12 : top_of(button);
    const float bottom = row.square ? mid_y(button) + 12 : bottom_of(button);
    if (row.side == Below) {
      // The popup lies on the whole point under the square's edge; the Swap list keeps a margin.
      EXPECT_NEAR(left_of(listed), left, 3.5) << "the popup's left edge is the button's";
      EXPECT_GE(top_of(listed), bottom - 0.5f) << "the popup lies below the button";
      EXPECT_LE(top_of(listed), bottom + 50) << "right below it";
    } else {
      EXPECT_NEAR(left_of(listed), right, 1) << "the popup's left edge is the button's right";
      EXPECT_GE(top_of(listed), top - 0.5f) << "the popup's top is level with the button's";
      EXPECT_LE(top_of(listed), top + 80) << "beside the button";
    }
  }
}

}  // namespace
}  // namespace kinu::app::panel_looks_gui
