// The document tabs' and the status bar's texts and rules without a window: tab titles with the
// unsaved mark, the symbol breadcrumb, switching, closing and New Document; the frame, rate,
// zoom, playback, pen and render read-outs, the notice colours and hover; and the screenshot
// writer's outcomes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/screenshot.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "dialogs/slot.hpp"
#include "env_var.hpp"
#include "panels2_fixture.hpp"
#include "tools/tool_state.hpp"
#include "util/png.hpp"
#include "workspace/doc_tabs.hpp"
#include "workspace/status_bar.hpp"

namespace kinu::app {
namespace {

// Tabs and breadcrumb

TEST(DocumentTabs, AnEditMarksTheTitleAndUndoToTheSavedRevisionClearsIt) {
  // The title comes from the file's path and ignores the document's own name, so renaming the
  // document to "Walk" adds only the mark. Undo brings the session back to the revision it opened
  // with, and the mark goes.
  doc::DocSession s(testing::panels_document(), std::filesystem::path("/work/shots/walk.kinu"));
  EXPECT_EQ(workspace::document_tab_title(s), "walk");
  ASSERT_TRUE(s.apply_command(core::Command::DocumentRename{"Walk"}));
  EXPECT_EQ(workspace::document_tab_title(s), "walk \u2022");
  s.undo();
  EXPECT_EQ(workspace::document_tab_title(s), "walk");
  // Without a path there is no stem to show, so the title falls back to the name stored in the
  // document.
  doc::DocSession untitled(testing::panels_document(), std::nullopt);
  EXPECT_EQ(workspace::document_tab_title(untitled), "Panels");
}

TEST(DocumentTabs, TheTitleIsTheFileStemWhereTheDisplayNameKeepsTheExtension) {
  struct Row {
    const char* path;
    const char* title;
  };
  // Only the last extension is cut, so "scene.old.kinu" keeps "scene.old". A leading dot starts a
  // name and not an extension, which leaves ".hidden" whole. A path ending in a slash has an empty
  // file name, and the title falls back to the document's name.
  const Row rows[] = {{"/work/walk.kinu", "walk"}, {"/work/scene.old.kinu", "scene.old"},
                      {"/work/plain", "plain"},    {"/work/.hidden", ".hidden"},
                      {"/work/.v2.kinu", ".v2"},   {"/work/folder/", "Panels"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    const doc::DocSession s(testing::panels_document(), std::filesystem::path(row.path));
    EXPECT_EQ(workspace::document_tab_title(s), row.title);
  }
  const doc::DocSession s(testing::panels_document(), std::filesystem::path("/work/walk.kinu"));
  EXPECT_EQ(s.display_name(), "walk.kinu")
      << "menus, dialogs and the Classic tabs name the file with its extension";
}

TEST(DocumentTabs, TheBreadcrumbNamesTheSymbolPathInTheModernWorkspaceOnly) {
  core::Document doc = testing::panels_document();
  // The breadcrumb looks names up by symbol id, so both symbols must be in the document before the
  // session takes it over.
  for (const auto& [id, name] : {std::pair{40u, "Walk"}, std::pair{41u, "Leg"}}) {
    auto symbol = std::make_shared<core::SymbolDef>();
    symbol->id = core::SymbolId{id};
    symbol->name = name;
    doc.symbols.emplace(symbol->id, symbol);
  }
  doc::DocSession s(std::move(doc), std::nullopt);
  EXPECT_EQ(workspace::breadcrumb_text(s, prefs::WorkspaceKind::Modern), std::nullopt)
      << "no breadcrumb on the main timeline";
  // The edit path holds the timelines passed through on the way in, outermost first, and the edit
  // context is the one open now. The text joins the path and then the context: the root as
  // "Scene", symbol 40 as "Walk", symbol 41 as "Leg".
  doc::EditPathEntry from_scene;
  from_scene.timeline = core::TimelineRef::root();
  doc::EditPathEntry from_walk;
  from_walk.timeline = core::TimelineRef::of(core::SymbolId{40});
  s.edit_path = {from_scene, from_walk};
  s.edit_context = core::TimelineRef::of(core::SymbolId{41});
  EXPECT_EQ(workspace::breadcrumb_text(s, prefs::WorkspaceKind::Modern),
            "Editing: Scene \u203a Walk \u203a Leg");
  EXPECT_EQ(workspace::breadcrumb_text(s, prefs::WorkspaceKind::Classic), std::nullopt);
  // No symbol has the id 99. Its part stays in the list as an empty string, so the number of parts
  // still matches the depth of the path.
  s.edit_context = core::TimelineRef::of(core::SymbolId{99});
  EXPECT_EQ(workspace::breadcrumb_parts(s), (std::vector<std::string>{"Scene", "Walk", ""}))
      << "a symbol gone gives an empty part";
}

// Two open documents with the first one active, so that index 0 is the tab already shown and index
// 1 a real switch.
struct TabRequestsRun : ::testing::Test {
  App app;
  void SetUp() override {
    app.add_document(testing::panels_document());
    app.add_document(testing::panels_document());
    app.documents().active = 0;
  }
};

TEST_F(TabRequestsRun, SwitchingCommitsTheRenameAndStopsPlayback) {
  // A rename still being typed is held as the layer's id with the text so far. It reaches the
  // document only when something commits it.
  app.documents().docs[0].pending_rename = std::pair{testing::shapes_layer, std::string("Ink")};
  app.media().playback = PlaybackRun{std::chrono::steady_clock::now(), 0};
  app.carry_out_tab_requests({.switch_to = 0});
  EXPECT_TRUE(app.media().playback.has_value()) << "the active tab clicked does nothing";
  EXPECT_TRUE(app.documents().docs[0].pending_rename.has_value());
  app.carry_out_tab_requests({.switch_to = 1});
  EXPECT_EQ(app.documents().active, 1u);
  EXPECT_FALSE(app.media().playback.has_value());
  // The name is looked for in document 0, the one being left: the commit has to go to the session
  // that held the rename, not to the newly active one.
  EXPECT_EQ(app.documents().docs[0].history.document().root.layers[0]->name, "Ink")
      << "the typed name was applied";
}

TEST_F(TabRequestsRun, ASavedTabClosesAtOnceAndAnUnsavedOneAsksFirst) {
  ASSERT_TRUE(app.documents().docs[1].apply_command(core::Command::DocumentRename{"Changed"}));
  // Sessions are told apart by id because indices shift: once document 0 closes, the unsaved
  // document moves from index 1 to index 0.
  const std::string unsaved_id = app.documents().docs[1].session_id;
  app.carry_out_tab_requests({.close = 1});
  ASSERT_TRUE(app.dialogs().dialog.has_value());
  const auto* ask = std::get_if<dialogs::dialog::UnsavedChanges>(&*app.dialogs().dialog);
  ASSERT_NE(ask, nullptr);
  EXPECT_EQ(ask->session_id, unsaved_id);
  EXPECT_EQ(app.documents().docs.size(), 2u) << "nothing closed yet";
  // Dropping the question unanswered leaves document 1 open and unsaved. It also makes sure that a
  // dialog found after the next request could only come from closing document 0.
  app.dialogs().dialog.reset();
  app.carry_out_tab_requests({.close = 0});
  EXPECT_FALSE(app.dialogs().dialog.has_value());
  ASSERT_EQ(app.documents().docs.size(), 1u);
  EXPECT_EQ(app.documents().docs[0].session_id, unsaved_id);
}

TEST_F(TabRequestsRun, PlusOpensNewDocumentNamedUntitledEveryTime) {
  app.settings().prefs.workspace = prefs::WorkspaceKind::Modern;
  // The open document is 100 by 100, so the 1920 by 1080 expected in the form below cannot have
  // been copied from it.
  app.documents().docs[0].history =
      core::History(core::Document::create("Untitled", 100, 100, 24, 1));
  app.carry_out_tab_requests({.new_document = true});
  ASSERT_TRUE(app.dialogs().dialog.has_value());
  const auto* d = std::get_if<dialogs::dialog::NewDocument>(&*app.dialogs().dialog);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->form.name, "Untitled") << "even with an Untitled open";
  EXPECT_EQ(d->form.fps_text, "24");
  EXPECT_EQ(d->form.width, 1920u);
  EXPECT_EQ(d->form.height, 1080u);
}

TEST_F(TabRequestsRun, BackLeavesTheSymbol) {
  // The edit context has to be off the root first, or the final check would hold without the
  // request doing anything.
  app.enter_symbol(testing::box_symbol);
  ASSERT_FALSE(app.active_doc().edit_context.is_root());
  app.carry_out_tab_requests({.leave_symbol = true});
  EXPECT_TRUE(app.active_doc().edit_context.is_root());
}

// Status bar

TEST(StatusBar, FrameAndTimecode) {
  struct Row {
    std::uint32_t frame;
    core::Fps fps;
    const char* text;
  };
  // Frames count from 0 inside and from 1 in the text. The timecode counts whole frames per
  // second, with the rate rounded: 30000/1001 counts as 30, so frame 1800 is exactly one minute
  // with no frame numbers dropped, and 25/2 is 12.5 and counts as 13, so frame 13 starts second 1.
  // The last row is 3661 seconds, which is one hour, one minute and one second.
  const Row rows[] = {
      {0, {24, 1}, "Frame 1 \u00b7 00:00:00:00"},
      {23, {24, 1}, "Frame 24 \u00b7 00:00:00:23"},
      {24, {24, 1}, "Frame 25 \u00b7 00:00:01:00"},
      {1800, {30000, 1001}, "Frame 1801 \u00b7 00:01:00:00"},
      {13, {25, 2}, "Frame 14 \u00b7 00:00:01:00"},
      {24 * 3661, {24, 1}, "Frame 87865 \u00b7 01:01:01:00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(workspace::frame_status_text(row.frame, row.fps), row.text);
  }
}

TEST(StatusBar, RateZoomPlaybackPenAndRenderTexts) {
  EXPECT_EQ(workspace::fps_status_text({24, 1}), "24 fps");
  // A rate that is not whole shows its fraction and then the quotient to three places: 30000 /
  // 1001 = 29.97003, written 29.970.
  EXPECT_EQ(workspace::fps_status_text({30000, 1001}), "30000/1001 (29.970) fps");
  EXPECT_EQ(workspace::zoom_status_text(1.0), "Zoom 100%");
  // The percentage is rounded and not cut off: 0.255 is 25.5%, shown as 26%.
  EXPECT_EQ(workspace::zoom_status_text(0.255), "Zoom 26%");
  // The fields are playing, driven by the audio clock, and frames skipped. A skipped count left
  // over from an earlier run shows nothing while playback is stopped.
  EXPECT_EQ(workspace::playback_status_text({false, false, 3}), std::nullopt);
  EXPECT_EQ(workspace::playback_status_text({true, false, 3}),
            "\u25b6 wall clock \u00b7 3 frame(s) skipped");
  EXPECT_EQ(workspace::playback_status_text({true, true, 0}), "\u25b6 audio clock");
  EXPECT_EQ(workspace::pen_status_text({}), std::nullopt) << "no Pen item before a sample";
  EXPECT_EQ(workspace::pen_status_text({true, 0.57f, false}), "Pen 57%");
  EXPECT_EQ(workspace::pen_status_text({true, std::nullopt, true}), "Pen no pressure (eraser)");
  // 4.25 is exact in binary, so this is a true tie between 4.2 and 4.3, and formatting to one
  // decimal takes the even digit.
  EXPECT_EQ(workspace::render_status_text(4.25), "Render 4.2 ms");
}

TEST(StatusBar, NoticeColoursAndTheHoverListNewestFirst) {
  // An unlikely text colour, so that a match for Done and Info shows that the caller's colour was
  // passed through.
  const ui::Color text = ui::Color::from_rgb(1, 2, 3);
  EXPECT_EQ(workspace::notice_colour(notices::NoticeLevel::Done, text), text);
  EXPECT_EQ(workspace::notice_colour(notices::NoticeLevel::Info, text), text);
  EXPECT_EQ(workspace::notice_colour(notices::NoticeLevel::Warn, text),
            ui::Color::from_rgb(230, 170, 40));
  EXPECT_EQ(workspace::notice_colour(notices::NoticeLevel::Error, text),
            ui::Color::from_rgb(235, 80, 80));
  std::vector<notices::Notice> messages;
  EXPECT_EQ(workspace::notices_hover(messages), "Click for all messages (Window \u203a Messages).");
  // Odd numbers are Info and even ones Warn. Of 17 messages the newest fifteen are listed, 17 down
  // to 3, so notes 1 and 2 drop out.
  for (int i = 1; i <= 17; ++i) {
    messages.push_back(
        notices::Notice{"note " + std::to_string(i),
                        {},
                        i % 2 ? notices::NoticeLevel::Info : notices::NoticeLevel::Warn});
  }
  const std::string hover = workspace::notices_hover(messages);
  EXPECT_TRUE(hover.starts_with("Info: note 17\nWarn: note 16\n")) << hover;
  EXPECT_NE(hover.find("Info: note 3\n"), std::string::npos);
  // The line break in the pattern ends the number, and the space before the 2 keeps "note 12" from
  // matching.
  EXPECT_EQ(hover.find("note 2\n"), std::string::npos) << "fifteen at most";
  EXPECT_TRUE(hover.ends_with("Info: note 3\nClick for all messages (Window \u203a Messages)."));
}

TEST(StatusBar, TheShellCapturesTheActiveSession) {
  App app;
  app.add_document(testing::panels_document());
  // Each value set here comes back through the captured inputs and the same text functions the bar
  // uses: frame 24 at 24 fps reads as frame 25 at one second.
  app.active_doc_mut().current_frame = 24;
  app.active_doc_mut().view.zoom = 2;
  app.views().tool_state.tool = tools::ToolKind::PaintBucket;
  app.media().last_stage_render_ms = 3.5;
  app.notice(notices::NoticeLevel::Warn, "Careful");
  const workspace::StatusInputs in = app.status_inputs();
  EXPECT_EQ(workspace::frame_status_text(in.frame, in.fps), "Frame 25 \u00b7 00:00:01:00");
  EXPECT_EQ(workspace::zoom_status_text(in.zoom), "Zoom 200%");
  EXPECT_EQ(in.tool, tools::ToolKind::PaintBucket);
  EXPECT_EQ(workspace::render_status_text(in.render_ms), "Render 3.5 ms");
  ASSERT_EQ(in.messages.size(), 1u);
  EXPECT_EQ(in.messages.back().text, "Careful");
}

// Screenshot writer

TEST(ScreenshotWriter, WritesAPngThatReadsBackAndReplacesAnOldFile) {
  testing::TempConfigDir dir{"screenshot_writer"};
  const std::filesystem::path path = dir.path() / "shot.png";
  { std::ofstream(path) << "old"; }
  // One opaque red pixel and one blue pixel with alpha 128. The half-transparent one shows whether
  // colour and alpha come back unchanged, as premultiplied colour would not.
  ui::WindowImage image{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
  std::atomic<bool> done = false;
  // The writer is called directly and not on a thread of its own, so the returned line, the flag
  // and the file can be checked as soon as it returns.
  const std::string line = screenshot_writer(path, done, ui::Waker{}, image);
  EXPECT_EQ(line, "screenshot saved to " + path.string() + "\n");
  EXPECT_TRUE(done.load());
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  const auto decoded = io::decode_png(bytes, 16);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, 2u);
  EXPECT_EQ(decoded->rgba, image.rgba);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no temporary file left";
}

TEST(ScreenshotWriter, AMissingFolderFailsAndStillSetsDone) {
  testing::TempConfigDir dir{"screenshot_missing"};
  std::atomic<bool> done = false;
  // The folder "no" is never created, so the file cannot be written. The flag must be set on this
  // path too, because a caller that waits on it would otherwise wait for ever.
  const std::string line = screenshot_writer(dir.path() / "no" / "shot.png", done, ui::Waker{},
                                             ui::WindowImage{1, 1, {0, 0, 0, 255}});
  EXPECT_TRUE(line.starts_with("screenshot failed: ")) << line;
  EXPECT_TRUE(line.ends_with("\n"));
  EXPECT_TRUE(done.load());
}

}  // namespace
}  // namespace kinu::app
