// The toolkit's own controls outside a window: the slider's scale, the drag value's
// display rule, and style scopes over the library's style record.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>

#include "imgui_fixture.hpp"
#include "ui/context.hpp"
#include "ui/drag_value.hpp"
#include "ui/slider.hpp"

namespace kinu::ui {
namespace {

// A linear scale maps by plain proportion: 15 in 10 to 20 is (15 - 10) / 10 = 0.5, and 0.25 of the
// way is 10 + 0.25 * 10 = 12.5. Values outside the range clamp to its ends.
TEST(Slider, LinearAndLogarithmicScales) {
  double v = 0;
  Slider linear(v, 10, 20);
  EXPECT_DOUBLE_EQ(slider_fraction(linear, 15), 0.5);
  EXPECT_DOUBLE_EQ(slider_fraction(linear, 5), 0) << "below the range: the left end";
  EXPECT_DOUBLE_EQ(slider_fraction(linear, 25), 1);
  EXPECT_DOUBLE_EQ(slider_value_at(linear, 0.25), 12.5);

  // A logarithm never reaches zero, so smallest_positive stands in for the minimum everywhere but
  // the very start. A quarter of four decades is one decade, 0.1 * 10 = 1, and 100 lies three
  // decades up, at 0.75.
  Slider log(v, 0, 1000);
  log.logarithmic = true;
  log.smallest_positive = 0.1;
  EXPECT_DOUBLE_EQ(slider_value_at(log, 0), 0) << "the very start is the range's own minimum";
  EXPECT_NEAR(slider_value_at(log, 0.25), 1, 1e-9) << "0.1 to 1000 is four decades";
  EXPECT_NEAR(slider_value_at(log, 0.5), 10, 1e-9);
  EXPECT_NEAR(slider_fraction(log, 100), 0.75, 1e-12);
  // 0.05 is under smallest_positive, so it sits at the left end and not at a negative fraction.
  EXPECT_DOUBLE_EQ(slider_fraction(log, 0.05), 0);

  Slider steps(v, 0, 255);
  steps.step = 1;
  EXPECT_DOUBLE_EQ(slider_value_at(steps, 0.5), 128) << "127.5 in whole steps";
  // A range of no width would divide by zero; any position must give its one value.
  Slider flat(v, 3, 3);
  EXPECT_DOUBLE_EQ(slider_fraction(flat, 3), 0);
  EXPECT_DOUBLE_EQ(slider_value_at(flat, 0.7), 3);
}

// The second argument is the fewest decimals shown, the third the most. Zeros past the fewest are
// dropped: 1.2 with 0 to 3 stays "1.2", while 1.0 with 1 to 3 keeps "1.0".
TEST(DragValue, DecimalsRule) {
  EXPECT_EQ(format_with_decimals(2.5, std::nullopt, std::nullopt), "2.5");
  EXPECT_EQ(format_with_decimals(2.5, 2, std::nullopt), "2.50");
  EXPECT_EQ(format_with_decimals(3, std::nullopt, 0), "3");
  EXPECT_EQ(format_with_decimals(1.23456, 0, 3), "1.235");
  EXPECT_EQ(format_with_decimals(1.2, 0, 3), "1.2");
  EXPECT_EQ(format_with_decimals(1.0, 1, 3), "1.0");
  EXPECT_EQ(format_with_decimals(7.0, 0, 2), "7");
}

TEST_F(ImGuiFixture, StyleScopeChangesTheStyleUntilItEnds) {
  {
    Context ctx;
    WindowFrame frame;
    ctx.begin_frame(frame, RawInput{}, 1.0f);
    ctx.sync_style();
    ImGui::NewFrame();
    const float padding_before = ImGui::GetStyle().FramePadding.x;
    const Spacing spacing_before = ctx.style().spacing;
    {
      StyleScope outer(ctx, [](Style& s) { s.spacing.button_padding = {1.5f, 0}; });
      EXPECT_FLOAT_EQ(ctx.style().spacing.button_padding.x, 1.5f);
      EXPECT_FLOAT_EQ(ImGui::GetStyle().FramePadding.x, 1.5f);
      {
        StyleScope inner(ctx, [](Style& s) { s.visuals.disabled_alpha = 0.345f; });
        EXPECT_FLOAT_EQ(ctx.style().spacing.button_padding.x, 1.5f) << "scopes nest";
        EXPECT_FLOAT_EQ(ImGui::GetStyle().DisabledAlpha, 0.345f);
      }
      // The inner scope's end must restore both records, the context's style and the library's.
      EXPECT_FLOAT_EQ(ImGui::GetStyle().DisabledAlpha, ctx.style().visuals.disabled_alpha);
    }
    EXPECT_EQ(ctx.style().spacing, spacing_before);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().FramePadding.x, padding_before);
    ImGui::EndFrame();
  }
}

}  // namespace
}  // namespace kinu::ui
