/*
 * Exercises the file operations behind a save on real files in temporary folders: naming the
 * temporary and backup files, replacing a target while keeping its previous contents, moving and
 * copying without overwriting, and writing a whole file atomically. Most tests set up files, run
 * one operation, then compare both the contents and the full list of names in the folder, so a
 * leftover temporary file fails them. Failures that are hard to cause for real are injected
 * through an environment variable. That variable belongs to the whole process, so a test that sets
 * it must clear it before the next one runs.
 */
#include "archive/fs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "archive/fault.hpp"
#include "export_fixture.hpp"
#include "temp_dir.hpp"
#include "zip_forge.hpp"

namespace kinu::io {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The mask drops the file type bits and keeps the permission bits with setuid, setgid and sticky,
// so the result compares directly with a value such as 0600.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(FileNames, TemporaryNameIsAHiddenSiblingWithPidAndTime) {
  const fs::path temp = temp_file_name("/some/folder/drawing.kinu");
  EXPECT_EQ(temp.parent_path(), "/some/folder");
  const std::string prefix = ".drawing.kinu.tmp-" + std::to_string(::getpid()) + "-";
  const std::string name = temp.filename().string();
  ASSERT_TRUE(name.starts_with(prefix)) << name;
  // What follows the process id must be digits only, and at least one; the value itself changes
  // from run to run and is not compared.
  const std::string time = name.substr(prefix.size());
  EXPECT_FALSE(time.empty());
  EXPECT_EQ(time.find_first_not_of("0123456789"), std::string::npos) << name;
  // A path ending in a slash has no file name, so "project" stands in for it. A bare name gets a
  // temporary with no folder part, which stays relative just as the target is.
  EXPECT_TRUE(temp_file_name("/some/folder/").filename().string().starts_with(".project.tmp-"));
  EXPECT_EQ(temp_file_name("bare.kinu").parent_path(), "");
}

// The text from the last dot on is the extension and keeps its case; without one, ".kinu" is
// added. The leading dot of ".hidden" starts the name and not an extension, and a path with no
// usable file name, such as "/p/..", falls back to "project".
TEST(FileNames, BackupNameSplitsAtTheLastDot) {
  const struct {
    const char* target;
    const char* backup;
  } rows[] = {
      {"/p/scene.v2.kinu", "/p/scene.v2.backup.kinu"},
      {"/p/scene", "/p/scene.backup.kinu"},
      {"drawing.kinu", "drawing.backup.kinu"},
      {"/p/.hidden", "/p/.hidden.backup.kinu"},
      {"/p/..", "/p/project.backup.kinu"},
      {"/p/", "/p/project.backup.kinu"},
      {"/p/x.KINU", "/p/x.backup.KINU"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.target);
    EXPECT_EQ(backup_path_for(row.target), fs::path(row.backup));
  }
}

TEST(FileNames, DisplayTextReplacesInvalidSequences) {
  EXPECT_EQ(display_text("/a/caf\xC3\xA9"), "/a/caf\xC3\xA9");
  // 0xFF can never occur in UTF-8, so it is shown as U+FFFD, whose encoding is the three bytes EF
  // BF BD.
  EXPECT_EQ(display_text("/a/b\xFF"), "/a/b\xEF\xBF\xBD");
  // A bare name yields "." here, where std::filesystem's parent_path would give an empty path.
  EXPECT_EQ(parent_folder("drawing.kinu"), ".");
  EXPECT_EQ(parent_folder("/x/drawing.kinu"), "/x");
}

// A target with old contents and a temporary file with new ones, side by side.
struct ReplaceFixture : ::testing::Test {
  // The order of these members matters: each initialiser uses the ones above it, and members are
  // initialised in declaration order.
  TempDir dir;
  fs::path target = dir / "drawing.kinu";
  // Computed once and kept, because the name contains the time and a second call could give
  // another one.
  fs::path temp = temp_file_name(target);
  fs::path backup = backup_path_for(target);

  // Only the temporary file exists at the start. A test that needs a previous version writes the
  // target itself, so leaving it out is the first-save case.
  void SetUp() override { write_file(temp, "new"); }
  // Runs even when an ASSERT ended the test early, so an injected fault cannot reach the next
  // test.
  void TearDown() override { ::unsetenv(fault_inject_env); }
};

TEST_F(ReplaceFixture, FirstSaveMakesNoBackup) {
  auto outcome = replace_with_backup(temp, target, backup);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
  EXPECT_EQ(outcome->kind, ReplaceOutcome::Kind::NoBackup);
  EXPECT_EQ(read_file(target), "new");
  // The temporary is gone from the list because it was moved onto the target, not copied.
  EXPECT_EQ(dir.names(), (std::set<std::string>{"drawing.kinu"}));
}

TEST_F(ReplaceFixture, BackupKeepsThePreviousFileAndReplacesAnOlderBackup) {
  write_file(target, "old");
  write_file(backup, "older");
  auto outcome = replace_with_backup(temp, target, backup);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->kind, ReplaceOutcome::Kind::BackupKept);
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(read_file(backup), "old");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"drawing.kinu", "drawing.backup.kinu"}));
}

TEST_F(ReplaceFixture, CopyFallbackKeepsTheBackupWhenTheHardLinkFails) {
  write_file(target, "old");
  ::setenv(fault_inject_env, "io_error_hard_link", 1);
  // With the hard link made to fail, the old contents are kept by copying instead, and the outcome
  // is the same BackupKept as on the normal path.
  auto outcome = replace_with_backup(temp, target, backup);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->kind, ReplaceOutcome::Kind::BackupKept);
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(read_file(backup), "old");
  // Two names, the target and its backup: the copy leaves no working file of its own.
  EXPECT_EQ(dir.names().size(), 2u);
}

// A backup that cannot be made does not stop the save. The call still succeeds, and the caller
// learns of the trouble only from the kind and backup_error, so a caller that looks at has_value()
// alone would miss it.
TEST_F(ReplaceFixture, FailedBackupStillReplacesAndLeavesTheOlderBackup) {
  write_file(target, "old");
  fs::create_directory(backup);  // a folder in the way: the backup rename cannot replace it
  // The file inside shows that the folder in the way is neither emptied nor replaced.
  write_file(backup / "inside", "kept");
  auto outcome = replace_with_backup(temp, target, backup);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->kind, ReplaceOutcome::Kind::BackupFailed);
  ASSERT_TRUE(outcome->backup_error.has_value());
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(read_file(backup / "inside"), "kept");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"drawing.kinu", "drawing.backup.kinu"}));
}

TEST_F(ReplaceFixture, RefusalsChangeNothing) {
  {
    SCOPED_TRACE("folder");
    fs::create_directory(target);
    auto outcome = replace_with_backup(temp, target, backup);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().code, std::errc::is_a_directory);
    EXPECT_EQ(outcome.error().message, "'drawing.kinu' is a folder, not a file");
    EXPECT_TRUE(fs::is_directory(target));
    // Clears the path so that the next block can put a regular file there.
    fs::remove(target);
  }
  {
    SCOPED_TRACE("read-only, judged by the mode bits even for root");
    write_file(target, "old");
    // This replaces the whole mode, giving 0444. Root could still write such a file, so the
    // refusal has to come from looking at the mode bits and not from a failed write.
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto outcome = replace_with_backup(temp, target, backup);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().code, std::errc::permission_denied);
    EXPECT_EQ(
        io_error_text(outcome.error()),
        "Permission denied: 'drawing.kinu' is read-only (clear Read-only in its Properties, or save under another "
        "name). Choose a folder you can write to.");
    EXPECT_EQ(read_file(target), "old");
  }
  // Checked once for both refusals: the new contents are still under the temporary name, and no
  // backup was begun.
  EXPECT_EQ(read_file(temp), "new");
  EXPECT_FALSE(fs::exists(backup));
}

TEST_F(ReplaceFixture, FailedFinalMoveLeavesTheTargetAndTheBackupJustMade) {
  write_file(target, "old");
  // Without the temporary file the steps up to the backup still work, and only the last rename
  // fails.
  fs::remove(temp);
  auto outcome = replace_with_backup(temp, target, backup);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().code, std::errc::no_such_file_or_directory);
  EXPECT_EQ(read_file(target), "old");
  // The target and the backup both hold the old text, so making the backup never takes the target
  // away from its name.
  EXPECT_EQ(read_file(backup), "old");
}

TEST_F(ReplaceFixture, NewFileKeepsThePermissionBitsOfTheReplacedOne) {
  write_file(target, "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  // The temporary starts as 0774 and the target as 0600, so a result of 0600 can only have come
  // from the replaced file.
  fs::permissions(temp, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read);
  // Passing no backup path asks for a plain replacement without one.
  ASSERT_TRUE(replace_with_backup(temp, target, std::nullopt).has_value());
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(read_file(target), "new");
}

// Unlike replace_with_backup, this move refuses an existing destination and leaves both files as
// they were; it succeeds only onto a free name.
TEST(MoveIntoPlace, NeverReplaces) {
  TempDir dir;
  write_file(dir / "a", "a");
  write_file(dir / "b", "b");
  auto moved = move_into_place(dir / "a", dir / "b");
  ASSERT_FALSE(moved.has_value());
  EXPECT_EQ(moved.error().code, std::errc::file_exists);
  EXPECT_EQ(read_file(dir / "a"), "a");
  EXPECT_EQ(read_file(dir / "b"), "b");
  ASSERT_TRUE(move_into_place(dir / "a", dir / "c").has_value());
  EXPECT_EQ(dir.names(), (std::set<std::string>{"b", "c"}));
  EXPECT_EQ(read_file(dir / "c"), "a");
}

TEST(CopyFile, CopiesBytesAndModeAndNeverOverwrites) {
  TempDir dir;
  std::string bytes(3'000'000, '\0');
  // The pattern repeats every 253 bytes, which shares no factor with a power of two. Blocks of
  // such a size that were swapped or repeated would therefore not line up with the expected bytes.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 253);
  write_file(dir / "src", bytes);
  fs::permissions(dir / "src", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(copy_to_new_file(dir / "src", dir / "dst").has_value());
  EXPECT_EQ(read_file(dir / "dst"), bytes);
  EXPECT_EQ(mode_of(dir / "dst"), 0600u);
  auto again = copy_to_new_file(dir / "src", dir / "dst");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().code, std::errc::file_exists);
}

// The variable must equal the fault's name exactly: upper case or a trailing space does not
// trigger it, and neither does an unset variable.
TEST(FaultInjection, IoErrorOnlyForTheExactName) {
  ::unsetenv(fault_inject_env);
  EXPECT_TRUE(fault_io_error("io_error_mid_write").has_value());
  ::setenv(fault_inject_env, "IO_ERROR_MID_WRITE", 1);
  EXPECT_TRUE(fault_io_error("io_error_mid_write").has_value());
  ::setenv(fault_inject_env, "io_error_mid_write ", 1);
  EXPECT_TRUE(fault_io_error("io_error_mid_write").has_value());
  ::setenv(fault_inject_env, "io_error_mid_write", 1);
  auto injected = fault_io_error("io_error_mid_write");
  ASSERT_FALSE(injected.has_value());
  EXPECT_EQ(io_error_text(injected.error()),
            "File error: injected I/O error at 'io_error_mid_write'");
  // The variable still holds "io_error_mid_write", so this checkpoint must return; a match on part
  // of the name would abort the whole test program.
  fault_checkpoint("mid_write");  // another name: returns
  ::unsetenv(fault_inject_env);
}

TEST(FaultInjectionDeathTest, AbortCheckpointEndsTheProcessWithItsLine) {
  // In this style gtest runs the test program again for the death test instead of continuing from
  // a bare fork. The variable is set inside the statement, so it changes only the child. Should
  // the checkpoint return, exit(0) ends the child normally and the expected SIGABRT is missed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv(fault_inject_env, "mid_write", 1);
        fault_checkpoint("mid_write");
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGABRT),
      "KINU fault injection: aborting at checkpoint 'mid_write'");
}

// What stands in the way of a whole-file write, for the table below.
enum class WriteTrouble {
  None,
  VerifyFails,
  // Simulated by a named fault; the real disk has room.
  DiskFull,
  NoWriteFolder,
  FolderAtTarget,
  MissingFolder
};

// Whatever happens, the target holds its old text or the whole new one, nothing else, and no
// temporary file stays beside it; the check reads the whole new text under the temporary name.
TEST(WholeFileWrite, TheTargetIsEitherAsItWasOrTheWholeTextAndNoTemporaryStays) {
  struct Row {
    const char* name;
    std::optional<std::string> old;  // the target's text before the write; none: no file
    std::string text;
    WriteTrouble trouble;
    std::optional<std::string> error;  // io_error_text of the failure; none: success
  };
  // Long enough to show a text that was cut short, which the short rows could hardly do.
  const std::string long_text(100'000, 'k');
  const Row rows[] = {
      {"a new file", std::nullopt, "the whole text\n", WriteTrouble::None, std::nullopt},
      {"a longer file replaced whole", "an older text, much longer than the new one", "short",
       WriteTrouble::None, std::nullopt},
      {"a long text", "old", long_text, WriteTrouble::None, std::nullopt},
      {"an empty text", "old", "", WriteTrouble::None, std::nullopt},
      {"a failed check", "old", "new", WriteTrouble::VerifyFails, "The check refused it."},
      {"a full disk", "old", "new", WriteTrouble::DiskFull,
       "File error: No space left on device (os error 28)"},
      {"a folder that may not be written", "old", "new", WriteTrouble::NoWriteFolder,
       "Permission denied: Permission denied (os error 13). Choose a folder you can write to."},
      {"a folder in the target's place", std::nullopt, "new", WriteTrouble::FolderAtTarget,
       "File error: 'note.txt' is a folder, not a file"},
      {"a folder that does not exist", std::nullopt, "new", WriteTrouble::MissingFolder,
       "Not found: No such file or directory (os error 2)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    // For MissingFolder the target lies in a subfolder that is never created, while the temporary
    // folder itself exists and can still be listed afterwards.
    const fs::path folder = row.trouble == WriteTrouble::MissingFolder ? dir / "gone" : dir.path;
    const fs::path target = folder / "note.txt";
    if (row.old) write_file(target, *row.old);
    if (row.trouble == WriteTrouble::FolderAtTarget) fs::create_directory(target);
    // Stays empty until the check runs. A write that succeeded without calling it would then fail
    // the comparison with the row's text below.
    std::optional<std::string> checked;
    WholeFileWrite how;
    how.verify = [&](const fs::path& temp) -> std::expected<void, IoError> {
      // Read before the check decides, and from the path it is given, so this captures what was on
      // disk before the move onto the target.
      checked = read_file(temp);
      if (row.trouble == WriteTrouble::VerifyFails)
        return std::unexpected(IoError::format("The check refused it."));
      return {};
    };
    if (row.trouble == WriteTrouble::DiskFull) {
      ::setenv(fault_inject_env, "whole_file_disk_full", 1);
      // The fault needs both halves: the variable set above and the same name passed here for the
      // write to ask about.
      how.disk_full_fault = "whole_file_disk_full";
    }
    std::expected<void, IoError> written;
    {
      // Optional so that just one row creates it. The enclosing block ends it before the results
      // are read and before the temporary folder is removed.
      std::optional<testing::NoWriteScope> no_write;
      if (row.trouble == WriteTrouble::NoWriteFolder) no_write.emplace(dir.path);
      written = write_file_atomically(target, bytes_of(row.text), how);
    }
    ::unsetenv(fault_inject_env);

    // The fault is already cleared at this point, because a failing ASSERT below leaves the test
    // at once.
    if (row.error) {
      ASSERT_FALSE(written.has_value());
      EXPECT_EQ(io_error_text(written.error()), *row.error);
    } else {
      ASSERT_TRUE(written.has_value()) << io_error_text(written.error());
      EXPECT_EQ(checked, row.text);
    }
    // After a failure the old text must remain, after a success the new one. The rows with a
    // folder at the target or a missing folder have neither, so no file is read for them.
    const std::optional<std::string> expected = row.error ? row.old : std::optional(row.text);
    if (expected) {
      EXPECT_EQ(read_file(target), *expected);
    }
    if (row.trouble == WriteTrouble::FolderAtTarget) {
      EXPECT_TRUE(fs::is_directory(target));
    }
    std::set<std::string> stays;
    // The name is expected if a file was there before, if the write succeeded, or if the folder
    // was placed there. For a missing folder the list must be empty, so the write may not create
    // the folder either.
    if (row.old || !row.error || row.trouble == WriteTrouble::FolderAtTarget)
      stays.insert("note.txt");
    EXPECT_EQ(dir.names(),
              row.trouble == WriteTrouble::MissingFolder ? std::set<std::string>{} : stays);
  }
}

// A temporary name the file's own rules fix is written anew over one an earlier attempt left,
// and after a failure it stays for the next attempt.
TEST(WholeFileWrite, ATemporaryOfTheCallersNameIsWrittenAnewAndLeftAfterAFailure) {
  TempDir dir;
  // Naming the temporary replaces the generated name; the check and the disk-full fault keep their
  // defaults.
  const WholeFileWrite how{.temp = dir / "prefs.json.tmp"};
  // The leftover is longer than "{}", so writing over it without truncating would leave its tail
  // in the result.
  write_file(dir / "prefs.json.tmp", "left by a crash, and longer than the new text");
  ASSERT_TRUE(write_file_atomically(dir / "prefs.json", bytes_of("{}"), how));
  EXPECT_EQ(read_file(dir / "prefs.json"), "{}");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"prefs.json"}));

  fs::remove(dir / "prefs.json");
  // A folder in the target's place makes the second write fail.
  fs::create_directory(dir / "prefs.json");
  ASSERT_FALSE(write_file_atomically(dir / "prefs.json", bytes_of("{}"), how));
  // The first write moved its temporary away, so this file comes from the failed attempt and holds
  // its complete text.
  EXPECT_EQ(read_file(dir / "prefs.json.tmp"), "{}");
}

}  // namespace
}  // namespace kinu::io
