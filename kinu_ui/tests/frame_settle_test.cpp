// When the window draws its next frame, through the shell's own frame without a window: frames
// follow at once until their output stops changing, then the window sleeps until its earliest
// deadline; and the toolkit pieces whose result shows only in a later frame (popups, hover texts,
// submenus, keys tapped within one frame) reach the screen that way.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/access.hpp"
#include "ui/areas.hpp"
#include "ui/frame_settle.hpp"
#include "ui/headless.hpp"
#include "ui/response.hpp"
#include "ui/submenu.hpp"
#include "ui/text_edit.hpp"
#include "ui/tooltips.hpp"

namespace kinu::ui {
namespace {

using namespace std::chrono_literals;

// Bounds the loop in settle(), so that output which never stops changing fails a test and does not
// hang it.
constexpr int most_frames_to_settle = 10;
constexpr double frame_secs = 1.0 / 60;

// An app whose contents each test supplies. Its draw must be set before the first frame, since
// calling an empty std::function throws. The panel fills the 800 by 600 screen, so widgets can be
// placed at fixed points.
struct DrawApp final : AppInterface {
  std::function<void(Context&)> draw;
  void update(Context& ctx, WindowFrame&) override {
    begin_panel(ctx, "settle_panel", ScreenRect{{0, 0}, {800, 600}});
    draw(ctx);
    end_panel(ctx);
  }
};

class FrameSettleTest : public ::testing::Test {
 protected:
  HeadlessFrames frames{Vec2{800, 600}};
  DrawApp app;

  // Runs one frame with the given input; secs is the time it moves on by, so tests can pass a
  // delay without really waiting.
  void frame(std::vector<Event> events = {}, Modifiers held = {}, double secs = frame_secs) {
    frames.frame(app, std::move(events), held, secs);
  }
  // Draws the frames that follow at once; how many until the window would sleep.
  int settle() {
    // A wait of zero means that the next frame follows at once; any longer wait is the window's
    // sleep and ends the loop.
    int drawn = 0;
    while (frames.next_frame_in() == 0ms && drawn < most_frames_to_settle) {
      frame();
      ++drawn;
    }
    return drawn;
  }
};

PointerButtonEvent button(Vec2 at, bool down, PointerButton which = PointerButton::Primary) {
  return PointerButtonEvent{at, which, down, {}};
}

// The lowest open popup that is really on screen. A popup's stack entry has no window until it is
// begun, and the library keeps a new one hidden while it measures it, so being open is not enough.
const ImGuiWindow* shown_popup() {
  for (const ImGuiPopupData& p : GImGui->OpenPopupStack) {
    if (p.Window != nullptr && p.Window->Active && !p.Window->Hidden) return p.Window;
  }
  return nullptr;
}

TEST_F(FrameSettleTest, AnInputThatChangesNothingCostsAFrameMoreThenTheWindowSleeps) {
  app.draw = [](Context& ctx) {
    interact(ctx, ScreenRect{{100, 100}, {200, 140}}, make_id("still"), Sense::hover());
  };
  frame();
  EXPECT_LE(settle(), 2) << "the first frames";
  EXPECT_EQ(frames.next_frame_in(), idle_repaint_delay());

  // This point is far from the widget, so the motion changes nothing on screen, yet one more frame
  // must follow before the sleep.
  frame({PointerMovedEvent{{400, 400}}});
  EXPECT_EQ(frames.next_frame_in(), 0ms)
      << "a frame with input is followed by one that shows what it changed";
  EXPECT_EQ(settle(), 1);
  EXPECT_EQ(frames.next_frame_in(), idle_repaint_delay());
}

TEST_F(FrameSettleTest, APopupOpenedByAClickIsDrawnBeforeTheWindowSleeps) {
  bool opened = false;
  app.draw = [&](Context& ctx) {
    const Response r =
        interact(ctx, ScreenRect{{100, 100}, {200, 140}}, make_id("opener"), Sense::clicks());
    if (r.clicked) ImGui::OpenPopup("settle_popup");
    if (ImGui::BeginPopup("settle_popup")) {
      opened = true;
      ImGui::TextUnformatted("a popup's line");
      ImGui::EndPopup();
    }
  };
  frame();
  settle();
  frame({PointerMovedEvent{{150, 120}}, button({150, 120}, true), button({150, 120}, false)});
  settle();
  // opened is set as soon as BeginPopup returns true, which includes the hidden measuring frame.
  // Only shown_popup() tells whether a later frame put the popup on screen.
  EXPECT_TRUE(opened);
  EXPECT_NE(shown_popup(), nullptr)
      << "the popup was measured hidden and nothing drew it afterwards";
  EXPECT_EQ(frames.next_frame_in(), idle_repaint_delay());
}

TEST_F(FrameSettleTest, AFocusedTextFieldWakesForItsCaretsBlink) {
  std::string text = "caret";
  app.draw = [&](Context& ctx) {
    // The editor is made anew in each frame over the same text, so it has to ask for the focus
    // each time.
    TextEdit edit(text, make_id("blinking"));
    edit.take_focus = true;
    add_text_edit(ctx, edit);
  };
  frame();
  settle();
  const auto wait = frames.next_frame_in();
  EXPECT_GT(wait, 0ms);
  // A change of the caret is never further off than one full 1.2 s cycle; the extra millisecond
  // leaves room for rounding.
  EXPECT_LE(wait, 1201ms) << "the caret shows for 0.8 s of every 1.2 s";
}

TEST_F(FrameSettleTest, CtrlATappedWithinOneFrameSelectsAndTheNextLetterReplacesTheText) {
  std::string text;
  app.draw = [&](Context& ctx) {
    TextEdit edit(text, make_id("typed"));
    edit.take_focus = true;
    add_text_edit(ctx, edit);
  };
  frame();
  settle();
  frame({TextEvent{"w"}, TextEvent{"o"}, TextEvent{"n"}, TextEvent{"d"}});
  settle();
  ASSERT_EQ(text, "wond") << "characters of one frame all arrive";
  const Modifiers ctrl{.ctrl = true, .command = true};
  // Both keys go down and up within this one frame, so no frame begins or ends with them held.
  // Were the shortcut lost, the letter typed next would give "wondx" or the like, and not "x"
  // alone.
  frame({KeyEvent{Key::ControlLeft, std::nullopt, true, false, ctrl},
         KeyEvent{Key::A, Key::A, true, false, ctrl}, KeyEvent{Key::A, Key::A, false, false, ctrl},
         KeyEvent{Key::ControlLeft, std::nullopt, false, false, {}}});
  settle();
  frame({TextEvent{"x"}});
  settle();
  EXPECT_EQ(text, "x");
}

TEST_F(FrameSettleTest, HoverTextIsMeasuredOutOfSightAndShownInTheFrameItsDelayRunsOut) {
  const ScreenRect widget{{100, 100}, {200, 140}};
  std::vector<TooltipPhase> phases;
  app.draw = [&](Context& ctx) {
    const Response r = interact(ctx, widget, make_id("hinted"), Sense::hover());
    // The phase is asked for before anything is drawn. The contents are built while measuring too,
    // since the size comes from them; only Hidden skips them.
    phases.push_back(tooltip_phase(ctx, r));
    if (phases.back() != TooltipPhase::Hidden) {
      begin_tooltip(ctx, r, FrameStyle::menu(ctx.style()));
      ImGui::TextUnformatted("Explains the widget");
      end_tooltip(ctx);
    }
  };
  frame();
  settle();
  frame({PointerMovedEvent{widget.center()}});
  // Settling moves time on by 1/60 s a frame, at most 10 frames or about 0.17 s, which must not
  // use up the delay.
  settle();
  ASSERT_FALSE(phases.empty());
  EXPECT_EQ(phases.back(), TooltipPhase::Measuring);
  const auto wait = frames.next_frame_in();
  const auto delay = std::chrono::milliseconds(
      static_cast<long>(frames.context().style().tooltip_delay_secs * 1000));
  EXPECT_GT(wait, 0ms);
  // Two milliseconds of slack cover the delay's cut to whole milliseconds and the rounding of the
  // wait.
  EXPECT_LE(wait, delay + 2ms) << "the window wakes when the delay runs out";

  // A single frame jumps over the whole delay. No settle() follows, because the text must be on
  // screen in this very frame.
  frame({}, {}, frames.context().style().tooltip_delay_secs);
  EXPECT_EQ(phases.back(), TooltipPhase::Shown);
  const ImGuiWindow* tip = ImGui::FindWindowByName("##kinu_tooltip");
  ASSERT_NE(tip, nullptr);
  EXPECT_FALSE(tip->Hidden) << "drawn in the frame the delay ran out, not one later";
  EXPECT_GT(tip->Pos.x, widget.min.x) << "beside the pointer";
  EXPECT_GT(tip->Size.x, 20.0f) << "at its measured size";
}

TEST_F(FrameSettleTest, ASubmenuClosedByAKeyStaysClosedUntilThePointerMovesOverItsRow) {
  const ScreenRect menu_at{{100, 100}, {300, 200}};
  Response row;
  bool submenu = false;
  bool close_now = false;
  app.draw = [&](Context& ctx) {
    // Closes the submenu before the menu is begun in this frame, then clears the flag so that
    // later frames do not close it again.
    if (close_now) close_top_popup();
    close_now = false;
    if (!ImGui::IsPopupOpen("settle_menu")) ImGui::OpenPopup("settle_menu");
    ImGui::SetNextWindowPos(ImVec2(menu_at.min.x, menu_at.min.y));
    ImGui::SetNextWindowSize(ImVec2(menu_at.width(), menu_at.height()));
    // EndPopup may be called only after BeginPopup has returned true, and the same goes for
    // EndMenu and the submenu below.
    if (!ImGui::BeginPopup("settle_menu")) return;
    row = interact(ctx, ScreenRect{{110, 110}, {290, 130}}, make_id("row"), Sense::clicks());
    submenu = begin_row_submenu(ctx, row);
    if (submenu) {
      ImGui::TextUnformatted("inside");
      ImGui::EndMenu();
    }
    ImGui::EndPopup();
  };
  frame();
  settle();
  frame({PointerMovedEvent{{200, 120}}});
  settle();
  ASSERT_TRUE(submenu) << "resting on the row opens its submenu";

  close_now = true;
  frame({KeyEvent{Key::Escape, Key::Escape, true, false, {}}});
  settle();
  EXPECT_FALSE(submenu) << "the row the pointer rests on opened it again";
  // Two seconds with a resting pointer: time alone must not open the submenu again, however long
  // the hover lasts.
  frame({}, {}, 2.0);
  EXPECT_FALSE(submenu);

  // One point of motion, still inside the row, is enough to lift the block.
  frame({PointerMovedEvent{{201, 120}}});
  settle();
  EXPECT_TRUE(submenu) << "a motion over the row opens it again";
}

TEST_F(FrameSettleTest, ALibrarySubmenuRowTellsTheTreeItsHoverAndPressWhileItsSubmenuIsOpen) {
  const Id row_id = make_id("more_row");
  Response row;
  bool submenu = false;
  app.draw = [&](Context& ctx) {
    if (!ImGui::IsPopupOpen("reach_menu")) ImGui::OpenPopup("reach_menu");
    ImGui::SetNextWindowPos(ImVec2(100, 100));
    if (!ImGui::BeginPopup("reach_menu")) return;
    ImGui::TextUnformatted("A row before");
    // Read before BeginMenu, which makes the submenu's window the current one when it opens; the
    // row belongs to the menu's layer.
    const AreaLayer layer = current_layer(ctx);
    submenu = ImGui::BeginMenu("More");
    // Called right after BeginMenu and before the submenu's contents, whose items would replace
    // the row as the library's last item.
    row = library_submenu_row(ctx, row_id, layer, submenu);
    if (submenu) {
      ImGui::TextUnformatted("inside");
      ImGui::EndMenu();
    }
    ImGui::EndPopup();
  };
  frame();
  settle();
  ASSERT_FALSE(submenu);
  // Kept from a frame with the submenu closed, to compare with the rectangle reported once it is
  // open.
  const ScreenRect rect = row.rect;
  ASSERT_TRUE(rect.is_positive());
  // A reference, so the checks below see what each later frame writes to it.
  const PointerReach& reach = frames.context().access().reach();

  frame({PointerMovedEvent{rect.center()}});
  settle();
  ASSERT_TRUE(submenu) << "resting on the row opens its submenu";
  EXPECT_EQ(row.rect, rect) << "the row's own rectangle, not the submenu's";
  EXPECT_TRUE(row.hovered);
  EXPECT_EQ(reach.hovered, std::optional(row_id));

  // The library closes the submenu in the frame of the press on its menu and opens it again in
  // the next.
  frame({button(rect.center(), true)});
  EXPECT_EQ(reach.held, std::optional(row_id)) << "the press went to the row";
  // A frame without input: the button is still down, so the row must stay held while the submenu
  // opens again.
  frame();
  ASSERT_TRUE(submenu);
  EXPECT_EQ(reach.held, std::optional(row_id)) << "held while the button is down";
  EXPECT_EQ(reach.hovered, std::optional(row_id));
  frame({button(rect.center(), false)});
  EXPECT_EQ(reach.held, std::nullopt);
}

}  // namespace
}  // namespace kinu::ui
