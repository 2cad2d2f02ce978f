/*
 * Checks the functions that make, judge and parse archive entry names, and the one that joins
 * problem texts, all on values in memory with no files involved. The larger cases are tables whose
 * rows hold an input and its expected result. Each row runs under a SCOPED_TRACE and is checked
 * with EXPECT, so a failure names its row and the later rows still run. Composing and parsing tile
 * names are tested separately, because the parser accepts more spellings than the composer writes.
 */
#include "archive/format.hpp"

#include <gtest/gtest.h>

namespace kinu::io {
namespace {

// A name may have up to 512 bytes, and 513 is refused. Empty, "." and ".." segments are refused
// wherever they stand, which also rules out a leading or trailing slash. The row with a NUL passes
// its length, since the string would otherwise end at "a".
TEST(EntryNames, SafeNameRule) {
  const struct {
    std::string name;
    bool safe;
  } rows[] = {
      {"assets/0f.png", true},
      {"raster/1/-3_4.png", true},
      {"document.json", true},
      {std::string(512, 'a'), true},
      {std::string(513, 'a'), false},
      {"", false},
      {"a//b", false},
      {"./a", false},
      {"a/..", false},
      {"../x", false},
      {"a/", false},
      {"/a", false},
      {"a\\b", false},
      {"c:x", false},
      {"a b", false},
      {"caf\xC3\xA9", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& row : rows) {
    // The two long rows differ only in length, so the trace shows their size instead of 500 equal
    // letters.
    SCOPED_TRACE(row.name.size() > 40 ? std::to_string(row.name.size()) + " bytes" : row.name);
    EXPECT_EQ(is_safe_entry_name(row.name), row.safe);
  }
}

TEST(EntryNames, StorageAndTileNames) {
  core::Asset asset;
  asset.sha256 = "ab12";
  asset.ext = "WAV";
  EXPECT_EQ(asset_entry_name(asset), "assets/ab12.WAV");
  EXPECT_EQ(tile_entry_name(core::ElementId{17}, {-1, 0}), "raster/17/-1_0.png");
  EXPECT_EQ(tile_entry_name(core::ElementId{5}, {-2, -1}), "raster/5/-2_-1.png");
  // The extreme coordinates must be written in full; INT32_MIN has no positive counterpart in 32
  // bits.
  EXPECT_EQ(tile_entry_name(core::ElementId{5}, {INT32_MIN, INT32_MAX}),
            "raster/5/-2147483648_2147483647.png");
  for (const char* ext : {"wav", "bmp", "svg"}) EXPECT_TRUE(asset_ext_deflates(ext)) << ext;
  // The extension is matched by case: "wav" deflates but "WAV" does not.
  for (const char* ext : {"png", "jpg", "mp3", "WAV", "Svg"})
    EXPECT_FALSE(asset_ext_deflates(ext)) << ext;
}

// Parses what follows "raster/" in a tile's entry name. Plus signs and leading zeros are accepted,
// so "007/00_-002.png" and "7/0_-2.png" mean the same tile. Numbers just past their type's range
// are refused, not wrapped: 18446744073709551616 is one above the largest id.
TEST(EntryNames, TileNameParsing) {
  const struct {
    const char* rest;
    std::optional<TileName> parsed;
  } rows[] = {
      {"7/0_0.png", TileName{7, {0, 0}}},
      {"+7/-1_+2.png", TileName{7, {-1, 2}}},
      {"007/00_-002.png", TileName{7, {0, -2}}},
      {"18446744073709551615/2147483647_-2147483648.png",
       TileName{UINT64_MAX, {INT32_MAX, INT32_MIN}}},
      {"18446744073709551616/0_0.png", std::nullopt},
      {"1/2147483648_0.png", std::nullopt},
      {"1/0_-2147483649.png", std::nullopt},
      {"-7/0_0.png", std::nullopt},
      {"7/0_0.PNG", std::nullopt},
      {"7/0-0.png", std::nullopt},
      {"7/a/0_0.png", std::nullopt},
      {"7/0_0_1.png", std::nullopt},
      {"7/+_0.png", std::nullopt},
      {"7/ 1_0.png", std::nullopt},
      {"/0_0.png", std::nullopt},
      {"abc.png", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rest);
    EXPECT_EQ(parse_tile_name(row.rest), row.parsed);
  }
}

// Repeated texts are dropped before counting, and the first three distinct ones are shown in
// order. For a, b, a, c, d the distinct ones are a, b, c, d, which leaves "1 more problem", in the
// singular.
TEST(ProblemTexts, JoinProblems) {
  const struct {
    std::vector<std::string> in;
    std::string out;
  } rows[] = {
      {{}, ""},
      {{"a", "b", "a"}, "a; b"},
      {{"a", "b", "c", "d"}, "a; b; c (and 1 more problem)"},
      {{"a", "b", "c", "d", "e", "f"}, "a; b; c (and 3 more problems)"},
      {{"a", "b", "c", "d", "e"}, "a; b; c (and 2 more problems)"},
      {{"a", "b", "a", "c", "d"}, "a; b; c (and 1 more problem)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.out);
    EXPECT_EQ(join_problems(row.in), row.out);
  }
}

}  // namespace
}  // namespace kinu::io
