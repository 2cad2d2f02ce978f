// The looks of the Classic layer list read back from the pixels of the studio's own window, in the
// dark and the light theme: the drop line of a layer drag, 2 points thick across the list at the
// top of the row under the pointer. Pictures go to the folder KINU_LOOKS_SHOTS names, to look at.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/app.hpp"
#include "doc/session.hpp"
#include "doc/timeline_drag.hpp"
#include "env_var.hpp"
#include "png_file.hpp"
#include "studio_prefs.hpp"
#include "looks_pixels.hpp"
#include "ui_harness.hpp"

// Its own namespace: its helpers share names with other window tests'.
namespace kinu::app::classic_timeline_looks_gui {
namespace {

using testing::Rgb;
using testing::text_of;

constexpr int drag_moves = 10;

// A layer's name area: the row from the list's left edge to the toggles.
const ui::AccessNode* name_area(ui::Context& ctx, const std::string& layer) {
  return testing::last_named(ctx, layer, [](const ui::AccessNode& n) { return n.clickable; });
}

struct ClassicTimelineLooks : testing::WindowTest {
  testing::TempConfigDir config{"classic_timeline_looks"};
  std::optional<App> app;

  // Ink, Paint and Sound of the fixture scene, top row first.
  void start(bool dark) {
    doc::timeline_drag_set(std::nullopt);
    prefs::Prefs p = testing::classic_studio_prefs();
    p.dark_theme = dark;
    app.emplace(std::move(p));
    app->add_document(core::fixture::scene());
    app->active_doc_mut().active_layer_id = core::LayerId{1};
  }
  bool play(const std::string& name, std::vector<testing::Step> steps) {
    testing::StepScript script;
    script.steps = std::move(steps);
    script.draw = [this](int, ui::Context& ctx, ui::WindowFrame& wf) {
      app->update(ctx, wf);
      return true;
    };
    script.first = 8;
    script.patience = 200;
    return run_steps(name.c_str(), script).all(script);
  }
};

// Ink's name pressed and dragged two rows down, the button kept down: the line's centre is the
// top of Sound's row, on the pixel grid, so it covers the pixel rows above and below that edge.
TEST_F(ClassicTimelineLooks, ALayerDragShowsItsDropLineOnTheTopEdgeOfTheRowUnderThePointer) {
  const Rgb drop_line{47, 143, 255};
  for (const bool dark : {true, false}) {
    const std::string theme = dark ? "_dark" : "_light";
    SCOPED_TRACE(theme);
    start(dark);
    std::optional<ui::AccessNode> sound;
    std::optional<ui::WindowImage> dropping;
    std::vector<testing::Step> steps;
    steps.push_back({"a drag of Ink's name onto Sound's row",
                     [](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
                       const ui::AccessNode* ink = name_area(ctx, "Ink");
                       if (ink == nullptr) return std::nullopt;
                       const ui::Vec2 from = testing::centre_of(*ink);
                       const auto row = static_cast<float>(ink->bounds.bottom - ink->bounds.top);
                       testing::StepPlan plan;
                       plan.then({testing::move_to(from)});
                       plan.then({testing::primary(from, true)});
                       for (int i = 1; i <= drag_moves; ++i) {
                         const float t = static_cast<float>(i) / drag_moves;
                         plan.then({testing::move_to(from + ui::Vec2{0, 2 * row * t})});
                       }
                       return plan.after(4);
                     }});
    steps.push_back(testing::check_step(
        [&sound](ui::Context& ctx) {
          if (const ui::AccessNode* n = name_area(ctx, "Sound")) sound = *n;
        },
        1));
    steps.push_back(testing::picture_step(
        "the drop line",
        [&dropping, theme](ui::WindowImage image) {
          if (const char* dir = std::getenv("KINU_LOOKS_SHOTS"); dir != nullptr) {
            EXPECT_TRUE(testing::write_png_file(
                std::filesystem::path(dir) / ("classic_layer_drop_line" + theme + ".png"), image));
          }
          dropping = std::move(image);
        },
        1));
    steps.push_back(
        {"the release", [](ui::Context& ctx, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
           const std::optional<ui::Vec2> at = ctx.pointer_pos();
           if (!at) return std::nullopt;
           return testing::StepPlan{}.then({testing::primary(*at, false)}).after(3);
         }});
    ASSERT_TRUE(play("classic drop line" + theme, std::move(steps)));
    ASSERT_TRUE(sound && dropping);
    const testing::Pixels px{*dropping};
    const auto line_y = static_cast<float>(sound->bounds.top);
    for (const auto x : {sound->bounds.left + 2, sound->bounds.right - 2}) {
      SCOPED_TRACE("drop line at x " + std::to_string(x));
      const auto at = static_cast<float>(x);
      EXPECT_EQ(text_of(px.at(at, line_y - 0.5f)), text_of(drop_line));
      EXPECT_EQ(text_of(px.at(at, line_y + 0.5f)), text_of(drop_line));
      EXPECT_NE(text_of(px.at(at, line_y - 1.5f)), text_of(drop_line));
      EXPECT_NE(text_of(px.at(at, line_y + 1.5f)), text_of(drop_line));
    }
  }
}

}  // namespace
}  // namespace kinu::app::classic_timeline_looks_gui
