// The dialogs' logic without a window: the commands of Document Settings, the New Symbol
// summary, the library item commands, the camera repair's changed frames, the shortcut capture,
// the restore of the preferences, the Messages filter and ages, and the About logo's size.
#include <gtest/gtest.h>

#include <chrono>

#include "../../kinu_core/tests/model_fixture.hpp"
#include "dialogs/about.hpp"
#include "dialogs/document_settings.hpp"
#include "dialogs/export.hpp"
#include "dialogs/messages.hpp"
#include "dialogs/preferences.hpp"
#include "dialogs/repair_camera.hpp"
#include "dialogs/shortcuts.hpp"
#include "dialogs/slot.hpp"
#include "dialogs/symbols.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app {
namespace {

// The rate reaches document_settings_commands twice: as the form's text and, already parsed, as
// the third argument. The text stays at 24/1 in all three calls, so the SetFps at the end follows
// from the argument, not from the text.
TEST(DialogsLogic, DocumentSettingsSendsOnlyWhatChangedInItsOrder) {
  core::Stage stage;
  stage.width = 640;
  stage.height = 480;
  stage.fps = core::Fps{24, 1};
  stage.background = core::Rgba8{255, 255, 255, 255};
  const dialogs::DocumentSettingsForm same{"24/1", 640, 480, stage.background, true};
  EXPECT_TRUE(dialogs::document_settings_commands(stage, same, core::Fps{24, 1}).empty());

  dialogs::DocumentSettingsForm background = same;
  // One step of alpha, 255 to 254, already counts as a new background; the comparison is exact and
  // covers the fourth channel.
  background.background.a = 254;
  auto one = dialogs::document_settings_commands(stage, background, core::Fps{24, 1});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<core::Command::StageSetBackground>(one[0].kind));

  dialogs::DocumentSettingsForm both = same;
  both.height = 500;
  auto two = dialogs::document_settings_commands(stage, both, core::Fps{30000, 1001});
  // The commands are read by position below, so the order is part of the contract: size first,
  // rate second. ASSERT stops the test before an index could run past a shorter list.
  ASSERT_EQ(two.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<core::Command::StageSetSize>(two[0].kind));
  const auto& fps = std::get<core::Command::SetFps>(two[1].kind);
  EXPECT_EQ(fps.fps, (core::Fps{30000, 1001}));
  EXPECT_TRUE(fps.scale_spans);
}

TEST(DialogsLogic, NewSymbolSummaryChoosesItsWordsByTheCount) {
  EXPECT_EQ(
      dialogs::selection_summary_text(1),
      "1 object is selected on the stage. \"Convert selection\" puts it inside the new symbol and leaves an instance "
      "of it in its place (the same as Convert to Symbol, F8). \"Create empty\" makes an empty symbol and opens it; "
      "the selection stays on the stage.");
  // The first 80 characters reach past the plural forms "objects are" and "them"; the cut falls
  // inside the word "new". The search below covers "their", which comes later in the text.
  EXPECT_EQ(dialogs::selection_summary_text(3).substr(0, 80),
            "3 objects are selected on the stage. \"Convert selection\" puts them inside the ne");
  EXPECT_NE(dialogs::selection_summary_text(3).find("in their place"), std::string::npos);
}

TEST(DialogsLogic, LibraryItemDialogSendsTheCommandOfItsTargetAndMode) {
  struct Row {
    const char* name;
    dialogs::dialog::RenameOrMove form;
    // Position of the expected alternative in the command variant. The rows compute it from a
    // default-built command, so reordering the variant does not break the table.
    std::size_t kind;
  };
  // The form's fields are: symbol or asset, id, text, move or rename. Ids 30 and 40 have to exist
  // in the fixture scene as a symbol and an asset, because the commands are applied to it. The
  // second row shows that an empty folder text is accepted when moving.
  const Row rows[] = {
      {"rename symbol",
       {true, 30, "Ball 2", false},
       core::Command::Kind(core::Command::SymbolRename{}).index()},
      {"move symbol",
       {true, 30, "", true},
       core::Command::Kind(core::Command::SymbolSetFolder{}).index()},
      {"rename asset",
       {false, 40, "pic", false},
       core::Command::Kind(core::Command::AssetRename{}).index()},
      {"move asset",
       {false, 40, "A/B", true},
       core::Command::Kind(core::Command::AssetSetFolder{}).index()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const core::Command c = dialogs::rename_or_move_command(row.form);
    EXPECT_EQ(c.kind.index(), row.kind);
    // A fresh scene for each row keeps one row's rename or move from influencing the next.
    // Applying the command also shows that the document accepts the id and text it carries, which
    // the index alone would not.
    core::Document doc = core::fixture::scene();
    ASSERT_TRUE(doc.apply(c).has_value());
  }
  EXPECT_EQ(dialogs::dialog_title(dialogs::Dialog{dialogs::dialog::RenameOrMove{.move = true}}),
            "Move to Folder");
  EXPECT_EQ(dialogs::dialog_title(dialogs::Dialog{dialogs::dialog::RenameOrMove{}}), "Rename");
}

TEST(DialogsLogic, CameraRepairPreviewJoinsRunsAndFindsChangedFrames) {
  // Frames go in counted from 0 and come out counted from 1: 0, 1, 2 become "1-3", the lone 6
  // becomes "7", and 8, 9 become "9-10".
  EXPECT_EQ(dialogs::camera_repair_preview({0, 1, 2, 6, 8, 9}), "1-3, 7, 9-10");
  EXPECT_EQ(dialogs::camera_repair_preview({}), "");

  core::Document doc = core::Document::create("Cam", 200, 100, 24, 1);
  // An 8-frame camera layer with keys at 0 and 4, of which the first alone carries a camera state.
  // The key at 4 governs frames 4 to 7, and those are the frames a repair can alter; frames 0 to 3
  // keep their stored view.
  auto camera = core::fixture::layer(60, "Camera", core::LayerKind::Camera, 8);
  camera->keys[0] = core::fixture::key({});
  camera->keys[0]->camera = core::CameraState{10, 20, 2, 0};
  camera->keys[4] = core::fixture::key({});
  doc.root.layers.insert(doc.root.layers.begin(), camera);
  // Holding the view before changes frames 4 to 7; the whole stage changes none.
  EXPECT_EQ(dialogs::camera_repair_changed_frames(doc, core::CameraRepairHow::HoldBefore),
            (std::vector<std::uint32_t>{4, 5, 6, 7}));
  EXPECT_TRUE(
      dialogs::camera_repair_changed_frames(doc, core::CameraRepairHow::WholeStage).empty());
}

TEST(DialogsLogic, CaptureRebindsUnbindsOrChangesNothing) {
  // Starting with an unrelated binding lets the size check after Escape show both that nothing was
  // added and that "Save" was not dropped.
  prefs::KeymapOverrides overrides{{"Save", {"Ctrl+S"}}};
  const actions::MenuCommand undo(actions::ActionId::Undo);
  ui::Modifiers ctrl_shift;
  // The ctrl and command flags are set together, yet the stored text names the pair once, as
  // "Ctrl" in "Ctrl+Shift+K".
  ctrl_shift.ctrl = ctrl_shift.command = ctrl_shift.shift = true;
  // Escape gives up the capture even with modifiers held: the call returns false and the overrides
  // stay as they were.
  EXPECT_FALSE(dialogs::capture_into_overrides(overrides, undo, ui::Key::Escape, ctrl_shift));
  EXPECT_EQ(overrides.size(), 1u);
  ASSERT_TRUE(dialogs::capture_into_overrides(overrides, undo, ui::Key::K, ctrl_shift));
  EXPECT_EQ(overrides.at("Undo"), std::vector<std::string>{"Ctrl+Shift+K"});
  ui::Modifiers shift;
  shift.shift = true;
  // Backspace unbinds. It leaves an entry with an empty list instead of erasing the entry;
  // at("Undo") below would throw if the entry were gone.
  ASSERT_TRUE(dialogs::capture_into_overrides(overrides, undo, ui::Key::Backspace, shift));
  EXPECT_TRUE(overrides.at("Undo").empty());
  // An empty list hides the default too.
  const keymap::Keymap keymap = keymap::resolve_keymap(false, overrides);
  EXPECT_TRUE(keymap::shortcut_texts_collect(keymap, undo).empty());
}

TEST(DialogsLogic, RestoringDefaultsKeepsOnlyTheRecentFiles) {
  prefs::Prefs prefs;
  // The values set here differ from the defaults, so a field that the restore forgot would show
  // up. An empty list under "Save" is itself an override and has to go as well.
  prefs.dark_theme = false;
  prefs.autosave_secs = 600;
  prefs.workspace = prefs::WorkspaceKind::Modern;
  prefs.keymap_overrides["Save"] = {};
  prefs.recent_files = {"/a.kinu", "/b.kinu"};
  dialogs::restore_default_prefs(prefs);
  prefs::Prefs expected;
  expected.recent_files = {"/a.kinu", "/b.kinu"};
  EXPECT_EQ(prefs.dark_theme, expected.dark_theme);
  // These two defaults are spelled out as literals, so changing them in Prefs fails here, while
  // dark_theme is compared with a freshly built Prefs.
  EXPECT_EQ(prefs.autosave_secs, 120u);
  EXPECT_EQ(prefs.workspace, prefs::WorkspaceKind::Classic);
  EXPECT_TRUE(prefs.keymap_overrides.empty());
  EXPECT_EQ(prefs.recent_files, expected.recent_files);
}

TEST(DialogsLogic, MessagesSearchIgnoresCaseAndAgesTurnToMinutesAtSixty) {
  const auto now = std::chrono::steady_clock::now();
  const std::vector<notices::Notice> messages{{"Saved Ball", now, notices::NoticeLevel::Done},
                                              {"a b", now, notices::NoticeLevel::Info},
                                              {"ÉCLAIR failed", now, notices::NoticeLevel::Error}};
  // The result holds indexes into the messages, last one first, not copies of them. An empty
  // search lists them all.
  EXPECT_EQ(dialogs::shown_messages(messages, ""), (std::vector<std::size_t>{2, 1, 0}));
  EXPECT_EQ(dialogs::shown_messages(messages, "BALL"), (std::vector<std::size_t>{0}));
  EXPECT_EQ(dialogs::shown_messages(messages, " "), (std::vector<std::size_t>{2, 1, 0}));
  // Case is ignored beyond ASCII too: the small é finds the capital É.
  EXPECT_EQ(dialogs::shown_messages(messages, "éclair"), (std::vector<std::size_t>{2}));
  EXPECT_EQ(dialogs::message_age_text(59), "59 s ago");
  EXPECT_EQ(dialogs::message_age_text(60), "1 min ago");
  // Minutes are cut down, not rounded: 119 s is 1 min. There is no larger unit, so 7200 s reads as
  // 120 min.
  EXPECT_EQ(dialogs::message_age_text(119), "1 min ago");
  EXPECT_EQ(dialogs::message_age_text(7200), "120 min ago");
  EXPECT_EQ(dialogs::message_level_name(notices::NoticeLevel::Warn), "warning");
}

TEST(DialogsLogic, AboutLogoStaysBetween24And48Points) {
  EXPECT_EQ(dialogs::about_logo_side(200, 4), 48.0f);
  EXPECT_EQ(dialogs::about_logo_side(10, 4), 24.0f);
  // A value between the two limits: 38.4 less 3 is 35.4, and the side comes out as the whole
  // number 35.
  EXPECT_EQ(dialogs::about_logo_side(38.4f, 3), 35.0f);
}

TEST(DialogsLogic, ExportSummaryPreviewSizeAndRange) {
  core::Document doc = core::Document::create("Clip", 1920, 1080, 24, 1);
  // The layer's length gives the fresh state its last frame: 24 frames make to equal 24, counted
  // from 1 and included in the range.
  core::shared_layer_mut(doc.root.layers.front()).length = 24;
  dialogs::ExportState gif = dialogs::fresh_export_state(actions::ActionId::ExportGif, doc);
  EXPECT_EQ(gif.to, 24u);
  EXPECT_FALSE(gif.transparent);
  // At 24 fps a frame lasts 100 / 24 = 4.17 hundredths of a second, which a GIF cannot store, so
  // delays of 4 and 5 are mixed. The 24 frames last 24 / 24 = 1.00 s.
  EXPECT_EQ(
      *dialogs::export_summary(gif, doc.stage, 24),
      "Output: 1920 \u00d7 1080 px \u00b7 24 frame(s) \u00b7 1.00 s at 24 fps \u00b7 frame delays 4 and 5/100 s (GIF "
      "stores hundredths of a second) \u00b7 loops forever");
  EXPECT_DOUBLE_EQ(dialogs::preview_scale(gif, doc.stage), 0.25);  // 480 × 270
  gif.from = 5;
  gif.to = 3;
  // A reversed range is refused for the export, but the preview still works with it by swapping
  // the ends: 5 and 3 become 3 to 5.
  EXPECT_FALSE(dialogs::export_range_valid(gif, 24));
  EXPECT_EQ(dialogs::preview_range(gif, 24), (std::pair<std::uint32_t, std::uint32_t>{3, 5}));

  doc.stage.fps = core::Fps{30000, 1001};
  gif.from = 1;
  gif.to = 2;
  // A rate that is not whole is written as its fraction and to three decimals: 30000 / 1001 =
  // 29.970.
  EXPECT_NE(dialogs::export_summary(gif, doc.stage, 24)->find("at 30000/1001 (29.970) fps"),
            std::string::npos);

  core::Document small = core::Document::create("Small", 64, 64, 24, 1);
  dialogs::ExportState image = dialogs::fresh_export_state(actions::ActionId::ExportImage, small);
  EXPECT_TRUE(image.transparent);
  // A stage of 64 pixels is previewed at its own size; the scale shrinks large stages and does not
  // enlarge small ones.
  EXPECT_DOUBLE_EQ(dialogs::preview_scale(image, small.stage), 1.0);
  EXPECT_EQ(*dialogs::export_summary(image, small.stage, 1), "Output: 64 \u00d7 64 px");
  image.from = 3;
  image.path = "/tmp/x.png";
  const io::ExportJob job = dialogs::export_job(image, small, std::nullopt);
  // The job counts from 0 and excludes its end, so frame 3 of the form becomes 2 to 3, a single
  // frame.
  EXPECT_EQ(job.start, 2u);
  EXPECT_EQ(job.end, 3u);
  EXPECT_EQ(job.format, io::ExportFormat::Png);
  // An audio export has no summary, so the optional comes back empty; callers have to test it
  // before dereferencing.
  EXPECT_FALSE(
      dialogs::export_summary(dialogs::fresh_export_state(actions::ActionId::ExportAudio, small),
                              small.stage, 1)
          .has_value());
  EXPECT_EQ(dialogs::export_title(actions::ActionId::ExportVideo), "Export Video (MP4/WebM)");
}

TEST(DialogsLogic, ExportFileGetsTheFormatsExtensionOnlyWhenItHasNone) {
  core::Document doc = core::Document::create("Clip", 64, 64, 24, 1);
  dialogs::ExportState video = dialogs::fresh_export_state(actions::ActionId::ExportVideo, doc);
  video.webm = true;
  struct Row {
    const char* chosen;
    const char* kept;
  };
  // An extension that is already there stays, even .mov while the form asks for WebM. The leading
  // dot of ".hidden" belongs to the name and is no extension, so .webm is appended.
  const Row rows[] = {{"/d/clip", "/d/clip.webm"},
                      {"/d/clip.mov", "/d/clip.mov"},
                      {"/d/.hidden", "/d/.hidden.webm"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.chosen);
    EXPECT_EQ(dialogs::with_export_extension(row.chosen, video), std::filesystem::path(row.kept));
  }
}

}  // namespace
}  // namespace kinu::app
