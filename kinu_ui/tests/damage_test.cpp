// Which pixels a frame can change against the frame before: draw lists built by the library,
// compared frame to frame; and the scissor of a clip rectangle made from pixels, at any scale.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "imgui_fixture.hpp"
#include "ui/damage.hpp"

namespace kinu::ui {
namespace {

TEST(DamageScissor, AClipRectMadeFromPixelsScissorsExactlyThosePixelsAtEveryScale) {
  ImDrawData drawn;
  drawn.DisplayPos = ImVec2(0, 0);
  for (const float scale : {1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 3.0f}) {
    drawn.FramebufferScale = ImVec2(scale, scale);
    // The size in points is derived from the scale so that the framebuffer is 1913 by 1187 pixels
    // each time. At 1.25 that is 1530.4 points wide, which puts pixel edges at fractions of a
    // point.
    drawn.DisplaySize = ImVec2(1913.0f / scale, 1187.0f / scale);
    // A single pixel, a rectangle ending at the far corner, a column one pixel wide and a row one
    // pixel high: with these, rounding off by one loses or adds a visible part.
    for (const FramebufferRect r :
         {FramebufferRect{0, 0, 1, 1}, FramebufferRect{3, 7, 1913, 1187},
          FramebufferRect{517, 3, 518, 1186}, FramebufferRect{1, 1, 1900, 2}}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << " rect " << r.x0 << "," << r.y0 << " "
                                      << r.x1 << "," << r.y1);
      const FramebufferRect got = scissor_of(drawn, clip_rect_for(drawn, r));
      EXPECT_EQ(got, r) << got.x0 << "," << got.y0 << " " << got.x1 << "," << got.y1;
    }
    // With x0 equal to x1 the rectangle holds no pixels, and the way through points and back must
    // not widen it to one.
    EXPECT_TRUE(scissor_of(drawn, clip_rect_for(drawn, FramebufferRect{5, 5, 5, 9})).empty());
  }
}

// Frames of one window whose contents a function draws; the comparison runs on each.
class DamageTest : public ImGuiFixture {
 protected:
  // Holds the frame before between calls, so the first compare of a test has nothing to compare
  // with and the order of frames matters.
  FrameDamage damage;

  // Builds one whole library frame and returns the pixels it can change. The textures in changed
  // count as having new pixels even where the draw commands are equal. The comparison comes after
  // Render, which is what makes the draw data ready.
  std::vector<FramebufferRect> frame(const std::function<void(ImDrawList&)>& draw,
                                     std::vector<ImTextureID> changed = {},
                                     const char* window = "damage") {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(800, 600));
    // Without decoration or background the window adds no shapes of its own, so the rectangles can
    // be checked exactly against what draw puts in.
    ImGui::Begin(window, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    draw(*ImGui::GetWindowDrawList());
    ImGui::End();
    ImGui::Render();
    return damage.compare(*ImGui::GetDrawData(), changed);
  }
};

// Returns a drawing function that holds x by value. The red box moves with x; the green one stays,
// to show that unchanged shapes are left out.
const auto two_boxes = [](float x) {
  return [x](ImDrawList& d) {
    d.AddRectFilled(ImVec2(x, 100), ImVec2(x + 50, 150), IM_COL32(255, 0, 0, 255));
    d.AddRectFilled(ImVec2(500, 400), ImVec2(600, 500), IM_COL32(0, 255, 0, 255));
  };
};

TEST_F(DamageTest, TheFirstFrameIsWholeAndAnEqualFrameChangesNothing) {
  EXPECT_EQ(frame(two_boxes(10)), (std::vector{FramebufferRect{0, 0, 800, 600}}));
  EXPECT_TRUE(damage.whole());
  EXPECT_TRUE(frame(two_boxes(10)).empty());
  EXPECT_FALSE(damage.whole());
  // Forgetting drops the frame before, so even an equal frame counts as whole again.
  damage.forget();
  EXPECT_EQ(frame(two_boxes(10)), (std::vector{FramebufferRect{0, 0, 800, 600}}));
  EXPECT_TRUE(damage.whole());
}

TEST_F(DamageTest, AMovedShapeDamagesWhereItWasAndWhereItIsAndNothingElse) {
  frame(two_boxes(10));
  // The red box goes from 10 to 300, too far for the two places to join: the first rectangle is
  // where it was, the second where it is.
  const auto rects = frame(two_boxes(300));
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], (FramebufferRect{10, 100, 60, 150}));
  EXPECT_EQ(rects[1], (FramebufferRect{300, 100, 350, 150}));
}

TEST_F(DamageTest, ATextureWithNewPixelsDamagesWhatDrawsIt) {
  // The library only carries a texture's id along, so a made-up number will do.
  const auto image = reinterpret_cast<ImTextureID>(std::uintptr_t{42});
  const auto draw = [&](ImDrawList& d) {
    two_boxes(10)(d);
    d.AddImage(image, ImVec2(200, 300), ImVec2(264.5f, 340));
  };
  frame(draw);
  // No command draws texture 7, so its new pixels damage nothing.
  EXPECT_TRUE(frame(draw, {reinterpret_cast<ImTextureID>(std::uintptr_t{7})}).empty());
  // The image ends at 264.5, and the half-covered pixel counts: the right edge rounds outward to
  // 265.
  EXPECT_EQ(frame(draw, {image}), (std::vector{FramebufferRect{200, 300, 265, 340}}));
}

TEST_F(DamageTest, AWindowThatOpensOrClosesDamagesItsOwnExtent) {
  // Like frame(), but with a second window on request; the lower one is the same in each frame, so
  // any damage comes from the upper one.
  const auto with_popup = [&](bool open) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(800, 600));
    ImGui::Begin("below", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    two_boxes(10)(*ImGui::GetWindowDrawList());
    ImGui::End();
    if (open) {
      ImGui::SetNextWindowPos(ImVec2(100, 200));
      ImGui::SetNextWindowSize(ImVec2(120, 80));
      ImGui::Begin("above", nullptr, ImGuiWindowFlags_NoDecoration);
      ImGui::End();
    }
    ImGui::Render();
    return damage.compare(*ImGui::GetDrawData(), {});
  };
  // The window's own rectangle, and no more than its border's fringe beyond it.
  const auto just_the_window = [](const std::vector<FramebufferRect>& rects) {
    // The window spans 100 to 220 across and 200 to 280 down. The one rectangle must cover that
    // and may pass it by at most 3 pixels on each side.
    if (rects.size() != 1) return false;
    const FramebufferRect r = rects.front();
    return r.x0 <= 100 && r.y0 <= 200 && r.x1 >= 220 && r.y1 >= 280 && r.x0 >= 97 && r.y0 >= 197 &&
           r.x1 <= 223 && r.y1 <= 283;
  };
  with_popup(false);
  EXPECT_TRUE(just_the_window(with_popup(true)));
  EXPECT_TRUE(with_popup(true).empty());
  // On closing, the extent can only come from the frame before, as the window is no longer in the
  // new draw data.
  EXPECT_TRUE(just_the_window(with_popup(false)));
}

TEST_F(DamageTest, ANewDisplaySizeIsWhole) {
  frame(two_boxes(10));
  ImGui::GetIO().DisplaySize = ImVec2(640, 480);
  EXPECT_EQ(frame(two_boxes(10)), (std::vector{FramebufferRect{0, 0, 640, 480}}));
  EXPECT_TRUE(damage.whole());
}

TEST_F(DamageTest, ManyScatteredChangesMergeIntoFewRectanglesThatCoverThemAll) {
  // Scatters 40 dots of 8 by 8 pixels with fixed steps, so each run draws the same ones. The shift
  // moves them down and wraps at 500, which keeps them all on the display.
  const auto dots = [](int shift) {
    return [shift](ImDrawList& d) {
      for (int i = 0; i < 40; ++i) {
        const float x = static_cast<float>(20 + (i * 97) % 700),
                    y = static_cast<float>(20 + (i * 61 + shift) % 500);
        d.AddRectFilled(ImVec2(x, y), ImVec2(x + 8, y + 8), IM_COL32(255, 255, 255, 255));
      }
    };
  };
  frame(dots(0));
  const auto rects = frame(dots(5));
  // Up to 80 places change, the old and the new ones, so rectangles have to be merged to stay
  // within the limit.
  EXPECT_LE(rects.size(), FrameDamage::most_rects);
  // Repeats the formula of dots in whole pixels. Dot 1, for example, is at 117, 81 before and 117,
  // 86 after, and each place must lie entirely within a single rectangle.
  for (int i = 0; i < 40; ++i) {
    for (const int shift : {0, 5}) {
      const int x = 20 + (i * 97) % 700, y = 20 + (i * 61 + shift) % 500;
      const bool covered = std::any_of(rects.begin(), rects.end(), [&](const FramebufferRect& r) {
        return r.x0 <= x && r.y0 <= y && x + 8 <= r.x1 && y + 8 <= r.y1;
      });
      EXPECT_TRUE(covered) << "dot " << i << " shift " << shift;
    }
  }
}

}  // namespace
}  // namespace kinu::ui
