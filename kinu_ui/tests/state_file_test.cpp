// The window-state file on disk: which files are read and how much of them, the entries handed to
// the library, the write through a temporary of its own, and when a running window writes.
#include "ui/state_file.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kinu::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

class StateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("kinu-ui-state-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "window_state.ron";
  }
  void TearDown() override { fs::remove_all(dir); }

  static void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every name in the folder but the state file's.
  std::vector<std::string> others() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path() != file) names.push_back(e.path().filename().native());
    return names;
  }

  fs::path dir, file;
};

TEST_F(StateFile, OnlyAPlainFileWithinTheLimitIsRead) {
  const std::string text = "[Window][Debug##Default]\nPos=60,60\n";
  put(dir / "plain", text);
  fs::create_symlink(dir / "plain", dir / "link to plain");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "link to zeros");
  fs::create_directory(dir / "folder");
  put(dir / "at the limit", std::string(state_file_max_bytes, 'a'));
  put(dir / "past the limit", std::string(state_file_max_bytes + 1, 'a'));
  // 100 MB that take no disk: the size alone refuses it.
  { std::ofstream(dir / "huge"); }
  fs::resize_file(dir / "huge", 100'000'000);
  const struct {
    const char* name;
    std::size_t read;  // bytes read, 0 for none
  } rows[] = {
      {"plain", text.size()},
      {"link to plain", text.size()},
      {"pipe", 0},  // opened, it would wait for a writer
      {"link to zeros", 0},
      {"folder", 0},
      {"missing", 0},
      {"at the limit", state_file_max_bytes},
      {"past the limit", 0},
      {"huge", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(read_state_file(dir / row.name).size(), row.read);
  }
  EXPECT_EQ(read_state_file(dir / "plain"), text);
  EXPECT_EQ(read_state_file(dir / "plain", text.size() - 1), "") << "a limit of its own";
}

TEST_F(StateFile, EntriesPastTheBoundOfTheirKindAreLeftOut) {
  const struct {
    const char* name;
    std::string text;
    std::string kept;
  } rows[] = {
      {"within the bound", "[Window][a]\nPos=1,1\n[Window][b]\nPos=2,2\n",
       "[Window][a]\nPos=1,1\n[Window][b]\nPos=2,2\n"},
      {"past it, with the kinds apart",
       "[Window][a]\nPos=1,1\n[Table][0x1,2]\nColumn 0\n[Window][b]\nPos=2,2\n"
       "[Table][0x2,2]\n[Window][c]\nPos=3,3\n[KinuWindow][Main]\nSize=1200,800\n",
       "[Window][a]\nPos=1,1\n[Table][0x1,2]\nColumn 0\n[Window][b]\nPos=2,2\n"
       "[Table][0x2,2]\n[KinuWindow][Main]\nSize=1200,800\n"},
      // As the library reads them, lines that are no heading belong to the entry before.
      {"lines that are no heading", "[Window][a]\n[Window]\n[Window][b]\n[oops\n[c][d]\nx\n",
       "[Window][a]\n[Window]\n[Window][b]\n[oops\n[c][d]\nx\n"},
      {"dropped with what follows them",
       "[Window][a]\n[Window][b]\n[Window][c]\n[Window\nPos=1,1\n", "[Window][a]\n[Window][b]\n"},
      {"lines ended by CR", "[Window][a]\r[Window][b]\r[Window][c]\rPos=1,1\r[x][y]\r",
       "[Window][a]\r[Window][b]\r[x][y]\r"},
      {"lines before any entry", "; kept\n[Window][a]\n", "; kept\n[Window][a]\n"},
      {"a last line without its end", "[Window][a]\n[Window][b]\n[Window][c]",
       "[Window][a]\n[Window][b]\n"},
      // The library's kind ends at a NUL, and "###" starts its hash afresh.
      {"kinds ended by a NUL", "[Window\0a][a]\n[Window\0b][b]\n[Window][c]\n[Table][0x1,1]\n"s,
       "[Window\0a][a]\n[Window\0b][b]\n[Table][0x1,1]\n"s},
      {"kinds of one hash", "[a###Window][a]\n[b###Window][b]\n[c###Window][c]\nPos=1,1\n",
       "[a###Window][a]\n[b###Window][b]\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(without_surplus_entries(row.text, 2), row.kept);
  }
}

// A file of nothing but window entries, as large as a file may be: the library is handed the
// bound of them, and what follows them still counts. Kinds that a NUL ends are windows to the
// library all the same.
TEST_F(StateFile, TheLibraryReadsNoMoreWindowEntriesThanTheBound) {
  for (const std::string& kind : {"Window"s, "Window\0"s}) {
    SCOPED_TRACE(kind.size());
    std::string text;
    const std::string geometry = "[KinuWindow][Main]\nPos=10,20\nSize=1200,800\n";
    for (std::size_t i = 0; text.size() < state_file_max_bytes - 64 - geometry.size(); ++i) {
      const std::string number = std::to_string(i);
      text += "[" + kind + (kind.size() > 6 ? number : "") + "][" + number + "]\n";
    }
    text += geometry;
    ASSERT_LE(text.size(), state_file_max_bytes);
    put(file, text);
    const std::string read = without_surplus_entries(read_state_file(file));

    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    bool geometry_read = false;
    ImGuiSettingsHandler handler;
    handler.TypeName = "KinuWindow";
    handler.TypeHash = ImHashStr("KinuWindow");
    handler.ReadOpenFn = [](ImGuiContext*, ImGuiSettingsHandler* h, const char*) -> void* {
      *static_cast<bool*>(h->UserData) = true;
      return nullptr;
    };
    handler.UserData = &geometry_read;
    GImGui->SettingsHandlers.push_back(handler);
    ImGui::LoadIniSettingsFromMemory(read.data(), read.size());
    std::size_t windows = 0;
    for (auto* s = GImGui->SettingsWindows.begin(); s != nullptr;
         s = GImGui->SettingsWindows.next_chunk(s))
      ++windows;
    ImGui::DestroyContext();
    EXPECT_EQ(windows, state_entries_per_kind_max);
    EXPECT_TRUE(geometry_read);
  }
}

TEST_F(StateFile, ATextPastTheReadingLimitLosesItsLargestEntriesFirst) {
  const std::string big = "[KinuMemory][Data]\n" + std::string(600, 'm') + "\n";
  const std::string names = "[Window][" + std::string(300, 'w') + "]\n";
  const std::string geometry = "[KinuWindow][Main]\nPos=1,2\nSize=300,200\n";
  const std::string text = "; lines first\n" + names + big + geometry;
  const struct {
    const char* name;
    std::size_t limit;
    std::string kept;
  } rows[] = {
      {"within", text.size(), text},
      {"one byte over", text.size() - 1, "; lines first\n" + names + geometry},
      {"the two largest", geometry.size() + 20, "; lines first\n" + geometry},
      {"nothing fits", 4, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(within_read_limit(text, row.limit), row.kept);
  }

  // The keeper never writes what the next start would refuse to read; the geometry comes back.
  std::string state;
  while (state.size() <= state_file_max_bytes)
    state += "[Window][" + std::to_string(state.size()) + std::string(1000, 'w') + "]\nPos=0,0\n";
  state += geometry;
  StateFileKeeper keeper(file, "", StateFileKeeper::Clock::now());
  keeper.keep(state);
  const std::string written = read_state_file(file);
  EXPECT_GT(written.size(), state_file_max_bytes / 2);
  EXPECT_NE(written.find(geometry), std::string::npos);
}

TEST_F(StateFile, AWriteReplacesTheFileAndLeavesNoTemporary) {
  put(file, "old");
  EXPECT_TRUE(write_state_file(file, "new text"));
  EXPECT_EQ(text_of(file), "new text");
  EXPECT_TRUE(others().empty());

  // What stands at the name is replaced, never written through: a pipe, a link to a device.
  for (const char* what : {"pipe", "link"}) {
    SCOPED_TRACE(what);
    fs::remove(file);
    if (std::string(what) == "pipe") {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      fs::create_symlink(dir / "elsewhere", file);
      put(dir / "elsewhere", "theirs");
    }
    EXPECT_TRUE(write_state_file(file, "mine", false));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(text_of(file), "mine");
    if (fs::exists(dir / "elsewhere")) {
      EXPECT_EQ(text_of(dir / "elsewhere"), "theirs");
    }
    fs::remove(dir / "elsewhere");
  }

  // A folder at the name cannot be replaced: the write fails and leaves nothing behind.
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_FALSE(write_state_file(file, "text"));
  EXPECT_TRUE(others().empty());
}

TEST_F(StateFile, ATemporaryOfTheOldFixedNameIsLeftAlone) {
  // Another window's write in progress under the name every window once used.
  put(dir / "theirs", "their state");
  fs::create_symlink(dir / "theirs", dir / "window_state.ron.tmp");
  EXPECT_TRUE(write_state_file(file, "mine"));
  EXPECT_EQ(text_of(file), "mine");
  EXPECT_EQ(text_of(dir / "theirs"), "their state");
}

TEST_F(StateFile, TheTemporariesOfKilledWritesGoAtTheNextStart) {
  put(file, "[KinuWindow][Main]\nSize=300,200\n");
  // Ten writes, each killed in the middle by the file size limit of its process.
  const std::string text(100'000, 's');
  for (int i = 0; i < 10; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      (void)write_state_file(file, text, false);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  }
  ASSERT_EQ(others().size(), 10u) << "each killed write left its temporary";
  // What is not a temporary of a process gone stays: one of a process that runs, other names.
  const std::vector<std::string> kept = {
      ".window_state.ron.tmp-" + std::to_string(::getppid()) + "-1-1",
      ".window_state.ron.tmp-" + std::to_string(::getpid()) + "-1-1",
      ".window_state.ron.tmp-x-1",
      "window_state.ron.tmp",
      ".other.ron.tmp-1-1-1",
  };
  for (const std::string& name : kept) put(dir / name, "theirs");

  remove_stale_temporaries(file);
  std::vector<std::string> left = others();
  std::sort(left.begin(), left.end());
  std::vector<std::string> want = kept;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);
  EXPECT_EQ(text_of(file), "[KinuWindow][Main]\nSize=300,200\n");
}

TEST_F(StateFile, TwoWindowsOnOneFileEachKeepTheirOwnStateAtClose) {
  // Both start from one file; each closes with its own state, the one that moved first. Each
  // close leaves the closing window's state, though the other's last close wrote since its own
  // last write.
  const auto t0 = StateFileKeeper::Clock::time_point{} + 1000s;
  put(file, "start");
  StateFileKeeper first(file, "start", t0), second(file, "start", t0);
  first.keep_at_close("moved");
  EXPECT_EQ(text_of(file), "moved");
  second.keep_at_close("start");
  EXPECT_EQ(text_of(file), "start");

  // A file as the closing window would write it is left as it is: a write would put a new file
  // in its place.
  const auto inode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    return st.st_ino;
  };
  const auto before = inode();
  StateFileKeeper third(file, "other", t0);
  third.keep_at_close("start");
  EXPECT_EQ(inode(), before);
  third.keep_at_close("closed");
  EXPECT_NE(inode(), before);
}

TEST_F(StateFile, TwoWritersAtOnceEachLeaveAWholeFile) {
  const std::string a(20'000, 'a'), b(20'000, 'b');
  std::vector<std::thread> writers;
  int failed = 0;
  std::mutex failed_mutex;
  for (const std::string* text : {&a, &b}) {
    writers.emplace_back([&, text] {
      for (int i = 0; i < 50; ++i) {
        if (!write_state_file(file, *text, false)) {
          std::lock_guard lock(failed_mutex);
          ++failed;
        }
      }
    });
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(failed, 0);
  const std::string last = text_of(file);
  EXPECT_TRUE(last == a || last == b) << last.size() << " bytes";
  EXPECT_TRUE(others().empty());
}

TEST_F(StateFile, TheKeeperWritesAChangedStateOnceAnIntervalAfterAFrame) {
  const auto t0 = StateFileKeeper::Clock::time_point{} + 1000s;
  StateFileKeeper keeper(file, "read", t0);
  std::string state = "read";
  const auto text = [&] { return state; };

  EXPECT_EQ(keeper.wake_at(), std::nullopt) << "no frame drawn: nothing can have changed";
  keeper.frame_drawn();
  EXPECT_EQ(keeper.wake_at(), t0 + StateFileKeeper::interval);
  keeper.keep_if_due(t0 + 29s, text);
  keeper.keep_if_due(t0 + 30s, text);
  EXPECT_FALSE(fs::exists(file)) << "unchanged: not written";
  EXPECT_EQ(keeper.wake_at(), std::nullopt);

  state = "resized";
  keeper.frame_drawn();
  EXPECT_EQ(keeper.wake_at(), t0 + 60s);
  keeper.keep_if_due(t0 + 59s, text);
  EXPECT_FALSE(fs::exists(file));
  keeper.keep_if_due(t0 + 60s, text);
  EXPECT_EQ(text_of(file), "resized");

  // Long idle, then a frame: the next look is due at once.
  state = "moved";
  keeper.frame_drawn();
  keeper.keep_if_due(t0 + 600s, text);
  EXPECT_EQ(text_of(file), "moved");

  // The close writes what changed since, whenever it comes; what did not change stays.
  state = "maximised";
  keeper.keep(state);
  EXPECT_EQ(text_of(file), "maximised");
  fs::remove(file);
  keeper.keep(state);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(StateFile, AFailedWriteIsTriedAgainAtTheNextLook) {
  const auto t0 = StateFileKeeper::Clock::time_point{} + 1000s;
  fs::create_directory(file);  // in the way
  StateFileKeeper keeper(file, "", t0);
  keeper.frame_drawn();
  keeper.keep_if_due(t0 + 30s, [] { return std::string("state"); });
  fs::remove(file);
  keeper.frame_drawn();
  keeper.keep_if_due(t0 + 60s, [] { return std::string("state"); });
  EXPECT_EQ(text_of(file), "state");
}

}  // namespace
}  // namespace kinu::ui
