// The drag field builders' display and parse rules, the unit suffix of Classic fields, and
// what the unsigned sliders store.
#include "widgets/drag_field.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "widgets/ui_state.hpp"

namespace kinu::app::widgets {
namespace {

// While the typed text, with outer blanks removed, still equals the text shown for the start
// value, the parser returns that value in full, so leaving a field unedited loses no digits.
TEST(DragFieldRules, ShownTrimmedAndReadBackAgainstTheValueWhenBuilt) {
  double value = 1.23456;
  const ui::DragValue field = drag_value_suffixed(value, 0.5, " px");
  EXPECT_EQ(field.value, &value);
  EXPECT_EQ(field.speed, 0.5);
  EXPECT_EQ(field.suffix.text(), " px");
  EXPECT_TRUE(std::isinf(field.min) && std::isinf(field.max)) << "unbounded";
  EXPECT_EQ(field.formatter(value), "1.23");
  // At two decimals -0.001 rounds to zero, and the minus sign must go too, or the field would show
  // "-0".
  EXPECT_EQ(field.formatter(-0.001), "0");
  EXPECT_EQ(field.parser("1.23"), 1.23456);
  EXPECT_EQ(field.parser(" 1.23 "), 1.23456);
  // Equal as a number but not as text to the shown "1.23", so it counts as an edit and gives
  // exactly 1.23.
  EXPECT_EQ(field.parser("1.230"), 1.23);
  EXPECT_EQ(field.parser("nan"), std::nullopt);
  value = 7;
  EXPECT_EQ(field.parser("1.23"), 1.23456) << "the start value is the one captured when built";
  EXPECT_TRUE(drag_value_suffixed(value, 1, "").suffix.empty());
}

TEST(DragFieldRules, ClassicSuffixes) {
  ui::Context ctx;
  EXPECT_EQ(field_text_format(ctx, " px").text(), " px") << "Modern: unchanged";
  EXPECT_FALSE(field_text_format(ctx, " %").sections.front().color.has_value());
  // The context carries its state through the rest of the test: Classic stays on when the theme
  // turns light below.
  set_classic_chrome_on(ctx, true);
  EXPECT_TRUE(field_text_format(ctx, " px").empty());
  EXPECT_TRUE(field_text_format(ctx, "px ").empty());
  const ui::RichText percent = field_text_format(ctx, " %");
  ASSERT_EQ(percent.sections.size(), 1u);
  EXPECT_EQ(percent.sections[0].text, " %") << "the leading blank stays";
  EXPECT_EQ(percent.sections[0].color, ui::Color::from_rgb(0xcd, 0xcd, 0xcd)) << "dark mode";
  ctx.set_dark_theme(false);
  EXPECT_EQ(field_text_format(ctx, "\u00b0").sections[0].color,
            ui::Color::from_rgb(0x46, 0x46, 0x46));
}

TEST(DragFieldRules, UnsignedSlidersStoreClampedWholeValues) {
  struct Case {
    double v;
    std::uint8_t u8;
    std::uint32_t u32;
    std::uint64_t u64;
  };
  // Fractions are cut, not rounded (12.9 gives 12), and each type clamps at its own limit: 5e9
  // fits only 64 bits. Clamping has to precede the cast, since converting an out-of-range double
  // or NaN to an integer is undefined in C++.
  const Case cases[] = {
      {-3, 0, 0, 0},
      {12.9, 12, 12, 12},
      {300, 255, 300, 300},
      {5e9, 255, 4294967295u, 5000000000ull},
      {1e30, 255, 4294967295u, std::numeric_limits<std::uint64_t>::max()},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(slider_unsigned_value<std::uint8_t>(c.v), c.u8);
    EXPECT_EQ(slider_unsigned_value<std::uint32_t>(c.v), c.u32);
    EXPECT_EQ(slider_unsigned_value<std::uint64_t>(c.v), c.u64);
  }
}

}  // namespace
}  // namespace kinu::app::widgets
