// Command scripts: files in both forms, each refusal text, and the decoding of steps.
#include "script.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace kinu::core {
namespace {

// The shared ending of both UTF-16 refusals. The tests compare whole messages, so a change to the
// wording in the reader has to be repeated here.
const std::string hint =
    "Save the script as UTF-8: in Windows PowerShell 5.1, \">\" and Out-File write UTF-16; use Set-Content "
    "-Encoding utf8 or Out-File -Encoding utf8 instead.";

class ScriptFile : public ::testing::Test {
 protected:
  // The test's name is part of the path, so tests of this fixture do not share a directory.
  // GoogleTest constructs the fixture while its test is current, so the test info is available
  // here.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("kinu_script_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The default name matters: the expected refusals quote 's.json'. Writing again under the same
  // name replaces the file, which the table loops rely on.
  std::filesystem::path write(const std::string& bytes, const std::string& name = "s.json") {
    const auto p = dir / name;
    // Binary mode and a std::string keep the bytes exactly, NUL bytes included. The stream closes
    // at the end of the statement, before the caller reads the file.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
};

TEST_F(ScriptFile, BothFormsGiveTheCommands) {
  // The same two commands as a bare array, and as an object with a "commands" array behind a UTF-8
  // byte order mark, which must be skipped.
  const char* rows[] = {
      R"([{"cmd":"layer.create"},{"cmd":"layer.rename","layer":1,"name":"Ink"}])",
      "\xEF\xBB\xBF{\"commands\":[{\"cmd\":\"layer.create\"},{\"cmd\":\"layer.rename\",\"layer\":1,\"name\":\"Ink\"}]}",
  };
  for (const char* text : rows) {
    SCOPED_TRACE(text);
    auto commands = run_command_script(write(text));
    ASSERT_TRUE(commands) << commands.error();
    ASSERT_EQ(commands->size(), 2u);
    EXPECT_EQ((*commands)[0].wire_name(), "layer.create");
    const auto& r = std::get<Command::LayerRename>((*commands)[1].kind);
    EXPECT_EQ(r.layer, LayerId{1});
    EXPECT_EQ(r.name, "Ink");
    // The step gives no "tl", so this checks that the root timeline is the default.
    EXPECT_TRUE(r.tl.is_root());
  }
}

TEST_F(ScriptFile, FileRefusals) {
  struct Row {
    const char* name;
    std::string bytes;
    std::string message;
  };
  // The UTF-16 rows pass an explicit length because a plain literal would end at its first NUL. In
  // the last two rows the positions count from 0 and include the mark: three mark bytes, or the
  // three characters "[1,", put the bad byte at 3.
  const Row rows[] = {
      {"UTF-16 with a mark", std::string("\xFF\xFE[\0]\0", 6),
       "'s.json' is saved as UTF-16 text, not UTF-8. " + hint},
      {"UTF-16 big-endian mark", std::string("\xFE\xFF\0[", 4),
       "'s.json' is saved as UTF-16 text, not UTF-8. " + hint},
      {"UTF-16 without a mark", std::string("[\0]\0", 4),
       "'s.json' contains NUL bytes, so it is probably UTF-16 text, not UTF-8. " + hint},
      {"invalid byte after the mark", "\xEF\xBB\xBF\xC0[]",
       "'s.json' is not UTF-8 text (invalid byte at position 3). Save the script as UTF-8."},
      {"invalid byte without a mark", "[1,\xFF]",
       "'s.json' is not UTF-8 text (invalid byte at position 3). Save the script as UTF-8."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto text = read_command_script(write(row.bytes));
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), row.message);
  }
}

TEST_F(ScriptFile, SizeLimitAndMissingFile) {
  // A valid empty array padded with spaces to exactly the limit, so that size alone decides
  // between this file and the next.
  std::string exact(script_max_bytes, ' ');
  exact[0] = '[';
  exact[1] = ']';
  auto read = read_command_script(write(exact));
  ASSERT_TRUE(read) << read.error();
  // The padding is still there: reading does not trim the text.
  EXPECT_EQ(read->size(), script_max_bytes);
  // One byte over the limit is enough to be refused, so the limit itself is the largest accepted
  // size.
  exact.push_back(' ');
  auto big = read_command_script(write(exact));
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), "'s.json' is larger than 8 MB, the limit for command scripts.");

  auto missing = read_command_script(dir / "none.json");
  ASSERT_FALSE(missing);
  // Only the start and the closing full stop are checked, which leaves the reason between them
  // open.
  EXPECT_TRUE(missing.error().starts_with("Cannot read 'none.json': ")) << missing.error();
  EXPECT_TRUE(missing.error().ends_with(".")) << missing.error();
}

TEST(Script, ParseRefusals) {
  struct Row {
    const char* text;
    const char* message;
  };
  // White space alone, even after a byte order mark, counts as empty, while "[]" is valid JSON
  // without commands and gets its own message. Columns count from 1: in "[1] x" the x is the fifth
  // character.
  const Row rows[] = {
      {"", "The script is empty."},
      {" \n\t ", "The script is empty."},
      {"\xEF\xBB\xBF  ", "The script is empty."},
      {"[]", "The script has no commands."},
      {R"({"commands":[]})", "The script has no commands."},
      {R"({"commands":5})", "A script object needs a \"commands\" array."},
      {R"({"steps":[]})", "A script object needs a \"commands\" array."},
      {"5", "A script must be a JSON array of commands, or an object with a \"commands\" array."},
      {"[1] x", "The script is not valid JSON (trailing characters at line 1 column 5)."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    auto r = parse_command_script(row.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), row.message);
  }
}

TEST(Script, StepRefusals) {
  struct Row {
    const char* step;
    const char* message;
  };
  // These rows also fix which fault is reported first. With a bad name and a bad layer in one
  // layer.rename the layer is named, although the name comes first in the JSON. A wrong type and a
  // number out of range are worded differently, as "x" and -1 show. Faults inside a batch are
  // reported under the step of the batch.
  const Row rows[] = {
      {"5", "Step 3 is not a command: write it as an object such as {\"cmd\":\"layer.create\"}."},
      {R"({"cmd":"cli.export"})",
       "Step 3: \"cli.export\" only works in the kinu command-line tool."},
      {R"({"cmd":"layer.frobnicate"})",
       "Step 3: \"layer.frobnicate\" is not a Velmora Zizuvora command ('kinu commands' lists them)."},
      {R"({"cmd":"Layer.Delete","layer":5})",
       "Step 3: \"Layer.Delete\" is not a Velmora Zizuvora command ('kinu commands' lists them)."},
      {R"({"cmd":"layer.create","name":7})",
       "Step 3 (layer.create) is not a valid command: invalid type: integer `7`, expected a string."},
      {R"({"cmd":"layer.delete"})",
       "Step 3 (layer.delete) is not a valid command: missing field `layer`."},
      {R"({"cmd":"layer.rename","name":7,"layer":"x"})",
       "Step 3 (layer.rename) is not a valid command: invalid type: string \"x\", expected u64."},
      {R"({"cmd":"layer.delete","tl":"main","layer":1})",
       "Step 3 (layer.delete) is not a valid command: unknown variant `main`, expected `root` or `symbol`."},
      {R"({"cmd":"layer.delete","layer":-1})",
       "Step 3 (layer.delete) is not a valid command: invalid value: integer `-1`, expected u64."},
      {R"({"cmd":"batch","label":"B","commands":[["layer.delete"]]})",
       "Step 3 (batch) is not a valid command: invalid length 1, expected struct variant Command::LayerDelete with 2 "
       "elements."},
      {R"({"cmd":"batch","label":"B","commands":[{"cmd":"layer.frobnicate"}]})",
       "Step 3 (batch) is not a valid command: unknown variant `layer.frobnicate`, expected one of "
       "`document.rename`, "},
      {R"({"layer":5})", "Step 3 has no \"cmd\" naming the command."},
      {R"({"cmd":7})", "Step 3 has no \"cmd\" naming the command."},
      {R"({"cmd":""})", "Step 3 has no \"cmd\" naming the command."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.step);
    auto value = json::parse(row.step);
    ASSERT_TRUE(value);
    // The step number is passed in and serves here only to appear in the message, so no script of
    // three steps is needed.
    auto r = decode_script_command(3, *value);
    ASSERT_FALSE(r);
    // The kind list of an unknown name is long: its start and its end are checked.
    const std::string message = row.message;
    // A row whose message ends with a comma and a space marks a beginning only; all other rows are
    // compared in full.
    if (message.ends_with(", ")) {
      EXPECT_TRUE(r.error().starts_with(message)) << r.error();
      // The list must end with the last kinds in order, so adding a command kind after these
      // changes this line.
      EXPECT_TRUE(r.error().ends_with("`audio.remove_clip`, `batch`.")) << r.error();
    } else {
      EXPECT_EQ(r.error(), message);
    }
  }
}

// Every white-space character at the end goes before the full stop is judged and added.
TEST(Script, FinishSentenceDropsAllTrailingWhiteSpace) {
  struct Row {
    const char* text;
    const char* sentence;
  };
  // The wide and no-break spaces count as white space too. Text that already ends in "!", "?" or
  // an ellipsis gets no full stop, and text of nothing but spaces becomes a lone full stop.
  const Row rows[] = {
      {"abc", "abc."},
      {"abc ", "abc."},
      {"abc  ", "abc."},
      {"abc.  ", "abc."},
      {"Done!\n\r\n", "Done!"},
      {"why? \t ", "why?"},
      {"wait\u2026\u3000 \u00A0", "wait\u2026"},
      {"a b\u2009\u2009", "a b."},
      {"   ", "."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(finish_sentence(row.text), row.sentence);
  }
}

TEST(Script, StepsRead) {
  // The unknown key "note" is ignored rather than refused, and "tl" in its object form selects a
  // symbol's timeline.
  auto value = json::parse(R"({"cmd":"layer.delete","layer":5,"note":"x","tl":{"symbol":3}})");
  auto r = decode_script_command(1, *value);
  ASSERT_TRUE(r) << r.error();
  const auto& d = std::get<Command::LayerDelete>(r->kind);
  EXPECT_EQ(d.layer, LayerId{5});
  EXPECT_EQ(d.tl, TimelineRef::of(SymbolId{3}));

  // With every optional field absent, name and index stay unset instead of taking a made-up value,
  // and the kind falls back to normal.
  auto create = decode_script_command(1, *json::parse(R"({"cmd":"layer.create"})"));
  ASSERT_TRUE(create);
  const auto& c = std::get<Command::LayerCreate>(create->kind);
  EXPECT_FALSE(c.name);
  EXPECT_FALSE(c.index);
  EXPECT_EQ(c.kind, LayerKind::Normal);
}

TEST_F(ScriptFile, TheFirstBadStepStopsTheScript) {
  // Two good steps come before the bad one and two after it. The whole result is the error for
  // step 3, so the commands decoded earlier are not handed back.
  auto r = run_command_script(write(
      R"([{"cmd":"layer.create"},{"cmd":"layer.create"},{"cmd":"layer.delete"},{"cmd":"layer.create"},{"cmd":"layer.create"}])"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Step 3 (layer.delete) is not a valid command: missing field `layer`.");
}

}  // namespace
}  // namespace kinu::core
