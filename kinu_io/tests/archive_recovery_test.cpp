#include "archive_recovery.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "temp_dir.hpp"

namespace kinu::io {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Sets or clears environment variables for one test and puts them back afterwards.
class EnvGuard {
 public:
  void set(const char* name, const char* value) {
    remember(name);
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvGuard() {
    for (auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  void remember(const char* name) {
    for (auto& [n, v] : saved_) {
      if (n == name) return;
    }
    const char* now = std::getenv(name);
    saved_.emplace_back(name, now ? std::optional<std::string>(now) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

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

TEST(RecoveryLocks, ProcessAlive) {
  EXPECT_TRUE(process_alive(static_cast<std::uint32_t>(::getpid())));
  EXPECT_FALSE(process_alive(0));
  EXPECT_FALSE(process_alive(UINT32_MAX));
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_FALSE(process_alive(static_cast<std::uint32_t>(child)));
}

}  // namespace
}  // namespace kinu::io
