#include "archive/recovery.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "archive/open.hpp"
#include "env_guard.hpp"
#include "temp_dir.hpp"
#include "zip_forge.hpp"

namespace kinu::io {
namespace {

namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::TempDir;

TEST(RecoveryFolders, DataFolderFromTheEnvironment) {
  TempDir dir;
  EnvGuard env;
  env.set("KINU_DATA_DIR", "/d/data");
  EXPECT_EQ(recovery_dir(), fs::path("/d/data/recovery"));
  env.set("XDG_DATA_HOME", dir.path.c_str());
  fs::create_directories(dir / "KINU Studio/data/recovery");
  EXPECT_EQ(legacy_recovery_dir(), std::nullopt);  // never scanned with KINU_DATA_DIR set

  env.set("KINU_DATA_DIR", "");
  EXPECT_EQ(recovery_dir(), fs::path("recovery"));

  env.set("KINU_DATA_DIR", nullptr);
  EXPECT_EQ(data_dir(), dir.path / "Larkmoor/data");
  EXPECT_EQ(recovery_dir(), dir.path / "Larkmoor/data/recovery");
  EXPECT_EQ(legacy_recovery_dir(), dir.path / "KINU Studio/data/recovery");
  fs::remove_all(dir / "KINU Studio");
  EXPECT_EQ(legacy_recovery_dir(), std::nullopt);

  env.set("XDG_DATA_HOME", "relative/ignored");
  env.set("HOME", "/home/someone");
  EXPECT_EQ(data_dir(), fs::path("/home/someone/.local/share/Larkmoor/data"));
  env.set("HOME", nullptr);
  env.set("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(recovery_dir(), std::nullopt);
}

// A child process that holds a copy's lock until told to end, or ends abruptly.
struct LockHolder {
  pid_t pid = -1;
  int go_fd = -1;

  LockHolder(const fs::path& folder, const char* clean, bool crash) {
    int ready[2];
    int go[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(go), 0);
    pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      ::close(go[1]);  // else the read below never sees the end
      const bool held = hold_recovery_lock(folder, clean).has_value();
      const char c = held ? 'y' : 'n';
      (void)!::write(ready[1], &c, 1);
      char x;
      (void)!::read(go[0], &x, 1);
      if (crash) ::kill(::getpid(), SIGKILL);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    ::close(ready[0]);
    go_fd = go[1];
  }
  void end() {
    ::close(go_fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
};

TEST(RecoveryLocks, LivenessFollowsTheLockNotTheProcessId) {
  TempDir dir;
  EXPECT_FALSE(recovery_copy_in_use(dir.path, "doc1"));  // no lock file at all

  for (bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "holder killed" : "holder exits");
    LockHolder holder(dir.path, "doc1", crash);
    EXPECT_TRUE(recovery_copy_in_use(dir.path, "doc1"));
    EXPECT_TRUE(fs::exists(recovery_lock_path(dir.path, "doc1")));
    holder.end();
    // The lock file is left behind by a crash, but nobody holds it any more.
    EXPECT_FALSE(recovery_copy_in_use(dir.path, "doc1"));
  }

  // Our own copies are in use through our own lock.
  ASSERT_TRUE(hold_recovery_lock(dir.path, "doc2").has_value());
  ASSERT_TRUE(hold_recovery_lock(dir.path, "doc2").has_value());
  EXPECT_TRUE(recovery_copy_in_use(dir.path, "doc2"));
  release_recovery_lock(dir.path, "doc2");
  EXPECT_FALSE(recovery_copy_in_use(dir.path, "doc2"));
  EXPECT_FALSE(fs::exists(recovery_lock_path(dir.path, "doc2")));

  // A lock file someone removed is taken again at the next hold.
  ASSERT_TRUE(hold_recovery_lock(dir.path, "doc3").has_value());
  fs::remove(recovery_lock_path(dir.path, "doc3"));
  EXPECT_FALSE(recovery_copy_in_use(dir.path, "doc3"));
  ASSERT_TRUE(hold_recovery_lock(dir.path, "doc3").has_value());
  EXPECT_TRUE(recovery_copy_in_use(dir.path, "doc3"));
  release_recovery_lock(dir.path, "doc3");
}

TEST(RecoveryLocks, AnotherInstancesLockIsNotTaken) {
  TempDir dir;
  LockHolder holder(dir.path, "doc1", false);
  auto held = hold_recovery_lock(dir.path, "doc1");
  EXPECT_FALSE(held.has_value());
  release_recovery_lock(dir.path, "doc1");  // not ours: the held lock file stays
  EXPECT_TRUE(recovery_copy_in_use(dir.path, "doc1"));
  holder.end();
  release_recovery_lock(dir.path, "doc1");  // nobody's: litter removed
  EXPECT_FALSE(fs::exists(recovery_lock_path(dir.path, "doc1")));
}

TEST(RecoveryFiles, NamesComeFromTheCleanSessionId) {
  EXPECT_EQ(recovery_paths("/r", "doc 1/\xC3\xA4").project, fs::path("/r/doc1.kinu"));
  EXPECT_EQ(recovery_paths("/r", "doc 1/\xC3\xA4").meta, fs::path("/r/doc1.json"));
  EXPECT_EQ(recovery_paths("/r", "/ \xC3\xA4").project, fs::path("/r/.kinu"));
  EXPECT_EQ(recovery_paths("/r", "/ \xC3\xA4").meta, fs::path("/r/.json"));
}

TEST(RecoveryFiles, WrittenCopyAndItsMetadata) {
  TempDir dir;
  const core::Document doc = core::Document::create("Unsaved", 64, 48, 24, 1);
  auto copy = write_recovery_meta(dir.path, "doc 1/\xC3\xA4", doc, std::nullopt);
  ASSERT_TRUE(copy.has_value()) << io_error_text(copy.error());
  EXPECT_EQ(*copy, dir / "doc1.kinu");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"doc1.kinu", "doc1.json", "doc1.lock"}));
  auto reopened = open_project(*copy);
  ASSERT_TRUE(reopened.has_value());
  EXPECT_TRUE(core::Document::eq_saved(reopened->document, doc));

  auto meta = parse_recovery_meta_json(testing::read_file(dir / "doc1.json"));
  ASSERT_TRUE(meta.has_value());
  EXPECT_EQ(meta->session, "doc 1/\xC3\xA4");
  EXPECT_EQ(meta->pid, static_cast<std::uint32_t>(::getpid()));
  EXPECT_EQ(meta->original_path, std::nullopt);
  EXPECT_EQ(meta->doc_name, "Unsaved");
  EXPECT_EQ(meta->app_version, "0.12.0");
  EXPECT_GT(meta->saved_unix, 1'600'000'000u);
  EXPECT_NE(testing::read_file(dir / "doc1.json").find("\"original_path\": null"),
            std::string::npos);

  // A second autosave replaces both files in place.
  ASSERT_TRUE(
      write_recovery_meta(dir.path, "doc 1/\xC3\xA4", doc, fs::path("/p/scene.kinu")).has_value());
  EXPECT_EQ(parse_recovery_meta_json(testing::read_file(dir / "doc1.json"))->original_path,
            "/p/scene.kinu");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"doc1.kinu", "doc1.json", "doc1.lock"}));

  delete_recovery_files(dir.path, "doc 1/\xC3\xA4");
  EXPECT_TRUE(dir.names().empty());
  delete_recovery_files(dir.path, "doc 1/\xC3\xA4");  // nothing left: nothing to complain about
}

// Metadata as another run left it, with its project copy unless told otherwise.
void leave_copy(const fs::path& folder, const std::string& session, std::uint32_t pid,
                std::uint64_t saved, bool with_project = true) {
  RecoveryMeta meta{session, pid, std::nullopt, "Doc " + session, saved, "0.12.0"};
  const RecoveryPaths paths = recovery_paths(folder, session);
  testing::write_file(paths.meta, write_recovery_meta_json(meta));
  if (with_project) testing::write_file(paths.project, "project bytes");
}

TEST(RecoveryScan, OffersTheCopiesOfEndedRunsNewestFirst) {
  TempDir dir;
  const auto our_pid = static_cast<std::uint32_t>(::getpid());
  leave_copy(dir.path, "old", 1, 100);
  leave_copy(dir.path, "new", 2, 200);
  // A crashed run that had our process id: its work is offered all the same.
  leave_copy(dir.path, "same-pid", our_pid, 150);
  leave_copy(dir.path, "gone", 3, 300, false);
  testing::write_file(dir / "X.JSON", testing::read_file(dir / "old.json"));
  testing::write_file(dir / ".json", testing::read_file(dir / "old.json"));
  testing::write_file(dir / "junk.json", "{\"session\": 1}");
  testing::write_file(dir / "bad-utf8.json", "\xFF");
  // A copy whose writer still runs (here: this process) is left alone.
  ASSERT_TRUE(write_recovery_meta(dir.path, "ours", core::Document::create("Ours", 8, 8, 24, 1),
                                  std::nullopt));

  const auto offered = scan_recovery(dir.path);
  std::vector<std::string> sessions;
  for (const RecoveryEntry& e : offered) sessions.push_back(e.meta.session);
  EXPECT_EQ(sessions, (std::vector<std::string>{"new", "same-pid", "old"}));
  EXPECT_EQ(offered[0].meta_path, dir / "new.json");
  EXPECT_EQ(offered[0].project_path, dir / "new.kinu");
  EXPECT_TRUE(fs::exists(dir / "gone.json"));  // skipped, not removed

  // A held lock hides a copy; once the holder is gone it is offered.
  {
    LockHolder holder(dir.path, "new", false);
    EXPECT_EQ(scan_recovery(dir.path).size(), 2u);
    holder.end();
  }
  EXPECT_EQ(scan_recovery(dir.path).size(), 3u);
  EXPECT_TRUE(scan_recovery(dir / "missing").empty());
  release_recovery_lock(dir.path, "ours");
}

}  // namespace
}  // namespace kinu::io
