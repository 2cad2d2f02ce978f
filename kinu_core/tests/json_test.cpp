/*
 * Feeds short inputs to the JSON reader, writer and failure texts and compares exact results:
 * message and position, kind, float bits or output text. Two ways in are covered: parse builds a
 * whole tree, while Reader hands out one piece at a time and needs its calls in the order of the
 * text. Writer appends to a string the test owns, and a round-trip test feeds its output back to
 * parse. Float conversion is held against std::from_chars on chosen edges and on random texts,
 * whose fixed seeds make a failing run repeatable.
 */
#include "json.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

namespace kinu::core::json {
namespace {

// Folds both outcomes of parse into one string, so a table row needs a single comparison. Input
// that parses against expectation gives "(parsed)", which matches no failure text in the tables
// and so shows up in the report, and error() is not reached on a success.
std::string failure_of(std::string_view text) {
  auto v = parse(text);
  return v ? std::string("(parsed)") : v.error().text();
}

// Columns count bytes from 1 and start again on each line. At the end of the input the column is
// the number of bytes read on that line, so "[1," gives 3 and empty text gives 0. A failure caused
// by a byte gives that byte's own column: the bracket in "[1,]" is byte 4.
TEST(JsonParse, SyntaxFailuresCarryTheirPosition) {
  struct Case {
    std::string text;
    const char* failure;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"]", "expected value at line 1 column 1"},
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},  // a byte-order mark is no JSON
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul1", "expected ident at line 1 column 4"},
      {"{\n  \"a\": tru\n}", "expected ident at line 2 column 11"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"[-1.5e99999]", "number out of range at line 1 column 11"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xed\xa0\x80\"",
       "invalid unicode code point at line 1 column 2"},                  // an encoded surrogate
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2"},  // an overlong form
      {"1 2", "trailing characters at line 1 column 3"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"\xc3\xa9", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(failure_of(c.text), c.failure);
  }
}

// A fraction or an exponent makes a number floating even when its value is whole, as 2.0 and 5e0
// show. Integers split by sign: 0 to 2^64 - 1 is unsigned, -2^63 to -1 is negative, and one step
// past either end becomes floating instead of failing. The integer -0 reads as unsigned 0 and so
// loses its sign, while -0.0 keeps it.
TEST(JsonParse, NumbersAreIntegersOnlyWithoutFractionOrExponent) {
  struct Case {
    const char* text;
    Kind kind;
    double value;
  };
  const Case cases[] = {
      {"0", Kind::unsigned_integer, 0},
      {"-0", Kind::unsigned_integer, 0},
      {"18446744073709551615", Kind::unsigned_integer, 18446744073709551615.0},
      {"18446744073709551616", Kind::floating, 18446744073709551616.0},
      {"-1", Kind::negative_integer, -1},
      {"-9223372036854775808", Kind::negative_integer, -9223372036854775808.0},
      {"-9223372036854775809", Kind::floating, -9223372036854775809.0},
      {"2.0", Kind::floating, 2.0},
      {"5e0", Kind::floating, 5.0},
      {"1E2", Kind::floating, 100.0},
      {"-0.0", Kind::floating, -0.0},
      {"1e-400", Kind::floating, 0.0},
      {"0.1", Kind::floating, 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse(c.text);
    ASSERT_TRUE(v) << v.error().text();
    EXPECT_EQ(v->kind(), c.kind);
    // As doubles, 18446744073709551615 and 2^64 are the same number, and -0.0 equals 0.0, so this
    // comparison can't tell them apart. The exact integer and sign-bit checks after the loop do.
    EXPECT_EQ(v->as_double(), c.value);
  }
  EXPECT_EQ(parse("18446744073709551615")->as_unsigned(), 18446744073709551615ull);
  EXPECT_EQ(parse("-9223372036854775808")->as_negative(), std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(std::signbit(parse("-0.0")->as_double()));
  // Too small an exponent is no failure, unlike 1e400: the value underflows to zero and keeps its
  // minus sign.
  EXPECT_TRUE(std::signbit(parse("-1e-400")->as_double()));
}

// Floats are converted from their digits without from_chars where that is exact; every
// conversion must give from_chars's bits (nearest, ties to even), across the whole range.
TEST(JsonParse, FloatsConvertToTheNearestDouble) {
  // The lambda returns nothing because the ASSERT macros leave with a plain return; a failed one
  // ends the check of this text, and the loops go on to the next. Bits are compared, not values,
  // since -0.0 == 0.0 would hide a lost sign. Texts passed in need a fraction or an exponent, or
  // the kind check fails.
  auto same_as_from_chars = [](const std::string& text) {
    SCOPED_TRACE(text);
    double expected = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), expected);
    if (r.ec == std::errc::result_out_of_range)
      return;  // beyond the range: its own rules, tested apart
    ASSERT_EQ(r.ec, std::errc{});
    auto v = parse(text);
    ASSERT_TRUE(v) << v.error().text();
    ASSERT_EQ(v->kind(), Kind::floating);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(v->as_double()), std::bit_cast<std::uint64_t>(expected));
  };
  // 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even one,
  // 9007199254740992; 9007199254740995 goes up to 9007199254740996. The long text starting with
  // 1.000 is 1 + 2^-53, a tie that gives 1. 2.4703282292062328e-324 is just over half the smallest
  // subnormal, so it rounds up to that and not to zero. 1.7976931348623158e308 still rounds down
  // to the largest double.
  const char* edges[] = {"9007199254740993.0",
                         "9007199254740995.0",
                         "2.2250738585072014e-308",
                         "2.2250738585072011e-308",
                         "1.7976931348623157e308",
                         "4.9406564584124654e-324",
                         "1e23",
                         "8.98846567431158e307",
                         "7.2057594037927933e16",
                         "9223372036854775807.0",
                         "1844674407370955161.5",
                         "0.30000000000000004",
                         "1.00000000000000011102230246251565404236316680908203125",
                         "123456789012345.6",
                         "-0.0000000000000000001",
                         "2.4703282292062328e-324",
                         "1.7976931348623158e308",
                         "1e-22",
                         "1e22",
                         "3e-23"};
  for (const char* text : edges) same_as_from_chars(text);
  // Shortest texts of random doubles, and random digit strings with random exponents.
  std::mt19937_64 random(25);
  for (int i = 0; i < 100000; ++i) {
    // Reinterpreting random bits spreads the samples over the whole exponent range, subnormals
    // included. Patterns that are infinite or NaN are skipped, as JSON has no number for them.
    const double d = std::bit_cast<double>(random());
    if (!std::isfinite(d)) continue;
    char buffer[64];
    // Scientific form gives each text an exponent, so even a whole double is read as floating,
    // which the helper requires.
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific).ptr;
    same_as_from_chars(std::string(buffer, end));
  }
  for (int i = 0; i < 100000; ++i) {
    // Builds an optional minus, a first digit from 1 to 9, up to nine more digits, a point, 1 to
    // 18 decimals and an exponent from -320 to 299. The first digit can't be 0, since a zero
    // followed by another digit is malformed. With up to 28 digits, some texts hold more than a
    // 64-bit integer can carry.
    std::string text;
    if (random() % 2) text += '-';
    text += static_cast<char>('1' + random() % 9);
    for (std::uint64_t k = random() % 10; k > 0; --k)
      text += static_cast<char>('0' + random() % 10);
    text += '.';
    for (std::uint64_t k = 1 + random() % 18; k > 0; --k)
      text += static_cast<char>('0' + random() % 10);
    text += 'e';
    text += std::to_string(static_cast<int>(random() % 620) - 320);
    same_as_from_chars(text);
  }
}

// The short numbers of compact text are taken by a quicker path when something follows them;
// each must give what the full parse gives the same text at the end of the input (kind, value,
// bits), floats from_chars's bits, and end where the full parse ends.
TEST(JsonReader, ShortNumbersFollowedByTextReadAsTheFullParseReadsThem) {
  // peek comes first because it checks the number and reports a malformed one, as the end of this
  // test shows; take_number then hands over the result without a failure of its own. EXPECT is
  // used because ASSERT can't stand in a function that returns a value.
  auto number_of = [](const std::string& text, std::size_t& end) {
    Reader r(text);
    auto kind = r.peek();
    EXPECT_TRUE(kind) << kind.error().text();
    const Reader::Number n = r.take_number();
    end = r.offset();
    return n;
  };
  // The text alone ends at the end of the input; with one byte after it, the quicker path may take
  // it. The end offsets must agree, so the extra byte is left unread: "7" and "7," both end at
  // offset 1. Even "x" may follow, as judging what comes next is not part of reading the number.
  auto same_as_full_parse = [&](const std::string& text) {
    SCOPED_TRACE(text);
    std::size_t full_end = 0, short_end = 0;
    const Reader::Number full = number_of(text, full_end);
    for (const char* after : {",", "]", "}", " ", "\n", "x"}) {
      const Reader::Number quick = number_of(text + after, short_end);
      EXPECT_EQ(short_end, full_end);
      ASSERT_EQ(quick.kind, full.kind);
      EXPECT_EQ(quick.magnitude, full.magnitude);
      EXPECT_EQ(quick.negative, full.negative);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(quick.floating),
                std::bit_cast<std::uint64_t>(full.floating));
    }
    // Two paths that agree could still share a mistake, so floats are also held against
    // from_chars.
    if (full.kind == Kind::floating) {
      double expected = 0.0;
      std::from_chars(text.data(), text.data() + text.size(), expected);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(full.floating),
                std::bit_cast<std::uint64_t>(expected));
    }
  };
  // Digit counts matter here: 9999999999999999999 has 19 digits and still fits in 64 bits, while
  // among the 20-digit texts 18446744073709551615 fits and 18446744073709551616 does not.
  // 9007199254740993 stands with and without .0 because the integer form keeps it exact and the
  // float form has to round.
  const char* edges[] = {"0",
                         "-0",
                         "0.0",
                         "-0.0",
                         "7",
                         "-7",
                         "0.5",
                         "-0.5",
                         "0.000000000000001",
                         "123456789012345",
                         "12345678901234.5",
                         "123456789012345.6",
                         "0.30000000000000004",
                         "999999999999999999",
                         "-999999999999999999",
                         "9999999999999999999",
                         "-9223372036854775808",
                         "-9223372036854775809",
                         "18446744073709551615",
                         "18446744073709551616",
                         "9007199254740993",
                         "9007199254740993.0",
                         "1.5e3",
                         "1E2",
                         "-2e-3",
                         "4.9406564584124654e-324",
                         "1.7976931348623157e308",
                         "16.6667",
                         "0.501",
                         "6.764999999999999",
                         "3.4849999999999994"};
  for (const char* text : edges) same_as_full_parse(text);
  // Random short decimals and integers around the lengths where the quicker path stops.
  std::mt19937_64 random(31);
  for (int i = 0; i < 100000; ++i) {
    std::string text;
    if (random() % 2) text += '-';
    // Zero digits stands for a lone 0, because 00 or 01 would be malformed. Otherwise there are 1
    // to 19 digits, and three texts in four also get 1 to 17 decimals. A negative integer of 19
    // digits can pass -2^63 and then has to come out as floating on both paths.
    const std::uint64_t int_digits = random() % 20;
    if (int_digits == 0) {
      text += '0';
    } else {
      text += static_cast<char>('1' + random() % 9);
      for (std::uint64_t k = 1; k < int_digits; ++k) text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 4 != 0) {
      text += '.';
      for (std::uint64_t k = 1 + random() % 17; k > 0; --k)
        text += static_cast<char>('0' + random() % 10);
    }
    same_as_full_parse(text);
  }
  // Malformed numbers fail as the full parse fails them, followed by text or not.
  for (const char* bad : {"01", "-", "-x", "1.", "1.x", "1e", "1e+", "00.5", "-01"}) {
    SCOPED_TRACE(bad);
    // Whole errors are compared, so message and position both have to agree. The two forms of one
    // number may fail differently: "1." runs into the end of the input, while in "1.," the comma
    // is the wrong byte.
    for (const std::string& text : {std::string(bad), std::string(bad) + ","}) {
      Reader r(text);
      auto kind = r.peek();
      ASSERT_FALSE(kind);
      auto tree = parse(text);
      ASSERT_FALSE(tree);
      EXPECT_EQ(kind.error(), tree.error());
    }
  }
}

TEST(JsonParse, StringsDecodeEscapesAndKeepUtf8) {
  struct Case {
    const char* text;
    std::string decoded;
  };
  // In the raw literals the escapes reach the parser as written; in the ordinary ones the compiler
  // has already made UTF-8 of them. The pair D83D DE00 decodes as 0x10000 + 0x3D * 0x400 + 0x200 =
  // 0x1F600. The zero character needs a string built with its length, since a plain literal would
  // end there.
  const Case cases[] = {
      {R"("a\"b\\c\/d")", "a\"b\\c/d"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20ac")", "A\u00e9\u20ac"},
      {R"("\uD83D\uDE00")", "\U0001F600"},
      {R"("\u0000")", std::string("\0", 1)},
      {"\"\u00e9t\u00e9 \U0001F600\"", "\u00e9t\u00e9 \U0001F600"},
      {R"("even\u005fodd")", "even_odd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse(c.text);
    ASSERT_TRUE(v) << v.error().text();
    EXPECT_EQ(v->as_string(), c.decoded);
  }
}

// Six members leave four, and the later value wins for a and for b. Keys are ordered by their
// decoded bytes taken as unsigned: 0x42, 0x61, 0x62, then 0xc3, the first byte of the escaped key.
// Compared as signed bytes, that last key would come first.
TEST(JsonParse, ObjectsKeepTheLastOfRepeatedKeysInByteOrder) {
  auto v = parse(R"({"b": 1, "a": 2, "B": 3, "b": 4, "\u00e9": 5, "a": 6})");
  ASSERT_TRUE(v);
  const auto& members = v->as_object();
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0].key, "B");  // upper case before lower case
  EXPECT_EQ(members[1].key, "a");
  EXPECT_EQ(members[1].value, Value(6));
  EXPECT_EQ(members[2].key, "b");
  EXPECT_EQ(members[2].value, Value(4));
  EXPECT_EQ(members[3].key, "\u00e9");  // bytes above 0x7f sort last
  EXPECT_EQ(*v->find("a"), Value(6));
  // An absent key gives a null pointer, so a caller has to test the result before using it.
  EXPECT_EQ(v->find("c"), nullptr);
}

// With KeyOrder::text both b members stay where they were written, so a caller can still see the
// repetition that parse would fold away. finish then confirms that nothing but the end of the
// input is left.
TEST(JsonReader, TextOrderTreeKeepsEveryMember) {
  Reader reader(R"({"b": 1, "a": [true, null], "b": 2})");
  auto v = reader.read_value(KeyOrder::text);
  ASSERT_TRUE(v);
  const auto& members = v->as_object();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].key, "b");
  EXPECT_EQ(members[1].key, "a");
  EXPECT_EQ(members[1].value, Value(Value::Array{true, nullptr}));
  EXPECT_EQ(members[2].key, "b");
  EXPECT_TRUE(reader.finish());
}

// The 128th open bracket is the one refused, so its column is 128 when the line holds nothing
// else.
TEST(JsonParse, NestingStopsAtTheLimitWithoutRecursing) {
  const std::size_t limit = max_nesting;
  const std::string deepest_allowed = std::string(limit, '[') + std::string(limit, ']');
  EXPECT_TRUE(parse(deepest_allowed));
  const std::string one_more = std::string(limit + 1, '[') + std::string(limit + 1, ']');
  EXPECT_EQ(failure_of(one_more), "recursion limit exceeded at line 1 column 128");

  // Far beyond the limit, in arrays, objects and a mix, on a second line.
  std::string arrays = "\n";
  // These brackets are not closed, yet the failure is the limit and not the end of the input:
  // parsing stops at the first bracket too many. The line break before them shows that the column
  // starts again.
  arrays.append(100000, '[');
  EXPECT_EQ(failure_of(arrays), "recursion limit exceeded at line 2 column 128");
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  // Each opening is 5 bytes long, so 127 of them fill 635 columns and the refused brace stands in
  // column 636.
  EXPECT_EQ(failure_of(objects), "recursion limit exceeded at line 1 column 636");
}

// parse would refuse this text at its 128th level; skip_value has to pass 200000. It must also
// stop just behind the skipped value, still inside the outer array, or the 2 after it could not be
// read.
TEST(JsonReader, SkippingHasNoNestingLimitAndNoRecursion) {
  const std::string deep = "[1, " + std::string(200000, '[') + std::string(200000, ']') + ", 2]";
  Reader reader(deep);
  ASSERT_EQ(*reader.peek(), Kind::array);
  ASSERT_TRUE(reader.begin_array());
  // The result wraps a bool: the star asks whether another element is there, while the result
  // itself tells whether the text was sound. The call also passes the comma between elements and,
  // when it gives false, the closing bracket, so finish can succeed afterwards.
  ASSERT_TRUE(*reader.next_element());
  EXPECT_EQ(*reader.read_number(), Value(1));
  ASSERT_TRUE(*reader.next_element());
  ASSERT_TRUE(reader.skip_value());
  ASSERT_TRUE(*reader.next_element());
  EXPECT_EQ(*reader.read_number(), Value(2));
  EXPECT_FALSE(*reader.next_element());
  EXPECT_TRUE(reader.finish());

  // A skipped value is still checked.
  Reader broken(R"([{"a": [1, 2,]}])");
  ASSERT_TRUE(broken.begin_array());
  ASSERT_TRUE(*broken.next_element());
  EXPECT_EQ(broken.skip_value().error().text(), "trailing comma at line 1 column 14");
}

TEST(JsonReader, PullsMembersInTextOrder) {
  Reader reader("{\"z\": \"a\\nb\", \"a\": [1, -2, 3.5],\n \"m\": {}}");
  ASSERT_TRUE(reader.begin_object());
  std::string_view key;
  std::vector<std::string> keys;
  ASSERT_TRUE(*reader.next_key(key));
  // next_key hands out a view, so the key is copied into a string of the test's own before the
  // reader moves on.
  keys.emplace_back(key);
  EXPECT_EQ(*reader.peek(), Kind::string);
  EXPECT_EQ(*reader.read_string(), "a\nb");
  ASSERT_TRUE(*reader.next_key(key));
  keys.emplace_back(key);
  ASSERT_TRUE(reader.begin_array());
  // The open object and the open array count one level each.
  EXPECT_EQ(reader.depth(), 2u);
  std::vector<Value> numbers;
  while (*reader.next_element()) numbers.push_back(*reader.read_scalar());
  EXPECT_EQ(numbers, (std::vector<Value>{1, -2, 3.5}));
  ASSERT_TRUE(*reader.next_key(key));
  keys.emplace_back(key);
  EXPECT_EQ(*reader.peek(), Kind::object);
  ASSERT_TRUE(reader.skip_value());
  EXPECT_FALSE(*reader.next_key(key));
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m"}));
  // A caller's failure stands where the reader stopped: just past the closing brace.
  EXPECT_EQ(reader.error_here(missing_field("id")).text(), "missing field `id` at line 2 column 9");
  EXPECT_TRUE(reader.finish());
}

// The writer puts in commas and colons itself from the order of the calls. Quotes, backslashes and
// control characters are escaped, while 0x7f and UTF-8 bytes go out unchanged. The largest 64-bit
// integer must come out digit for digit, which a detour through double would spoil.
TEST(JsonWriter, CompactTextHasNoWhiteSpace) {
  std::string out;
  Writer w(out);
  w.begin_object();
  w.key("name");
  w.string("a \"b\"\\\n\t\x01\x7f\u00e9");
  w.key("list");
  w.begin_array();
  w.unsigned_integer(18446744073709551615ull);
  w.integer(-3);
  w.boolean(false);
  w.null();
  w.begin_object();
  w.end_object();
  w.begin_array();
  w.end_array();
  w.end_array();
  w.end_object();
  EXPECT_EQ(
      out,
      "{\"name\":\"a \\\"b\\\"\\\\\\n\\t\\u0001\x7f\u00e9\",\"list\":[18446744073709551615,-3,false,null,{},[]]}");
}

// Empty arrays and objects stay on one line even in this style. 14.0f keeps its .0, so that it
// reads back as floating and not as an integer.
TEST(JsonWriter, IndentedTextPutsEachEntryOnItsLine) {
  std::string out;
  Writer w(out, indented);
  w.begin_object();
  w.key("format");
  w.string("kinu");
  w.key("fps");
  w.begin_object();
  w.key("num");
  w.unsigned_integer(24);
  w.key("den");
  w.unsigned_integer(1);
  w.end_object();
  w.key("entries");
  w.begin_array();
  w.end_array();
  w.key("sizes");
  w.begin_array();
  w.f32(0.1f);
  w.f32(14.0f);
  w.end_array();
  w.key("extra");
  w.begin_object();
  w.end_object();
  w.end_object();
  EXPECT_EQ(out,
            "{\n"
            "  \"format\": \"kinu\",\n"
            "  \"fps\": {\n"
            "    \"num\": 24,\n"
            "    \"den\": 1\n"
            "  },\n"
            "  \"entries\": [],\n"
            "  \"sizes\": [\n"
            "    0.1,\n"
            "    14.0\n"
            "  ],\n"
            "  \"extra\": {}\n"
            "}");
}

TEST(JsonWriter, FloatsByTheirWidthAndLayout) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct F64 {
    double value;
    const char* json;
    const char* tree;
  };
  // Doubles stay in plain notation from 0.00001 up to 1e15 and take an exponent at 1e-6 and 1e16.
  // In these rows the tree layout differs only in leaving out the plus sign of the exponent. NaN
  // and infinity have no JSON form and are written as null.
  const F64 doubles[] = {
      {0.0, "0.0", "0.0"},
      {-0.0, "-0.0", "-0.0"},
      {1.0, "1.0", "1.0"},
      {250.0, "250.0", "250.0"},
      {12.25, "12.25", "12.25"},
      {-2.5, "-2.5", "-2.5"},
      {0.1, "0.1", "0.1"},
      {120000.0, "120000.0", "120000.0"},
      {1e-5, "0.00001", "0.00001"},
      {1e-6, "1e-6", "1e-6"},
      {2.5e-6, "2.5e-6", "2.5e-6"},
      {1.5e-7, "1.5e-7", "1.5e-7"},
      {1e15, "1000000000000000.0", "1000000000000000.0"},
      {1e16, "1e+16", "1e16"},
      {-1.25e300, "-1.25e+300", "-1.25e300"},
      {static_cast<double>(0.1f), "0.10000000149011612", "0.10000000149011612"},
      {nan, "null", "null"},
      {-inf, "null", "null"},
  };
  for (const auto& c : doubles) {
    SCOPED_TRACE(c.json);
    std::string json, tree;
    Writer(json).f64(c.value);
    Writer(tree, Style{0, value_tree_layout, json_f32_layout}).f64(c.value);
    EXPECT_EQ(json, c.json);
    EXPECT_EQ(tree, c.tree);
  }
  struct F32 {
    float value;
    const char* json;
  };
  // The digits are the shortest that identify the float, so 0.1f gives 0.1, while the same value
  // widened to double gave 0.10000000149011612 above. The limits differ from those of doubles too:
  // 1e-6f is still plain, and 1e13f already has an exponent.
  const F32 floats[] = {
      {0.1f, "0.1"},    {1e-6f, "0.000001"},
      {1e-7f, "1e-7"},  {1e12f, "1000000000000.0"},
      {1e13f, "1e+13"}, {14.0f, "14.0"},
      {-0.0f, "-0.0"},  {std::numeric_limits<float>::infinity(), "null"},
  };
  for (const auto& c : floats) {
    SCOPED_TRACE(c.json);
    std::string json;
    Writer(json).f32(c.value);
    EXPECT_EQ(json, c.json);
  }
}

// tl is inserted first but written last, because insert keeps the keys in byte order. That is also
// the order parse gives, so the tree read back can equal the one written, in either style.
TEST(JsonWriter, TreesReadBackEqual) {
  Value v;
  v.insert("tl", "root");
  v.insert("cmd", "layer.rename");
  v.insert("layer", 7);
  v.insert("list", Value::Array{1.5, -4, nullptr, Value::Array{}, "\u00e9\t"});
  v.insert("layer", 8);  // replaces, the key stays in place
  EXPECT_EQ(write(v),
            R"({"cmd":"layer.rename","layer":8,"list":[1.5,-4,null,[],"é\t"],"tl":"root"})");
  for (Style style : {compact, indented}) {
    auto back = parse(write(v, style));
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(*back, v);
  }
}

// The texts keep kinds apart that look alike: 24 in quotes is a string, and 2.0 keeps its decimal
// so as not to pass for an integer. Arrays and objects are named without their contents.
TEST(JsonDescribe, ValuesAsFailureTextsShowThem) {
  struct Case {
    Value value;
    const char* text;
  };
  const Case cases[] = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {false, "boolean `false`"},
      {7, "integer `7`"},
      {-1, "integer `-1`"},
      {2.0, "floating point `2.0`"},
      {0.5, "floating point `0.5`"},
      {1e300, "floating point `1e+300`"},
      {"24", "string \"24\""},
      {"a\"b\\c\n", "string \"a\\\"b\\\\c\\n\""},
      {Value::Array{}, "sequence"},
      {Value::Object{}, "map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(describe(c.value), c.text);
  }
}

// The list of expected names has three forms, for one, two and more names, and "element" is
// singular for a count of 1. These helpers give bare text; a position is added by error_here, and
// an Error made from a message alone prints no position.
TEST(JsonDescribe, FailureTemplates) {
  const std::string_view one[] = {"root"};
  const std::string_view two[] = {"non_zero", "even_odd"};
  const std::string_view three[] = {"solid", "linear", "radial"};
  EXPECT_EQ(unknown_variant("x", one), "unknown variant `x`, expected `root`");
  EXPECT_EQ(unknown_variant("evenodd", two),
            "unknown variant `evenodd`, expected `non_zero` or `even_odd`");
  EXPECT_EQ(unknown_variant("spiral", three),
            "unknown variant `spiral`, expected one of `solid`, `linear`, `radial`");
  EXPECT_EQ(invalid_length(1, with_elements("struct Fps", 2)),
            "invalid length 1, expected struct Fps with 2 elements");
  EXPECT_EQ(invalid_length(0, with_elements("struct variant Paint::Solid", 1)),
            "invalid length 0, expected struct variant Paint::Solid with 1 element");
  EXPECT_EQ(invalid_length(3, elements_in_sequence(2)),
            "invalid length 3, expected 2 elements in sequence");
  EXPECT_EQ(invalid_length(2, elements_in_sequence(1)),
            "invalid length 2, expected 1 element in sequence");
  EXPECT_EQ(missing_field("kind"), "missing field `kind`");
  EXPECT_EQ(duplicate_field("type"), "duplicate field `type`");
  EXPECT_EQ(Error{"x"}.text(), "x");
}

TEST(JsonScalars, PayloadNumberBooleanAndTextRules) {
  // Turns success into decimal text, so that both outcomes compare as strings. An integer outside
  // the range is an invalid value; anything that is not an integer is an invalid type, even 3.0,
  // which is whole.
  auto u32 = [](const char* text) {
    auto r = to_unsigned(*parse(text), 4294967295u, "u32");
    return r ? std::to_string(*r) : r.error();
  };
  EXPECT_EQ(u32("4294967295"), "4294967295");
  EXPECT_EQ(u32("4294967296"), "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(u32("-1"), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(u32("3.0"), "invalid type: floating point `3.0`, expected u32");
  EXPECT_EQ(u32("\"3\""), "invalid type: string \"3\", expected u32");
  EXPECT_EQ(u32("null"), "invalid type: null, expected u32");
  EXPECT_EQ(*to_unsigned(*parse("18446744073709551615"), UINT64_MAX, "u64"), UINT64_MAX);
  EXPECT_EQ(to_unsigned(*parse("-1"), UINT64_MAX, "usize").error(),
            "invalid value: integer `-1`, expected usize");

  EXPECT_EQ(*to_f64(*parse("2")), 2.0);
  EXPECT_EQ(*to_f64(*parse("2.5")), 2.5);
  EXPECT_EQ(to_f64(*parse("true")).error(), "invalid type: boolean `true`, expected f64");
  // A number too large for f32 is accepted and becomes infinity, with its sign kept. 16777217
  // below is 2^24 + 1, halfway between two floats, and goes to the even 16777216.
  EXPECT_EQ(*to_f32(*parse("1e39")), std::numeric_limits<float>::infinity());
  EXPECT_EQ(*to_f32(*parse("-1e39")), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(*to_f32(*parse("0.1")), 0.1f);
  EXPECT_EQ(*to_f32(*parse("16777217")), 16777216.0f);
  EXPECT_EQ(to_f32(*parse("null")).error(), "invalid type: null, expected f32");
  EXPECT_EQ(to_bool(*parse("1")).error(), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(to_bool(*parse("\"true\"")).error(),
            "invalid type: string \"true\", expected a boolean");
  EXPECT_EQ(to_text(*parse("5")).error(), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(*to_text(*parse("\" a \"")), " a ");
}

// The largest float is 2^128 - 2^104, and the next step would be 2^128. The halfway point 2^128 -
// 2^103 therefore decides between max and infinity, and the second input is the last double below
// it.
TEST(JsonScalars, NarrowingToF32RoundsAtTheTopOfTheRange) {
  const float max = std::numeric_limits<float>::max();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(narrow_to_f32(static_cast<double>(max)), max);
  EXPECT_EQ(narrow_to_f32(0x1.fffffefffffffp127), max);  // just below halfway to 2^128
  EXPECT_EQ(narrow_to_f32(0x1.ffffffp127), inf);         // halfway rounds to even, 2^128
  EXPECT_EQ(narrow_to_f32(-1e300), -inf);
  EXPECT_TRUE(std::isnan(narrow_to_f32(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
}  // namespace kinu::core::json
