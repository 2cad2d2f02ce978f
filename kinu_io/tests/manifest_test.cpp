/*
 * Fixes the exact JSON text of the manifest and the recovery record, and the exact error messages,
 * with line and column, for input that cannot be read. The manifest tests mostly write the sample
 * record, compare or edit the text, and parse it again. The positions in many expected errors
 * therefore depend on the layout that the exact-text test pins, and a change of indentation or key
 * order moves them. The last test covers the cleaning of session ids.
 */
#include "codec/manifest.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kinu::io {
namespace {

Manifest sample_manifest() {
  Manifest m;
  m.format = "kinu";
  m.schema_version = 2;
  m.app_version = "0.12.0";
  // A quote, a backslash, a line break and a non-ASCII letter: the first three have to be escaped,
  // while the letter is written as plain UTF-8.
  m.document_name = "Walk \"cycle\"\\\n\u00e9";
  m.stage_width = 1920;
  m.stage_height = 1080;
  m.fps = {24, 1};
  // The second size is above 4294967295, so it would not survive a 32-bit byte count.
  m.entries = {
      {"document.json", std::string(64, 'a'), 1234},
      {"assets/x.png", std::string(64, 'b'), 5'000'000'000ull},
  };
  return m;
}

TEST(Manifest, ExactIndentedText) {
  const std::string expected =
      "{\n"
      "  \"format\": \"kinu\",\n"
      "  \"schema_version\": 2,\n"
      "  \"app_version\": \"0.12.0\",\n"
      "  \"document_name\": \"Walk \\\"cycle\\\"\\\\\\n\u00e9\",\n"
      "  \"stage_width\": 1920,\n"
      "  \"stage_height\": 1080,\n"
      "  \"fps\": {\n"
      "    \"num\": 24,\n"
      "    \"den\": 1\n"
      "  },\n"
      "  \"entries\": [\n"
      "    {\n"
      "      \"path\": \"document.json\",\n"
      "      \"sha256\": \"" +
      std::string(64, 'a') +
      "\",\n"
      "      \"bytes\": 1234\n"
      "    },\n"
      "    {\n"
      "      \"path\": \"assets/x.png\",\n"
      "      \"sha256\": \"" +
      std::string(64, 'b') +
      "\",\n"
      "      \"bytes\": 5000000000\n"
      "    }\n"
      "  ]\n"
      "}";
  EXPECT_EQ(write_manifest(sample_manifest()), expected);
}

// JSON has no infinity, so it is written as null, like a missing text. Empty objects and arrays
// stay on one line, and the largest 64-bit number keeps all its digits, which it would lose on the
// way through a double.
TEST(PrettyJsonWriter, EntriesOfEveryKind) {
  PrettyJsonWriter w;
  w.pretty_map_entry_str("s", "a\"b");
  w.pretty_map_entry_text("none", std::nullopt);
  w.pretty_map_entry_u32("n", 7);
  w.pretty_map_entry_f64("half", 0.5);
  w.pretty_map_entry_f64("inf", std::numeric_limits<double>::infinity());
  w.pretty_map_entry_object("rect", [](PrettyJsonWriter& inner) {
    inner.pretty_map_entry_u64("w", 18446744073709551615ull);
  });
  w.pretty_map_entry_object("empty", [](PrettyJsonWriter&) {});
  w.pretty_map_entry_fps("fps", core::Fps{30000, 1001});
  w.pretty_map_entry_manifest_entries("entries", {});
  EXPECT_EQ(w.finish(),
            "{\n"
            "  \"s\": \"a\\\"b\",\n"
            "  \"none\": null,\n"
            "  \"n\": 7,\n"
            "  \"half\": 0.5,\n"
            "  \"inf\": null,\n"
            "  \"rect\": {\n"
            "    \"w\": 18446744073709551615\n"
            "  },\n"
            "  \"empty\": {},\n"
            "  \"fps\": {\n"
            "    \"num\": 30000,\n"
            "    \"den\": 1001\n"
            "  },\n"
            "  \"entries\": []\n"
            "}");
}

TEST(Manifest, NoEntriesIsAnEmptyArrayOnItsLine) {
  Manifest m = sample_manifest();
  m.entries.clear();
  const std::string text = write_manifest(m);
  EXPECT_NE(text.find("\n  \"entries\": []\n}"), std::string::npos) << text;
  EXPECT_EQ(parse_manifest_json(text), m);
}

TEST(Manifest, RoundTripsAndToleratesWhiteSpaceAndExtraKeys) {
  const Manifest m = sample_manifest();
  const std::string text = write_manifest(m);
  EXPECT_EQ(parse_manifest_json(text), m);
  EXPECT_EQ(parse_manifest_json(text + "\n \t\r\n"), m);

  // Unknown keys are added at the top level, right after the opening brace, and inside the first
  // entry. The nested value must be skipped as a whole, and the result still equals the original.
  std::string extra = text;
  extra.insert(1, "\"comment\": {\"deep\": [1, 2, {\"x\": null}]},");
  extra.insert(extra.find("\"bytes\": 1234"), "\"zip_method\": 8, ");
  EXPECT_EQ(parse_manifest_json(extra), m);
}

// Records can also be arrays, with values taken by position in the order the keys are written, for
// the nested fps and entries as well. The two-letter hash is accepted, so the parser does not
// check its length.
TEST(Manifest, ArrayFormInKeyOrder) {
  const std::string text =
      R"(["kinu", 1, "0.12.0", "Doc", 640, 480, [30000, 1001], [["document.json", "ab", 7]]])";
  const auto m = parse_manifest_json(text);
  ASSERT_TRUE(m) << m.error().text();
  EXPECT_EQ(m->fps, (core::Fps{30000, 1001}));
  ASSERT_EQ(m->entries.size(), 1u);
  EXPECT_EQ(m->entries[0], (ManifestEntry{"document.json", "ab", 7}));
}

// Replaces only the first occurrence, so editing "sha256" changes the first entry alone. The text
// searched for must occur, because replace throws when given a position past the end.
std::string manifest_with(std::string_view from, std::string_view to) {
  std::string text = write_manifest(sample_manifest());
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  return text;
}

TEST(Manifest, Refusals) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"fps without den", manifest_with(",\n    \"den\": 1", ""),
       "missing field `den` at line 10 column 3"},
      {"no entries",
       R"({"format":"kinu","schema_version":1,"app_version":"a","document_name":"d","stage_width":1,"stage_height":1,"fps":{"num":1,"den":1}})",
       "missing field `entries` at line 1 column 131"},
      {"first missing named", R"({"entries":[]})", "missing field `format` at line 1 column 14"},
      {"negative bytes", manifest_with("1234", "-1"),
       "invalid value: integer `-1`, expected u64 at line 16 column 17"},
      {"fractional width", manifest_with("1920", "1.5"),
       "invalid type: floating point `1.5`, expected u32 at line 6 column 20"},
      {"width beyond u32", manifest_with("1920", "4294967296"),
       "invalid value: integer `4294967296`, expected u32 at line 6 column 27"},
      {"repeated key", manifest_with("\"stage_height\"", "\"stage_width\""),
       "duplicate field `stage_width` at line 7 column 16"},
      {"entries not an array", manifest_with("\"entries\": [", "\"entries\": {\"a\":1}, \"x\": ["),
       "invalid type: map, expected a sequence at line 12 column 13"},
      {"entry without sha256", manifest_with("\"sha256\"", "\"sha\""),
       "missing field `sha256` at line 17 column 5"},
      {"trailing characters", write_manifest(sample_manifest()) + "\n}",
       "trailing characters at line 25 column 1"},
      {"short array", R"(["kinu", 1])",
       "invalid length 2, expected struct Manifest with 8 elements at line 1 column 11"},
      {"long array", R"(["kinu",1,"a","d",1,1,[1,1],[],true,null])",
       "invalid length 10, expected 8 elements in sequence at line 1 column 41"},
      {"not a record", "\"kinu\"",
       "invalid type: string \"kinu\", expected struct Manifest at line 1 column 6"},
      {"empty", "", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = parse_manifest_json(c.text);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().text(), c.error);
  }
}

// The head needs only the first two fields, so it can still be read when the entries do not fit
// this schema, or from an array too short for the full manifest.
TEST(ManifestHead, ReadsOnlyFormatAndVersion) {
  const std::string broken_entries = manifest_with("\"sha256\"", "\"sha\"");
  EXPECT_FALSE(parse_manifest_json(broken_entries));
  EXPECT_EQ(parse_manifest_head_json(broken_entries), (ManifestHead{"kinu", 2}));
  EXPECT_EQ(parse_manifest_head_json(R"(["kinu", 3])"), (ManifestHead{"kinu", 3}));

  // Both fields lie within the first 200 characters, yet the cut text is refused: the rest is
  // skipped but still has to be well-formed JSON.
  const auto cut = parse_manifest_head_json(write_manifest(sample_manifest()).substr(0, 200));
  ASSERT_FALSE(cut);
  // The stray bracket at column 30 is met before the end of the object, so the syntax error is
  // reported and not the missing schema_version.
  const auto no_version = parse_manifest_head_json(R"({"format":"kinu","entries":[{]})");
  ASSERT_FALSE(no_version);
  EXPECT_EQ(no_version.error().text(), "key must be a string at line 1 column 30");
}

RecoveryMeta sample_meta() {
  RecoveryMeta m;
  m.session = "s-1_a.b c";
  m.pid = 4242;
  m.original_path = "/home/user/Walk \"cycle\".kinu";
  m.doc_name = "Walk cycle";
  m.saved_unix = 1'765'000'000;
  m.app_version = "0.12.0";
  return m;
}

// A missing path is written as null and the key stays in place; reading turns null back into no
// path. The session id is written as it is, without being cleaned.
TEST(RecoveryMeta, ExactTextWithAndWithoutPath) {
  RecoveryMeta m = sample_meta();
  EXPECT_EQ(write_recovery_meta_json(m),
            "{\n"
            "  \"session\": \"s-1_a.b c\",\n"
            "  \"pid\": 4242,\n"
            "  \"original_path\": \"/home/user/Walk \\\"cycle\\\".kinu\",\n"
            "  \"doc_name\": \"Walk cycle\",\n"
            "  \"saved_unix\": 1765000000,\n"
            "  \"app_version\": \"0.12.0\"\n"
            "}");
  m.original_path.reset();
  const std::string text = write_recovery_meta_json(m);
  EXPECT_NE(text.find("\n  \"original_path\": null,\n"), std::string::npos) << text;
  EXPECT_EQ(parse_recovery_meta_json(text), m);
  EXPECT_EQ(parse_recovery_meta_json(write_recovery_meta_json(sample_meta())), sample_meta());
}

// The path may be left out in the object form, and unknown keys are ignored.
TEST(RecoveryMeta, ReadingRules) {
  const auto without_path = parse_recovery_meta_json(
      R"({"session":"a","pid":1,"doc_name":"d","saved_unix":2,"app_version":"v","x":[]})");
  ASSERT_TRUE(without_path) << without_path.error().text();
  EXPECT_FALSE(without_path->original_path);

  const auto max_pid = parse_recovery_meta_json(
      R"({"session":"a","pid":4294967295,"doc_name":"d","saved_unix":2,"app_version":"v"})");
  ASSERT_TRUE(max_pid);
  EXPECT_EQ(max_pid->pid, 4294967295u);

  struct Case {
    const char* name;
    const char* text;
    const char* error;
  };
  // Values are checked as they are read, so a bad pid is reported before any missing field. A null
  // path still counts as given, which makes a second one a duplicate. In the array form a value
  // cannot be left out, and five of six are refused.
  const Case cases[] = {
      {"no saved_unix", R"({"session":"a","pid":1,"doc_name":"d","app_version":"v"})",
       "missing field `saved_unix` at line 1 column 56"},
      {"negative pid", R"({"session":"a","pid":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 23"},
      {"pid beyond u32", R"({"session":"a","pid":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 31"},
      {"path twice after null", R"({"original_path":null,"original_path":"/x"})",
       "duplicate field `original_path` at line 1 column 38"},
      {"short array", R"(["a",1,null,"d",2])",
       "invalid length 5, expected struct RecoveryMeta with 6 elements at line 1 column 18"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = parse_recovery_meta_json(c.text);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().text(), c.error);
  }
}

// Other characters are dropped, not replaced, including dots, slashes and letters outside ASCII,
// so "../" leaves nothing behind. The result can be empty, which a caller has to allow for.
TEST(SanitizeSessionId, KeepsLettersDigitsAndHyphens) {
  EXPECT_EQ(sanitize_session_id("s-1_a.b c"), "s-1abc");
  EXPECT_EQ(sanitize_session_id("../..\\x\u00e9y"), "xy");
  EXPECT_EQ(sanitize_session_id("_. /"), "");
  EXPECT_EQ(sanitize_session_id("AZaz09-"), "AZaz09-");
}

}  // namespace
}  // namespace kinu::io
