// The numeric field text: normalising, the display text and the value a typed text gives.
#include "prefs/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kinu::app {
namespace {

TEST(PrefsNumberText, Normalising) {
  struct Row {
    const char* in;
    const char* out;
  };
  const Row rows[] = {
      {"1 000", "1000"},
      {"   ", ""},
      {"\u22120.5", "-0.5"},
      {"\u20130.5", "\u20130.5"},  // an en dash is no minus sign
      {"\t1\n2\u00A03\u20094\u30005\u0085", "12345"},
      {"\u200B7", "\u200B7"},  // a zero-width space is not White_Space
      {"a\xFF b",
       "a\xFF"
       "b"},  // bytes that are not UTF-8 stay
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(prefs::settings_text_collect(r.in), r.out);
  }
}

TEST(PrefsNumberText, DisplayText) {
  struct Row {
    double value;
    const char* text;
  };
  const Row rows[] = {{1.0 / 3.0, "0.33"},
                      {2.0, "2"},
                      {2.5, "2.5"},
                      {-0.0, "0"},
                      {-0.001, "0"},
                      {-1.005, "-1"},
                      {1e21, "1000000000000000000000"},
                      {std::numeric_limits<double>::infinity(), "inf"},
                      {-std::numeric_limits<double>::infinity(), "-inf"},
                      {std::numeric_limits<double>::quiet_NaN(), "NaN"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(prefs::format_decimal_trimmed(r.value), r.text);
  }
}

TEST(PrefsNumberText, TypedValue) {
  const double third = 1.0 / 3.0;
  struct Row {
    const char* name;
    double current;
    const char* typed;
    std::optional<double> value;
  };
  const Row rows[] = {
      {"the display text unchanged keeps every digit", third, "0.33", third},
      {"with white space around and inside", third, " 0.3 3 ", third},
      {"a longer text is a new value", third, "0.330", 0.33},
      {"thousands with a space", 5, "1 000", 1000.0},
      {"the minus sign", 5, "\u22122.5", -2.5},
      {"an exponent", 5, "1e3", 1000.0},
      {"a sign and a point alone", 5, "+.5", 0.5},
      {"digits before the point", 5, "7.", 7.0},
      {"negative zero shown as 0", -0.0, "0", -0.0},
      {"empty", 5, "", std::nullopt},
      {"a point alone", 5, ".", std::nullopt},
      {"a bare exponent", 5, "1e", std::nullopt},
      {"words", 5, "five", std::nullopt},
      {"hexadecimal", 5, "0x10", std::nullopt},
      {"too small is zero", 5, "1e-400", 0.0},
      // Not a number for a field: the field keeps its value.
      {"nan", 5, "nan", std::nullopt},
      {"NaN", 5, "NaN", std::nullopt},
      {"inf", 5, "inf", std::nullopt},
      {"-Infinity", 5, "-Infinity", std::nullopt},
      {"too large", 5, "1e999", std::nullopt},
      {"too large with many digits", 5, "223456789e300", std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto v = prefs::decimal_text_equals(r.current, r.typed);
    ASSERT_EQ(v.has_value(), r.value.has_value());
    if (v) {
      EXPECT_EQ(*v, *r.value);
      EXPECT_EQ(std::signbit(*v), std::signbit(*r.value));
    }
  }
  // A field that already holds a value that is not finite keeps it when its text is committed
  // unchanged.
  EXPECT_TRUE(
      std::isinf(*prefs::decimal_text_equals(std::numeric_limits<double>::infinity(), "inf")));
}

}  // namespace
}  // namespace kinu::app
