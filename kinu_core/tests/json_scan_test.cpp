// The reader's word-at-a-time scans against their byte-by-byte forms, at every offset and
// length around the word edges; the numbers and strings they find read as before, and number
// tuples taken straight from the reader only where the general reading takes the same.
#include "json_scan.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "json.hpp"
#include "json_record.hpp"

namespace kinu::core::json {
namespace {

// Bytes that end a plain run, and bytes next to them that do not.
constexpr unsigned char run_enders[] = {'"', '\\', 0x00, 0x01, 0x1F, 0x80, 0xC3, 0xFF};
constexpr unsigned char run_keepers[] = {' ', '!', '#', '[', ']', '}', 0x7F, 'a', '0'};

TEST(JsonScan, PlainRunsEndWhereTheByteByByteScanEnds) {
  for (unsigned char filler : run_keepers) {
    for (std::size_t length = 0; length <= 48; ++length) {
      const std::string plain(length, static_cast<char>(filler));
      for (std::size_t from = 0; from <= std::min<std::size_t>(length, 3); ++from) {
        SCOPED_TRACE("filler " + std::to_string(filler) + " length " + std::to_string(length) +
                     " from " + std::to_string(from));
        EXPECT_EQ(scan::plain_run_end_words(plain.data(), from, length), length);
#if defined(__SSE2__)
        EXPECT_EQ(scan::plain_run_end_sse2(plain.data(), from, length), length);
#endif
        EXPECT_EQ(scan::plain_run_end(plain.data(), from, length), length);
      }
      for (unsigned char ender : run_enders) {
        for (std::size_t at = 0; at < length; ++at) {
          std::string text = plain;
          text[at] = static_cast<char>(ender);
          // A second ender later must not hide the first.
          if (at + 3 < length) text[at + 3] = '"';
          for (std::size_t from = 0; from <= std::min<std::size_t>(at, 2); ++from) {
            SCOPED_TRACE("ender " + std::to_string(ender) + " at " + std::to_string(at) + " of " +
                         std::to_string(length) + " from " + std::to_string(from));
            const std::size_t expected = scan::plain_run_end_bytewise(text.data(), from, length);
            ASSERT_EQ(expected, at);
            EXPECT_EQ(scan::plain_run_end_words(text.data(), from, length), expected);
#if defined(__SSE2__)
            EXPECT_EQ(scan::plain_run_end_sse2(text.data(), from, length), expected);
#endif
            EXPECT_EQ(scan::plain_run_end(text.data(), from, length), expected);
          }
        }
      }
    }
  }
}

TEST(JsonScan, DigitRunsGiveTheByteByByteValueAndEnd) {
  const std::string stops[] = {"",  ".", "e", "E", ",", "]",    "}",
                               "/", ":", "-", "+", " ", "\x80", std::string(1, '\0')};
  std::mt19937_64 random(8);
  for (std::size_t count = 0; count <= 30; ++count) {
    for (const std::string& stop : stops) {
      for (std::size_t lead = 0; lead < 3; ++lead) {
        std::string text(lead, 'x');
        for (std::size_t k = 0; k < count; ++k) text += static_cast<char>('0' + random() % 10);
        text += stop;
        text += "123456789";  // digits after the stop belong to no run
        // Ends of text right after the run and a few bytes on, so that both scans stop at them.
        for (std::size_t end : {lead + count, lead + count + stop.size(), text.size()}) {
          if (stop.empty() && end > lead + count) continue;
          SCOPED_TRACE("count " + std::to_string(count) + " stop '" + stop + "' lead " +
                       std::to_string(lead) + " end " + std::to_string(end));
          std::uint64_t expected_value = 7, value = 7;
          const std::size_t expected =
              scan::take_digits_bytewise(text.data(), lead, end, expected_value);
          EXPECT_EQ(scan::take_digits(text.data(), lead, end, value), expected);
          EXPECT_EQ(value, expected_value);
        }
      }
    }
  }
}

// Numbers amid other text, so that their digits run through whole words, read exactly as
// the conversion from the digits gives them.
TEST(JsonScan, NumbersWithinLongerTextConvertExactly) {
  std::mt19937_64 random(31);
  std::vector<std::string> numbers = {"0",
                                      "-0",
                                      "7",
                                      "18446744073709551615",
                                      "18446744073709551616",
                                      "-9223372036854775808",
                                      "123456789012345678",
                                      "1234567890123456789",
                                      "0.1",
                                      "1017.6544189453125",
                                      "-3.2073974609375",
                                      "9007199254740993.0",
                                      "12345678.12345678e-3",
                                      "1e23",
                                      "0.000000001"};
  for (int i = 0; i < 20000; ++i) {
    std::string n;
    if (random() % 2) n += '-';
    n += static_cast<char>('1' + random() % 9);
    for (std::uint64_t k = random() % 20; k > 0; --k) n += static_cast<char>('0' + random() % 10);
    if (random() % 3 != 0) {
      n += '.';
      for (std::uint64_t k = 1 + random() % 20; k > 0; --k)
        n += static_cast<char>('0' + random() % 10);
    }
    if (random() % 4 == 0) n += "e" + std::to_string(static_cast<int>(random() % 40) - 20);
    numbers.push_back(n);
  }
  for (std::size_t pad = 0; pad < 8; ++pad) {
    std::string text = "[" + std::string(pad, ' ');
    for (std::size_t i = 0; i < numbers.size(); ++i) text += (i ? "," : "") + numbers[i];
    text += "]";
    auto tree = parse(text);
    ASSERT_TRUE(tree) << tree.error().text();
    const auto& items = tree->as_array();
    ASSERT_EQ(items.size(), numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      SCOPED_TRACE(numbers[i]);
      const std::string& n = numbers[i];
      const bool integer = n.find_first_of(".eE") == std::string::npos;
      if (integer && n[0] != '-') {
        std::uint64_t u = 0;
        if (std::from_chars(n.data(), n.data() + n.size(), u).ec == std::errc{}) {
          ASSERT_EQ(items[i].kind(), Kind::unsigned_integer);
          EXPECT_EQ(items[i].as_unsigned(), u);
          continue;
        }
      }
      if (integer && n[0] == '-') {
        std::int64_t s = 0;
        if (std::from_chars(n.data(), n.data() + n.size(), s).ec == std::errc{}) {
          ASSERT_EQ(items[i].kind(), s == 0 ? Kind::unsigned_integer : Kind::negative_integer);
          EXPECT_EQ(items[i].as_double(), static_cast<double>(s));
          continue;
        }
      }
      double d = 0.0;
      ASSERT_EQ(std::from_chars(n.data(), n.data() + n.size(), d).ec, std::errc{});
      ASSERT_EQ(items[i].kind(), Kind::floating);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(items[i].as_double()),
                std::bit_cast<std::uint64_t>(d));
    }
  }
}

// Strings whose escapes, controls and multi-byte characters stand at every offset from the
// quote decode as they did and fail at the same byte.
TEST(JsonScan, StringsAroundWordEdgesDecodeAndFailAsBefore) {
  for (std::size_t before = 0; before <= 20; ++before) {
    const std::string head(before, 'a');
    struct Case {
      std::string inner;
      std::string decoded;  // empty with a failure
      std::string failure;  // the message and the column counted from the quote (1)
    };
    const Case cases[] = {
        {head + "bc", head + "bc", ""},
        {head + "\\n" + head, head + "\n" + head, ""},
        {head + "\\u00e9z", head + "\xc3\xa9z", ""},
        {head + "\xc3\xa9" + head, head + "\xc3\xa9" + head, ""},
        {head + "\x01z", "",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
             std::to_string(before + 2)},
        {head + "\xffz", "",
         "invalid unicode code point at line 1 column " + std::to_string(before + 2)},
        {head + "\\qz", "", "invalid escape at line 1 column " + std::to_string(before + 3)},
    };
    for (const Case& c : cases) {
      for (std::size_t tail : {0, 1, 20}) {
        const std::string text = "\"" + c.inner + "\"" + std::string(tail, ' ');
        SCOPED_TRACE(text);
        auto v = parse(text);
        if (c.failure.empty()) {
          ASSERT_TRUE(v) << v.error().text();
          EXPECT_EQ(v->as_string(), c.decoded);
        } else {
          ASSERT_FALSE(v);
          EXPECT_EQ(v.error().text(), c.failure);
        }
      }
    }
    // Cut before the closing quote.
    const std::string open = "\"" + head + "bcd";
    EXPECT_EQ(parse(open).error().text(),
              "EOF while parsing a string at line 1 column " + std::to_string(open.size()));
  }
}

// Number arrays are taken whole only where the general reading takes the same numbers;
// anything else is left unread for it.
TEST(JsonScan, NumberTuplesOnlyWhereTheGeneralReadingAgrees) {
  struct Case {
    std::string text;
    std::size_t count;
    bool taken;
  };
  const Case cases[] = {
      {"[1,2]", 2, true},
      {"[1.5,-2e3]", 2, true},
      {"[-0,18446744073709551615]", 2, true},
      {"  [1,2]", 2, true},
      {"[1,2,0.5,0.0,0,16.6667]", 6, true},
      {"[1,2]", 3, false},
      {"[1,2,3]", 2, false},
      {"[1]", 2, false},
      {"[]", 2, false},
      {"[ 1 , 2 ]", 2, true},
      {"[1,\n2]", 2, true},
      {"[1,\"a\"]", 2, false},
      {"[null,2]", 2, false},
      {"[[1],2]", 2, false},
      {"[1,2e999]", 2, false},
      {"[01,2]", 2, false},
      {"[-,2]", 2, false},
      {"[1.,2]", 2, false},
      {"[1,2", 2, false},
      {"[1,", 2, false},
      {"[", 2, false},
      {"", 2, false},
      {"{}", 2, false},
      {"1", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reader fast(c.text);
    std::vector<Reader::Number> numbers(c.count);
    ASSERT_EQ(read_number_tuple(fast, numbers), c.taken);
    if (!c.taken) {
      EXPECT_EQ(fast.offset(), 0u);
      continue;
    }
    EXPECT_EQ(fast.offset(), c.text.size());
    EXPECT_EQ(fast.depth(), 0u);
    EXPECT_TRUE(fast.finish());
    Reader general(c.text);
    ASSERT_TRUE(general.begin_array());
    for (const Reader::Number& n : numbers) {
      ASSERT_TRUE(*general.next_element());
      auto kind = general.peek();
      ASSERT_TRUE(kind);
      ASSERT_EQ(*kind, n.kind);
      const Reader::Number expected = general.take_number();
      EXPECT_EQ(n.to_value(), expected.to_value());
    }
    EXPECT_FALSE(*general.next_element());
  }
  // At the nesting limit the array is left for the general reading, which refuses it.
  const std::string deep = std::string(max_nesting, '[') + "[1,2]";
  Reader reader(deep);
  for (std::size_t i = 0; i < max_nesting; ++i) {
    ASSERT_TRUE(reader.begin_array());
    ASSERT_TRUE(*reader.next_element());
  }
  std::array<Reader::Number, 2> numbers;
  EXPECT_FALSE(read_number_tuple(reader, numbers));
  EXPECT_EQ(reader.offset(), max_nesting);
}

}  // namespace
}  // namespace kinu::core::json
