// The Classic kit's Layer Properties window and onion rows in a real window (Xvfb in CI), with
// input through the toolkit's raw-input hook: the window's size and place, Mask ticking Lock,
// a picked colour stored opaque, OK, Cancel and the close button; the read-only type of layers
// whose type stays; the onion rows' limits and the Classic opacity.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "classic/layer_properties.hpp"
#include "classic/look.hpp"
#include "ui/access.hpp"
#include "ui_harness.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic {
namespace {

using testing::FrameScript;
using ClassicLayerPropsGui = testing::WindowTest;

// Copies the node out of the context's access tree, so a test can still read its bounds and value
// after the run has ended. Gives nullopt when no widget has the name.
std::optional<ui::AccessNode> node(ui::Context& ctx, std::string_view name) {
  const ui::AccessNode* n = ctx.access().find(name);
  return n ? std::optional<ui::AccessNode>(*n) : std::nullopt;
}
// The kind and the masking layer keep their defaults, which make this a layer whose type can be
// changed; the test of read-only types overwrites those two fields.
LayerPropsState drawing_layer() {
  LayerPropsState s;
  s.name = "Ink";
  s.layer = core::LayerId{1};
  s.color = core::Rgba8{0x2f, 0x8f, 0xff, 255};
  return s;
}

// A click on the named widget once it shows; the next step `wait` frames after the release.
testing::Step click_on(std::string name, int wait) {
  // The lookup runs later, when the step is played, so the lambda holds its own copy of the name.
  return testing::click_step(
      name, [name](ui::Context& ctx) { return ctx.access().find(name); }, wait);
}

// One frame of the window. Theme and style are set before it on every call, and `open` goes in by
// address so that the title bar's close button can clear the caller's flag.
void show(ui::Context& ctx, LayerPropsState& state, bool& open, const ColourPopup& popup) {
  ctx.set_dark_theme(true);
  apply_classic_style(ctx, true);
  classic_layer_properties_window(
      ctx, ClassicWindowSettings{ui::make_id("props_test"), &open}, "Layer Properties", 340, 280,
      [&](float spacing_y) { layer_properties_content(ctx, state, spacing_y, popup); });
}

TEST_F(ClassicLayerPropsGui, MaskTicksLockAPickedColourIsOpaqueAndOkIsReported) {
  LayerPropsState state = drawing_layer();
  bool open = true;
  bool offered = false;
  // The popup hands back a colour with transparency the first time it is shown.
  const ColourPopup popup = [&](ui::Context&, const ui::Response&, core::Rgba8& colour, bool*) {
    // The content may ask again in later frames. Answering false without touching the colour keeps
    // this to a single pick.
    if (offered) return false;
    offered = true;
    // Alpha 100 differs from the 255 expected at the end, so a plain copy of the picked colour
    // would fail the test.
    colour = core::Rgba8{10, 20, 30, 100};
    return true;
  };
  std::optional<ui::AccessNode> close, ok, name;
  // Both lock flags start at the opposite of what is expected, so a check step that never ran
  // shows up as a failure.
  bool locked_after_mask = false, locked_after_guide = true, offers_type = false;
  std::optional<LayerPropsChoice> apply;
  testing::StepScript script;
  script.draw = [&](int, ui::Context& ctx, ui::WindowFrame&) {
    // Cleared before each draw, so a choice is present just in the frame that made it; the copy in
    // `apply` outlives the next reset.
    state.apply.reset();
    show(ctx, state, open, popup);
    if (state.apply) apply = state.apply;
    offers_type = offers_type || node(ctx, "Normal").has_value();
    return !apply;
  };
  // Clicks six frames apart from frame 6; Lock is read two frames after a click's release.
  script.steps = {
      testing::check_step(
          [&](ui::Context& ctx) {
            // Taken in the first step, while the window is sure to be open; the values are
            // compared after the run.
            close = node(ctx, "Close");
            ok = node(ctx, "OK");
            name = node(ctx, "Name");
          },
          1),
      click_on("Mask", 2),
      testing::check_step([&](ui::Context&) { locked_after_mask = state.locked; }, 2),
      click_on("Guide", 2),
      testing::check_step([&](ui::Context&) { locked_after_guide = state.locked; }, 2),
      click_on("Mask", 4),
      click_on("OK", 2),
  };
  script.tail = 5;
  EXPECT_TRUE(run_steps("classic_layer_properties", script).all(script));
  // The comparisons below dereference all three, so a missing widget has to stop the test here.
  ASSERT_TRUE(close && ok && name);
  // 340 × 280 centred in the 1600 × 960 window; the close button ends the title bar.
  EXPECT_FLOAT_EQ(static_cast<float>(close->bounds.right), 800 + 170);
  // The top is half the height above the centre, 480 - 140 = 340, so the button touches the
  // window's top edge. With its right edge at 970 and a width of 36 it spans x from 934 to 970.
  EXPECT_FLOAT_EQ(static_cast<float>(close->bounds.top), 480 - 140);
  EXPECT_FLOAT_EQ(static_cast<float>(close->bounds.right - close->bounds.left), 36);
  EXPECT_EQ(name->value, std::optional<std::string>("Ink"));
  EXPECT_TRUE(offers_type) << "a drawing layer offers its type";
  EXPECT_TRUE(locked_after_mask) << "Mask ticks Lock";
  EXPECT_FALSE(locked_after_guide) << "leaving Mask gives the lock back";
  // The roles clicked were Mask, Guide, Mask, so the state at OK is that of the second Mask click,
  // with the lock taken automatically once more.
  EXPECT_EQ(state.role, core::LayerRole::Mask);
  EXPECT_TRUE(state.auto_locked);
  EXPECT_EQ(state.color, (core::Rgba8{10, 20, 30, 255})) << "stored opaque";
  EXPECT_EQ(apply, LayerPropsChoice::Apply);
  // OK is reported through `apply` alone; the open flag stays as it was, and closing is left to
  // the caller.
  EXPECT_TRUE(open);
}

// The two buttons report in different ways: Cancel sets `apply` and leaves the window open, the
// close button clears `open` and sets no choice.
TEST_F(ClassicLayerPropsGui, CancelAndTheCloseButtonAreReported) {
  for (const char* button : {"Cancel", "Close"}) {
    SCOPED_TRACE(button);
    LayerPropsState state = drawing_layer();
    bool open = true;
    std::optional<LayerPropsChoice> apply;
    testing::StepScript script;
    script.draw = [&](int, ui::Context& ctx, ui::WindowFrame&) {
      state.apply.reset();
      show(ctx, state, open, {});
      if (state.apply) apply = state.apply;
      // Either signal ends the drawing, so one script serves both buttons.
      return !apply && open;
    };
    script.steps = {click_on(button, 2)};
    script.first = 5;
    script.tail = 5;
    EXPECT_EQ(run_steps("classic_layer_properties_close", script).done, 1u);
    // Turned into a std::string because comparing the char pointers would not compare the text.
    if (std::string(button) == "Cancel") {
      EXPECT_EQ(apply, LayerPropsChoice::Cancel);
      EXPECT_TRUE(open);
    } else {
      EXPECT_FALSE(apply);
      EXPECT_FALSE(open);
    }
  }
}

TEST_F(ClassicLayerPropsGui, LayersWhoseTypeStaysShowItAsText) {
  struct Row {
    core::LayerKind kind;
    std::optional<std::string> masked_by;
    const char* text;
  };
  // The last row is an ordinary drawing layer whose type is fixed by the layer masking it, so
  // `masked_by` alone must be enough to replace the choices with text.
  const Row rows[] = {{core::LayerKind::Audio, std::nullopt, "Audio"},
                      {core::LayerKind::Camera, std::nullopt, "Camera"},
                      {core::LayerKind::Folder, std::nullopt, "Folder"},
                      {core::LayerKind::Normal, std::string("Sky"), "Masked by 'Sky'"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    LayerPropsState state = drawing_layer();
    state.kind = row.kind;
    state.masked_by = row.masked_by;
    bool open = true;
    bool text = false, radios = false;
    FrameScript script;
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      show(ctx, state, open, {});
      // Frames 3 to 6 are looked at, after the window has had time to settle. One sighting of the
      // text is enough to pass, and one sighting of the Mask choice is enough to fail.
      if (frame >= 3) {
        text = text || node(ctx, row.text).has_value();
        radios = radios || node(ctx, "Mask").has_value();
      }
      return frame < 6;
    };
    run("classic_layer_properties_kind", script);
    EXPECT_TRUE(text);
    EXPECT_FALSE(radios);
  }
}

// The onion rows in a panel; `drag` moves from the named widget's centre by `by` points.
struct OnionRun {
  prefs::OnionSettings onion;
  // Starts empty. onion_grid_body fills it in when the Classic rows are first shown, and the test
  // asserts that before reading the colours.
  std::optional<prefs::OnionColours> classic_onion;
  bool classic = true;
  // What onion_grid_body returned, by frame number, so that the first showing can be told apart
  // from the later edits.
  std::map<int, bool> changed;
  std::map<std::string, ui::AccessNode> seen;
};

TEST_F(ClassicLayerPropsGui, OnionRowsKeepTheirLimitsAndTheClassicOpacity) {
  OnionRun r;
  testing::StepScript script;
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    ctx.set_dark_theme(true);
    apply_classic_style(ctx, true);
    testing::begin_test_panel(ctx, "onion_rows_panel", ui::ScreenRect{{0, 0}, {500, 300}});
    widgets::set_cursor_screen_pos({40, 40});
    r.changed[frame] = onion_grid_body(ctx, ui::make_id("classic_onion_grid"), r.onion,
                                       r.classic_onion, r.classic);
    testing::end_test_panel(ctx);
    for (const char* name : {"Frames before", "Opacity"}) {
      // Refreshed in each frame in which the widget is found; the drag step takes its positions
      // from here.
      if (auto n = node(ctx, name)) r.seen[name] = *n;
    }
    return true;
  };
  // From frame 5: hover "Frames before" in frame 6; in 8-12 drag it 300 points right; in 16
  // press at the slider's right end.
  script.first = 5;
  script.steps = {
      {"the drags", [&](ui::Context&, ui::WindowFrame&) -> std::optional<testing::StepPlan> {
         // There is no plan until both rows have been drawn, because the points below come from
         // their bounds.
         if (!r.seen.contains("Frames before") || !r.seen.contains("Opacity")) return std::nullopt;
         const ui::Vec2 b = testing::centre_of(r.seen.at("Frames before"));
         const ui::AccessNode& o = r.seen.at("Opacity");
         // One point inside the right edge, so that the press still lands on the slider; full
         // opacity, 1.0, is expected there.
         const ui::Vec2 end{static_cast<float>(o.bounds.right) - 1, testing::centre_of(o).y};
         testing::StepPlan plan;
         plan.then({testing::move_to(b)}).idle(1).then({testing::primary(b, true)});
         // Three moves, to 100, 200 and 300 points right of the centre, so the value changes while
         // the button is held and runs past its limit.
         for (int k = 1; k <= 3; ++k) plan.then({testing::move_to({b.x + 100.0f * k, b.y})});
         plan.then({testing::primary({b.x + 300, b.y}, false)}).idle(3);
         plan.then({testing::move_to(end), testing::primary(end, true)})
             .then({testing::primary(end, false)});
         return plan.after(1);
       }}};
  script.tail = 4;
  EXPECT_TRUE(run_steps("classic_onion_rows", script).all(script));
  ASSERT_TRUE(r.classic_onion) << "the Classic colours are made on first showing";
  EXPECT_FALSE(r.changed[1]) << "which alone is no change";
  EXPECT_EQ(r.classic_onion->before_color, (core::Rgba8{210, 120, 140, 255}));
  EXPECT_EQ(r.classic_onion->after_color, (core::Rgba8{110, 150, 230, 255}));
  EXPECT_EQ(r.onion.before, 10u) << "dragged far right, capped at 10";
  // Still the starting value: dragging "Frames before" must not reach the row beside it.
  EXPECT_EQ(r.onion.after, 2u);
  EXPECT_FLOAT_EQ(r.classic_onion->opacity, 1.0f);
  EXPECT_FLOAT_EQ(r.onion.opacity, 0.45f) << "the Modern opacity is not the Classic one";
  bool any_change = false;
  for (const auto& [f, c] : r.changed) any_change = any_change || c;
  EXPECT_TRUE(any_change);
}

}  // namespace
}  // namespace kinu::app::classic
