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

#include "app/classic/layer_properties.hpp"
#include "app/classic/look.hpp"
#include "ui/access.hpp"
#include "ui_harness.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic {
namespace {

using testing::FrameScript;
using ClassicLayerPropsGui = testing::WindowTest;

std::optional<ui::AccessNode> node(ui::Context& ctx, std::string_view name) {
  const ui::AccessNode* n = ctx.access().find(name);
  return n ? std::optional<ui::AccessNode>(*n) : std::nullopt;
}
ui::Vec2 centre(const ui::AccessNode& n) {
  return {static_cast<float>((n.bounds.left + n.bounds.right) / 2), static_cast<float>((n.bounds.top + n.bounds.bottom) / 2)};
}

LayerPropsState drawing_layer() {
  LayerPropsState s;
  s.name = "Ink";
  s.layer = core::LayerId{1};
  s.color = core::Rgba8{0x2f, 0x8f, 0xff, 255};
  return s;
}

// Clicks on named widgets, one every six frames from frame 6: move there, press, release.
struct Clicks {
  std::vector<std::string> names;
  std::map<int, ui::Vec2> at;
  int first = 6;
  int frame_of(std::size_t i) const { return first + 6 * static_cast<int>(i); }
  void input(int frame, ui::RawInput& in) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const int f = frame_of(i);
      if (!at.contains(f)) continue;
      if (frame == f) in.events.insert(in.events.end(), {testing::move_to(at[f]), testing::primary(at[f], true)});
      if (frame == f + 1) in.events.push_back(testing::primary(at[f], false));
    }
  }
  void see(ui::Context& ctx, int frame) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (frame == frame_of(i) - 1) {
        if (auto n = node(ctx, names[i])) at[frame_of(i)] = centre(*n);
      }
    }
  }
  int end() const { return frame_of(names.size()) + 2; }
};

void show(ui::Context& ctx, LayerPropsState& state, bool& open, const ColourPopup& popup) {
  ctx.set_dark_theme(true);
  apply_classic_style(ctx, true);
  classic_layer_properties_window(ctx, ClassicWindowSettings{ui::make_id("props_test"), &open}, "Layer Properties", 340, 280,
                                  [&](float spacing_y) { layer_properties_content(ctx, state, spacing_y, popup); });
}

TEST_F(ClassicLayerPropsGui, MaskTicksLockAPickedColourIsOpaqueAndOkIsReported) {
  LayerPropsState state = drawing_layer();
  bool open = true;
  bool offered = false;
  // The popup hands back a colour with transparency the first time it is shown.
  const ColourPopup popup = [&](ui::Context&, const ui::Response&, core::Rgba8& colour, bool*) {
    if (offered) return false;
    offered = true;
    colour = core::Rgba8{10, 20, 30, 100};
    return true;
  };
  Clicks clicks{{"Mask", "Guide", "Mask", "OK"}};
  std::optional<ui::AccessNode> close, ok, name;
  bool locked_after_mask = false, locked_after_guide = true, offers_type = false;
  std::optional<LayerPropsChoice> apply;
  FrameScript script;
  script.input = [&](int frame, ui::RawInput& in) { clicks.input(frame, in); };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    state.apply.reset();
    show(ctx, state, open, popup);
    clicks.see(ctx, frame);
    if (frame == 4) {
      close = node(ctx, "Close");
      ok = node(ctx, "OK");
      name = node(ctx, "Name");
    }
    if (frame == clicks.frame_of(0) + 3) locked_after_mask = state.locked;
    if (frame == clicks.frame_of(1) + 3) locked_after_guide = state.locked;
    if (state.apply) apply = state.apply;
    offers_type = offers_type || node(ctx, "Normal").has_value();
    return frame < clicks.end() && !apply;
  };
  run("classic_layer_properties", script);
  ASSERT_TRUE(close && ok && name);
  // 340 × 280 centred in the 1600 × 960 window; the close button ends the title bar.
  EXPECT_FLOAT_EQ(static_cast<float>(close->bounds.right), 800 + 170);
  EXPECT_FLOAT_EQ(static_cast<float>(close->bounds.top), 480 - 140);
  EXPECT_FLOAT_EQ(static_cast<float>(close->bounds.right - close->bounds.left), 36);
  EXPECT_EQ(name->value, std::optional<std::string>("Ink"));
  EXPECT_TRUE(offers_type) << "a drawing layer offers its type";
  EXPECT_TRUE(locked_after_mask) << "Mask ticks Lock";
  EXPECT_FALSE(locked_after_guide) << "leaving Mask gives the lock back";
  EXPECT_EQ(state.role, core::LayerRole::Mask);
  EXPECT_TRUE(state.auto_locked);
  EXPECT_EQ(state.color, (core::Rgba8{10, 20, 30, 255})) << "stored opaque";
  EXPECT_EQ(apply, LayerPropsChoice::Apply);
  EXPECT_TRUE(open);
}

TEST_F(ClassicLayerPropsGui, CancelAndTheCloseButtonAreReported) {
  for (const char* button : {"Cancel", "Close"}) {
    SCOPED_TRACE(button);
    LayerPropsState state = drawing_layer();
    bool open = true;
    Clicks clicks{{button}};
    std::optional<LayerPropsChoice> apply;
    FrameScript script;
    script.input = [&](int frame, ui::RawInput& in) { clicks.input(frame, in); };
    script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
      state.apply.reset();
      show(ctx, state, open, {});
      clicks.see(ctx, frame);
      if (state.apply) apply = state.apply;
      return frame < clicks.end() && !apply && open;
    };
    run("classic_layer_properties_close", script);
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
  OnionSettings onion;
  std::optional<OnionColours> classic_onion;
  bool classic = true;
  std::map<int, bool> changed;
  std::map<std::string, ui::AccessNode> seen;
};

TEST_F(ClassicLayerPropsGui, OnionRowsKeepTheirLimitsAndTheClassicOpacity) {
  OnionRun r;
  std::map<int, std::vector<ui::Event>> events;
  FrameScript script;
  // Frame 6: hover "Frames before"; 8-12: drag it 300 points right; 16: press at the slider's right end.
  script.input = [&](int frame, ui::RawInput& in) {
    if (auto it = events.find(frame); it != events.end()) in.events.insert(in.events.end(), it->second.begin(), it->second.end());
  };
  script.draw = [&](int frame, ui::Context& ctx, ui::WindowFrame&) {
    ctx.set_dark_theme(true);
    apply_classic_style(ctx, true);
    testing::begin_test_panel(ctx, "onion_rows_panel", ui::ScreenRect{{0, 0}, {500, 300}});
    widgets::set_cursor_screen_pos({40, 40});
    r.changed[frame] = onion_grid_body(ctx, ui::make_id("classic_onion_grid"), r.onion, r.classic_onion, r.classic);
    testing::end_test_panel(ctx);
    for (const char* name : {"Frames before", "Opacity"}) {
      if (auto n = node(ctx, name)) r.seen[name] = *n;
    }
    if (frame == 5) {
      const ui::Vec2 b = centre(r.seen.at("Frames before"));
      events[6] = {testing::move_to(b)};
      events[8] = {testing::primary(b, true)};
      for (int k = 1; k <= 3; ++k) events[8 + k] = {testing::move_to({b.x + 100.0f * k, b.y})};
      events[12] = {testing::primary({b.x + 300, b.y}, false)};
      const ui::AccessNode& o = r.seen.at("Opacity");
      const ui::Vec2 end{static_cast<float>(o.bounds.right) - 1, centre(o).y};
      events[16] = {testing::move_to(end), testing::primary(end, true)};
      events[17] = {testing::primary(end, false)};
    }
    return frame < 22;
  };
  run("classic_onion_rows", script);
  ASSERT_TRUE(r.classic_onion) << "the Classic colours are made on first showing";
  EXPECT_FALSE(r.changed[1]) << "which alone is no change";
  EXPECT_EQ(r.classic_onion->before_color, (core::Rgba8{210, 120, 140, 255}));
  EXPECT_EQ(r.classic_onion->after_color, (core::Rgba8{110, 150, 230, 255}));
  EXPECT_EQ(r.onion.before, 10u) << "dragged far right, capped at 10";
  EXPECT_EQ(r.onion.after, 2u);
  EXPECT_FLOAT_EQ(r.classic_onion->opacity, 1.0f);
  EXPECT_FLOAT_EQ(r.onion.opacity, 0.45f) << "the Modern opacity is not the Classic one";
  bool any_change = false;
  for (const auto& [f, c] : r.changed) any_change = any_change || c;
  EXPECT_TRUE(any_change);
}

}  // namespace
}  // namespace kinu::app::classic
