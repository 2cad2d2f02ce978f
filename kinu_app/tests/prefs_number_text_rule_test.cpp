// The numeric fields' text rule: display text, normalising, and reading typed text back
// without disturbing a value the user did not change.
#include "prefs/number_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace kinu::app {
namespace {

// Compares the stored bits because == treats 0.0 and -0.0 as equal and would miss a lost sign.
bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(NumberText, DisplayTextHasAtMostTwoDecimals) {
  struct Case {
    double value;
    const char* text;
  };
  // Trailing zeros and a bare point are cut, so 2.0 shows as "2". A value that rounds to nothing
  // loses its sign as well: -0.001 would round to "-0.00" but shows as "0".
  const Case cases[] = {
      {2.0, "2"},
      {1.5, "1.5"},
      {2.5, "2.5"},
      {3, "3"},
      {1.23456, "1.23"},
      {-0.001, "0"},
      {-0.0, "0"},
      {1234.5678, "1234.57"},
      {100, "100"},
      {1.0 / 3, "0.33"},
      {1.005, "1"},  // stored a little below the half
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(prefs::format_decimal_trimmed(c.value), c.text);
  }
}

TEST(NumberText, NormalisingDropsUnicodeSpacesAndTheMinusSign) {
  // Spaces go wherever they stand, also between digits, so that grouped numbers can be read.
  EXPECT_EQ(prefs::settings_text_collect("1 000"), "1000");
  EXPECT_EQ(prefs::settings_text_collect("1\u00a0000"), "1000");
  EXPECT_EQ(prefs::settings_text_collect("\t1\u2009000\u3000\n"), "1000");
  EXPECT_EQ(prefs::settings_text_collect("\u2028\u2029\u0085 "), "");
  // Despite the test's name, the Unicode minus sign is replaced by the ASCII one and not removed;
  // dropping it would turn -0.5 into 0.5.
  EXPECT_EQ(prefs::settings_text_collect("\u22120.5"), "-0.5");
  EXPECT_EQ(prefs::settings_text_collect("\u20130.5"), "\u20130.5")
      << "an en dash is no minus sign";
}

TEST(NumberText, TypedTextKeepsAnUntouchedValueExactly) {
  struct Case {
    const char* name;
    double current;
    const char* typed;
    // No value means the typed text was refused.
    std::optional<double> stored;
  };
  const double third = 1.0 / 3;
  // The typed text is first compared, without its spaces, with the display text of the current
  // value. If they match, the current value comes back whole: "1.23" over 1.23456 keeps 1.23456.
  // "1.230" is a different text, so it is parsed and stores 1.23.
  const Case cases[] = {
      {"own text keeps the value", 1.23456, "1.23", 1.23456},
      {"the same text with spaces", third, " 0.3 3 ", third},
      {"more digits store the number", 1.23456, "1.230", 1.23},
      {"a third typed as 0.330", third, "0.330", 0.33},
      {"one typed over 1.0000001", 1.0000001, "1", 1.0000001},
      {"a new number", 1.0, "1.5", 1.5},
      {"grouped digits", 0, "1 000", 1000},
      {"no-break space", 0, "1\u00a0000", 1000},
      {"unicode minus", 0, "\u22125", -5},
      {"exponent", 0, "1e3", 1000},
      {"point first", 0, ".5", 0.5},
      {"point last", 0, "5.", 5},
      {"plus sign", 0, "+2", 2},
      {"empty text", 4, "", std::nullopt},
      {"a lone point", 4, ".", std::nullopt},
      {"words", 4, "abc", std::nullopt},
      {"trailing junk", 4, "12px", std::nullopt},
      {"exponent without digits", 4, "1e", std::nullopt},
      {"not a number", 4, "nan", std::nullopt},
      {"not a number, capitals", 4, "NaN", std::nullopt},
      {"infinity", 4, "inf", std::nullopt},
      {"infinity spelled out", 4, "-Infinity", std::nullopt},
      {"too large for a double", 4, "1e999", std::nullopt},
      {"hex digits", 4, "0x10", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = prefs::decimal_text_equals(c.current, c.typed);
    // This has to be an ASSERT: it ends the test on a mismatch, so the expected value below is not
    // read when there is none.
    ASSERT_EQ(got.has_value(), c.stored.has_value());
    if (got) {
      EXPECT_TRUE(same_bits(*got, *c.stored)) << *got;
    }
  }
}

TEST(NumberText, NegativeZeroShowsZeroAndSurvivesItsOwnText) {
  // The display text of -0.0 is "0", so this counts as untouched and the sign bit survives. In the
  // second case "-0" differs from "2" and is parsed, and the parser keeps the sign too.
  const auto kept = prefs::decimal_text_equals(-0.0, "0");
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(std::signbit(*kept));
  const auto typed = prefs::decimal_text_equals(2.0, "-0");
  ASSERT_TRUE(typed.has_value());
  EXPECT_TRUE(std::signbit(*typed));
}

TEST(NumberText, TinyNumbersBecomeZeroAndNonFiniteWordsReadWhereAllowed) {
  // Numbers too small for a double are accepted as zero, unlike those too large, which are refused
  // unless non-finite values are allowed.
  EXPECT_EQ(prefs::parse_decimal("1e-999"), 0.0);
  EXPECT_EQ(prefs::parse_decimal("0.000000000000000000001e-999"), 0.0);
  EXPECT_EQ(prefs::parse_decimal("inf", prefs::NonFinite::Allowed),
            std::numeric_limits<double>::infinity());
  EXPECT_EQ(prefs::parse_decimal("-INFINITY", prefs::NonFinite::Allowed),
            -std::numeric_limits<double>::infinity());
  // With non-finite values allowed, overflow gives infinity. The same text was refused in the
  // table above, where they are not.
  EXPECT_EQ(prefs::parse_decimal("1e999", prefs::NonFinite::Allowed),
            std::numeric_limits<double>::infinity());
  const auto nan = prefs::parse_decimal("nan", prefs::NonFinite::Allowed);
  // NaN is unequal even to itself, so it takes a check for presence and then isnan instead of
  // EXPECT_EQ.
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
  EXPECT_FALSE(prefs::parse_decimal("nan(1)", prefs::NonFinite::Allowed).has_value())
      << "only the plain word";
}

}  // namespace
}  // namespace kinu::app
