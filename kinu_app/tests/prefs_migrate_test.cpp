// Bringing a record just read up to date: each limit and one-time migration, and when it marks
// the record for saving.
#include <gtest/gtest.h>

#include <functional>

#include "prefs/prefs_json.hpp"

namespace kinu::app {
namespace {

namespace j = core::json;

// A record as a file of this version writes it: every migration marker already set.
prefs::Prefs settled() {
  // Without the settled mark each row would also go through the choice of workspace and be marked
  // for saving, which would hide the step the row is about.
  prefs::Prefs p;
  p.workspace_settled = true;
  return p;
}

TEST(PrefsMigrate, EachStepAsARow) {
  struct Row {
    const char* name;
    std::function<void(prefs::Prefs&)> file;      // how the record read from the file differs
    std::function<void(prefs::Prefs&)> expected;  // how the result differs from the file's record
    bool needs_save;
  };
  // Most limits and repairs leave needs_save off, since they give the same result at each load.
  // The steps that record a decision or a new revision turn it on.
  const Row rows[] = {
      {"nothing to do", [](prefs::Prefs&) {}, [](prefs::Prefs&) {}, false},
      {"looping never chosen is turned off", [](prefs::Prefs& p) { p.loop_playback = true; },
       [](prefs::Prefs& p) { p.loop_playback = false; }, false},
      {"looping chosen stays on", [](prefs::Prefs& p) { p.loop_playback = p.loop_chosen = true; },
       [](prefs::Prefs&) {}, false},
      {"the full Classic layout replaces the reduced one, repaired",
       [](prefs::Prefs& p) {
         // The reduced layout is given Modern's default so that it cannot pass for the result: the
         // expected layout is built from the full one alone.
         p.classic_layout = prefs::default_layout(prefs::WorkspaceKind::Modern);
         prefs::Layout all;
         all.generation = 2;
         p.classic_layout_all = all;
       },
       [](prefs::Prefs& p) {
         // The expected layout goes through the same repair, so this row checks that the full
         // layout moves over, keeps its generation and is then cleared, not what the repair itself
         // does.
         prefs::Layout l;
         l.generation = 2;
         prefs::repair(l, prefs::WorkspaceKind::Classic);
         p.classic_layout = l;
         p.classic_layout_all.reset();
       },
       false},
      {"130 swatches keep their first 126",
       [](prefs::Prefs& p) {
         // The red values run from 0 to 129, so each swatch is different and the comparison shows
         // that the last four are dropped, not the first four.
         for (int i = 0; i < 130; ++i)
           p.own_swatches.push_back({static_cast<std::uint8_t>(i), 0, 0, 255});
       },
       [](prefs::Prefs& p) { p.own_swatches.resize(126); }, false},
      {"both layouts repaired for their workspace",
       [](prefs::Prefs& p) {
         // A size of 9000 must come down to 4000, and the panel added to the third area must go
         // again, which leaves the default layout apart from that one size.
         p.modern_layout.areas[0].size = 9000;
         p.modern_layout.areas[2].panels.push_back(prefs::PanelKind::Color);
       },
       [](prefs::Prefs& p) {
         p.modern_layout = prefs::default_layout(prefs::WorkspaceKind::Modern);
         p.modern_layout.areas[0].size = 4000;
       },
       false},
      {"an untouched older Modern file settles on Classic",
       [](prefs::Prefs& p) {
         p.workspace_settled = false;
         p.workspace = prefs::WorkspaceKind::Modern;
         // 44 and 300 are the sizes that the revision 0 row below steps up. They still count as
         // untouched here, and the expected record leaves them as they are, because only the
         // workspace is decided.
         p.classic_layout.areas[0].size = 44;
         p.classic_layout.areas[2].size = 300;
       },
       [](prefs::Prefs& p) {
         p.workspace_settled = true;
         p.workspace = prefs::WorkspaceKind::Classic;
       },
       true},
      {"one shortcut override keeps Modern",
       [](prefs::Prefs& p) {
         p.workspace_settled = false;
         p.workspace = prefs::WorkspaceKind::Modern;
         // A single override is enough to count as a sign of use. The workspace then stays Modern,
         // but the question is still marked as settled and saved, so it is not asked again at the
         // next load.
         p.keymap_overrides = {{"Tool.Brush", {"B"}}};
       },
       [](prefs::Prefs& p) { p.workspace_settled = true; }, true},
      {"a Classic area of another size keeps Modern",
       [](prefs::Prefs& p) {
         p.workspace_settled = false;
         p.workspace = prefs::WorkspaceKind::Modern;
         p.classic_layout.areas[3].size = 271;
       },
       [](prefs::Prefs& p) { p.workspace_settled = true; }, true},
      {"Classic rulers keep Modern",
       [](prefs::Prefs& p) {
         p.workspace_settled = false;
         p.workspace = prefs::WorkspaceKind::Modern;
         p.stage_view.classic.rulers = true;
       },
       [](prefs::Prefs& p) { p.workspace_settled = true; }, true},
      {"a resized Modern area keeps Modern",
       [](prefs::Prefs& p) {
         p.workspace_settled = false;
         p.workspace = prefs::WorkspaceKind::Modern;
         // Changes to the Modern layout count just as those to the Classic one do.
         p.modern_layout.areas[1].size = 61;
       },
       [](prefs::Prefs& p) { p.workspace_settled = true; }, true},
      {"Classic dock sizes of revision 0 step up, strips included",
       [](prefs::Prefs& p) {
         p.classic_layout_rev = 0;
         p.classic_layout.areas[0].size = 44;
         p.classic_layout.areas[1].size = 250;
         p.classic_layout.areas[2].size = 300;
       },
       [](prefs::Prefs& p) {
         // The revision has to move along with the sizes. If it stayed at 0, the step would run
         // again at the next load and could raise a 44 set later to 48.
         p.classic_layout_rev = 1;
         p.classic_layout.areas[0].size = 48;
         p.classic_layout.areas[1].size = 270;
         p.classic_layout.areas[2].size = 306;
       },
       true},
      {"revision 1 keeps a size of 44",
       [](prefs::Prefs& p) { p.classic_layout.areas[0].size = 44; }, [](prefs::Prefs&) {}, false},
      {"Classic frame width from the default Modern one",
       [](prefs::Prefs& p) { p.classic_frame_width.reset(); },
       [](prefs::Prefs& p) { p.classic_frame_width = 39.0f; }, true},
      {"Classic frame width from a changed Modern one",
       [](prefs::Prefs& p) {
         p.classic_frame_width.reset();
         p.timeline_frame_width = 16;
       },
       [](prefs::Prefs& p) { p.classic_frame_width = 16.0f; }, true},
      {"Classic onion colours from the default Modern ones",
       [](prefs::Prefs& p) { p.classic_onion.reset(); },
       [](prefs::Prefs& p) { p.classic_onion = prefs::OnionColours{}; }, true},
      {"Classic onion colours from changed Modern ones",
       [](prefs::Prefs& p) {
         p.classic_onion.reset();
         p.onion.before_color = {255, 0, 0, 255};
         p.onion.opacity = 0.5f;
       },
       [](prefs::Prefs& p) {
         // Once the Modern colours differ, the whole set is carried over, including the second
         // colour, which this row never changed.
         p.classic_onion = prefs::OnionColours{{255, 0, 0, 255}, {0x6e, 0x96, 0xe6, 255}, 0.5f};
       },
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    prefs::Prefs file = settled();
    row.file(file);
    // The expected record starts from the row's own file record, so a row only has to state what
    // the migration itself changes.
    prefs::Prefs expected = file;
    row.expected(expected);
    expected.needs_save = row.needs_save;
    prefs::Prefs p = file;
    prefs::sanitise(p);
    EXPECT_EQ(p, expected);
    // Once brought up to date, a record needs nothing more.
    p.needs_save = false;
    // The save flag is cleared before the second pass, so the comparison would also catch a step
    // that asks for another save without changing anything else.
    prefs::Prefs again = p;
    prefs::sanitise(again);
    EXPECT_EQ(again, p);
  }
}

TEST(PrefsMigrate, AnEmptyFileLoadsAsTheDefaultsBroughtUpToDate) {
  auto p = prefs::prefs_from_value(*j::parse("{}"));
  ASSERT_TRUE(p);
  prefs::sanitise(*p);
  // An empty file has not settled on a workspace, so that one step runs and asks for a save. The
  // other fields must come out equal to a default record.
  prefs::Prefs expected;
  expected.workspace_settled = true;
  expected.needs_save = true;
  EXPECT_EQ(*p, expected);
}

}  // namespace
}  // namespace kinu::app
