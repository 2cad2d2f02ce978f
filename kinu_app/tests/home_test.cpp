// The document presets and their texts, what the New Document form allows, the recent files'
// details from the loader slot and their texts, the slot's newest-load rule, the start screen's
// counts and the recording-file test.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>

#include "color.hpp"
#include "diag/folder.hpp"
#include "dialogs/new_document.hpp"
#include "doc/presets.hpp"
#include "home/loader.hpp"
#include "home/texts.hpp"
#include "icons/preset_art.hpp"

namespace kinu::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Lookup by name compares the whole string: a change of case or a leading space finds nothing.
// Lookup by category takes any index, and one past the end is answered with the last category.
TEST(DocPresets, LookupsAreExactAndCategoriesClamp) {
  EXPECT_FALSE(doc::preset_by_name("full hd"));
  EXPECT_FALSE(doc::preset_by_name(" Full HD"));
  const auto full = doc::preset_by_name("Full HD");
  ASSERT_TRUE(full);
  // A preset holds its rate as text rather than a number, so the comparison here is with the
  // string "24".
  EXPECT_EQ(std::tie(full->width, full->height, full->fps),
            std::make_tuple(1920u, 1080u, std::string_view("24")));

  // One count per category, in category order, since the loop indexes this array by the category's
  // number. The counts add up to 13, the total the next test expects, so adding a preset means
  // changing both.
  const std::size_t counts[] = {4, 3, 2, 2, 2};
  for (std::size_t i = 0; i < doc::preset_categories.size(); ++i) {
    SCOPED_TRACE(doc::preset_categories[i]);
    EXPECT_EQ(doc::presets_in_category(i).size(), counts[i]);
    for (const doc::DocPreset& p : doc::presets_in_category(i))
      EXPECT_EQ(p.category, static_cast<doc::PresetCategory>(i));
  }
  // Index 7 lies past the five categories and is clamped to the last, index 4. The same two
  // presets must come back, which the name comparison with category 4 confirms.
  const auto advanced = doc::presets_in_category(7);
  ASSERT_EQ(advanced.size(), 2u);
  EXPECT_EQ(advanced[1].name, "NTSC video");
  EXPECT_EQ(advanced[0].name, doc::presets_in_category(4)[0].name);
  EXPECT_EQ(advanced[0].width, 550u);
  EXPECT_EQ(advanced[0].height, 400u);
  // The quick presets are kept as bare names, so renaming a preset without its quick entry would
  // leave a name that finds nothing.
  for (const std::string_view name : doc::quick_preset_names)
    EXPECT_TRUE(doc::preset_by_name(name)) << name;
}

// A preset is recognised by its width, height and rate text together, so two presets equal in all
// three could not be told apart. Names must be unique as well, because they are lookup keys.
TEST(DocPresets, EveryRateParsesAndNoTwoPresetsAreTheSame) {
  std::set<std::tuple<std::uint32_t, std::uint32_t, std::string_view>> seen;
  std::set<std::string_view> names;
  for (const doc::DocPreset& p : doc::doc_presets()) {
    SCOPED_TRACE(p.name);
    EXPECT_TRUE(core::parse_fps(p.fps));
    // insert returns false in second when the value is already in the set, so a duplicate fails
    // under the trace of the later of the two presets.
    EXPECT_TRUE(seen.insert({p.width, p.height, p.fps}).second);
    EXPECT_TRUE(names.insert(p.name).second);
  }
  EXPECT_EQ(seen.size(), 13u);
  for (const std::string_view f : doc::fps_choices) EXPECT_TRUE(core::parse_fps(f)) << f;
  // The usual decimal spellings stand for exact ratios: "23.976" parses to 24000/1001, not
  // 23976/1000. The NTSC preset's "29.97" becomes 30000/1001 in the same way.
  EXPECT_EQ(*core::parse_fps("23.976"), (core::Fps{24000, 1001}));
  EXPECT_EQ(*core::parse_fps(doc::preset_by_name("NTSC video")->fps), (core::Fps{30000, 1001}));
}

// Matching compares the rate as text once outer spaces are trimmed, not as a parsed number: " 24 "
// matches "24", while "24.0" does not although it is the same rate. Width and height are not
// interchangeable, so 1080 by 1920 is not Full HD.
TEST(DocPresets, AFormShowsThePresetWhoseSizeAndTrimmedRateItHas) {
  struct Row {
    const char* preset;
    std::uint32_t w, h;
    const char* fps;
    bool matches;
  };
  // Three of these presets share 1920 by 1080, so the rate alone separates them. Each rate is
  // tried against its own preset and against Full HD.
  const Row rows[] = {
      {"Full HD", 1920, 1080, " 24 ", true},         {"Full HD", 1920, 1080, "24.0", false},
      {"NTSC video", 1920, 1080, "29.97", true},     {"Full HD", 1920, 1080, "29.97", false},
      {"Animating on twos", 1920, 1080, "12", true}, {"Full HD", 1920, 1080, "12", false},
      {"Full HD", 1080, 1920, "24", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.preset) + " / " + row.fps);
    EXPECT_EQ(doc::preset_matches(*doc::preset_by_name(row.preset), row.w, row.h, row.fps),
              row.matches);
  }
  // Goes over the whole table, so that "24.0" at this size cannot be picked up by some other
  // preset either.
  for (const doc::DocPreset& p : doc::doc_presets())
    EXPECT_FALSE(doc::preset_matches(p, 1920, 1080, "24.0")) << p.name;

  dialogs::NewDocumentForm form{.name = "My scene",
                                .fps_text = "24",
                                .category = 4,
                                .width = 800,
                                .height = 600,
                                .background = {1, 2, 3, 255}};
  // apply_preset is handed just the size and the rate text, so the name, category and background
  // the user has already chosen must come through unchanged.
  doc::apply_preset(*doc::preset_by_name("NTSC video"), form.width, form.height, form.fps_text);
  EXPECT_EQ(form.name, "My scene");
  EXPECT_EQ(std::tie(form.width, form.height, form.fps_text),
            std::make_tuple(1920u, 1080u, std::string("29.97")));
  EXPECT_EQ(form.category, 4u);
  EXPECT_EQ(form.background, (core::Rgba8{1, 2, 3, 255}));
}

// The aspect is the size divided by its greatest common divisor: 1080 by 1350 share 270, giving
// 4:5. 728 by 90 would reduce to 364:45 and is shown as a decimal instead, 728 / 90 = 8.09. A size
// of 0 by 0 gives 1:1 rather than a division by zero.
TEST(DocPresets, SizeTexts) {
  struct Row {
    std::uint32_t w, h;
    const char* aspect;
  };
  const Row rows[] = {{1920, 1080, "16:9"}, {1080, 1350, "4:5"}, {512, 512, "1:1"},
                      {1080, 1920, "9:16"}, {300, 250, "6:5"},   {550, 400, "11:8"},
                      {728, 90, "8.09:1"},  {0, 0, "1:1"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.aspect);
    EXPECT_EQ(doc::aspect_text(row.w, row.h), row.aspect);
  }
  // The summary trims the rate text but does not parse it, so text that is no rate, such as "abc",
  // is shown as typed while the user is still editing.
  EXPECT_EQ(doc::size_summary(1920, 1080, " 29.97 "),
            "1920 \u00d7 1080 px \u00b7 16:9 \u00b7 29.97 fps");
  EXPECT_EQ(doc::size_summary(1920, 1080, "abc"), "1920 \u00d7 1080 px \u00b7 16:9 \u00b7 abc fps");
  const doc::DocPreset vertical = *doc::preset_by_name("Vertical");
  EXPECT_EQ(doc::preset_label(vertical), "Vertical  \u00b7  1080 \u00d7 1920 px  \u00b7  30 fps");
  EXPECT_EQ(doc::preset_card_subtitle(vertical), "1080 \u00d7 1920 \u00b7 30 fps");
}

// Two separate conditions block creation. A bad rate yields an error text and no parsed rate; a
// blank name yields neither an error nor a lost rate, just can_create false.
TEST(NewDocumentForm, CreateNeedsARateThatParsesAndANameThatIsNotBlank) {
  struct Row {
    const char* name;
    const char* fps;
    const char* error;  // null: none shown
    bool can_create;
  };
  const Row rows[] = {
      {"Untitled", "0", "invalid frame rate 0/1: numerator and denominator must be positive",
       false},
      {"Untitled", "1/1000", "frame rate 1/1000 is below the supported minimum of 0.01 fps", false},
      {"Untitled", "2000", "frame rate 2000/1 exceeds the supported maximum of 1000 fps", false},
      {"Untitled", "abc", "invalid frame rate 'abc'", false},
      {"Untitled", "30000/1001", nullptr, true},
      {"   ", "24", nullptr, false},
      {" Walk cycle ", "24", nullptr, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " / " + row.fps);
    dialogs::NewDocumentForm form{
        .name = row.name, .fps_text = row.fps, .width = 1920, .height = 1080};
    const dialogs::NewDocumentCheck check = dialogs::check_new_document(form);
    EXPECT_EQ(check.can_create, row.can_create);
    if (row.error) {
      // Must be an ASSERT: the next line dereferences the error, which would be undefined if it
      // were empty.
      ASSERT_TRUE(check.error);
      EXPECT_EQ(*check.error, row.error);
      EXPECT_FALSE(check.fps);
    } else {
      EXPECT_FALSE(check.error);
      EXPECT_TRUE(check.fps);
    }
  }
  // A rate typed as a fraction keeps its exact numerator and denominator.
  const dialogs::NewDocumentForm ntsc{.name = "x", .fps_text = "30000/1001"};
  EXPECT_EQ(*dialogs::check_new_document(ntsc).fps, (core::Fps{30000, 1001}));
}

// A scratch folder that lives as long as the object. The process id in its name keeps test
// processes running side by side apart; two of these alive in one process would share the folder,
// and the first destroyed would delete it for both.
struct RecentFolder {
  fs::path path = fs::temp_directory_path() / ("kinu-home-" + std::to_string(::getpid()));
  RecentFolder() {
    // Clears what an earlier run with the same process id may have left, for instance after a
    // crash that skipped the destructor.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~RecentFolder() { fs::remove_all(path); }
};

// Runs the loader on one file that exists and one that does not, then reads the answers through
// the poll. An empty poll means no answer for that path, whereas a missing file has an answer
// whose exists is false.
TEST(HomeRecentFiles, TheLoaderFindsAPresentFileAndAMissingOne) {
  RecentFolder dir;
  const std::string present = (dir.path / "walk.kinu").string();
  const std::string missing = (dir.path / "gone.kinu").string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement. That has
  // to happen before the time is set below, as a later write would change it again.
  std::ofstream(present, std::ios::binary) << std::string(1500, 'x');
  const auto now = fs::file_time_type::clock::now();
  // The extra 30 seconds keep the age above two hours even if the file system stores times more
  // coarsely; the text counts whole hours and so reads "2 hours ago".
  fs::last_write_time(present, now - 2h - 30s);

  auto slot = std::make_shared<home::HomeLoaderSlot>();
  EXPECT_FALSE(home::home_loader_poll(*slot, present)) << "nothing before the first load";
  // Called directly on the test's own thread, so the slot is filled when it returns and the polls
  // below need no waiting.
  home::home_loader_thread({present, missing}, slot, 1, {});

  const auto found = home::home_loader_poll(*slot, present);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->exists);
  EXPECT_EQ(found->path, present);
  ASSERT_TRUE(found->size && found->modified);
  EXPECT_EQ(*found->size, 1500u);
  // Kilobytes are rounded up: 1500 / 1024 is about 1.46 and shows as 2 KB.
  EXPECT_EQ(home::file_size_text(*found->size), "2 KB");
  EXPECT_EQ(home::relative_time_text(*found->modified, now), "2 hours ago");

  const auto gone = home::home_loader_poll(*slot, missing);
  ASSERT_TRUE(gone);
  EXPECT_FALSE(gone->exists);
  EXPECT_FALSE(gone->size);
  EXPECT_FALSE(gone->modified);
  EXPECT_EQ(home::recent_display_name(missing), "gone.kinu");

  // The answer describes the file as the loader saw it.
  fs::remove(present);
  // The file is gone by now, yet exists is still true: polling reads the slot and does not look at
  // the disk.
  EXPECT_TRUE(home::home_loader_poll(*slot, present)->exists);
  // Exact bytes only.
  std::string upper = present;
  upper.back() = 'U';
  EXPECT_FALSE(home::home_loader_poll(*slot, upper));
  EXPECT_FALSE(home::home_loader_poll(*slot, ""));
}

// The slot is filled by hand here to reach states a loader run would not readily give. An empty
// path is matched like any other, and once broken is set the poll answers nothing although the
// entries are still there.
TEST(HomeRecentFiles, TheFirstOfTwoEqualPathsAnswersAndABrokenSlotNothing) {
  home::HomeLoaderSlot slot;
  home::RecentFileDetails a{.size = 1, .path = "x.kinu", .modified = std::nullopt, .exists = true};
  home::RecentFileDetails b{.size = 2, .path = "x.kinu", .modified = std::nullopt, .exists = true};
  home::RecentFileDetails empty{.size = 3, .path = "", .modified = std::nullopt, .exists = true};
  slot.state = {{a, b, empty}, 1};
  EXPECT_EQ(home::home_loader_poll(slot, "x.kinu")->size, 1u);
  EXPECT_EQ(home::home_loader_poll(slot, "")->size, 3u);
  EXPECT_FALSE(home::home_loader_poll(slot, "X.kinu"));
  slot.broken = true;
  EXPECT_FALSE(home::home_loader_poll(slot, "x.kinu"));
}

// Each load carries a generation, and a result is stored only if it is not older than what the
// slot holds. A slow early load finishing last therefore changes nothing: 2 is stored, 1 is
// dropped, 3 replaces the whole list.
TEST(HomeRecentFiles, AStaleLoaderNeverOverwritesANewerList) {
  RecentFolder dir;
  const std::string newer = (dir.path / "newer.kinu").string();
  const std::string older = (dir.path / "older.kinu").string();
  auto slot = std::make_shared<home::HomeLoaderSlot>();
  home::home_loader_thread({newer}, slot, 2, {});
  home::home_loader_thread({older}, slot, 1, {});
  EXPECT_EQ(slot->state.generation, 2u);
  EXPECT_TRUE(home::home_loader_poll(*slot, newer));
  EXPECT_FALSE(home::home_loader_poll(*slot, older));
  home::home_loader_thread({older}, slot, 3, {});
  EXPECT_TRUE(home::home_loader_poll(*slot, older));
  EXPECT_FALSE(home::home_loader_poll(*slot, newer));
  // A broken slot keeps what it had.
  slot->broken = true;
  home::home_loader_thread({newer}, slot, 4, {});
  EXPECT_EQ(slot->state.generation, 3u);
}

// The refresh compares the first ten recent paths with those last loaded and returns whether it
// began a new load. Before the first load there is nothing to compare with, so even an empty list
// counts as a change.
TEST(HomeRecentFiles, ALoadStartsOnlyWhenTheFirstTenChange) {
  home::HomeLoads loads;
  std::vector<std::string> recent;
  EXPECT_TRUE(home::home_loads_refresh(loads, recent, {}))
      << "the first frame loads even an empty list";
  EXPECT_FALSE(home::home_loads_refresh(loads, recent, {}));
  for (int i = 0; i < 12; ++i) recent.push_back("/nowhere/f" + std::to_string(i) + ".kinu");
  EXPECT_TRUE(home::home_loads_refresh(loads, recent, {}));
  EXPECT_EQ(loads.loaded_paths->size(), 10u);
  recent[11] = "/nowhere/other.kinu";
  EXPECT_FALSE(home::home_loads_refresh(loads, recent, {})) << "the 12th is not considered";
  // The same ten paths in another order count as a change. This is the third load after the empty
  // list and the first ten, hence generation 3.
  std::swap(recent[0], recent[1]);
  EXPECT_TRUE(home::home_loads_refresh(loads, recent, {}));
  EXPECT_EQ(loads.generation, 3u);
}

// Sizes round up to whole kilobytes below 1048576 bytes, then use megabytes with one decimal and
// no larger unit. Ages round down, with months of 30 days and years of 365: 364 / 30 gives 12
// months, one day more gives 1 year. A time in the future reads "Just now".
TEST(HomeRecentFiles, SizesAndAges) {
  const std::pair<std::uint64_t, const char*> sizes[] = {
      {1023, "1023 B"},     {1024, "1 KB"},      {1025, "2 KB"},
      {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {5ull * 1024 * 1024 * 1024, "5120.0 MB"}};
  for (const auto& [bytes, text] : sizes) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(home::file_size_text(bytes), text);
  }
  // One reading of the clock serves both arguments, so ages exactly on a boundary, such as 60 s,
  // stay exact.
  const auto now = fs::file_time_type::clock::now();
  constexpr auto day = 24h;
  const std::pair<fs::file_time_type::duration, const char*> ages[] = {
      {59s, "Just now"},         {60s, "1 minute ago"},
      {119s, "1 minute ago"},    {120s, "2 minutes ago"},
      {1h, "1 hour ago"},        {29 * day, "29 days ago"},
      {30 * day, "1 month ago"}, {364 * day, "12 months ago"},
      {365 * day, "1 year ago"}, {730 * day, "2 years ago"},
      {-1h, "Just now"}};
  for (const auto& [age, text] : ages) {
    SCOPED_TRACE(text);
    EXPECT_EQ(home::relative_time_text(now - age, now), text);
  }
}

// The name is the last component once a trailing slash is dropped. Paths without a usable file
// name, the root and one ending in "..", are shown whole, so the label is never empty for them.
TEST(HomeRecentFiles, DisplayNames) {
  const std::pair<const char*, const char*> rows[] = {{"/work/scene/Scene 2.kinu", "Scene 2.kinu"},
                                                      {"/work/scene/", "scene"},
                                                      {"/", "/"},
                                                      {"/work/..", "/work/.."},
                                                      {"walk.kinu", "walk.kinu"}};
  for (const auto& [path, name] : rows) {
    SCOPED_TRACE(path);
    EXPECT_EQ(home::recent_display_name(path), name);
  }
}

// The label names the document only when exactly one is open; from two on it gives the count and
// ignores the name. The grid keeps at least one column, also for zero, negative and NaN widths.
TEST(HomeScreen, ReturnLabelAndClassicGrid) {
  EXPECT_EQ(home::continue_label({}), "Continue with the empty document");
  EXPECT_EQ(home::continue_label({1, "scene"}), "Back to scene");
  EXPECT_EQ(home::continue_label({2, "b"}), "Back to your 2 documents");
  const std::tuple<float, std::size_t, float> grids[] = {
      {1000, 6, 320}, {700, 5, 476},  {100, 1, 1100}, {0, 1, 1100},
      {NAN, 1, 1100}, {-50, 1, 1100}, {420, 3, 476}};
  for (const auto& [width, columns, height] : grids) {
    SCOPED_TRACE(width);
    EXPECT_EQ(home::quick_grid_columns(width), columns);
    // The height is asked for the expected column count, not the computed one, so a wrong column
    // count does not also make this check fail.
    EXPECT_FLOAT_EQ(home::quick_grid_height(columns), height);
  }
}

// fit_frame scales a size to the largest frame of the same shape inside the box and centres it. In
// the 76 by 54 box, 1280 by 720 is limited by width, 76 * 720 / 1280 = 42.75 high; 1080 by 1920 is
// limited by height, 54 * 1080 / 1920 = 30.375 wide.
TEST(PresetArt, FramesFitTheBoxAndBadgesTheirWidths) {
  const ui::ScreenRect box = ui::ScreenRect::from_min_size({10, 20}, {76, 54});
  const ui::ScreenRect hd = icons::fit_frame(box, 1280, 720);
  EXPECT_FLOAT_EQ(hd.width(), 76);
  EXPECT_FLOAT_EQ(hd.height(), 42.75f);
  EXPECT_FLOAT_EQ(hd.min.x, 10);
  const ui::ScreenRect tall = icons::fit_frame(box, 1080, 1920);
  EXPECT_FLOAT_EQ(tall.width(), 30.375f);
  EXPECT_FLOAT_EQ(tall.height(), 54);
  EXPECT_FLOAT_EQ(tall.min.y, 20);
  const ui::ScreenRect square = ui::ScreenRect::from_min_size({0, 0}, {100, 100});
  const ui::ScreenRect wide = icons::fit_frame(square, 1920, 1080);
  EXPECT_FLOAT_EQ(wide.width(), 100);
  EXPECT_FLOAT_EQ(wide.height(), 56.25f);
  EXPECT_FLOAT_EQ(wide.center().y, 50);
  // A height of zero must give a flat frame of full width, not a division by zero.
  const ui::ScreenRect flat = icons::fit_frame(box, 100, 0);
  EXPECT_FLOAT_EQ(flat.width(), 76);
  EXPECT_FLOAT_EQ(flat.height(), 0);
  EXPECT_NEAR(icons::badge_width("1:1", 16), 19.8528f, 1e-4);
  EXPECT_NEAR(icons::badge_width("HD", 13), 20.02f, 1e-4);
}

// Only the file name counts, compared with its case. It is either the session name plus ".jsonl"
// exactly, or starts with the session name plus "-part", whatever follows; that is why
// "S-partial.txt" belongs and "S.jsonl.bak" does not.
TEST(DiagFolder, RecordingFilesOfASession) {
  const std::pair<const char*, bool> rows[] = {{"d/S.jsonl", true},       {"d/S-part2.jsonl", true},
                                               {"d/S-partial.txt", true}, {"d/S.jsonl.bak", false},
                                               {"d/s.jsonl", false},      {"d/S.JSONL", false},
                                               {"d/..", false},           {"", false},
                                               {"d/SS.jsonl", false}};
  for (const auto& [path, belongs] : rows) {
    SCOPED_TRACE(path);
    EXPECT_EQ(diag::is_recording_file_of(path, "S"), belongs);
  }
  // The byte 0xff cannot occur in UTF-8, so this name is refused although it begins with "S-part".
  EXPECT_FALSE(diag::is_recording_file_of("d/S-part\xff.jsonl", "S"));
}

}  // namespace
}  // namespace kinu::app
