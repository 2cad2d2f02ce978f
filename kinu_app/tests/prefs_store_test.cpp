// The preferences file on disk: the settings folder, reading with its fallbacks and the restoring
// of dropped keys, atomic saves with their backup copy, and the earlier folder's file.
#include "prefs/store.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "../../kinu_io/tests/env_guard.hpp"
#include "../../kinu_io/tests/temp_dir.hpp"
#include "prefs/prefs_json.hpp"

namespace kinu::app {
namespace {

namespace fs = std::filesystem;
namespace j = core::json;
using io::testing::EnvGuard;
using io::testing::TempDir;

void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void set_age(const fs::path& path, int seconds_ago) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds_ago));
}

// A file as an older version wrote it: no written_by, the ten keys of every version, and the
// given members besides.
std::string older_file(std::string_view more = "") {
  std::string text =
      R"({"dark_theme": false, "ui_zoom": 1.5, "keymap_overrides": {}, "brush": [8, "#000000"],
    "pencil": [2, "#000000"], "onion": {}, "autosave_secs": 60, "recent_files": [], "modern_layout": {},
    "classic_layout": {"status_bar": false})";
  text += more;
  return text + "}";
}

TEST(PrefsStore, ReadingTable) {
  struct Row {
    const char* name;
    std::optional<std::string> file;  // none: no prefs.json at all
    std::optional<std::string> notice;
    bool renamed;
  };
  const std::string defaults_notice_start = "Preferences were unreadable (";
  const Row rows[] = {
      {"no file", std::nullopt, std::nullopt, false},
      {"an empty object", "{}", std::nullopt, false},
      {"a top-level array", "[1]",
       "Preferences were unreadable (invalid type: sequence, expected struct Prefs); defaults restored. The old file was kept "
       "as prefs.json.bad.",
       true},
      {"not JSON", "{\"dark_theme\": tru}",
       "Preferences were unreadable (expected ident at line 1 column 19); defaults restored. The old file was kept as "
       "prefs.json.bad.",
       true},
      {"a bad value",
       R"({"classic_layout": {"areas": [{"side": "center", "size": 1, "panels": []}]}})",
       "Preferences were unreadable (unknown variant `center`, expected one of `left`, `right`, `top`, `bottom`); defaults "
       "restored. The old file was kept as prefs.json.bad.",
       true},
      {"not UTF-8 in a string", "{\"written_by\": \"\xC3\"}",
       "Preferences were unreadable (invalid unicode code point at line 1 column 17); defaults restored. The old file was "
       "kept as prefs.json.bad.",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const fs::path path = dir / "prefs.json";
    write_file(dir / "prefs.json.bad", "older bad file");
    if (row.file) write_file(path, *row.file);
    const prefs::PrefsLoad load = prefs::prefs_read(path, std::nullopt);
    EXPECT_EQ(load.notice, row.notice);
    EXPECT_EQ(fs::exists(path), row.file && !row.renamed);
    if (row.renamed) {
      EXPECT_EQ(read_file(dir / "prefs.json.bad"), *row.file);  // the older .bad is replaced
      EXPECT_EQ(load.prefs, prefs::Prefs{});  // the defaults, not brought up to date
    }
  }
  // A file that was read is brought up to date, and marked for saving when a migration ran.
  TempDir dir;
  write_file(dir / "prefs.json", "{}");
  const prefs::PrefsLoad load = prefs::prefs_read(dir / "prefs.json", std::nullopt);
  EXPECT_TRUE(load.prefs.workspace_settled);
  EXPECT_TRUE(load.prefs.needs_save);
  EXPECT_EQ(load.prefs.classic_frame_width, 39.0f);
}

TEST(PrefsStore, UnreadableBytesLeaveTheFileAlone) {
  TempDir dir;
  fs::create_directories(dir / "prefs.json");  // a folder: its bytes cannot be read
  const prefs::PrefsLoad load = prefs::prefs_read(dir / "prefs.json", std::nullopt);
  EXPECT_EQ(load.notice, std::nullopt);
  EXPECT_EQ(load.prefs, prefs::Prefs{});
  EXPECT_TRUE(fs::is_directory(dir / "prefs.json"));
  EXPECT_FALSE(fs::exists(dir / "prefs.json.bad"));
}

TEST(PrefsStore, FileOfANewerVersionKeepsWhatItDoesNotKnow) {
  TempDir dir;
  EnvGuard env;
  env.set(prefs::config_dir_env, dir.path.c_str());
  prefs::Prefs newer;
  newer.workspace_settled = true;
  newer.written_by = "9.1.0";
  newer.extra_keys = {{"future_panel", *j::parse(R"({"dock": [1, 2.5, "x"]})")},
                      {"Alpha", j::Value(-1)}};
  const std::string text = prefs::prefs_pretty_text(newer);
  write_file(dir / "prefs.json", text);
  prefs::PrefsLoad load = prefs::prefs_load();
  ASSERT_EQ(load.notice, std::nullopt);
  EXPECT_EQ(load.prefs.written_by, "9.1.0");
  EXPECT_EQ(load.prefs.extra_keys.size(), 2u);
  EXPECT_FALSE(load.prefs.needs_save);
  // A save writes them back after written_by, in byte order, unchanged.
  ASSERT_TRUE(prefs::prefs_store(load.prefs));
  const std::string saved = read_file(dir / "prefs.json");
  EXPECT_NE(
      saved.find(
          "\n  \"written_by\": \"0.12.0\",\n  \"Alpha\": -1,\n  \"future_panel\": {\n    \"dock\": [\n      1,\n"
          "      2.5,\n      \"x\"\n    ]\n  }\n}"),
      std::string::npos)
      << saved;
}

TEST(PrefsStore, DroppedKeysComeBackFromTheNewestBackup) {
  TempDir dir;
  const fs::path path = dir / "prefs.json";
  write_file(path, older_file(R"(, "zz_own": 5)"));
  // The newest backup (by time, whatever its version) gives the keys; the older one is not read.
  write_file(
      dir / "settings-backups/prefs-0.11.0.json",
      R"({"stage_view": {"classic": {"rulers": true}}, "own_swatches": ["#ff0000"], "future_key": [1],
                 "written_by": "0.11.0", "dark_theme": true, "classic_layout": {"status_bar": false},
                 "classic_layout_all": {"status_bar": true, "generation": 7}})");
  write_file(dir / "settings-backups/prefs-0.9.0.json",
             R"({"stage_view": {}, "own_swatches": [], "toast_routine": true})");
  write_file(dir / "settings-backups/prefs-0.12.0.json.tmp", R"({"show_home": false})");
  write_file(dir / "settings-backups/other.json", R"({"show_home": false})");
  set_age(dir / "settings-backups/prefs-0.9.0.json", 100);
  set_age(dir / "settings-backups/prefs-0.11.0.json", 10);

  const prefs::PrefsLoad load = prefs::prefs_read(path, std::nullopt);
  EXPECT_EQ(
      load.notice,
      "An older version of Velmora Zizuvora saved your preferences and dropped settings it does not have; 4 of them "
      "were brought back from prefs-0.11.0.json (classic_layout_all, future_key, own_swatches, stage_view).");
  const prefs::Prefs& p = load.prefs;
  EXPECT_FALSE(p.dark_theme);  // the file's own value stays
  EXPECT_TRUE(p.stage_view.classic.rulers);
  EXPECT_EQ(p.own_swatches, std::vector<core::Rgba8>{core::Rgba8(255, 0, 0, 255)});
  EXPECT_FALSE(p.toast_routine);
  EXPECT_TRUE(p.show_home);
  // The full Classic layout came back with the reduced one it was written beside, and became the
  // layout.
  EXPECT_EQ(p.classic_layout.generation, 7u);
  EXPECT_EQ(p.extra_keys.size(), 2u);
  EXPECT_TRUE(p.extra_keys.contains("future_key") && p.extra_keys.contains("zz_own"));
  EXPECT_TRUE(p.needs_save);
  EXPECT_EQ(read_file(path), older_file(R"(, "zz_own": 5)"));  // written back only at the next save
}

TEST(PrefsStore, WhenNothingIsRestored) {
  struct Row {
    const char* name;
    std::string file;
    std::string backup;
  };
  const Row rows[] = {
      {"the file says who wrote it", older_file(R"(, "written_by": "0.12.0")"),
       R"({"show_home": false})"},
      {"a key every version wrote is missing", R"({"dark_theme": false})",
       R"({"show_home": false})"},
      {"the backup is not an object", older_file(), R"([{"show_home": false}])"},
      {"the backup is not JSON", older_file(), R"({"show_home": false)"},
      {"the backup has nothing the file lacks", older_file(),
       R"({"dark_theme": true, "written_by": "0.11.0"})"},
      {"the full Classic layout of another reduced one", older_file(),
       R"({"classic_layout": {"status_bar": true}, "classic_layout_all": {"generation": 3}})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    write_file(dir / "prefs.json", row.file);
    write_file(dir / "settings-backups/prefs-0.11.0.json", row.backup);
    const prefs::PrefsLoad load = prefs::prefs_read(dir / "prefs.json", std::nullopt);
    EXPECT_EQ(load.notice, std::nullopt);
    EXPECT_TRUE(load.prefs.show_home);
    EXPECT_EQ(load.prefs.classic_layout.generation, 0u);
    EXPECT_TRUE(fs::exists(dir / "prefs.json"));
  }
}

TEST(PrefsStore, ARestoredKeyThatDoesNotReadCostsNothing) {
  TempDir dir;
  write_file(dir / "prefs.json", older_file());
  write_file(dir / "settings-backups/prefs-0.13.0.json",
             R"({"stage_view": {"modern": {"rulers": "yes"}}, "show_home": false})");
  const prefs::PrefsLoad load = prefs::prefs_read(dir / "prefs.json", std::nullopt);
  // The file is read as it stands: no notice, nothing renamed, none of the backup's keys.
  EXPECT_EQ(load.notice, std::nullopt);
  EXPECT_TRUE(fs::exists(dir / "prefs.json"));
  EXPECT_FALSE(fs::exists(dir / "prefs.json.bad"));
  EXPECT_FALSE(load.prefs.dark_theme);
  EXPECT_EQ(load.prefs.ui_zoom, 1.5f);
  EXPECT_TRUE(load.prefs.show_home);
}

TEST(PrefsStore, SaveWritesTheFileAndItsBackup) {
  TempDir dir;
  EnvGuard env;
  env.set(prefs::config_dir_env, (dir / "new/config").c_str());
  prefs::Prefs p;
  p.dark_theme = false;
  ASSERT_TRUE(prefs::prefs_store(p));
  const std::string text = read_file(dir / "new/config/prefs.json");
  EXPECT_EQ(text, prefs::prefs_pretty_text(prefs::to_saved(p)));
  EXPECT_EQ(read_file(dir / "new/config/settings-backups/prefs-0.12.0.json"), text);
  EXPECT_FALSE(fs::exists(dir / "new/config/prefs.json.tmp"));
  EXPECT_FALSE(fs::exists(dir / "new/config/settings-backups/prefs-0.12.0.json.tmp"));
  // The next start reads what was saved: the reduced Classic layout with the full one beside it.
  const prefs::PrefsLoad load = prefs::prefs_load();
  EXPECT_EQ(load.notice, std::nullopt);
  EXPECT_FALSE(load.prefs.dark_theme);
  EXPECT_EQ(load.prefs.classic_layout, prefs::default_layout(prefs::WorkspaceKind::Classic));
  EXPECT_FALSE(load.prefs.classic_layout_all);

  // A file in the way of the backup folder never fails the save.
  fs::remove_all(dir / "new/config/settings-backups");
  write_file(dir / "new/config/settings-backups", "in the way");
  p.dark_theme = true;
  ASSERT_TRUE(prefs::prefs_store(p));
  EXPECT_NE(read_file(dir / "new/config/prefs.json").find("\"dark_theme\": true"),
            std::string::npos);

  // A folder in the place of the file fails with the replacement's text and leaves it.
  env.set(prefs::config_dir_env, (dir / "other").c_str());
  fs::create_directories(dir / "other/prefs.json");
  EXPECT_EQ(prefs::prefs_store(p),
            std::unexpected(std::string("'prefs.json' is a folder, not a file")));
}

TEST(PrefsStore, ACrashBeforeTheRenameLeavesThePreviousFile) {
  TempDir dir;
  EnvGuard env;
  env.set(prefs::config_dir_env, dir.path.c_str());
  prefs::Prefs p;
  ASSERT_TRUE(prefs::prefs_store(p));
  const std::string before = read_file(dir / "prefs.json");
  p.ui_zoom = 2.0f;
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("KINU_FAULT_INJECT", "after_backup", 1);
    (void)prefs::prefs_store(p);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(read_file(dir / "prefs.json"), before);
  EXPECT_EQ(read_file(dir / "prefs.json.tmp"), prefs::prefs_pretty_text(prefs::to_saved(p)));
  // The next save writes the temporary file anew and completes.
  ASSERT_TRUE(prefs::prefs_store(p));
  EXPECT_EQ(read_file(dir / "prefs.json"), prefs::prefs_pretty_text(prefs::to_saved(p)));
  EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));
}

TEST(PrefsStore, SettingsFolder) {
  TempDir dir;
  EnvGuard env;
  env.set(prefs::config_dir_env, "");
  EXPECT_EQ(prefs::settings_dir(), fs::path(""));
  EXPECT_EQ(prefs::prefs_path(), fs::path("prefs.json"));
  EXPECT_EQ(prefs::legacy_prefs_path(), std::nullopt);
  env.set(prefs::config_dir_env, "relative/cfg");
  EXPECT_EQ(prefs::prefs_path(), fs::path("relative/cfg/prefs.json"));

  env.set(prefs::config_dir_env, nullptr);
  env.set("XDG_CONFIG_HOME", "/x/config");
  env.set("XDG_DATA_HOME", "/x/data");
  env.set("HOME", "/home/someone");
  EXPECT_EQ(prefs::settings_dir(), fs::path("/x/config/Larkmoor/config"));
  EXPECT_EQ(prefs::legacy_prefs_path(), fs::path("/x/config/KINU Studio/config/prefs.json"));
  env.set("XDG_CONFIG_HOME", "not/absolute");
  env.set("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(prefs::settings_dir(), fs::path("/home/someone/.config/Larkmoor/config"));
  // Both per-user folders must be known.
  env.set("HOME", nullptr);
  env.set("XDG_CONFIG_HOME", "/x/config");
  EXPECT_EQ(prefs::settings_dir(), std::nullopt);
  EXPECT_EQ(prefs::legacy_prefs_path(), std::nullopt);
  EXPECT_EQ(prefs::prefs_load().prefs, prefs::Prefs{});
  EXPECT_EQ(prefs::prefs_store(prefs::Prefs{}),
            std::unexpected(std::string("no config folder available")));
}

TEST(PrefsStore, TheEarlierFoldersFileIsTakenOnce) {
  TempDir dir;
  EnvGuard env;
  env.set(prefs::config_dir_env, nullptr);
  env.set("XDG_CONFIG_HOME", nullptr);
  env.set("XDG_DATA_HOME", nullptr);
  env.set("HOME", dir.path.c_str());
  const fs::path legacy = dir / ".config/KINU Studio/config/prefs.json";
  write_file(legacy, R"({"dark_theme": false, "loop_playback": true})");

  prefs::PrefsLoad first = prefs::prefs_load();
  EXPECT_EQ(first.notice, std::nullopt);
  EXPECT_FALSE(first.prefs.dark_theme);
  EXPECT_FALSE(first.prefs.loop_playback);  // brought up to date: looping was never chosen
  EXPECT_TRUE(first.prefs.needs_save);
  EXPECT_FALSE(fs::exists(dir / ".config/Larkmoor"));  // nothing written or renamed by loading
  ASSERT_TRUE(prefs::prefs_store(first.prefs));
  EXPECT_TRUE(fs::exists(dir / ".config/Larkmoor/config/prefs.json"));

  // From now on the settings folder's own file is read, whatever the earlier one says.
  write_file(legacy, R"({"dark_theme": true})");
  EXPECT_FALSE(prefs::prefs_load().prefs.dark_theme);
  EXPECT_EQ(read_file(legacy), R"({"dark_theme": true})");

  // An unreadable earlier file gives the defaults with a notice naming the earlier folder.
  fs::remove_all(dir / ".config/Larkmoor");
  write_file(legacy,
             R"({"dark_theme": true, "dark_theme": false})");  // the text reader refuses repeats
  const prefs::PrefsLoad bad = prefs::prefs_load();
  EXPECT_EQ(bad.notice, "Preferences from KINU Studio were unreadable; defaults are used.");
  EXPECT_EQ(bad.prefs, prefs::Prefs{});
  EXPECT_TRUE(fs::exists(legacy));
}

TEST(PrefsStore, RecentFiles) {
  std::vector<std::string> list = {"/a.kinu", "/b.kinu", "/c.kinu"};
  prefs::add_recent_file(list, "/c.kinu");
  EXPECT_EQ(list, (std::vector<std::string>{"/c.kinu", "/a.kinu", "/b.kinu"}));
  prefs::add_recent_file(list, "/C.kinu");  // case counts
  EXPECT_EQ(list.front(), "/C.kinu");
  EXPECT_EQ(list.size(), 4u);
  for (int i = 0; i < 10; ++i) prefs::add_recent_file(list, "/n" + std::to_string(i) + ".kinu");
  EXPECT_EQ(list.size(), prefs::recent_files_max);
  EXPECT_EQ(list.front(), "/n9.kinu");
  EXPECT_EQ(list.back(), "/n0.kinu");
}

}  // namespace
}  // namespace kinu::app
