// The looks the Modern chrome gives exact values for, measured on window screenshots in the dark
// and the light theme: each row names a pixel at the centre of a line or a fill and the colour
// it must have there, and the pixel beside a hairline that must not carry it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/view_states.hpp"
#include "app/visuals.hpp"
#include "canvas/panel.hpp"
#include "doc/frame_pick.hpp"
#include "doc/timeline_drag.hpp"
#include "env_var.hpp"
#include "home/home_button.hpp"
#include "timeline_ui/grid.hpp"
#include "timeline_ui/panel.hpp"
#include "ui/painter.hpp"
#include "ui_harness.hpp"
#include "widgets/menu.hpp"

namespace kinu::app::modern_looks {
namespace {

using Rgb = std::array<int, 3>;

struct LookRow {
  const char* what;
  ui::Vec2 at;  // window points, the centre of the pixel measured
  Rgb dark;
  Rgb light;
};

// The top bar holds the Home button of the start screen, its bar along the top bar's foot.
// The canvas fills (0, 40)–(800, 640) with rulers 18 points thick; the stage area beyond them
// holds a red stage texture. The frame grid fills (0, 660)–(400, 740): ruler 18 high, then the
// row of one layer whose empty keyframe spans frames 0 to 9, with frames 2 to 4 selected and
// being dragged three frames on. The Timeline panel fills (820, 40)–(1500, 400), its top row a
// folder in rgb(200, 100, 50).
constexpr ui::ScreenRect canvas_rect{{0, 40}, {800, 640}};
constexpr ui::ScreenRect grid_rect{{0, 660}, {400, 740}};
constexpr ui::ScreenRect timeline_rect{{820, 40}, {1500, 400}};
constexpr ui::ScreenRect small_canvas_rect{{0, 0}, {60, 60}};
constexpr core::Rgba8 folder_colour{200, 100, 50, 255};
constexpr float frame_w = 12;
constexpr float row_mid = 660 + 18 + 11;
constexpr Rgb stage_red{200, 0, 0};

const std::vector<LookRow>& look_rows() {
  static const std::vector<LookRow> rows{
      // The top bar is 18 points high; the bar's lower edge lies 0.4 above its foot.
      {"Home button bar while the start screen shows", {9, 16}, {205, 205, 205}, {80, 80, 80}},
      {"ruler background", {400, 48}, {47, 47, 47}, {230, 230, 230}},
      {"horizontal ruler border, its pixel row", {400, 57}, {24, 24, 24}, {160, 160, 160}},
      {"horizontal ruler border, the row below it is the stage", {400, 58}, stage_red, stage_red},
      {"vertical ruler border, its pixel column", {17, 400}, {24, 24, 24}, {160, 160, 160}},
      {"vertical ruler border, the column right of it is the stage",
       {18, 400},
       stage_red,
       stage_red},
      {"frame ruler background", {200, 665}, {52, 52, 52}, {214, 214, 214}},
      {"frame grid background", {200, 720}, {38, 38, 38}, {236, 236, 236}},
      {"stripe under frame 5", {54, 720}, {44, 44, 44}, {226, 226, 226}},
      {"row separator", {200, 700}, {30, 30, 30}, {200, 200, 200}},
      {"empty keyframe span", {78, row_mid}, {64, 64, 64}, {250, 250, 250}},
      {"playhead tag", {95, 664}, {230, 40, 40}, {230, 40, 40}},
      {"moved frames outline, 2 points inside: its outer pixel",
       {5 * frame_w, row_mid},
       {255, 160, 0},
       {255, 160, 0}},
      {"moved frames outline, its inner pixel",
       {5 * frame_w + 1, row_mid},
       {255, 160, 0},
       {255, 160, 0}},
      {"inside the moved frames outline",
       {5 * frame_w + 2, row_mid},
       {64, 64, 64},
       {250, 250, 250}},
      {"frame selection outline, left edge",
       {2 * frame_w, row_mid},
       {47, 143, 255},
       {47, 143, 255}},
      {"frame selection outline, right edge",
       {4 * frame_w - 1, row_mid},
       {47, 143, 255},
       {47, 143, 255}},
      {"frame selection outline, top edge",
       {3 * frame_w, 660 + 18},
       {47, 143, 255},
       {47, 143, 255}},
      // RGBA (13, 39, 70, 70) over the empty span, (64, 64, 64) or (250, 250, 250).
      {"frame selection fill just inside the outline",
       {2 * frame_w + 1, row_mid},
       {59, 85, 116},
       {194, 220, 251}},
  };
  return rows;
}

bool near(const Rgb& seen, const Rgb& want) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(seen[i] - want[i]) > 1) return false;
  return true;
}

void expect_looks(const testing::Pixels& px, const std::vector<LookRow>& rows, bool dark) {
  for (const LookRow& row : rows) {
    const Rgb want = dark ? row.dark : row.light;
    const Rgb seen = px.at(row.at.x, row.at.y);
    EXPECT_TRUE(near(seen, want)) << row.what << " at (" << row.at.x << ", " << row.at.y
                                  << "): seen " << seen[0] << ", " << seen[1] << ", " << seen[2]
                                  << "; wanted " << want[0] << ", " << want[1] << ", " << want[2];
  }
}

struct ModernLooks : testing::WindowTest {
  testing::TempConfigDir config{"modern_looks"};
};

TEST_F(ModernLooks, TheMeasuredLooksHoldInBothThemes) {
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    prefs::Prefs prefs;
    prefs.workspace = prefs::WorkspaceKind::Modern;
    prefs.workspace_settled = true;
    prefs.show_home = false;
    prefs.dark_theme = dark;
    prefs.stage_view.modern.rulers = true;
    App app(prefs);
    core::Document doc = core::Document::create("Looks", 640, 480, 24, 1);
    auto folder = core::fixture::layer(900, "Folder", core::LayerKind::Folder, 0);
    folder->color = folder_colour;
    doc.root.layers.insert(doc.root.layers.begin(), folder);
    doc.next_id = 1000;
    app.add_document(doc);
    app.active_doc_mut().view_fitted = true;
    canvas::CanvasState state;

    auto layer = core::fixture::layer(1, "L", core::LayerKind::Normal, 10);
    layer->keys[0] = core::fixture::key({});
    const doc::FrameSelection selection{{layer->id}, 2, 4};
    timeline_ui::FrameGridView grid;
    grid.rect = grid_rect;
    grid.frame_width = frame_w;
    grid.rows = {layer.get()};
    grid.end_frame = 10;
    grid.current_frame = 8;
    grid.selection = &selection;
    grid.drag = doc::drag::FrameMove{2, 5, 0, 0};
    grid.dark = dark;
    grid.text = grid.weak_text = dark ? ui::Color::gray(200) : ui::Color::gray(60);

    const std::vector<std::uint8_t> red{200, 0, 0, 255, 200, 0, 0, 255,
                                        200, 0, 0, 255, 200, 0, 0, 255};
    std::optional<ui::Vec2> fold_box;  // its top-left corner
    std::string error;
    const auto image = testing::screenshot_window(
        dark ? "modern looks dark" : "modern looks light", 4,
        [&](int frame, ui::Context& ctx) {
          if (frame == 1) state.stage_texture = ctx.textures().load("canvas", 2, 2, red, {});
          apply_visuals(ctx, prefs);
          if (widgets::begin_main_menu_bar()) {
            home::home_button(ctx, true);
            widgets::end_main_menu_bar();
          }
          feature::Outbox out;
          const feature::FeatureContext fc = app.feature_context(ctx, out);
          testing::begin_test_panel(ctx, "looks canvas", canvas_rect);
          canvas::canvas_show(fc, state, app.views().tool_state, false, canvas_rect);
          testing::end_test_panel(ctx);
          testing::begin_test_panel(ctx, "looks timeline", timeline_rect);
          timeline_ui::timeline_panel(fc, app.views().timeline_states[app.active_doc().session_id],
                                      timeline_rect);
          if (const ui::AccessNode* n = ctx.access().find("Collapse folder"))
            fold_box =
                ui::Vec2{static_cast<float>(n->bounds.left), static_cast<float>(n->bounds.top)};
          testing::end_test_panel(ctx);
          testing::begin_test_panel(ctx, "looks grid", grid_rect);
          const ui::Painter painter = ui::Painter::current(ctx);
          timeline_ui::PainterGridCanvas canvas(painter);
          timeline_ui::paint_frame_grid(grid, canvas);
          testing::end_test_panel(ctx);
          apply_effects(app, ctx, out.take());
        },
        &error);
    ASSERT_TRUE(image.has_value()) << error;
    const testing::Pixels px{*image};
    std::vector<LookRow> rows = look_rows();
    ASSERT_TRUE(fold_box.has_value()) << "the folder's fold triangle";
    // The chip, 12 × 9, starts 16 points right of the 14-point fold box and 1 above its top; its
    // colour is the folder's at 80 % opacity over the list's faint background (32 or 242).
    rows.push_back(
        {"folder colour chip", *fold_box + ui::Vec2{22, 5}, {166, 86, 46}, {208, 128, 88}});
    expect_looks(px, rows, dark);

    // A canvas too small for its rulers shows the notice instead, on black at alpha 170 from
    // 3 points beyond the text, whose top-left corner is 6 right of and 4 below the canvas's.
    canvas::CanvasState small_state;
    const auto small = testing::screenshot_window(
        dark ? "modern looks small dark" : "modern looks small light", 4,
        [&](int frame, ui::Context& ctx) {
          if (frame == 1) small_state.stage_texture = ctx.textures().load("canvas", 2, 2, red, {});
          feature::Outbox out;
          const feature::FeatureContext fc = app.feature_context(ctx, out);
          testing::begin_test_panel(ctx, "looks small canvas", small_canvas_rect);
          canvas::canvas_show(fc, small_state, app.views().tool_state, false, small_canvas_rect);
          testing::end_test_panel(ctx);
          apply_effects(app, ctx, out.take());
        },
        &error);
    ASSERT_TRUE(small.has_value()) << error;
    const Rgb over_red{67, 0, 0};
    expect_looks(testing::Pixels{*small},
                 {{"rulers-hidden notice, above its text", {8, 2}, over_red, over_red},
                  {"beside the notice, the stage", {8, 0}, stage_red, stage_red}},
                 dark);
  }
}

}  // namespace
}  // namespace kinu::app::modern_looks
