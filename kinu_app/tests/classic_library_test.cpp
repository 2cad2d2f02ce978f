// The Classic library without a window: entries and use counts of fixture documents, the rows
// (search, folders, sorting), the keys' moves, the requests carried out, the key hook's
// hand-over, the layout numbers and the preview's geometry and caption.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "command.hpp"
#include "doc/session.hpp"
#include "doc/stage_view.hpp"
#include "feature/context.hpp"
#include "feature/outbox.hpp"
#include "library_fixture.hpp"
#include "panels_classic/library_keys.hpp"
#include "panels_classic/library_list.hpp"
#include "panels_classic/library_panel.hpp"
#include "panels_classic/library_preview.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels_classic {
namespace {

namespace fx = core::fixture;
using Kind = LibraryItemKind;

LibraryItem symbol_item(std::uint64_t id) { return {Kind::Symbol, id}; }
LibraryItem asset_item(std::uint64_t id) { return {Kind::Asset, id}; }

// Stores the folder exactly as given, so callers pass paths that are already normalised, such as
// "a/b". The missing flag and the icon keep their defaults.
LibraryEntry entry(LibraryItem item, std::string name, std::string folder,
                   LibraryItemType type = LibraryItemType::Graphic, std::uint64_t uses = 0) {
  LibraryEntry e;
  e.item = item;
  e.name = std::move(name);
  e.folder = std::move(folder);
  e.type = type;
  e.use_count = uses;
  return e;
}

// Hands back the symbol that was added, so that a test can still change its timeline while it is
// part of the document, as the use count test does with "Holder".
core::SharedSymbol add_symbol(core::Document& doc, std::uint64_t id, std::string name,
                              std::string folder = {},
                              core::SymbolKind kind = core::SymbolKind::Graphic) {
  return testing::add_library_symbol(doc, id, std::move(name), std::move(folder), kind);
}

// Adds 132300 frames of stereo at 44100 Hz, which is 3 seconds. The asset gets a name, a hash and
// an extension but no bytes, which is why its entry is later reported as missing.
void add_sound(core::Document& doc, std::uint64_t id, std::string name) {
  auto a = std::make_shared<core::Asset>();
  a->id = core::AssetId{id};
  a->name = std::move(name);
  a->kind.type = core::AssetKind::Audio{44100, 2, 132300};
  a->sha256 = std::string(64, 'b');
  a->ext = "wav";
  doc.assets.emplace(a->id, a);
}

// A text of the rows: "[a 2]" for an open folder with two entries ("[a 2 closed]"), "Ball" for an
// item, each behind two spaces per depth level.
std::string rows_text(const std::vector<LibraryRow>& rows) {
  std::string text;
  for (const LibraryRow& row : rows) {
    if (!text.empty()) text += " | ";
    if (const auto* f = std::get_if<FolderRow>(&row)) {
      // The indent follows the separator, so a folder at depth 1 reads " |   [b 2]" with three
      // spaces after the bar: one from the separator and two from the depth.
      text += std::string(2 * f->depth, ' ') + "[" + f->label + " " + std::to_string(f->count) +
              (f->open ? "" : " closed") + "]";
    } else {
      // A row that is not a folder has to be an item; std::get would throw on anything else, which
      // fails the test.
      const auto& i = std::get<ItemRow>(row);
      text += std::string(2 * i.depth, ' ') + i.entry.name;
    }
  }
  return text;
}

// Each part between slashes is trimmed and empty parts are dropped: "a / /b/" splits into "a ", "
// ", "b" and "", of which "a" and "b" remain. The top level is the empty path, so "/" and "" give
// the same result.
TEST(ClassicLibrary, FolderPathsAreNormalised) {
  const struct {
    const char* folder;
    const char* path;
  } rows[] = {
      {"a / /b/", "a/b"}, {"/", ""}, {"  Props  ", "Props"}, {"a//b//c", "a/b/c"}, {"", ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.folder);
    EXPECT_EQ(normalise_folder_path(row.folder), row.path);
  }
}

TEST(ClassicLibrary, UseCountsCountEachPlacementWithoutFollowingNesting) {
  core::Document doc = fx::scene();  // "Ball" (S30) holds the bitmap E32 of "picture" (A40)
  add_symbol(doc, 60, "Star");
  auto holder = add_symbol(doc, 61, "Holder");
  // Star three times on the main timeline (two keys of Ink, one of them twice) and once in Holder.
  auto& ink = doc.root.layers.front();
  ink->keys[0]->elements.push_back(fx::instance(70, 60));
  ink->keys[5]->elements.push_back(fx::instance(71, 60));
  ink->keys[5]->elements.push_back(fx::instance(72, 60));
  // Replaces the first key of Holder's own timeline, so the only thing in it is one Star.
  holder->timeline.layers.front()->keys[0] = fx::key({fx::instance(73, 60)});
  // Holder itself placed twice: its Star is still counted once.
  ink->keys[0]->elements.push_back(fx::instance(74, 61));
  // Star's count is three on the main timeline plus one inside Holder, 4 in all. Following the
  // nesting would count Holder's Star once for each placement of Holder and give 3 + 2 = 5.
  ink->keys[0]->elements.push_back(fx::instance(75, 61));
  // The sound A41 under two clips.
  add_sound(doc, 41, "beep");
  // One clip is added here and two uses are expected, so the scene from the fixture already has a
  // clip that plays A41.
  doc.root.layers[2]->clips.push_back(
      core::AudioClip{core::ClipId{5}, core::AssetId{41}, 48000, 0, 48000, 0.0f, 0, 0, false});

  const UseCounts counts = library_use_counts(doc);
  EXPECT_EQ(counts.at(symbol_item(60)), 4u);
  EXPECT_EQ(counts.at(symbol_item(61)), 2u);
  EXPECT_EQ(counts.at(asset_item(41)), 2u);
  EXPECT_EQ(counts.at(asset_item(40)), 1u) << "the bitmap inside Ball";
  // An unused item has no key in the map at all, so at() would throw for Ball. library_entries
  // turns the absent key into a count of 0, as the "Ball/Graphic/0" below shows.
  EXPECT_FALSE(counts.contains(symbol_item(30)));

  const std::vector<LibraryEntry> entries = library_entries(doc, counts);
  std::vector<std::string> names;
  for (const auto& e : entries)
    names.push_back(e.name + "/" + panels_classic::type_label(e) + "/" +
                    std::to_string(e.use_count));
  // Symbols are listed before assets. The indices 3 and 4 used below, for "picture" and "beep",
  // rely on this order.
  EXPECT_EQ(names, (std::vector<std::string>{"Ball/Graphic/0", "Star/Graphic/4", "Holder/Graphic/2",
                                             "picture/Bitmap/1", "beep/Sound/2"}));
  EXPECT_FALSE(entries[3].missing);
  EXPECT_TRUE(entries[4].missing) << "the sound carries no file content";
  EXPECT_EQ(entries[4].icon, icons::SmallIcon::SoundItem);
}

TEST(ClassicLibrary, EntriesTakeKindsAndNormalisedFolders) {
  core::Document doc = core::Document::create("Lib", 100, 100, 24, 1);
  add_symbol(doc, 5, "Walk", "a / /b/", core::SymbolKind::MovieClip);
  const auto entries = library_entries(doc, {});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].folder, "a/b");
  EXPECT_EQ(entries[0].type, LibraryItemType::MovieClip);
  EXPECT_EQ(entries[0].icon, icons::SmallIcon::MovieClipItem);
  // One entry yields three rows: the folder "a" exists only as the first part of "a/b", yet gets a
  // row at depth 0, with "b" at depth 1 and the item at depth 2.
  EXPECT_EQ(rows_text(classic_library_build_rows(entries, {}, "")), "[a 1] |   [b 1] |     Walk");
}

// A folder's count includes its subfolders: "a" has 3, two from a/b and one from a/c, and "ab"
// stays out although its name starts with "a". On each level folders come before items, which is
// why "Top" is last.
TEST(ClassicLibrary, RowsFollowFoldersSearchAndClosedFolders) {
  const std::vector<LibraryEntry> entries = {
      entry(symbol_item(1), "Wheel", "a/b"), entry(symbol_item(2), "Axle", "a/b"),
      entry(symbol_item(3), "Top", ""), entry(symbol_item(4), "Seat", "ab"),
      entry(symbol_item(5), "Door", "a/c")};
  const struct {
    const char* name;
    std::set<std::string> closed;
    const char* search;
    const char* rows;
  } rows[] = {
      {"a folder made only by a/b, ab apart",
       {},
       "",
       "[a 3] |   [b 2] |     Axle |     Wheel |   [c 1] |     Door | [ab 1] |   Seat | Top"},
      {"a closed folder hides what is inside",
       {"a/b"},
       "",
       "[a 3] |   [b 2 closed] |   [c 1] |     Door | [ab 1] |   Seat | Top"},
      {"a closed parent hides its subfolders", {"a"}, "", "[a 3 closed] | [ab 1] |   Seat | Top"},
      {"a search opens every folder and drops those without matches",
       {"a", "a/b"},
       "wh",
       "[a 1] |   [b 1] |     Wheel"},
      {"a search matching a folder lists its items", {}, "/c", "[a 1] |   [c 1] |     Door"},
      {"no match", {}, "zzz", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LibrarySort sort;
    sort.closed_folders = row.closed;
    // With a search, the counts cover the matches only: "wh" finds "Wheel" regardless of case, so
    // "a" falls from 3 to 1. The search also looks at folder paths: "/c" occurs in "a/c" and
    // brings up "Door", whose name does not contain it. Closed folders are ignored for as long as
    // the search is on.
    const auto built = classic_library_build_rows(entries, sort, row.search);
    EXPECT_EQ(rows_text(built), row.rows);
  }
  // The text depends on both lists: entries without rows mean that nothing matched, no entries
  // mean an empty library, and as soon as there are rows there is no text.
  EXPECT_EQ(library_rows_empty_text(entries, classic_library_build_rows(entries, {}, "zzz")),
            no_match_text);
  EXPECT_EQ(library_rows_empty_text({}, {}), empty_library_text) << "even while a search is typed";
  EXPECT_EQ(library_rows_empty_text(entries, classic_library_build_rows(entries, {}, "")),
            std::nullopt);
}

// Folders stay above the items in each order and turn around only for a descending name; under the
// other columns "B" remains before "b". By use count the items run 0, 3, 7, hence Alpha, beta,
// alpha; by type they run Bitmap, Graphic, Sound.
TEST(ClassicLibrary, SortingReversesFoldersOnlyByName) {
  const std::vector<LibraryEntry> entries = {
      entry(symbol_item(1), "beta", "", LibraryItemType::Sound, 3),
      entry(symbol_item(2), "Alpha", "", LibraryItemType::Graphic, 0),
      entry(symbol_item(3), "alpha", "", LibraryItemType::Bitmap, 7),
      entry(symbol_item(4), "in B", "B", LibraryItemType::Graphic, 1),
      entry(symbol_item(5), "in b", "b", LibraryItemType::Graphic, 1)};
  const struct {
    LibraryColumn column;
    bool descending;
    const char* rows;
  } rows[] = {
      // Sibling folders differing in case only: byte order, capitals first; names differing in
      // case only keep their listed order both ways.
      {LibraryColumn::Name, false, "[B 1] |   in B | [b 1] |   in b | Alpha | alpha | beta"},
      {LibraryColumn::Name, true, "[b 1] |   in b | [B 1] |   in B | beta | Alpha | alpha"},
      {LibraryColumn::UseCount, false, "[B 1] |   in B | [b 1] |   in b | Alpha | beta | alpha"},
      {LibraryColumn::UseCount, true, "[B 1] |   in B | [b 1] |   in b | alpha | beta | Alpha"},
      {LibraryColumn::Type, false, "[B 1] |   in B | [b 1] |   in b | alpha | Alpha | beta"},
      {LibraryColumn::Type, true, "[B 1] |   in B | [b 1] |   in b | beta | Alpha | alpha"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rows);
    LibrarySort sort;
    sort.column = row.column;
    sort.descending = row.descending;
    EXPECT_EQ(rows_text(classic_library_build_rows(entries, sort, "")), row.rows);
  }
}

// Three items at the top level, a symbol, a bitmap and a symbol, with a message already showing so
// that a test can see it being cleared. The members are initialised in the order of declaration,
// so entries has to stand before rows, which is built from it.
struct Keys : ::testing::Test {
  std::vector<LibraryEntry> entries = {entry(symbol_item(1), "A", ""),
                                       entry(asset_item(2), "B", "", LibraryItemType::Bitmap),
                                       entry(symbol_item(3), "C", "")};
  std::vector<LibraryRow> rows = classic_library_build_rows(entries, {}, "");
  std::optional<std::string> message = "old";
  std::vector<LibraryRequest> requests;

  // The new selection comes back only in the outcome, so each call has to be given the selection
  // it starts from. The message and the requests are the fixture's own and carry over from one
  // press to the next, which is why tests clear requests in between.
  KeyOutcome press(std::vector<widgets::LibraryKey> keys, std::optional<LibraryItem> selection) {
    return library_keys_apply(keys, rows, selection, message, requests);
  }
};

// The second field tells a repeat of a held key from a fresh press; false is the press.
constexpr widgets::LibraryKey next{widgets::LibraryKeyCode::Next, false};
constexpr widgets::LibraryKey previous{widgets::LibraryKeyCode::Previous, false};

TEST_F(Keys, NextAndPreviousClampAtTheEndsAndScrollToTheNewItem) {
  // Both keys are applied within one call: the first moves from B to C, the second finds no item
  // after C and stays there. The outcome holds only where the moves end.
  KeyOutcome out = press({next, next}, asset_item(2));
  EXPECT_EQ(out.selection, symbol_item(3)) << "no wrap-around";
  EXPECT_EQ(out.scroll_target, symbol_item(3));
  EXPECT_EQ(message, std::nullopt);
  // Sets a message again because the move above cleared "old"; a key that leaves the selection
  // where it is must not clear it.
  message = "kept";
  out = press({next}, symbol_item(3));
  EXPECT_EQ(out.selection, symbol_item(3));
  EXPECT_EQ(message, "kept") << "the selection stayed";
  EXPECT_EQ(press({previous}, std::nullopt).selection, symbol_item(3))
      << "nothing selected: the last";
  EXPECT_EQ(press({next}, std::nullopt).selection, symbol_item(1)) << "nothing selected: the first";
  EXPECT_EQ(press({{widgets::LibraryKeyCode::Previous, true}}, symbol_item(1)).selection,
            symbol_item(1));
  EXPECT_TRUE(requests.empty());
}

TEST_F(Keys, NextDoesNothingWhenEveryItemIsInAClosedFolder) {
  for (auto& e : entries) e.folder = "f";
  LibrarySort sort;
  sort.closed_folders = {"f"};
  // The rows were built when the entries had no folder, so they are built again after the change.
  // All that remains is the closed folder's row, and since the keys move between items only, Next
  // has nowhere to go.
  rows = classic_library_build_rows(entries, sort, "");
  const KeyOutcome out = press({next}, std::nullopt);
  EXPECT_EQ(out.selection, std::nullopt);
  EXPECT_EQ(out.scroll_target, std::nullopt);
}

TEST_F(Keys, DeleteAndEnterActOnPressesNotRepeats) {
  // Five keys give two requests: the fresh Delete and the fresh Enter. Their repeats add nothing,
  // so holding Delete down cannot ask for a second deletion, and Ignored adds nothing either.
  press({{widgets::LibraryKeyCode::Delete, false},
         {widgets::LibraryKeyCode::Delete, true},
         {widgets::LibraryKeyCode::Enter, false},
         {widgets::LibraryKeyCode::Enter, true},
         {widgets::LibraryKeyCode::Ignored, false}},
        asset_item(2));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(std::get<request::Delete>(requests[0]).item, asset_item(2));
  EXPECT_EQ(std::get<request::Action>(requests[1]).action, "rename") << "Enter on a bitmap";
  requests.clear();
  press({{widgets::LibraryKeyCode::Enter, false}}, symbol_item(1));
  EXPECT_EQ(std::get<request::Action>(requests.at(0)).action, "edit") << "Enter on a symbol";
  requests.clear();
  // Without a selection each key asks for the message on its own, so two keys give two requests
  // and neither of them is a deletion or an action.
  press({{widgets::LibraryKeyCode::Delete, false}, {widgets::LibraryKeyCode::Enter, false}},
        std::nullopt);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(std::get<request::Message>(requests[0]).text, "Select a library item first.");
  EXPECT_EQ(std::get<request::Message>(requests[1]).text, "Select a library item first.");
}

// The proposal is the lowest number whose "Folder N" is not in use. Folders are known only through
// the entries' paths, so an item in "Folder 1/Sub" also makes "Folder 1" taken, and the answer is
// 2.
TEST(ClassicLibrary, NewFolderAndDeleteTexts) {
  const struct {
    const char* name;
    std::vector<std::string> folders;
    const char* proposed;
  } rows[] = {
      {"none yet", {}, "Folder 1"},
      {"the first gap", {"Folder 1", "Folder 3"}, "Folder 2"},
      {"a subfolder makes its parent taken", {"Folder 1/Sub"}, "Folder 2"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<LibraryEntry> entries;
    // The id is worked out from the size before the entry is added, so the symbols are numbered 1,
    // 2 and so on without duplicates.
    for (const auto& f : row.folders)
      entries.push_back(entry(symbol_item(entries.size() + 1), "x", f));
    EXPECT_EQ(free_folder_name(entries), row.proposed);
  }
  EXPECT_EQ(delete_in_use_text(entry(symbol_item(1), "Ball", "", LibraryItemType::Graphic, 3)),
            "'Ball' is used 3 time(s); delete or swap those uses first.");
}

TEST(ClassicLibrary, LayoutNumbers) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  EXPECT_FLOAT_EQ(library_panel_height(inf, 300), 276);
  // The panel does not get lower than 178.8 however small the second number is, whereas a finite
  // first number such as 410 is used as it stands.
  EXPECT_FLOAT_EQ(library_panel_height(inf, 100), 178.8f);
  EXPECT_FLOAT_EQ(library_panel_height(410, 500), 410);
  // The preview gets what the panel has left after 154.8 points, held between 24 and 132: 200
  // leaves 45.2, 286.8 leaves exactly 132, and 100 would leave less than nothing and gets 24. The
  // lowest panel, 178.8, is thus 154.8 plus the smallest preview.
  EXPECT_NEAR(library_preview_height(200), 45.2f, 1e-4);
  EXPECT_FLOAT_EQ(library_preview_height(178.8f), 24);
  EXPECT_FLOAT_EQ(library_preview_height(100), 24);
  EXPECT_FLOAT_EQ(library_preview_height(286.8f), 132);
  EXPECT_FLOAT_EQ(library_preview_height(900), 132);
  EXPECT_FLOAT_EQ(row_height, 25.2f);
  EXPECT_FLOAT_EQ(column_header_height, 32);
  EXPECT_FLOAT_EQ(search_row_height, 21.6f);
  EXPECT_FLOAT_EQ(separator_height, 5.6f);

  // A list narrower than 258 keeps the columns 258 wide and scrolls them.
  const ColumnLayout narrow = library_column_layout(10, 200, 500);
  EXPECT_FLOAT_EQ(narrow.content_width, 258);
  EXPECT_FLOAT_EQ(narrow.offset, 58) << "clamped to the content beyond the visible width";
  EXPECT_FLOAT_EQ(narrow.edges.name, 10 - 58);
  EXPECT_FLOAT_EQ(narrow.edges.type - narrow.edges.use_count, 78);
  EXPECT_FLOAT_EQ(narrow.edges.name + narrow.content_width - narrow.edges.type, 70);
  // At 400 the columns fill the list and there is nothing to scroll, so the wanted 30 becomes 0.
  // The two right columns keep their 70 and 78 points, and the name takes the remaining 252.
  const ColumnLayout wide = library_column_layout(10, 400, 30);
  EXPECT_FLOAT_EQ(wide.offset, 0);
  EXPECT_FLOAT_EQ(wide.edges.type, 10 + 400 - 70);
  EXPECT_FLOAT_EQ(wide.edges.use_count, 10 + 400 - 148);
}

// Requests, with an outbox and a session of their own.

struct Requests : ::testing::Test {
  ui::Context ctx;
  ui::WindowFrame frame;
  feature::Outbox out;
  doc::DocSession session{library_scene(), std::nullopt};
  library::LibraryState shared;
  ClassicLibraryState state;

  // The fixture scene with a symbol "Symbol 1" (S60) in the folder "Props".
  static core::Document library_scene() {
    core::Document doc = fx::scene();
    add_symbol(doc, 60, "Symbol 1", "Props");
    doc.next_id = 10000;  // above the symbol's layer id
    return doc;
  }
  // Layer 1 is the one a drop goes to; tests of a missing or unknown layer override it before they
  // run a request.
  void SetUp() override {
    ctx.begin_frame(frame, ui::RawInput{}, 1.0f);
    session.active_layer_id = core::LayerId{1};
  }
  // Carries out the requests in the given order against the session's document. The entries are
  // made afresh for each call with an empty count map, so every item appears unused here. What a
  // request wants done outside the panel lands in the outbox, where the tests pick it up.
  void run(std::vector<LibraryRequest> requests) {
    feature::FeatureContext fc{.ui = ctx, .session = &session, .out = out};
    const auto entries = library_entries(session.history.document(), {});
    run_library_requests(fc, shared, state, session.history.document(), entries, requests);
  }
};

TEST_F(Requests, SelectClearsTheMessageOnlyWhenTheSelectionChangesAndFoldersToggle) {
  shared.selection = symbol_item(30);
  state.message = "kept";
  // S30 is already selected, so this Select changes nothing and the message survives; toggling a
  // folder does not touch the message either. The second toggle below takes "Props" out of the set
  // again.
  run({request::Select{symbol_item(30)}, request::ToggleFolder{"Props"}});
  EXPECT_EQ(state.message, "kept");
  EXPECT_EQ(state.closed_folders, (std::set<std::string>{"Props"}));
  run({request::ToggleFolder{"Props"}, request::Select{symbol_item(60)}});
  EXPECT_TRUE(state.closed_folders.empty());
  EXPECT_EQ(state.message, std::nullopt);
  EXPECT_EQ(shared.selection, symbol_item(60));
  run({request::Message{"Select a library item first."}});
  EXPECT_EQ(state.message, "Select a library item first.");
}

TEST_F(Requests, NewSymbolAndNewFolderOpenTheirDialogsOnFreeNames) {
  shared.selection = symbol_item(60);
  run({request::NewSymbol{}, request::NewFolder{symbol_item(60)}});
  const auto effects = out.take();
  ASSERT_EQ(effects.size(), 2u);
  const auto& made = std::get<feature::effect::OpenNewSymbol>(effects[0]);
  // The name "Symbol 1" belongs to S60, so the proposal carries a further number behind it.
  EXPECT_EQ(made.name, "Symbol 1 2");
  EXPECT_EQ(made.folder, "Props") << "the selected item's folder";
  // A new folder for an item is made by moving that item into it, so the dialog is the one for
  // naming an item, with the move flag set. The scene's only folder is "Props", which leaves
  // "Folder 1" free.
  const auto& moved = std::get<feature::effect::NameLibraryItem>(effects[1]);
  EXPECT_TRUE(moved.symbol && moved.move);
  EXPECT_EQ(moved.id, 60u);
  EXPECT_EQ(moved.text, "Folder 1");
}

TEST_F(Requests, ADropPlacesAnInstanceAtTheStagePointUnderThePointer) {
  session.view.zoom = 2;
  session.view.pan = {10, 20};
  const ui::ScreenRect canvas{{100, 50}, {900, 650}};
  const ui::Vec2 pointer{300, 250};
  run({request::DropOnStage{symbol_item(30), pointer, canvas}});
  EXPECT_EQ(state.message, std::nullopt);
  auto effects = out.take();
  ASSERT_EQ(effects.size(), 1u);
  const auto& applied = std::get<feature::effect::Apply>(effects[0]);
  const auto& place = std::get<core::Command::PlaceInstance>(applied.command.kind);
  // The drop has to agree with the conversion the stage itself uses; the plain numbers checked
  // below pin that conversion down as well, so the two cannot drift together unnoticed.
  const core::Pt expected = doc::screen_to_stage(session.view, canvas.min, pointer);
  EXPECT_EQ(place.symbol, core::SymbolId{30});
  EXPECT_EQ(place.layer, core::LayerId{1});
  EXPECT_DOUBLE_EQ(place.at.x, expected.x);
  EXPECT_DOUBLE_EQ(place.at.y, expected.y);
  EXPECT_DOUBLE_EQ(expected.x, 95);  // (300 − 100 − 10) / 2
  EXPECT_DOUBLE_EQ(expected.y, 90);  // (250 − 50 − 20) / 2
  // Once applied, the placed instance becomes the selection.
  ASSERT_TRUE(applied.on_applied);
  feature::Outbox more;
  // The effect is only queued here, so the callback is called by hand with an outcome that names
  // element 100 as created. It gets an outbox of its own, which keeps the selection it asks for
  // apart from the effects of the drop.
  applied.on_applied(
      session, core::ApplyOutcome{{core::AnyId::of(core::ElementId{100})}, std::nullopt, {}}, more);
  const auto selected = more.take();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(std::get<feature::effect::Select>(selected[0]).ids,
            std::vector<core::ElementId>{core::ElementId{100}});
}

TEST_F(Requests, ADropWithoutAnActiveLayerOrOfARefusedPlacementSaysWhy) {
  // With no active layer there is nothing to build a command for: the user gets a message and the
  // outbox stays empty.
  session.active_layer_id.reset();
  run({request::DropOnStage{symbol_item(30), {300, 250}, {{100, 50}, {900, 650}}}});
  EXPECT_EQ(state.message, "Select a drawing layer first.");
  EXPECT_TRUE(out.take().empty());
  // A layer the document does not have: the command's label and its refusal.
  session.active_layer_id = core::LayerId{99};
  run({request::DropOnStage{symbol_item(30), {300, 250}, {{100, 50}, {900, 650}}}});
  ASSERT_TRUE(state.message.has_value());
  // The same kind of command is tried on a separate document value to obtain the refusal's own
  // wording, so the expected message is put together from the label and that text instead of being
  // spelled out here.
  core::Document trial = session.history.document();
  const core::Command place =
      core::Command::PlaceInstance{{}, core::LayerId{99}, 0, core::SymbolId{30}, {95, 90}};
  const auto refused = trial.apply(place);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(*state.message, place.label() + ": " + refused.error().display());
  EXPECT_TRUE(out.take().empty());
}

// The key hook's hand-over between frames.

struct Hook : ::testing::Test {
  ui::Context ctx;
  ui::WindowFrame frame;
  const ui::AreaLayer library{ui::Order::Background, ui::make_id("library_panel")};
  void SetUp() override {
    ctx.begin_frame(frame, ui::RawInput{}, 1.0f);
    // The area covers 200 by 300 points from the corner, so the pointer at (50, 50) in input() is
    // over the list. It is recorded and the pass finished before a test calls the hook.
    ctx.areas().record(library, {{0, 0}, {200, 300}}, 0);
    ctx.areas().finish_pass();
  }
  // Leaves the note that a drawn list would leave for the hook: which layer it was on, in which
  // pass it was drawn, where it lay and whether it accepts keys. The tests vary only the pass and
  // the last of these.
  void store_area(std::uint64_t pass, bool accepts) {
    widgets::classic_library_area_state(
        ctx, ClassicLibraryState{},
        widgets::ClassicLibraryArea{library, pass, {{0, 0}, {200, 300}}, accepts});
  }
  // Three events, of which only the Down press means something to the list; the other two show
  // that the hook leaves alone what it does not use.
  ui::RawInput input() {
    ui::RawInput in;
    in.events = {ui::PointerMovedEvent{{50, 50}},
                 ui::KeyEvent{ui::Key::Down, std::nullopt, true, false, {}},
                 ui::KeyEvent{ui::Key::A, std::nullopt, true, false, {}}};
    return in;
  }
};

TEST_F(Hook, TakesTheKeysOverTheListDrawnInTheFrameBefore) {
  store_area(ctx.pass(), true);
  ui::RawInput in = input();
  classic_library_keys_hook(ctx, in);
  EXPECT_EQ(in.events.size(), 2u) << "the Down press is gone, the move and the A stay";
  const auto keys = widgets::classic_library_keys_get(ctx);
  ASSERT_TRUE(keys.has_value());
  EXPECT_EQ(keys->pass, ctx.pass() + 1) << "for the frame about to run";
  EXPECT_EQ(keys->keys, (std::vector<widgets::LibraryKey>{{widgets::LibraryKeyCode::Next, false}}));
}

// Either reason is enough by itself: a list last drawn one pass too early, or one drawn just now
// that does not accept keys. All three events then stay in the input, and no keys are stored.
TEST_F(Hook, TakesNothingFromAStaleOrClosedList) {
  for (const auto& [pass, accepts] :
       {std::pair{ctx.pass() - 1, true}, std::pair{ctx.pass(), false}}) {
    store_area(pass, accepts);
    ui::RawInput in = input();
    classic_library_keys_hook(ctx, in);
    EXPECT_EQ(in.events.size(), 3u);
    EXPECT_EQ(widgets::classic_library_keys_get(ctx), std::nullopt);
  }
}

TEST_F(Hook, RegistersOnce) {
  register_classic_library_keys(ctx);
  register_classic_library_keys(ctx);
  EXPECT_TRUE(ctx.plugins().contains("classic_library_keys"));
}

// Preview geometry and the waveform.

TEST(ClassicLibraryPreview, SymbolsFitWithinTheCapAndCentre) {
  const PreviewPixels px = preview_pixel_size({200, 100}, 1);
  EXPECT_EQ(px.width, 200u);
  EXPECT_EQ(px.height, 100u);
  // A 10 by 10 symbol could grow to (100 - 3.2) / 10 = 9.68 times its size, but stops at 4. Its
  // middle (5, 5) lands in the middle of the 200 by 100 pixels.
  const core::Affine small = symbol_preview_transform({0, 0, 10, 10}, px, 1);
  EXPECT_DOUBLE_EQ(small.a, 4) << "the cap";
  EXPECT_DOUBLE_EQ(small.apply({5, 5}).x, 100);
  EXPECT_DOUBLE_EQ(small.apply({5, 5}).y, 50);
  const core::Affine large = symbol_preview_transform({0, 0, 1000, 1000}, px, 1);
  // The tighter side decides, here the height: 96.8 / 1000 = 0.0968, where the width would allow
  // 0.1968. The 3.2 is kept free along each side's length.
  EXPECT_NEAR(large.a, (100 - 3.2) / 1000, 1e-6);
  const core::Affine line = symbol_preview_transform({0, 0, 0, 40}, px, 1);
  // A width of 0 sets no limit, which leaves 96.8 / 40 = 2.42, below the cap of 4.
  EXPECT_NEAR(line.a, (100 - 3.2) / 40, 1e-6) << "a line of no width still fits by its height";
  // A side is at least one pixel, so 0.2 points still give 1. At two pixels per point, 10.7 points
  // make 21.4, which comes out as 21.
  EXPECT_EQ(preview_pixel_size({0.2f, 10.7f}, 1).width, 1u);
  EXPECT_EQ(preview_pixel_size({0.2f, 10.7f}, 2).height, 21u);
}

TEST(ClassicLibraryPreview, BitmapsNeverExceedOneImagePixelPerPoint) {
  // The space would allow (132 - 3.2) / 16, about 8 times the size, but a small bitmap is not
  // enlarged. It stays 16 pixels wide and is centred at x 142.
  const BitmapPlacement at1 =
      bitmap_preview_placement(16, 16, preview_pixel_size({300, 132}, 1), 1);
  EXPECT_DOUBLE_EQ(at1.scale, 1);
  EXPECT_DOUBLE_EQ(at1.x, (300 - 16) / 2.0);
  const BitmapPlacement at2 =
      bitmap_preview_placement(16, 16, preview_pixel_size({300, 132}, 2), 2);
  // At two pixels per point the scale is 2, so the bitmap covers 32 pixels, which is the same 16
  // points as before.
  EXPECT_DOUBLE_EQ(at2.scale * 16, 32);
  const BitmapPlacement big =
      bitmap_preview_placement(1000, 500, preview_pixel_size({200, 100}, 1), 1);
  // Height is again the tighter side: 96.8 / 500 = 0.1936 against 196.8 / 1000 = 0.1968 for the
  // width.
  EXPECT_NEAR(big.scale, (100 - 3.2) / 500, 1e-6);
}

TEST(ClassicLibraryPreview, WaveformColumnsAndCaption) {
  std::vector<float> stereo(132300 * 2, 0.0f);
  // Samples are interleaved, so f * 2 is the first channel and the second stays 0. Blocks of 1000
  // frames alternate between -0.25 and 0.5; each of the ten columns spans 13230 frames and so
  // meets both, which makes its lowest and highest value -0.25 and 0.5.
  for (std::size_t f = 0; f < 132300; ++f) stereo[f * 2] = (f / 1000) % 2 ? 0.5f : -0.25f;
  WaveformSource sound{&stereo, nullptr, 132300, 44100, 2};
  EXPECT_EQ(waveform_caption(sound), "44.1 kHz Stereo 3.00 s");
  const auto columns = waveform_columns(sound, 10);
  ASSERT_EQ(columns.size(), 10u);
  EXPECT_FLOAT_EQ(columns[0].first, -0.25f);
  EXPECT_FLOAT_EQ(columns[0].second, 0.5f);
  EXPECT_TRUE(waveform_columns(sound, 0).empty()) << "a preview narrower than 13 points";

  std::vector<float> silence(300, 0.0f);
  // The 300 samples are 100 frames of three channels, about 0.002 seconds, which the caption
  // rounds to 0.00. Beyond stereo the caption gives the number of channels.
  const WaveformSource silent{&silence, nullptr, 100, 48000, 3};
  EXPECT_EQ(waveform_caption(silent), "48.0 kHz 3 channels 0.00 s");
  EXPECT_EQ(waveform_columns(silent, 4)[2], (std::pair{0.0f, 0.0f}))
      << "a silent column is a dot on the middle line";

  // Three peaks over two columns are one and a half for each, so the middle peak counts in both
  // and its 1.0 is the top of both. The NaN in the last peak is passed over, which leaves -0.125
  // as the second column's lowest value.
  const std::vector<audio::Peak> peaks = {{-0.5f, 0.25f}, {-0.125f, 1.0f}, {std::nanf(""), 0.0f}};
  // A source has either samples or peaks, and the other pointer is null. The rate of 0 is taken as
  // 48000, so 1440 frames last 0.03 seconds.
  const WaveformSource streamed{nullptr, &peaks, 1440, 0, 1};
  EXPECT_EQ(waveform_caption(streamed), "48.0 kHz Mono 0.03 s");
  const auto streamed_columns = waveform_columns(streamed, 2);
  EXPECT_EQ(streamed_columns[0], (std::pair{-0.5f, 1.0f}));
  EXPECT_EQ(streamed_columns[1], (std::pair{-0.125f, 1.0f}));
}

}  // namespace
}  // namespace kinu::app::panels_classic
