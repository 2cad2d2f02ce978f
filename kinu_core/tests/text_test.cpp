/*
 * Checks how numbers, ids and frame ranges become text, how UTF-8 is counted and cut by character,
 * and how UTF-16 becomes UTF-8. Number cases compare exact strings first, then parse printed text
 * back to show that no bit was lost. The tests share no state, so they can run alone or in any
 * order.
 */
#include "text.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace kinu::core {
namespace {

TEST(FormatNumber, ShortestPositionalForm) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1e21, "1000000000000000000000"},
      {1.5e-7, "0.00000015"},
      {123456.789, "123456.789"},
      {1.0 / 3.0, "0.3333333333333333"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_number(c.value), c.text);
  }
}

TEST(FormatNumber, ReadsBackExactly) {
  // The smallest and the largest finite double are here because, without an exponent, they need
  // hundreds of digits.
  for (double v : {5e-324, 1.7976931348623157e308, 0.1 + 0.2, -123.456e-30}) {
    const std::string text = format_number(v);
    EXPECT_EQ(text.find('e'), std::string::npos) << text;
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
}

TEST(FormatNumber, FloatKeepsItsOwnShortestForm) {
  EXPECT_EQ(format_number_f32(0.1f), "0.1");
  // Widening 0.1f to double exposes its rounding error, so the shortest form has to be found at
  // float precision.
  EXPECT_EQ(format_number(static_cast<double>(0.1f)), "0.10000000149011612");
  EXPECT_EQ(format_number_f32(3e10f), "30000000000");
}

TEST(CharCount, CountsScalarValues) {
  EXPECT_EQ(char_count(""), 0u);
  EXPECT_EQ(char_count("abc"), 3u);
  EXPECT_EQ(char_count("\u00e9t\u00e9"), 3u);
  EXPECT_EQ(char_count("\u2014\U0001F600"), 2u);
  // The literal is split because a hex escape swallows each hex digit after it, and 'b' is one.
  EXPECT_EQ(char_count("a\xff"
                       "b"),
            3u);  // a stray byte counts once
  EXPECT_EQ(take_chars("\u00e9t\u00e9", 2), "\u00e9t");
  EXPECT_EQ(take_chars("ab", 5), "ab");
}

TEST(WideText, PairsJoinAndLoneSurrogatesAreReplaced) {
  EXPECT_EQ(wide_to_string_lossy(u"\xD800"
                                 u"A"),
            "\uFFFDA")
      << "a lone high surrogate, then A";
  // A low surrogate before a high one is the wrong order, so the two do not join and each gets its
  // own replacement.
  EXPECT_EQ(wide_to_string_lossy(u"\xDC00\xD800"), "\uFFFD\uFFFD");
  EXPECT_EQ(wide_to_string_lossy(u"\U0001F600 \u00e9t\u00e9"), "\U0001F600 \u00e9t\u00e9");
  EXPECT_EQ(wide_to_string_lossy(u""), "");
}

TEST(IdAndFrameTexts, UseLettersAndOneBasedFrames) {
  EXPECT_EQ(id_text(IdLetter::Layer, 5), "L5");
  EXPECT_EQ(id_text(IdLetter::Clip, 9007199254740992ull), "C9007199254740992");
  EXPECT_EQ(frames_label(0, 1), "Frames 1\u20131");
  EXPECT_EQ(frames_label(2, 7), "Frames 3\u20137");
  // The start is shown plus one and the end as given. 4294967295 + 1 would wrap to 0 in 32 bits,
  // so the sum must be made in a wider type.
  EXPECT_EQ(frames_label(4294967295u, 4294967295u), "Frames 4294967296\u20134294967295");
}

}  // namespace
}  // namespace kinu::core
