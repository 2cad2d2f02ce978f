// The SVG text guard: size, compression, encodings, emptiness and entity definitions.
#include "svg/guard/guard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kinu::io {
namespace {

std::vector<std::uint8_t> svg_bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string guard_refusal(std::string_view text, std::uint64_t limit = 33'554'432) {
  const std::vector<std::uint8_t> bytes = svg_bytes(text);
  auto checked = check_svg_text(bytes, limit);
  if (checked) return "passed";
  EXPECT_EQ(checked.error().kind, IoError::Kind::Format);
  return checked.error().message;
}

// n levels of entities, each ten references to the one below, over a value of `leaf` bytes.
std::string entity_tower(int levels, std::size_t leaf, const std::string& prefix = "lol") {
  std::string t = "<!DOCTYPE svg [<!ENTITY " + prefix + "0 \"" + std::string(leaf, 'x') + "\">";
  for (int i = 1; i <= levels; ++i) {
    t += "<!ENTITY " + prefix + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) t += "&" + prefix + std::to_string(i - 1) + ";";
    t += "\">";
  }
  return t + "]><svg>&" + prefix + std::to_string(levels) + ";</svg>";
}

constexpr const char* bomb_text =
    "The SVG defines XML entities that would expand to more than 8 MB of text (an entity-expansion attack such as "
    "\"billion laughs\"). It was not imported.";
constexpr const char* loop_text =
    "The SVG defines XML entities that refer to themselves (an entity loop). It was not imported.";

TEST(SvgGuard, RefusalsInTheirOrder) {
  const std::string svg = "<svg/>";
  struct Row {
    const char* name;
    std::string bytes;
    std::uint64_t limit;
    const char* result;
  };
  const std::uint64_t two_mb = 2 * 1'048'576;
  const Row rows[] = {
      {"exactly at the limit", std::string(two_mb - svg.size(), ' ') + svg, two_mb, "passed"},
      {"one byte over the limit", std::string(two_mb + 1 - svg.size(), ' ') + svg, two_mb,
       "The SVG is too large: 2097153 bytes, more than the 2 MB limit. Simplify or split the drawing before importing "
       "it."},
      {"gzip", std::string("\x1F\x8B\x08\x00", 4), two_mb,
       "Compressed SVG (.svgz) is not supported. Decompress it to a plain .svg file first."},
      {"UTF-16 little endian", std::string("\xFF\xFE<\0s\0", 6), two_mb,
       "The SVG is saved as UTF-16 text. Save it with UTF-8 encoding and import it again."},
      {"UTF-16 big endian", std::string("\xFE\xFF\0<\0s", 6), two_mb,
       "The SVG is saved as UTF-16 text. Save it with UTF-8 encoding and import it again."},
      {"invalid UTF-8 after a byte-order mark", "\xEF\xBB\xBF<svg a=\xC3\x28/>", two_mb,
       "The SVG is not valid UTF-8 text (invalid data at byte 7). Save it with UTF-8 encoding."},
      {"zero bytes", "", two_mb, "The SVG file is empty."},
      {"blanks and line breaks", " \n\t\r\n ", two_mb, "The SVG file is empty."},
      {"ideographic spaces", "\xE3\x80\x80\xE3\x80\x80", two_mb, "The SVG file is empty."},
      {"one byte skips the magic checks", "\x1F", two_mb, "passed"},
      {"UTF-16 without a mark is valid UTF-8", std::string("<\0s\0v\0g\0", 8), two_mb, "passed"},
      {"ten levels of ten entities", entity_tower(10, 3), two_mb, bomb_text},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(guard_refusal(row.bytes, row.limit), row.result);
  }
}

TEST(SvgGuard, ReturnsTheTextWithoutItsByteOrderMark) {
  const std::vector<std::uint8_t> bytes = svg_bytes("\xEF\xBB\xBF  <svg/>\n");
  auto text = check_svg_text(bytes, 100);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "  <svg/>\n");
  EXPECT_EQ(text->data(), reinterpret_cast<const char*>(bytes.data()) + 3);  // a view, not a copy
}

TEST(SvgGuard, EntityLoopsAndChains) {
  // e0 refers to e1, e1 to e2, and so on. Declared in that order, the text meets e1 inside e0's
  // definition first and so measures the chain from its inner end; a reference to e0 before the
  // declarations measures it from the outer end in one go.
  const auto chain = [](int length, bool outer_first) {
    std::string t = outer_first ? "<!--&e0;--><!DOCTYPE svg [" : "<!DOCTYPE svg [";
    for (int i = 0; i < length; ++i) {
      const std::string next = i + 1 < length ? "&e" + std::to_string(i + 1) + ";" : "x";
      t += "<!ENTITY e" + std::to_string(i) + " \"" + next + "\">";
    }
    return t + "]><svg>&e0;</svg>";
  };
  struct Row {
    const char* name;
    std::string text;
    const char* result;
  };
  const Row rows[] = {
      {"an entity naming itself, never used", R"(<!DOCTYPE svg [<!ENTITY a "x&a;">]><svg/>)",
       loop_text},
      {"two entities naming each other",
       R"(<!DOCTYPE svg [<!ENTITY a "&b;"><!ENTITY b "&a;">]><svg>&a;</svg>)", loop_text},
      {"a chain of 65 entities", chain(65, true), "passed"},
      {"a chain of 66 entities", chain(66, true), loop_text},
      {"a chain of 66 met from its inner end", chain(66, false), "passed"},
      {"names of 300 characters are not measured", entity_tower(10, 3, std::string(300, 'n')),
       "passed"},
      {"names of 256 characters are", entity_tower(10, 3, std::string(254, 'n')), bomb_text},
      {"undefined names and amp count nothing", "<svg>&amp;&undefined;&lt;</svg>", "passed"},
      {"a declaration twice keeps its larger value",
       R"(<!DOCTYPE svg [<!ENTITY a "x"><!ENTITY a "&b;&b;"><!ENTITY b "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">)"
       R"(<!ENTITY c "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY d ")" +
           std::string(45'000, 'y') + R"(">]><svg>&a;&a;&a;&a;</svg>)",
       bomb_text},
      {"external entities are passed over",
       R"(<!DOCTYPE svg [<!ENTITY x SYSTEM "file:///dev/zero">]><svg>&x;</svg>)", "passed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(guard_refusal(row.text), row.result);
  }
}

TEST(SvgGuard, EntityReferenceScanning) {
  struct Row {
    const char* text;
    std::vector<std::string> names;
  };
  const Row rows[] = {
      {"&a;&b.c-d:e_f;", {"a", "b.c-d:e_f"}},         {"&&a;", {"a"}},  {"&#38;&#x26; &a &;", {}},
      {"&\xC3\xA9t\xC3\xA9;", {"\xC3\xA9t\xC3\xA9"}}, {"&a&b;", {"b"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::vector<std::string> found;
    std::size_t pos = 0;
    while (const auto name = next_entity_reference(row.text, pos)) found.emplace_back(*name);
    EXPECT_EQ(found, row.names);
  }
  const auto reference = [](std::size_t name_bytes) {
    std::string r(name_bytes + 2, 'n');
    r.front() = '&';
    r.back() = ';';
    return r;
  };
  const std::string longest = reference(256);
  const std::string too_long = reference(257);
  std::size_t pos = 0;
  EXPECT_TRUE(next_entity_reference(longest, pos));
  pos = 0;
  EXPECT_FALSE(next_entity_reference(too_long, pos));
}

}  // namespace
}  // namespace kinu::io
