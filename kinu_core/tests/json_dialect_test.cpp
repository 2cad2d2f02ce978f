// The settings dialect of the record readers beside the standard one: over-long array forms,
// enumeration members, and 32-bit numbers read from text.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "json_record.hpp"
#include "text.hpp"

namespace kinu::core::json {
namespace {

// The same JSON text is read through one codec in both dialects and by two routes, from a parsed
// tree and straight from the text, and the outcome is compared as "ok" or the exact error message.
// Pair stands for records and Side for enumerations. A last group of tests reads 32-bit floats,
// where the dialects round and overflow differently, and checks which byte strings count as UTF-8.
struct Pair {
  std::uint32_t n = 0;
  float f = 0.0f;
};

enum class Side : std::uint8_t { Left, Right };
// In the order of the enumerators: "left" for 0, "right" for 1.
constexpr std::array<std::string_view, 2> side_names{"left", "right"};

// Built once, on the first call, and shared after that. The array form follows the field order, n
// and then f; f has a default, so "[1]" is a full record.
const auto& pair_record() {
  static const auto r = record<Pair>("struct Pair", required_field("n", &Pair::n, u32_codec),
                                     default_field("f", &Pair::f, f32_codec, 0.5f));
  return r;
}

// The whole text is parsed first, so a syntax error is reported before the codec runs. Errors from
// the codec itself carry no line or column, as the tree is all it sees.
template <class C>
std::string tree_result(std::string_view text, const C& codec, Dialect dialect) {
  auto v = parse(text);
  if (!v) return v.error().text();
  TreeSlot slot(*v, dialect);
  auto r = codec.read(slot);
  return r ? "ok" : r.error().text();
}

// The codec pulls from the reader as it goes, so its errors carry a position and the first problem
// met in the text wins.
template <class C>
std::string text_result(std::string_view text, const C& codec, Dialect dialect) {
  Reader reader(text);
  StreamSlot slot(reader, dialect);
  auto r = codec.read(slot);
  return r ? "ok" : r.error().text();
}

TEST(JsonDialect, WhereTheSettingsRulesDiffer) {
  const auto pair = nested(pair_record());
  const auto side = unit_enum<Side>(side_names);
  struct Row {
    const char* text;
    bool record;  // else the enumeration
    const char* tree_standard;
    const char* tree_settings;
    const char* text_standard;
    const char* text_settings;
  };
  // For "[1, 2, 3]" the standard dialect reports column 9, the closing bracket, while settings
  // stops at column 8, on the third element. In "[\"x\", 2, 3]" the bad first element is reported
  // before the excess length in all four readings.
  const Row rows[] = {
      {"[1, 2, 3]", true, "invalid length 3, expected 2 elements in sequence",
       "invalid length 3, expected fewer elements in array",
       "invalid length 3, expected 2 elements in sequence at line 1 column 9",
       "trailing characters at line 1 column 8"},
      {"[1, 2, ]", true, "trailing comma at line 1 column 8", "trailing comma at line 1 column 8",
       "trailing comma at line 1 column 8", "trailing comma at line 1 column 8"},
      {"[\"x\", 2, 3]", true, "invalid type: string \"x\", expected u32",
       "invalid type: string \"x\", expected u32",
       "invalid type: string \"x\", expected u32 at line 1 column 4",
       "invalid type: string \"x\", expected u32 at line 1 column 4"},
      {"[1]", true, "ok", "ok", "ok", "ok"},
      {"{\"right\": {}}", false, "ok", "invalid type: map, expected unit",
       "invalid type: map, expected unit at line 1 column 10",
       "invalid type: map, expected unit at line 1 column 10"},
      {"{\"right\": null}", false, "ok", "ok", "ok", "ok"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    if (r.record) {
      EXPECT_EQ(tree_result(r.text, pair, Dialect::standard), r.tree_standard);
      EXPECT_EQ(tree_result(r.text, pair, Dialect::settings), r.tree_settings);
      EXPECT_EQ(text_result(r.text, pair, Dialect::standard), r.text_standard);
      EXPECT_EQ(text_result(r.text, pair, Dialect::settings), r.text_settings);
    } else {
      EXPECT_EQ(tree_result(r.text, side, Dialect::standard), r.tree_standard);
      EXPECT_EQ(tree_result(r.text, side, Dialect::settings), r.tree_settings);
      EXPECT_EQ(text_result(r.text, side, Dialect::standard), r.text_standard);
      EXPECT_EQ(text_result(r.text, side, Dialect::settings), r.text_settings);
    }
  }
}

// Settings rounds once, from the digits to a float; standard goes through a double and rounds
// twice.
TEST(JsonDialect, ThirtyTwoBitNumbersFromText) {
  auto read = [](std::string_view text, Dialect dialect) -> std::expected<float, Error> {
    Reader reader(text);
    StreamSlot slot(reader, dialect);
    return f32_codec.read(slot);
  };
  // Halfway between two floats, just above: straight from the digits it rounds up; through a
  // double it first becomes the halfway value and then rounds to even.
  const char* halfway_above = "1.00000005960464477539062500001";
  EXPECT_EQ(*read(halfway_above, Dialect::settings), 1.00000011920928955078125f);
  EXPECT_EQ(*read(halfway_above, Dialect::standard), 1.0f);
  // The largest float is about 3.4e38. Settings refuses a larger number, while standard narrows
  // the double to infinity.
  EXPECT_EQ(read("1e39", Dialect::settings).error().text(),
            "number out of range at line 1 column 4");
  EXPECT_TRUE(std::isinf(*read("1e39", Dialect::standard)));
  // Too small for a float is no error; it becomes zero.
  EXPECT_EQ(*read("1e-50", Dialect::settings), 0.0f);
  EXPECT_EQ(*read("-7", Dialect::settings), -7.0f);
  // 2^24 + 1 lies halfway between two floats, and the tie goes to the even one, 16777216.
  EXPECT_EQ(*read("16777217", Dialect::settings), 16777216.0f);
  EXPECT_EQ(read("true", Dialect::settings).error().text(),
            "invalid type: boolean `true`, expected f32 at line 1 column 4");
}

TEST(JsonDialect, ValidUtf8) {
  EXPECT_TRUE(valid_utf8("plain \xC3\xA4"));
  // C3 opens a two-byte character, and the text ends before its second byte.
  EXPECT_FALSE(valid_utf8("cut \xC3"));
  EXPECT_FALSE(valid_utf8("\xED\xA0\x80"));  // a surrogate
}

}  // namespace
}  // namespace kinu::core::json
