// Shortcut capture from the frame's events, the toast's border and live setting, and the
// colour shield's test of what lies over a point.
#include "widgets/scopes.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ui_harness.hpp"
#include "widgets/colour_shield.hpp"

namespace kinu::app::widgets {
namespace {

// The modifiers expected for copy, cut and paste events, which are built here without any
// modifiers of their own.
ui::Modifiers command() {
  ui::Modifiers m;
  m.command = true;
  return m;
}
// Sets both flags for a held Ctrl key, unlike the helper above. The difference matters in the case
// of the released V, where the captured shortcut has command alone.
ui::Modifiers ctrl_held() {
  ui::Modifiers m;
  m.ctrl = m.command = true;
  return m;
}
// Puts the same key in both key fields, so the cases do not tell the two apart.
ui::KeyEvent key(ui::Key k, bool pressed, ui::Modifiers m = {}, bool repeat = false) {
  return ui::KeyEvent{k, k, pressed, repeat, m};
}

TEST(ShortcutCapture, TheFirstCombinationOfTheFrameWins) {
  ui::Modifiers shift_ctrl = ctrl_held();
  shift_ctrl.shift = true;
  ui::Modifiers alt;
  alt.alt = true;
  // An empty captured value means that the frame held no combination and the capture has to go on
  // waiting.
  struct Case {
    const char* name;
    std::vector<ui::Event> events;
    std::optional<Shortcut> captured;
  };
  // Releases count in one case only: V with Ctrl and no Shift, taken as a paste. The events are
  // read in order, so a copy event beats the F5 after it, while a skipped release of A lets the
  // press of B win. A press keeps its modifiers as they were reported, both flags included.
  const Case cases[] = {
      {"copy event", {ui::CopyEvent{}}, Shortcut{ui::Key::C, command()}},
      {"cut event", {ui::CutEvent{}}, Shortcut{ui::Key::X, command()}},
      {"paste event", {ui::PasteEvent{"text"}}, Shortcut{ui::Key::V, command()}},
      {"Ctrl+V with an empty clipboard leaves the release",
       {key(ui::Key::V, false, ctrl_held())},
       Shortcut{ui::Key::V, command()}},
      {"Shift+Ctrl+V released", {key(ui::Key::V, false, shift_ctrl)}, std::nullopt},
      {"a key press after a copy event",
       {ui::CopyEvent{}, key(ui::Key::F5, true)},
       Shortcut{ui::Key::C, command()}},
      {"a press with its modifiers", {key(ui::Key::K, true, alt)}, Shortcut{ui::Key::K, alt}},
      {"a repeated press", {key(ui::Key::Delete, true, {}, true)}, Shortcut{ui::Key::Delete, {}}},
      {"other releases are skipped",
       {key(ui::Key::A, false), key(ui::Key::B, true)},
       Shortcut{ui::Key::B, {}}},
      {"the modifiers' own presses wait for the key",
       {key(ui::Key::ControlLeft, true, ctrl_held()), key(ui::Key::ShiftRight, true, shift_ctrl),
        key(ui::Key::K, true, shift_ctrl)},
       Shortcut{ui::Key::K, shift_ctrl}},
      {"modifiers pressed and let go alone",
       {key(ui::Key::AltLeft, true, alt), key(ui::Key::AltLeft, false)},
       std::nullopt},
      {"pointer movement and text",
       {ui::PointerMovedEvent{{1, 2}}, ui::TextEvent{"a"}},
       std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(capture_shortcut_in(c.events), c.captured);
  }
}

TEST(Toast, BorderAndAnnouncementFollowTheLevel) {
  const ui::Style style = ui::default_style(true);
  EXPECT_EQ(toast_border_color(style, notices::NoticeLevel::Warn),
            ui::Color::from_rgb(230, 170, 40));
  EXPECT_EQ(toast_border_color(style, notices::NoticeLevel::Error),
            ui::Color::from_rgb(235, 80, 80));
  // Only says that the two levels agree; the next check ties the colour to the style.
  EXPECT_EQ(toast_border_color(style, notices::NoticeLevel::Done),
            toast_border_color(style, notices::NoticeLevel::Info));
  // Uses the other style, so a border colour fixed in the code would not pass for both.
  EXPECT_EQ(toast_border_color(ui::default_style(false), notices::NoticeLevel::Info),
            ui::default_style(false).visuals.widgets.noninteractive.bg_stroke.color)
      << "Done and Info follow the style";
  // The live setting and the role go together: assertive with alert, polite with status. A level
  // moved from one group to the other has to change in both functions.
  EXPECT_EQ(toast_live(notices::NoticeLevel::Warn), ui::Live::Assertive);
  EXPECT_EQ(toast_live(notices::NoticeLevel::Error), ui::Live::Assertive);
  EXPECT_EQ(toast_live(notices::NoticeLevel::Done), ui::Live::Polite);
  EXPECT_EQ(toast_live(notices::NoticeLevel::Info), ui::Live::Polite);
  EXPECT_EQ(toast_role(notices::NoticeLevel::Warn), ui::Role::Alert);
  EXPECT_EQ(toast_role(notices::NoticeLevel::Error), ui::Role::Alert);
  EXPECT_EQ(toast_role(notices::NoticeLevel::Done), ui::Role::Status);
  EXPECT_EQ(toast_role(notices::NoticeLevel::Info), ui::Role::Status);
}

// True means that nothing blocks the point. The panel and the shield cover the same area, so each
// answer inside it depends on which layers are passed over and which is met first.
TEST(ColourShield, TheFirstLayerOverThePointDecides) {
  ui::Context ctx;
  ui::WindowFrame frame;
  auto layer = [](ui::Order order, const char* id) {
    return ui::AreaLayer{order, ui::make_id(id)};
  };
  const ui::AreaLayer panel = layer(ui::Order::Background, "canvas_panel");
  const ui::AreaLayer window = layer(ui::Order::Middle, "export_dialog");
  const ui::AreaLayer tooltip = layer(ui::Order::Tooltip, "kinu_tooltip");
  // The area name is copied into a string to get terminated text; the temporary lives until the
  // end of the statement, long enough for the call.
  const ui::AreaLayer shield =
      layer(ui::Order::Foreground, std::string(colour_shield_area).c_str());
  const ui::AreaLayer popup = layer(ui::Order::Foreground, std::string(colour_popup_area).c_str());
  // Queries during a frame see the layers of the frame before.
  auto draw = [&](bool window_shown) {
    // The rectangles are given by their least and greatest corners, so the window below reaches
    // from (100, 100) to (300, 300).
    ctx.areas().record(panel, {{0, 0}, {800, 600}}, 0);
    if (window_shown) ctx.areas().record(window, {{100, 100}, {300, 300}}, 0);
    ctx.areas().record(tooltip, {{400, 400}, {500, 450}}, 0, false);
    ctx.areas().record(shield, {{0, 0}, {800, 600}}, 0);
    ctx.areas().record(popup, {{600, 0}, {800, 200}}, 1);
    ctx.areas().finish_pass();
  };
  // Starting a frame makes the layers recorded in the one before visible to queries, so each draw
  // needs this call before its checks.
  auto next_frame = [&] { ctx.begin_frame(frame, ui::RawInput{}, 1.0f); };
  next_frame();
  EXPECT_TRUE(colour_shield_check(ctx, {200, 200})) << "no layers yet";
  draw(true);
  next_frame();
  EXPECT_TRUE(colour_shield_check(ctx, {50, 50})) << "a docked panel under the shield";
  // The shield, the window and the panel all contain this point. The shield must be skipped and
  // the window met before the panel for the answer to be false.
  EXPECT_FALSE(colour_shield_check(ctx, {200, 200})) << "inside a window";
  EXPECT_FALSE(colour_shield_check(ctx, {300, 300})) << "the window's edge counts as inside";
  EXPECT_TRUE(colour_shield_check(ctx, {450, 420})) << "a tooltip is ignored";
  // The popup, the shield and the panel lie here, and none of them blocks.
  EXPECT_TRUE(colour_shield_check(ctx, {700, 100})) << "the popup itself is skipped";
  EXPECT_TRUE(colour_shield_check(ctx, {900, 900})) << "over nothing";
  // A NaN compares false with every bound, so such a point is treated as lying over nothing.
  EXPECT_TRUE(colour_shield_check(ctx, {std::nanf(""), 50}));
  // The window is left out of this pass, though it was recorded in the one before. The same point
  // as above must now be free.
  draw(false);
  next_frame();
  EXPECT_TRUE(colour_shield_check(ctx, {200, 200}))
      << "a window closed in the previous frame does not block";
}

}  // namespace
}  // namespace kinu::app::widgets
