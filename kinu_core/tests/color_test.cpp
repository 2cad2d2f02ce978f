// Colour texts, frame-rate checks and texts, and colour effects.
#include "color.hpp"

#include <gtest/gtest.h>
#include <limits>

namespace kinu::core {
namespace {

// Alpha is left out at 255 only. Any lower value adds two more digits, so 128 gives "80" and a
// fully transparent 0 gives "00". Each channel is padded to two digits, as 1 becoming "01" shows.
TEST(ColorText, WritesAlphaOnlyWhenNotOpaque) {
  EXPECT_EQ((Rgba8{255, 255, 255, 255}).to_text(), "#ffffff");
  EXPECT_EQ((Rgba8{255, 0, 0, 128}).to_text(), "#ff000080");
  EXPECT_EQ((Rgba8{1, 171, 205, 0}).to_text(), "#01abcd00");
}

// White space around the text is dropped, the "#" is optional and digits may be in either case.
// Six digits mean alpha 255 and eight carry their own alpha; three or seven are refused, and so is
// a space or a second "#" after the first.
TEST(ColorText, Parse) {
  struct Case {
    const char* text;
    std::optional<Rgba8> color;
  };
  const Case cases[] = {
      {"  #FF8000 \t", Rgba8{255, 128, 0, 255}},
      {"ff800080", Rgba8{255, 128, 0, 128}},
      {"#aBcDeF", Rgba8{171, 205, 239, 255}},
      {"#fff", std::nullopt},
      {"# ff8000", std::nullopt},
      {"##ff8000", std::nullopt},
      {"#ff80zz", std::nullopt},
      {"#ff80001", std::nullopt},
      {"", std::nullopt},
      {"#", std::nullopt},
      {"#ff80\xC3\xA9", std::nullopt},  // six bytes, but not six characters of ASCII
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_hex_color(c.text), c.color);
  }
  // What to_text writes must parse back to the same colour. The opaque colour goes through the
  // six-digit form, the other two through the eight-digit form, with alpha 0 included so that it
  // is not mistaken for a missing alpha.
  for (const Rgba8 color : {Rgba8{0, 0, 0, 0}, Rgba8{12, 34, 56, 255}, Rgba8{255, 254, 253, 252}}) {
    EXPECT_EQ(parse_hex_color(color.to_text()), color);
  }
}

// The bounds apply to the quotient, not to the numerator: 2000/2 passes because it is 1000 fps. An
// accepted rate comes back in lowest terms, 48/2 as 24/1, while a refusal quotes the numbers as
// given, 2002/2 and not 1001/1.
TEST(FrameRate, CheckReducesAndBounds) {
  struct Case {
    std::uint32_t num;
    std::uint32_t den;
    std::optional<Fps> rate;
    const char* error;
  };
  const Case cases[] = {
      {48, 2, Fps{24, 1}, ""},
      {1000, 1, Fps{1000, 1}, ""},
      {2000, 2, Fps{1000, 1}, ""},
      {1, 100, Fps{1, 100}, ""},
      {30000, 1001, Fps{30000, 1001}, ""},
      {0, 1, std::nullopt, "invalid frame rate 0/1: numerator and denominator must be positive"},
      {5, 0, std::nullopt, "invalid frame rate 5/0: numerator and denominator must be positive"},
      {1, 200, std::nullopt, "frame rate 1/200 is below the supported minimum of 0.01 fps"},
      {2002, 2, std::nullopt, "frame rate 2002/2 exceeds the supported maximum of 1000 fps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den));
    const auto result = check_fps(c.num, c.den);
    // This must stop the test on a mismatch: the branch below dereferences c.rate, which is
    // undefined behaviour when it is empty.
    ASSERT_EQ(result.has_value(), c.rate.has_value());
    if (result) {
      EXPECT_EQ(*result, *c.rate);
    } else {
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

// Three routes lead to a rate. A text with a slash is read as two whole numbers; some short
// decimals such as "29.97" map to their exact 1001 fraction; other decimals become thousandths and
// are reduced, 12.5 as 12500/1000 and then 25/2. The match is on the text, so "29.970" stays
// 2997/100.
TEST(FrameRate, ParseTypedRates) {
  struct Case {
    const char* text;
    std::optional<Fps> rate;
    const char* error;
  };
  // The refusals show which step fails. "0.0" is not a positive decimal, but "0.0001" is, and only
  // turns into 0/1000 after scaling. "1e300" is clamped to the largest 32-bit numerator before the
  // bounds check, while "1e400" does not fit a double and is refused as text.
  const Case cases[] = {
      {" 30000 / 1001 ", Fps{30000, 1001}, ""},
      {"29.97", Fps{30000, 1001}, ""},
      {"23.976", Fps{24000, 1001}, ""},
      {"23.98", Fps{24000, 1001}, ""},
      {"59.94", Fps{60000, 1001}, ""},
      {"29.970", Fps{2997, 100}, ""},
      {"12.5", Fps{25, 2}, ""},
      {"+24", Fps{24, 1}, ""},
      {"1e3", Fps{1000, 1}, ""},
      {"+7.5", Fps{15, 2}, ""},
      {"+48/+2", Fps{24, 1}, ""},
      {"", std::nullopt, "invalid frame rate ''"},
      {"  abc ", std::nullopt, "invalid frame rate 'abc'"},
      {"-5", std::nullopt, "invalid frame rate '-5'"},
      {"0.0", std::nullopt, "invalid frame rate '0.0'"},
      {"24/x", std::nullopt, "invalid frame rate '24/x'"},
      {"24/", std::nullopt, "invalid frame rate '24/'"},
      {"4294967296/1", std::nullopt, "invalid frame rate '4294967296/1'"},
      {"inf", std::nullopt, "invalid frame rate 'inf'"},
      {"nan", std::nullopt, "invalid frame rate 'nan'"},
      {"1e400", std::nullopt, "invalid frame rate '1e400'"},
      {"0x10", std::nullopt, "invalid frame rate '0x10'"},
      {"0", std::nullopt, "invalid frame rate 0/1: numerator and denominator must be positive"},
      {"5000", std::nullopt, "frame rate 5000/1 exceeds the supported maximum of 1000 fps"},
      {"0.004", std::nullopt, "frame rate 4/1000 is below the supported minimum of 0.01 fps"},
      {"0.0001", std::nullopt,
       "invalid frame rate 0/1000: numerator and denominator must be positive"},
      {"1e300", std::nullopt,
       "frame rate 4294967295/1000 exceeds the supported maximum of 1000 fps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = parse_fps(c.text);
    // The failure message prints whichever side the result holds, since reading the other one is
    // not allowed.
    ASSERT_EQ(result.has_value(), c.rate.has_value())
        << (result ? result->to_text() : result.error());
    if (result) {
      EXPECT_EQ(*result, *c.rate);
    } else {
      EXPECT_EQ(result.error(), c.error);
    }
  }
}

TEST(FrameRate, Text) {
  EXPECT_EQ((Fps{25, 1}).to_text(), "25");
  EXPECT_EQ((Fps{25, 2}).to_text(), "25/2 (12.500)");
  EXPECT_EQ((Fps{30000, 1001}).to_text(), "30000/1001 (29.970)");
  EXPECT_EQ((Fps{24000, 1001}).to_text(), "24000/1001 (23.976)");
  EXPECT_EQ((Fps{48, 2}).to_text(), "48/2 (24.000)");  // shown as stored, not reduced
}

// A channel is multiplied, then the addend is added on a scale where 1 means 255, and the sum is
// rounded and clamped to 0 … 255. For "subtract", 200 - 0.25 * 255 = 136.25 gives 136; for half
// alpha, 127.5 gives 128.
TEST(ColorEffect, AppliesPerChannel) {
  using F4 = std::array<float, 4>;
  struct Case {
    const char* name;
    ColorFx fx;
    Rgba8 in;
    Rgba8 out;
  };
  // Converting a NaN to an integer is undefined in C++ and comparisons with it are false, so the
  // result of 0 for that case has to be settled before the cast.
  const Case cases[] = {
      {"identity", ColorFx{}, {200, 100, 50, 7}, {200, 100, 50, 7}},
      {"negative zero add is identity",
       ColorFx{F4{1, 1, 1, 1}, F4{-0.0f, 0, 0, 0}},
       {1, 2, 3, 4},
       {1, 2, 3, 4}},
      {"half alpha rounds up",
       ColorFx{F4{1, 1, 1, 0.5f}, F4{0, 0, 0, 0}},
       {200, 100, 50, 255},
       {200, 100, 50, 128}},
      {"add full red",
       ColorFx{F4{1, 1, 1, 1}, F4{1, 0, 0, 0}},
       {10, 20, 30, 255},
       {255, 20, 30, 255}},
      {"negative multiplier",
       ColorFx{F4{-1, 1, 1, 1}, F4{0, 0, 0, 0}},
       {10, 20, 30, 255},
       {0, 20, 30, 255}},
      {"subtract",
       ColorFx{F4{1, 1, 1, 1}, F4{0, -0.25f, 0, 0}},
       {10, 200, 30, 255},
       {10, 136, 30, 255}},
      {"not a number lands on 0",
       ColorFx{F4{std::numeric_limits<float>::quiet_NaN(), 1, 1, 1}, F4{0, 0, 0, 0}},
       {10, 20, 30, 255},
       {0, 20, 30, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(apply_color_fx(c.fx, c.in), c.out);
  }
}

}  // namespace
}  // namespace kinu::core
