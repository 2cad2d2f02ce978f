// Run Command on a named script file: the dry run that names the failing step, the one undo
// step, scripts that change nothing, scripts that cannot be read, and the notes a run reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/run_command.hpp"
#include "script.hpp"

namespace kinu::app {
namespace {

// Gives each test a session on the fixture scene and a directory for its script files. GoogleTest
// builds a new fixture object for every test, so neither undo steps nor document changes pass from
// one test to the next.
struct RunCommandTest : ::testing::Test {
  // The process id and the test name keep apart the directories of test processes that run at the
  // same time. The name can be read here because the test is already current when its fixture is
  // constructed.
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("kinu_run_command_" + std::to_string(::getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  doc::DocSession session{core::fixture::scene(), std::nullopt};

  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Writes a script into the test's directory and returns its path. A second call with the same
  // name replaces the file.
  std::filesystem::path write(const std::string& text, const std::string& name = "steps.json") {
    const auto path = dir / name;
    // Binary mode keeps the bytes as given, which the tests with invalid UTF-8 need. The temporary
    // stream closes at the end of this statement, so the file is complete before its path is used.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(RunCommandTest, TheWholeScriptIsOneUndoStepNamedByTheScript) {
  // A copy, so that it still shows the old state after the session's document has changed.
  const core::Document before = session.history.document();
  auto ran = run_command_file(session, write(R"([{"cmd":"layer.create"},{"cmd":"layer.create"}])"));
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(*ran, "Ran 2 command(s) from 'steps.json' as one undo step.");
  EXPECT_EQ(session.history.document().root.layers.size(), before.root.layers.size() + 2);
  // Two commands leave a single entry, and the one undo below must therefore take back both
  // layers.
  ASSERT_EQ(session.history.undo_steps().size(), 1u);
  EXPECT_EQ(session.history.undo_steps().back().label, "Run Command 'steps.json'");
  (void)session.undo();
  EXPECT_EQ(session.history.document().root.layers.size(), before.root.layers.size());
}

TEST_F(RunCommandTest, AFailingStepIsNamedAndNothingChanges) {
  const std::string script =
      R"([{"cmd":"layer.create"},{"cmd":"layer.rename","layer":999,"name":"Gone"},{"cmd":"layer.create"}])";
  const core::Document before = session.history.document();
  // What the second step says about the missing layer on its own.
  core::Document probe = before;
  // The first step is applied to the probe too, so that the second is refused in the same state as
  // in the dry run.
  ASSERT_TRUE(probe.apply(core::Command::LayerCreate{}));
  // The same command as the second one in the script; the two must be changed together.
  const core::Command second =
      core::Command::LayerRename{core::TimelineRef{}, core::LayerId{999}, "Gone"};
  const auto refusal = probe.apply(second);
  ASSERT_FALSE(refusal);

  auto ran = run_command_file(session, write(script));
  ASSERT_FALSE(ran);
  // The expected text is put together from the label and the refusal themselves, so a new wording
  // in the core does not break it. Steps are counted from one.
  EXPECT_EQ(ran.error(),
            core::finish_sentence("Step 2 (" + second.label() +
                                  ") of 'steps.json' failed: " + refusal.error().display()) +
                " Nothing was changed.");
  // Fixes the readable start of the message, which the comparison above would let change along
  // with the label.
  EXPECT_TRUE(ran.error().starts_with("Step 2 (Rename Layer) of 'steps.json' failed: "));
  // The first step would have succeeded by itself, so equality shows that its layer was not kept
  // either.
  EXPECT_TRUE(core::Document::eq(session.history.document(), before));
  EXPECT_TRUE(session.history.undo_steps().empty());
}

TEST_F(RunCommandTest, AScriptThatChangesNothingMakesNoStep) {
  const std::string name = session.history.document().name;
  // Renames the document to the name it already has. The name goes into the JSON without escaping,
  // so the fixture's name must hold no quote or backslash.
  const std::string rename = R"({"cmd":"document.rename","name":")" + name + R"("})";
  auto ran = run_command_file(session, write("[" + rename + "," + rename + "]", "same.json"));
  ASSERT_TRUE(ran) << ran.error();
  // Commands without effect still count as run; only the undo step is left out.
  EXPECT_EQ(*ran, "Ran 2 command(s) from 'same.json'; they changed nothing.");
  EXPECT_TRUE(session.history.undo_steps().empty());
}

TEST_F(RunCommandTest, AScriptThatCannotBeReadChangesNothing) {
  // The two written files are made while this table is built, which works because SetUp has
  // already created the directory. Nothing writes absent.json.
  const struct {
    const char* name;
    std::filesystem::path path;
  } rows[] = {
      {"missing file", dir / "absent.json"},
      {"malformed JSON", write("[{", "bad.json")},
      {"no commands", write("[]", "empty.json")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The reader is asked first for its own error, from which the message of the run is then
    // built.
    auto reader = core::run_command_script(row.path);
    ASSERT_FALSE(reader);
    auto ran = run_command_file(session, row.path);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error(), core::finish_sentence(reader.error()) + " Nothing was changed.");
    // The rows share one session, so a step left by any of them would show here.
    EXPECT_TRUE(session.history.undo_steps().empty());
  }
}

// A file name that is not valid text is named with the replacement character, in the run's
// notice and undo step as in the reader's own messages.
TEST_F(RunCommandTest, AFileNameThatIsNotTextIsNamedAsTheReaderNamesIt) {
  // The byte FF never occurs in UTF-8, so the name shows one replacement character in its place.
  const std::string shown = "s\uFFFD.json";
  // The dot right after FF ends the hex escape; a hex digit there would be taken into it. The file
  // system must accept such a byte in a name.
  auto ran = run_command_file(session, write(R"([{"cmd":"layer.create"}])", "s\xFF.json"));
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(*ran, "Ran 1 command(s) from '" + shown + "' as one undo step.");
  ASSERT_EQ(session.history.undo_steps().size(), 1u);
  EXPECT_EQ(session.history.undo_steps().back().label, "Run Command '" + shown + "'");

  // Text that is not UTF-8 inside: the reader's refusal names the file.
  const auto bad = write("[\xFF]", "b\xFF.json");
  auto refused = run_command_file(session, bad);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("'b\uFFFD.json' is not UTF-8 text")) << refused.error();
  EXPECT_EQ(core::script_display_name(bad), "b\uFFFD.json");
}

// A frame-rate change that keeps the seconds reports what it re-timed: one note per step.
std::string retime_step(int fps) {
  return R"({"cmd":"timeline.set_fps","fps":{"num":)" + std::to_string(fps) +
         R"(,"den":1},"scale_spans":true})";
}
// The exact note for one change of rate, where the first number is the rate in force just before
// that step.
std::string retime_note(int from, int to) {
  return "Re-timed keyframes from " + std::to_string(from) + " to " + std::to_string(to) +
         " fps; audio keeps its time positions.";
}

TEST_F(RunCommandTest, TheFirstFiveDistinctNotesFollowTheSummary) {
  // The fixture runs at 24 frames per second.
  const struct {
    const char* name;
    // The rates are set one after another, so each is also the starting rate of the next step.
    std::vector<int> rates;
    std::string expected;
  } rows[] = {
      {"seven distinct notes: five shown, two counted",
       {25, 30, 48, 50, 60, 96, 120},
       "Ran 7 command(s) from 'notes.json' as one undo step. " + retime_note(24, 25) + " " +
           retime_note(25, 30) + " " + retime_note(30, 48) + " " + retime_note(48, 50) + " " +
           retime_note(50, 60) + " (+2 more)"},
      {"seven notes of which two repeat: five distinct, nothing counted",
       {48, 24, 48, 24, 25, 30, 60},
       "Ran 7 command(s) from 'notes.json' as one undo step. " + retime_note(24, 48) + " " +
           retime_note(48, 24) + " " + retime_note(24, 25) + " " + retime_note(25, 30) + " " +
           retime_note(30, 60)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row needs a session of its own, since the first row leaves the rate at 120 and the
    // second expects to start from 24.
    doc::DocSession fresh{core::fixture::scene(), std::nullopt};
    std::string script = "[";
    for (std::size_t i = 0; i < row.rates.size(); ++i)
      script += (i > 0 ? "," : "") + retime_step(row.rates[i]);
    script += "]";
    auto ran = run_command_file(fresh, write(script, "notes.json"));
    ASSERT_TRUE(ran) << ran.error();
    // In the second row the changes 24 to 48 and 48 to 24 occur twice. The repeats are dropped
    // before the limit of five applies, and they do not add to the count of further notes.
    EXPECT_EQ(*ran, row.expected);
    EXPECT_EQ(fresh.history.undo_steps().size(), 1u);
    // The last rate in the list must be the one left in the document: 120 for the first row and 60
    // for the second.
    EXPECT_EQ(fresh.history.document().stage.fps.num, static_cast<std::uint32_t>(row.rates.back()));
  }
}

}  // namespace
}  // namespace kinu::app
