// Documents in the application: file names and the save-format warning, the file dialog's child
// program, open, save and close, autosaves with their recovery copies, and the import flows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "actions/action_lists.hpp"
#include "actions/menu_command.hpp"
#include "app/app.hpp"
#include "app/background_jobs.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "archive/open.hpp"
#include "archive/save.hpp"
#include "archive/read.hpp"
#include "archive/recovery.hpp"
#include "command_json.hpp"
#include "doc/file_name.hpp"
#include "doc/import_flow.hpp"
#include "env_var.hpp"
#include "file_dialog/file_dialog.hpp"
#include "tools/tool_state.hpp"
#include "util/png.hpp"

#include "documents_fixture.hpp"

namespace kinu::app {
namespace {

using namespace std::chrono_literals;
using testing::fresh_folder;
using testing::write_png;
using testing::write_svg;
using testing::write_wav;

// Names and texts

TEST(FileNames, DocumentNamesGiveSafeStems) {
  struct Row {
    const char* name;
    const char* stem;
  };
  // Characters that cannot stand in a file name become underscores, outer spaces and trailing dots
  // go, and inner spaces stay: "a/b: c." turns into "a_b_ c". A name of dots alone has nothing
  // left after that and falls back to "Untitled", so a stem is never blank in these rows.
  for (const Row& row :
       {Row{"a/b: c.", "a_b_ c"}, Row{"Walk?", "Walk_"}, Row{"  Scene 1  ", "Scene 1"},
        Row{"...", "Untitled"}, Row{"", "Untitled"}, Row{"End...", "End"}}) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(doc::file_stem_for_document(row.name), row.stem);
  }
}

TEST(FileNames, AProjectExtensionIsAddedOnlyToNamesWithoutOne) {
  // The check is for the presence of an extension, not for the right one: "scene.old" keeps its
  // foreign ending instead of becoming "scene.old.kinu".
  EXPECT_EQ(doc::with_project_extension("/d/scene"), "/d/scene.kinu");
  EXPECT_EQ(doc::with_project_extension("/d/scene.old"), "/d/scene.old");
  EXPECT_EQ(doc::with_project_extension("/d/.scene"), "/d/.scene.kinu")
      << "a first dot starts no extension";
}

TEST(FileNames, TheSaveFormatWarningNamesWhatNeededTheNewerFormat) {
  core::Document guided = core::Document::create("G", 64, 48, 24, 1);
  // The guide is put straight into the document, since only the wording is under test. With a
  // guide and no blend modes the collected list has just the guides to name, which gives the
  // sentence its single feature.
  guided.stage.guides.push_back(core::Guide{core::GuideAxis::Vertical, 10.0});
  const std::vector<std::string> features =
      actions::save_warning_collect(core::uses_blend_modes(guided), !guided.stage.guides.empty());
  // The second argument is the format of the file that was there before. For format 1 the text
  // names the collected features and counts 0.1.0 and 0.2.0 among the versions that open the kept
  // copy.
  EXPECT_EQ(
      doc::save_compat_warning(guided, 1, "g.format1-backup.kinu", features),
      "This project uses ruler guides, so it was saved in the newer project format, which Velmora Zizuvora "
      "0.3.0 cannot open, nor can 0.1.0 and 0.2.0. The file that was at this path before is kept next to it as "
      "'g.format1-backup.kinu'; 0.3.0 opens that copy, as do 0.1.0 and 0.2.0, and later saves never overwrite it.");
  // Format 2 knew guides already; format 3 knows everything this one writes.
  for (std::uint32_t schema : {2u, 3u}) {
    // The same feature list is passed as for format 1, yet it must not show up: guides cannot be
    // the reason when the earlier file's format already had them, so the general wording is used.
    SCOPED_TRACE(schema);
    EXPECT_EQ(
        doc::save_compat_warning(guided, schema, "b.kinu", features),
        "This project has something older versions do not know, so it was saved in the newer project format, "
        "which Velmora Zizuvora 0.3.0 cannot open, nor can 0.1.0 and 0.2.0. The file that was at this path "
        "before is kept next to it as 'b.kinu'; 0.4.0 opens that copy, and later saves never overwrite it.");
  }
}

TEST(ImportTexts, ThumbnailSizesSoundStartsAndLayerNames) {
  // 4000 shrinks to 256, a factor of 0.064, which takes 1000 to 64. In the 5000 × 1 case the same
  // scaling would leave the height at about 0.05, so it is held at one pixel.
  EXPECT_EQ(doc::thumbnail_size(4000, 1000), (doc::PixelSize{256, 64}));
  EXPECT_EQ(doc::thumbnail_size(100, 50), (doc::PixelSize{100, 50})) << "never scaled up";
  EXPECT_EQ(doc::thumbnail_size(5000, 1), (doc::PixelSize{256, 1})) << "at least one pixel";
  // Starts are counted in samples at 48 kHz: frame 10 at 24 frames a second begins at 10/24 s, and
  // 48000 × 10 / 24 = 20000. At 30000/1001 frames a second, frame 1 begins at 48000 × 1001 / 30000
  // = 1601.6, which has to become a whole sample.
  EXPECT_EQ(doc::sound_start_sample(10, core::Fps{24, 1}), 20'000u);
  EXPECT_EQ(doc::sound_start_sample(1, core::Fps{30000, 1001}), 1'602u) << "1601.6 rounds up";
  EXPECT_EQ(doc::sound_start_sample(0, core::Fps{30000, 1001}), 0u);
  EXPECT_EQ(doc::svg_layer_name("/d/Drawing.SVG"), "Drawing");
  // The stem here is three spaces, which trim away to nothing, so the layer gets the fixed name
  // "SVG" instead of a blank one.
  EXPECT_EQ(doc::svg_layer_name("/d/   .svg"), "SVG");
}

TEST(ImportTexts, CameraKeysWithoutAViewNameTheRepairWhereTheWorkspaceHasIt) {
  // The flag says whether the current workspace has the repair command. When it does, the text
  // goes straight to the menu path and the workspace name in the third argument is not used; when
  // it does not, the text first sends the user to the workspace of that name.
  EXPECT_EQ(
      doc::camera_keys_warning(2, true, "Classic"),
      "2 camera keyframe(s) were saved by an older version without a view and show the whole stage. Nothing was "
      "changed; Modify \u203a Timeline \u203a Repair Camera Keyframes\u2026 shows what a repair would do.");
  EXPECT_EQ(
      doc::camera_keys_warning(1, false, "Velmora Zizuvora Classic"),
      "1 camera keyframe(s) were saved by an older version without a view and show the whole stage. Nothing was "
      "changed; the Velmora Zizuvora Classic workspace (chosen under Window \u203a Workspace), then Modify \u203a "
      "Timeline \u203a Repair Camera Keyframes\u2026, shows what a repair would do.");
}

TEST(ImportTexts, TheSvgReportShowsThreeNotesAndCountsTheRest) {
  const std::vector<std::string> five{"A", "B", "C", "D", "E"};
  // The first three notes are joined by semicolons and the rest are only counted: 5 - 3 gives "+2
  // more". Without notes the level is Done. With no shapes at all the notice is a warning with a
  // sentence of its own, and its notes follow separated by spaces.
  EXPECT_EQ(doc::svg_import_notice(2, "x.svg", five),
            (doc::NoticeText{
                notices::NoticeLevel::Warn,
                "Imported 2 shape(s) from 'x.svg'. Not imported or changed: A; B; C (+2 more)"}));
  EXPECT_EQ(doc::svg_import_notice(1, "x.svg", {}),
            (doc::NoticeText{notices::NoticeLevel::Done, "Imported 1 shape(s) from 'x.svg'."}));
  EXPECT_EQ(doc::svg_import_notice(0, "x.svg", {"A", "B"}),
            (doc::NoticeText{notices::NoticeLevel::Warn,
                             "'x.svg' has no shapes that can be imported. A B"}));
}

TEST(ExportTexts, TheSvgReportLeavesOutTheVerificationLineAndShowsTwoOfTheOtherNotes) {
  struct Row {
    const char* name;
    std::vector<std::string> notes;  // the verification line last
    doc::NoticeText notice;
  };
  // The frame passed below is the index 2, shown to the user counted from one, hence "frame 3".
  const std::string head = "Exported frame 3 to /d/x.svg (verified).";
  // The last note is dropped before anything is counted, and the level depends on what remains:
  // nothing gives Done, one note or more gives Warn. In the last row six notes lose "V", two of
  // the other five are shown, and 5 - 2 leaves "+3 more".
  const Row rows[] = {
      {"only the verification line", {"V"}, {notices::NoticeLevel::Done, head}},
      {"one note", {"A", "V"}, {notices::NoticeLevel::Warn, head + " Converted or left out: A"}},
      {"two notes",
       {"A", "B", "V"},
       {notices::NoticeLevel::Warn, head + " Converted or left out: A; B"}},
      {"three notes",
       {"A", "B", "C", "V"},
       {notices::NoticeLevel::Warn, head + " Converted or left out: A; B (+1 more)"}},
      {"five notes",
       {"A", "B", "C", "D", "E", "V"},
       {notices::NoticeLevel::Warn, head + " Converted or left out: A; B (+3 more)"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(doc::svg_export_notice(2, "/d/x.svg", row.notes), row.notice);
  }
}

TEST(ExportTexts, AnSvgFrameIsTheMainTimelinesFrameTheOutermostSymbolWasEnteredAt) {
  doc::DocSession s(core::Document::create("S", 64, 48, 24, 1), std::nullopt);
  // On the main timeline itself the session's current frame is the answer.
  s.current_frame = 7;
  EXPECT_EQ(doc::main_timeline_frame(s), 7u);
  // Inside a symbol, current_frame counts on the symbol's timeline, so the 7 no longer says
  // anything about the main one. With an empty edit_path there is no record of the frame left
  // behind, and the answer falls back to 0.
  s.edit_context = core::TimelineRef::of(core::SymbolId{30});
  EXPECT_EQ(doc::main_timeline_frame(s), 0u) << "a symbol entered with no way back";
  // The path runs from the outermost step inwards, and the last value of each entry is the frame
  // that timeline was at when it was left. The first entry left the main timeline at 12; the
  // second left symbol 30 at 3, which is a frame of the symbol, so the answer is 12 and not 3.
  s.edit_path.push_back(
      doc::EditPathEntry{core::TimelineRef::root(), std::nullopt, false, {}, {}, {}, 12});
  s.edit_path.push_back(doc::EditPathEntry{
      core::TimelineRef::of(core::SymbolId{30}), std::nullopt, true, {}, {}, {}, 3});
  EXPECT_EQ(doc::main_timeline_frame(s), 12u);
}

TEST(Thumbnail, AWideStageGivesA256PixelWideImageOfItsBackground) {
  render::RenderCache cache = render::new_render_cache();
  // The same size as in the thumbnail_size check, so the expected image is 256 × 64.
  core::Document doc = core::Document::create("Wide", 4000, 1000, 24, 1);
  doc.stage.background = core::Rgba8{10, 200, 30, 255};
  const auto png = doc::render_thumbnail(cache, doc);
  ASSERT_TRUE(png.has_value());
  const auto image = io::decode_png(*png, 4096);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 256u);
  EXPECT_EQ(image->height, 64u);
  // Each pixel is four bytes in the order red, green, blue, alpha, so these indices read the top
  // left pixel. An opaque background on a stage with nothing drawn must come through scaling and
  // PNG encoding with its values unchanged.
  EXPECT_EQ(image->rgba[0], 10);
  EXPECT_EQ(image->rgba[1], 200);
  EXPECT_EQ(image->rgba[3], 255);
}

// The file dialog's child program

TEST(FileDialog, TheChooserGetsAFixedArgumentListWithTheNameInOneElement) {
  // The suggested name starts with two dashes and contains a space on purpose. Joined to
  // "--filename=" in one argument, it can neither be read as an option of its own nor be split in
  // two.
  const file_dialog::FileDialogRequest save{file_dialog::FileDialogKind::Save, "Save As",
                                            file_dialog::FileFilter{"KINU project", {"kinu"}},
                                            "--x y.kinu"};
  EXPECT_EQ(file_dialog::file_chooser_arguments(save),
            (std::vector<std::string>{"--file-selection", "--title=Save As", "--save",
                                      "--confirm-overwrite", "--filename=--x y.kinu",
                                      "--file-filter=KINU project | *.kinu"}));
  // Without a suggested name the list has no filename argument. The newline separator goes with
  // parse_file_chooser_output, which splits the answer at line ends, so paths with spaces stay
  // whole.
  const file_dialog::FileDialogRequest many{file_dialog::FileDialogKind::OpenMany,
                                            "Import to Stage",
                                            file_dialog::FileFilter{"Images", {"png", "svg"}},
                                            {}};
  EXPECT_EQ(file_dialog::file_chooser_arguments(many),
            (std::vector<std::string>{"--file-selection", "--title=Import to Stage", "--multiple",
                                      "--separator=\n", "--file-filter=Images | *.png *.svg"}));
  // A carriage return before the line end is stripped and blank lines are skipped. If they were
  // kept, the final newline or the gap in the middle would turn into an empty path among the
  // chosen files.
  EXPECT_EQ(file_dialog::parse_file_chooser_output("/a b/c.png\r\n\n/d.wav\n"),
            (std::vector<std::filesystem::path>{"/a b/c.png", "/d.wav"}));
}

// A stand-in chooser on the search path: prints its arguments' file name answer and exits.
struct FakeChooser {
  // Declared before the search path variable because that member's initializer reads it; members
  // are initialized in the order they are declared.
  std::filesystem::path dir = fresh_folder("chooser");
  // The search path is this one folder and nothing else, so a real zenity on the machine cannot be
  // found and open a window. The scripts work without other folders because /bin/sh is named by
  // its full path and echo and exit are built into the shell.
  testing::EnvVar path{"PATH", dir.c_str()};
  // Writes the program anew under the same name, so a test can change the chooser's behaviour from
  // one call to the next.
  void script(const std::string& body) {
    const auto file = dir / "zenity";
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    // A file made by std::ofstream has no execute permission, and without it the script could not
    // be started.
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }
  ~FakeChooser() { std::filesystem::remove_all(dir); }
};

TEST(FileDialog, TheChoosersAnswerCancelAndAbsence) {
  const file_dialog::FileDialogRequest open{file_dialog::FileDialogKind::OpenOne,
                                            "Open",
                                            file_dialog::FileFilter{"KINU project", {"kinu"}},
                                            {}};
  FakeChooser chooser;
  // No script has been written yet, so the folder on the search path is empty and this is the case
  // of a missing program. It is an error with a text, unlike a cancel, which is a success with an
  // empty list.
  EXPECT_EQ(file_dialog::show_file_dialog(open).error(),
            file_dialog::missing_file_chooser_text("Open"));
  EXPECT_EQ(
      file_dialog::missing_file_chooser_text("Open"),
      "Open: no file dialog can be shown because the program 'zenity' was not found. Install it (the Debian "
      "package zenity) to choose files.");
  chooser.script("echo /chosen/scene.kinu; exit 0");
  EXPECT_EQ(file_dialog::show_file_dialog(open).value(),
            (std::vector<std::filesystem::path>{"/chosen/scene.kinu"}));
  chooser.script("exit 1");
  EXPECT_TRUE(file_dialog::show_file_dialog(open).value().empty())
      << "exit code 1 is the user's cancel";
  // An exit code that is neither 0 nor 1 is reported with its number instead of being taken for a
  // cancel, so a chooser that broke down does not look like a choice of the user.
  chooser.script("exit 3");
  EXPECT_EQ(file_dialog::show_file_dialog(open).error(),
            "Open: the file dialog ended with exit code 3.");
}

// Open, save and close

TEST_F(DocumentsTest, SaveWritesAFileThatReopensEqualKeepsTheOldOneAndListsIt) {
  const auto project = dir / "scene.kinu";
  ASSERT_TRUE(io::save_project(core::Document::create("Scene", 64, 48, 24, 1), project, false,
                               std::nullopt));
  app.open_path(project);
  ASSERT_EQ(app.documents().docs.size(), 1u) << "the untouched first document gives way";
  EXPECT_EQ(app.settings().messages.back().text, "Opened " + project.string());
  // Gives the save something to write and makes the two files differ: afterwards the project holds
  // "Scene 2" and the backup beside it still holds "Scene".
  ASSERT_TRUE(app.apply_ui_command(core::Command::DocumentRename{"Scene 2"}));
  // Written directly instead of through an autosave, so there is certain to be a copy for the save
  // to delete and no background job to wait for.
  write_recovery_copy_of_active();
  app.run_action(actions::ActionId::Save);
  EXPECT_TRUE(app.active_doc().history.is_saved());
  // The message ends with the time the save took, which differs from run to run, so its start and
  // its end are compared separately.
  EXPECT_TRUE(app.settings().messages.back().text.starts_with("Saved " + project.string() + " ("))
      << app.settings().messages.back().text;
  EXPECT_TRUE(app.settings().messages.back().text.ends_with(" ms)"));
  const auto reopened = io::open_project(project);
  ASSERT_TRUE(reopened.has_value());
  EXPECT_TRUE(core::Document::eq(reopened->document, app.active_doc().history.document()));
  const auto backup = io::open_project(dir / "scene.backup.kinu");
  ASSERT_TRUE(backup.has_value());
  EXPECT_EQ(backup->document.name, "Scene");
  ASSERT_FALSE(app.settings().prefs.recent_files.empty());
  EXPECT_EQ(app.settings().prefs.recent_files.front(), project.string());
  EXPECT_FALSE(recovery_copy_exists(app.active_doc().session_id))
      << "a save deletes the recovery copy";
}

TEST_F(DocumentsTest, OpeningAnOpenFileSwitchesToItsTabAndReadsNothing) {
  const auto a = dir / "a.kinu";
  const auto b = dir / "Scene.KINU";
  ASSERT_TRUE(io::save_project(core::Document::create("A", 64, 48, 24, 1), a, false, std::nullopt));
  ASSERT_TRUE(io::save_project(core::Document::create("B", 64, 48, 24, 1), b, false, std::nullopt));
  app.documents().docs.emplace_back(core::Document::create("Untitled 1", 64, 48, 24, 1),
                                    std::nullopt);
  // This edit is what keeps the tab: an untouched start document would be replaced by the opened
  // file, as in the test above.
  ASSERT_TRUE(app.apply_ui_command(core::Command::DocumentRename{"Changed"}));
  app.open_path(a);
  ASSERT_EQ(app.documents().docs.size(), 2u) << "a changed first document keeps its tab";
  app.import_path(b, true);  // a project, whatever the case of its extension
  ASSERT_EQ(app.documents().docs.size(), 3u);
  EXPECT_EQ(app.active_doc().history.document().name, "B");
  // With the file gone, any attempt to read it would fail and be reported. The unchanged message
  // count below therefore shows that the path was matched against the open documents alone.
  std::filesystem::remove(a);
  const std::size_t said = app.settings().messages.size();
  app.open_path(a);
  // The tabs are the changed untitled document at 0, a.kinu at 1 and Scene.KINU at 2, so the
  // active tab moves back from 2 to 1.
  EXPECT_EQ(app.active_index(), 1u);
  EXPECT_EQ(app.documents().docs.size(), 3u);
  EXPECT_EQ(app.settings().messages.size(), said) << "nothing read, nothing said";
}

TEST_F(DocumentsTest, SaveAsAsksWithTheSuggestedNameAndAddsTheExtension) {
  app.documents().docs.emplace_back(core::Document::create("Walk: take 2.", 64, 48, 24, 1),
                                    std::nullopt);
  std::optional<file_dialog::FileDialogRequest> asked;
  file_dialog::set_file_dialog_hook(
      [&](const file_dialog::FileDialogRequest& r) -> file_dialog::FileDialogAnswer {
        // Keeps the request for the checks below and answers in the dialog's place with a name
        // that has no extension, leaving it to the save to add one.
        asked = r;
        return std::vector<std::filesystem::path>{dir / "walk"};
      });
  EXPECT_TRUE(app.save_document(false)) << "a document without a file asks for one";
  // The hook is not tied to the test's scope and refers to its local variables, so it has to be
  // removed before they go; later tests would otherwise call into them.
  file_dialog::set_file_dialog_hook(nullptr);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->kind, file_dialog::FileDialogKind::Save);
  // The colon becomes an underscore and the trailing dot goes, as in file_stem_for_document, and
  // then the project extension is added.
  EXPECT_EQ(asked->suggested_name, "Walk_ take 2.kinu");
  EXPECT_EQ(app.active_doc().file_path, dir / "walk.kinu");
  EXPECT_TRUE(std::filesystem::exists(dir / "walk.kinu"));
  // Cancelled: nothing is saved and nothing said.
  file_dialog::set_file_dialog_hook(
      [](const file_dialog::FileDialogRequest&) -> file_dialog::FileDialogAnswer {
        return std::vector<std::filesystem::path>{};
      });
  // Cleared so that an empty list afterwards proves the cancelled dialog added nothing. The
  // document has a file by now, and passing true makes the save ask again all the same.
  app.settings().messages.clear();
  EXPECT_FALSE(app.save_document(true));
  file_dialog::set_file_dialog_hook(nullptr);
  EXPECT_TRUE(app.settings().messages.empty());
}

TEST_F(DocumentsTest, AFailedSaveLeavesTheDocumentUnsavedAndSaysSo) {
  app.documents().docs.emplace_back(core::Document::create("S", 64, 48, 24, 1), std::nullopt);
  ASSERT_TRUE(app.apply_ui_command(core::Command::DocumentRename{"S2"}));
  // The folder does not exist, so the file cannot be written. The document must then stay marked
  // as changed and without a path; taking over the path of a failed save would let it pass for a
  // document with a file on disk.
  EXPECT_FALSE(app.save_document_to(dir / "missing" / "s.kinu"));
  EXPECT_FALSE(app.active_doc().history.is_saved());
  EXPECT_FALSE(app.active_doc().file_path.has_value());
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Error);
  EXPECT_TRUE(app.settings().messages.back().text.starts_with(
      "Save failed \u2014 the previous file is unchanged. "));
}

// The scripted-run flag is set once for the process, so this runs in a child of its own.
void scripted_run_checks(App& app) {
  // A document without a file makes Save take the path that would ask for a name.
  app.documents().docs.emplace_back(core::Document::create("S", 64, 48, 24, 1), std::nullopt);
  // Turns true if an action gets as far as asking for a file, and is reported to the parent
  // process as exit code 2.
  bool asked = false;
  file_dialog::set_file_dialog_hook(
      [&](const file_dialog::FileDialogRequest&) -> file_dialog::FileDialogAnswer {
        asked = true;
        return std::vector<std::filesystem::path>{};
      });
  set_scripted_run();
  // Checks the newest message and its level. Test assertions that fail in the child are not seen
  // by the parent, so a mismatch prints what was said instead and leaves with exit code 1.
  const auto said = [&](const char* text) {
    if (app.settings().messages.empty() || app.settings().messages.back().text != text ||
        app.settings().messages.back().level != notices::NoticeLevel::Warn) {
      std::fprintf(
          stderr, "said instead: %s\n",
          app.settings().messages.empty() ? "" : app.settings().messages.back().text.c_str());
      std::_Exit(1);
    }
  };
  // Save has a text of its own because it is refused only for lack of a file. The three actions
  // after it share one sentence that begins with the title of their dialog.
  app.run_action(actions::ActionId::Save);
  said(
      "Save: this document has no file yet, and a scripted check never opens the Save dialog (it could appear on "
      "another monitor and take the keyboard focus).");
  app.run_action(actions::ActionId::ImportToStage);
  said(
      "Import to Stage: a scripted check never opens a file dialog (it could appear on another monitor and take the "
      "keyboard focus).");
  app.run_action(actions::ActionId::Open);
  said(
      "Open: a scripted check never opens a file dialog (it could appear on another monitor and take the keyboard "
      "focus).");
  app.run_action(actions::ActionId::ExportSvg);
  said(
      "Export SVG Frame: a scripted check never opens a file dialog (it could appear on another monitor and take the "
      "keyboard focus).");
  // Ends the child here whatever the outcome, so control never returns to the test body in it. The
  // parent accepts only 0, which means all four texts matched and the hook was never called.
  std::_Exit(asked ? 2 : 0);
}

TEST_F(DocumentsTest, AScriptedRunNeverOpensADialog) {
  // In this style the child process runs the test binary afresh up to the statement under test,
  // instead of going on from a plain fork, which is unreliable once a process has several threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(scripted_run_checks(app), ::testing::ExitedWithCode(0), "");
}

// One click of the Pen already draws a path: Redo refuses for it, and opening a file keeps the
// start document it is drawn in, by the same rule.
TEST_F(DocumentsTest, OpeningKeepsTheStartDocumentWhileAPenPathIsDrawnInIt) {
  const auto project = dir / "scene.kinu";
  ASSERT_TRUE(io::save_project(core::Document::create("Scene", 64, 48, 24, 1), project, false,
                               std::nullopt));
  const struct {
    const char* name;
    std::size_t points;
  } rows[] = {{"one click", 1}, {"two clicks", 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row begins again with one untouched untitled document, the very kind that opening a
    // file would otherwise replace. Only the pen path can then be the reason it stays.
    app.documents().docs.clear();
    app.documents().docs.emplace_back(core::Document::create("Untitled 1", 64, 48, 24, 1),
                                      std::nullopt);
    app.documents().active = 0;
    // A reference into the document list, so it is used only before open_path changes that list.
    const doc::DocSession& start = app.active_doc();
    std::vector<core::PathNode> nodes;
    // The points lie 20 apart on one line: the first row has only x = 10, the second has 10 and
    // 30.
    for (std::size_t i = 0; i < row.points; ++i) {
      nodes.push_back(core::PathNode{
          static_cast<std::uint32_t>(i), {10.0 + 20.0 * static_cast<double>(i), 10}, {}, {}, 1.0f});
    }
    // The draft is set directly instead of by clicks. It names the session, layer and frame it
    // belongs to, which ties it to this document and not to the one about to be opened.
    app.views().tool_state.pen_path =
        tools::PenPathDraft{core::TimelineRef::root(), start.session_id,
                            start.history.document().root.layers.front()->id, 0, nodes};
    EXPECT_EQ(app.action_refusal_reason(actions::MenuCommand(actions::ActionId::Redo)),
              "Finish the pen path (Enter) or cancel it (Esc) first.");
    app.open_path(project);
    ASSERT_EQ(app.documents().docs.size(), 2u) << "the path being drawn keeps its document";
    EXPECT_EQ(app.documents().docs.front().history.document().name, "Untitled 1");
    EXPECT_EQ(app.active_index(), 1u);
    // The draft lives in the view state and not in the document, so clearing the list in the next
    // round would leave it pointing at a session that is gone.
    app.views().tool_state.pen_path.reset();
  }
}

TEST_F(DocumentsTest, ClosingASavedDocumentDeletesItsRecoveryCopy) {
  // Two documents, so that closing one leaves the other and no new untitled document comes into
  // the count.
  app.documents().docs.emplace_back(core::Document::create("S", 64, 48, 24, 1), std::nullopt);
  app.documents().docs.emplace_back(core::Document::create("T", 64, 48, 24, 1), std::nullopt);
  app.documents().active = 1;
  write_recovery_copy_of_active();
  // Copied before the close, because the session that holds the id is destroyed with its tab.
  const std::string id = app.active_doc().session_id;
  app.run_action(actions::ActionId::CloseTab);
  ASSERT_EQ(app.documents().docs.size(), 1u);
  EXPECT_FALSE(recovery_copy_exists(id));
}

TEST_F(DocumentsTest, ClosingKeepsTheActiveDocumentAndNeverLeavesTheListEmpty) {
  for (const char* name : {"A", "B", "C"})
    app.documents().docs.emplace_back(core::Document::create(name, 64, 48, 24, 1), std::nullopt);
  app.documents().active = 2;
  // Removing A shifts the others down, B to 0 and C to 1, so the active index has to go from 2 to
  // 1 to stay on C.
  app.close_document(0, true);
  EXPECT_EQ(app.active_doc().history.document().name, "C")
      << "closing a tab before the active one keeps it active";
  // Index 1 is now C, the active document and the last in the list. Its index no longer exists
  // after the close, so the one before it, B, becomes active.
  app.close_document(1, true);
  EXPECT_EQ(app.active_doc().history.document().name, "B");
  app.close_document(0, true);
  ASSERT_EQ(app.documents().docs.size(), 1u) << "the last tab gives way to a new untitled document";
  EXPECT_FALSE(app.active_doc().file_path.has_value());
}

// Autosaves

TEST_F(DocumentsTest, AnEditIsAutosavedAfterTenSecondsOfTheClock) {
  app.settings().prefs.autosave_secs = 3;  // acts as 10
  app.documents().docs.emplace_back(core::Document::create("S", 64, 48, 24, 1), std::nullopt);
  ASSERT_TRUE(app.apply_ui_command(core::Command::DocumentRename{"S2"}));
  const std::string id = app.active_doc().session_id;
  // The fixture's clock is the real one plus the offset, so the test's own running time counts as
  // well. At 9 s nothing is due as long as less than a real second has passed since the edit, and
  // one more second reaches the 10.
  advance(9s);
  app.schedule_autosaves();
  EXPECT_TRUE(app.jobs().pending_autosaves.empty());
  advance(1s);
  app.schedule_autosaves();
  // A pending entry means the write has been started, not finished. The files may be looked for
  // only after the wait below.
  ASSERT_EQ(app.jobs().pending_autosaves.size(), 1u);
  app.wait_for_autosaves(10s);
  // A recovery copy is a pair of files: the project and a JSON file beside it, both named after
  // the session's id.
  EXPECT_TRUE(recovery_copy_exists(id));
  EXPECT_TRUE(std::filesystem::exists(app.documents().recovery_folder.value() /
                                      (io::sanitize_session_id(id) + ".json")));
  // Save deletes it.
  ASSERT_TRUE(app.save_document_to(dir / "s.kinu"));
  EXPECT_FALSE(recovery_copy_exists(id));
}

TEST_F(DocumentsTest, ALateAutosaveOfAClosedDocumentDeletesItsOwnCopy) {
  // A second document stays open, so closing the edited one does not bring in a new untitled
  // document.
  app.documents().docs.emplace_back(core::Document::create("Keep", 64, 48, 24, 1), std::nullopt);
  app.documents().docs.emplace_back(core::Document::create("Gone", 64, 48, 24, 1), std::nullopt);
  app.documents().active = 1;
  // On return the autosave has been started and is still listed as pending, which is the state the
  // close has to meet.
  const std::string id = start_autosave_of_an_edit("Gone 2");
  // The user discards the work while its copy is still being written.
  app.close_document(1, true);
  // The copy may reach the disk before or after the close. Whichever comes first, no job and no
  // copy may be left once the wait is over, or discarded work would be offered for recovery at the
  // next start.
  app.wait_for_autosaves(10s);
  EXPECT_TRUE(app.jobs().pending_autosaves.empty());
  EXPECT_FALSE(recovery_copy_exists(id));
  // The session the autosave belonged to is gone by the time it ends, and that must not be
  // reported as a failure.
  EXPECT_TRUE(app.settings().messages.empty() ||
              app.settings().messages.back().level != notices::NoticeLevel::Error);
}

TEST_F(DocumentsTest, AnAutosaveOvertakenByASaveDeletesItsOwnCopy) {
  app.documents().docs.emplace_back(core::Document::create("S", 64, 48, 24, 1), std::nullopt);
  const std::string id = start_autosave_of_an_edit("S2");
  ASSERT_TRUE(app.save_document_to(dir / "s.kinu"));
  // Edited again before the old snapshot's copy arrived: that copy is still stale.
  ASSERT_TRUE(app.apply_ui_command(core::Command::DocumentRename{"S3"}));
  // The document has unsaved changes again, so that alone cannot decide whether the copy is worth
  // keeping. The copy holds "S2", which the save has already put into s.kinu, and would offer the
  // user nothing newer than the file.
  app.wait_for_autosaves(10s);
  EXPECT_FALSE(recovery_copy_exists(id));
}

TEST_F(DocumentsTest, TheOrderlyEndWaitsForAutosavesBeforeItDeletesTheCopies) {
  app.documents().docs.emplace_back(core::Document::create("S", 64, 48, 24, 1), std::nullopt);
  const std::string id = start_autosave_of_an_edit("S2");
  // Called with the autosave still pending. If the copies were deleted first, the write in
  // progress could put one back afterwards, and the next start would offer work from a session
  // that ended normally.
  app.prepare_exit();
  EXPECT_TRUE(app.jobs().pending_autosaves.empty());
  EXPECT_FALSE(recovery_copy_exists(id));
}

// Imports

TEST_F(DocumentsTest, AnImageGoesOntoTheActiveLayerAtTheStagesCentre) {
  app.documents().docs.emplace_back(core::Document::create("S", 64, 48, 24, 1), std::nullopt);
  doc::DocSession& s = app.active_doc_mut();
  s.active_layer_id = s.history.document().root.layers.front()->id;
  const auto png = write_png(dir / "dot.png");
  app.import_path(png, true);
  EXPECT_EQ(app.settings().messages.back().text, "Imported " + png.string())
      << app.settings().messages.back().text;
  const core::Document& doc = app.active_doc().history.document();
  ASSERT_EQ(doc.assets.size(), 1u);
  // The current frame was not moved, so the image belongs in the keyframe at frame 0; at() throws
  // if that keyframe is missing.
  const auto& key = doc.root.layers.front()->keys.at(0);
  ASSERT_EQ(key->elements.size(), 1u);
  const auto* bitmap = std::get_if<core::BitmapElement>(&key->elements.front()->type);
  ASSERT_NE(bitmap, nullptr);
  // The element refers to its picture by the asset's id, so it has to be the id under which the
  // library lists the import.
  EXPECT_EQ(bitmap->asset, doc.assets.begin()->first);
}

TEST_F(DocumentsTest, AnImageWithoutAnActiveLayerStaysInTheLibrary) {
  // A session always has an active layer while its timeline has one.
  core::Document empty = core::Document::create("S", 64, 48, 24, 1);
  // The layers go before the session is made from the document, so the session finds none to make
  // active.
  empty.root.layers.clear();
  app.documents().docs.emplace_back(std::move(empty), std::nullopt);
  ASSERT_FALSE(app.active_doc().active_layer_id.has_value());
  const auto png = write_png(dir / "dot.png");
  app.import_path(png, true);
  // Having no layer to place the image on is not a failure: the notice has the same level and text
  // as when it lands on the stage.
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Done);
  EXPECT_EQ(app.settings().messages.back().text, "Imported " + png.string());
  const core::Document& doc = app.active_doc().history.document();
  EXPECT_EQ(doc.assets.size(), 1u);
  EXPECT_TRUE(doc.root.layers.empty());
}

TEST_F(DocumentsTest, ASoundGoesOntoANewAudioLayerAtTheCurrentFramesTime) {
  app.documents().docs.emplace_back(core::Document::create("S", 64, 48, 24, 1), std::nullopt);
  app.active_doc_mut().current_frame = 10;
  // The upper-case extension also checks that the file type is recognised whatever the case.
  const auto wav = write_wav(dir / "beep.WAV");
  app.import_path(wav, true);
  const core::Document& doc = app.active_doc().history.document();
  ASSERT_EQ(doc.assets.size(), 1u);
  const auto audio =
      std::find_if(doc.root.layers.begin(), doc.root.layers.end(),
                   [](const core::SharedLayer& l) { return l->kind == core::LayerKind::Audio; });
  ASSERT_NE(audio, doc.root.layers.end());
  EXPECT_EQ((*audio)->name, "Audio");
  ASSERT_EQ((*audio)->clips.size(), 1u);
  // Frame 10 at 24 frames a second begins at 10/24 s, which is sample 20000 at 48 kHz. Clips are
  // placed by samples and not by frames.
  EXPECT_EQ((*audio)->clips.front().start, 20'000u);
  // Import to Library adds the asset only.
  const core::LayerId audio_layer = (*audio)->id;
  app.import_path(wav, false);
  // The import changes the document, so the layer is looked up again by the id taken before,
  // instead of through the iterator into the earlier layer list.
  const core::Document& after = app.active_doc().history.document();
  // Importing the same file again adds a second asset and does not reuse the first.
  EXPECT_EQ(after.assets.size(), 2u);
  EXPECT_EQ((*core::find_layer(after.root.layers, audio_layer))->clips.size(), 1u);
}

TEST_F(DocumentsTest, AnSvgBecomesANewLayerWithAKeyframeAtTheCurrentFrame) {
  app.documents().docs.emplace_back(core::Document::create("S", 64, 48, 24, 1), std::nullopt);
  app.active_doc_mut().current_frame = 5;
  const auto svg = write_svg(dir / "Shapes.SVG");
  // Counted before the import, so the checks hold however many layers and undo steps a new
  // document starts with.
  const std::size_t layers = app.active_doc().history.document().root.layers.size();
  const std::size_t steps = app.active_doc().history.undo_steps().size();
  app.import_path(svg, true);
  EXPECT_EQ(app.settings().messages.back().text, "Imported 2 shape(s) from 'Shapes.SVG'.");
  const doc::DocSession& s = app.active_doc();
  // A new layer, its keyframe and two shapes are added, yet a single Undo has to take all of it
  // back.
  EXPECT_EQ(s.history.undo_steps().size(), steps + 1) << "one undo step";
  const auto& list = s.history.document().root.layers;
  ASSERT_EQ(list.size(), layers + 1);
  const auto added = std::find_if(list.begin(), list.end(),
                                  [](const core::SharedLayer& l) { return l->name == "Shapes"; });
  ASSERT_NE(added, list.end());
  EXPECT_EQ(s.active_layer_id, (*added)->id);
  // Checked first because at() on the next line would throw without this keyframe. The two
  // elements are the two rectangles that write_svg puts in the file.
  ASSERT_TRUE((*added)->keys.contains(5));
  EXPECT_EQ((*added)->keys.at(5)->elements.size(), 2u);
}

// The commands the session applies, as the journal writes them.
struct ImportJournal : doc::JournalSink {
  std::vector<core::json::Value> commands;
  bool is_recording() const override { return true; }
  void record(std::string_view kind, core::json::Value payload) override {
    // Records of other kinds are passed over. One of kind "cmd" has the command in a member of the
    // same name, and the dereference relies on that member being there.
    if (kind == "cmd") commands.push_back(*payload.find("cmd"));
  }
};

TEST_F(DocumentsTest, AnSvgsShapesAreNumberedFromOneInItsCommand) {
  app.documents().docs.emplace_back(core::Document::create("S", 64, 48, 24, 1), std::nullopt);
  ImportJournal journal;
  // The session gets a plain pointer to a local object and outlives it, so the pointer is cleared
  // as soon as the import is done.
  app.active_doc_mut().journal_sink = &journal;
  app.import_path(write_svg(dir / "Shapes.svg"), true);
  app.active_doc_mut().journal_sink = nullptr;
  ASSERT_EQ(journal.commands.size(), 1u);
  // The journal holds JSON. Reading it back into a command lets the test look at typed members,
  // and shows as well that what was written can be read.
  const auto command = core::read_command(journal.commands[0]);
  ASSERT_TRUE(command) << command.error();
  const auto* batch = std::get_if<core::Command::Batch>(&command->kind);
  ASSERT_NE(batch, nullptr);
  std::vector<std::uint64_t> ids;
  for (const core::Command& member : batch->commands) {
    // The batch also carries commands that are not shapes; get_if gives null for those, and only
    // the added elements are collected, in the batch's order.
    if (const auto* add = std::get_if<core::Command::ElementAdd>(&member.kind))
      ids.push_back(add->element.id().value);
  }
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2}))
      << "in the SVG's order, whatever ids the document gives them";
}

// The SVG frame export

// A document with one rectangle on its first layer at frames 0 and 1, the current frame 1.
core::Document rectangle_document(const char* name) {
  core::Document doc = core::Document::create(name, 64, 48, 24, 1);
  const core::LayerId layer = doc.root.layers.front()->id;
  // Makes the layer two frames long, so the rectangle drawn in the keyframe at 0 is still shown at
  // frame 1, the frame the export tests make current.
  core::shared_layer_mut(doc.root.layers.front()).length = 2;
  // Applied to the document before any session exists, so the drawing is part of the starting
  // state and not an edit to undo.
  auto drawn = doc.apply(core::Command{core::Command::DrawShape{
      .tl = core::TimelineRef::root(),
      .layer = layer,
      .frame = 0,
      .shape = {core::ShapeKind::Rectangle{core::Rect{4, 4, 20, 12}}},
      .stroke = std::nullopt,
      .fill = core::Paint{core::Paint::Solid{core::Rgba8{200, 10, 10, 255}}},
      .merge = false}});
  EXPECT_TRUE(drawn.has_value());
  return doc;
}

TEST_F(DocumentsTest, ExportSvgFrameAsksWhereThenWritesAVerifiedFileOfTheCurrentFrame) {
  app.documents().docs.emplace_back(rectangle_document("Walk: take 2."), std::nullopt);
  app.active_doc_mut().current_frame = 1;
  const auto target = dir / "walk.svg";
  std::optional<file_dialog::FileDialogRequest> asked;
  file_dialog::set_file_dialog_hook(
      [&](const file_dialog::FileDialogRequest& r) -> file_dialog::FileDialogAnswer {
        // Keeps the request, so that the title, filter and suggested name can be checked after the
        // action has run.
        asked = r;
        return std::vector<std::filesystem::path>{target};
      });
  EXPECT_FALSE(
      app.action_refusal_reason(actions::MenuCommand(actions::ActionId::ExportSvg)).has_value())
      << "never refused";
  app.run_action(actions::ActionId::ExportSvg);
  file_dialog::set_file_dialog_hook(nullptr);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->kind, file_dialog::FileDialogKind::Save);
  EXPECT_EQ(asked->title, "Export SVG Frame");
  ASSERT_TRUE(asked->filter.has_value());
  EXPECT_EQ(asked->filter->name, "SVG");
  EXPECT_EQ(asked->filter->extensions, std::vector<std::string>{"svg"});
  // Built by the same rule as the name suggested by Save As, with the extension of the export in
  // place of the project's.
  EXPECT_EQ(asked->suggested_name, "Walk_ take 2.svg");
  ASSERT_FALSE(app.settings().messages.empty());
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Done);
  // The current frame is the index 1, reported counted from one as frame 2. The level Done means
  // the export had no notes besides its verification line.
  EXPECT_EQ(app.settings().messages.back().text,
            "Exported frame 2 to " + target.string() + " (verified).");
  const auto text = io::read_whole_file(target);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("<svg"), std::string::npos);
  // The rectangle is written as a path element, so finding one shows that the frame has its
  // drawing and is not just an empty svg element.
  EXPECT_NE(text->find("<path"), std::string::npos) << "the rectangle of frame 2";

  // Cancelled: nothing is written and nothing said.
  file_dialog::set_file_dialog_hook(
      [](const file_dialog::FileDialogRequest&) -> file_dialog::FileDialogAnswer {
        return std::vector<std::filesystem::path>{};
      });
  const std::size_t said = app.settings().messages.size();
  app.run_action(actions::ActionId::ExportSvg);
  file_dialog::set_file_dialog_hook(nullptr);
  EXPECT_EQ(app.settings().messages.size(), said);
}

TEST_F(DocumentsTest, ExportSvgFrameInsideASymbolExportsTheFrameItWasEnteredAt) {
  core::Document doc = rectangle_document("Nested");
  auto made = doc.apply(
      core::Command{core::Command::SymbolCreateEmpty{"Ball", core::SymbolKind::Graphic, {}}});
  ASSERT_TRUE(made.has_value());
  // The document has this one symbol, so the first entry is the one just created. The id is copied
  // here because the document is moved into the session next.
  const core::SymbolId symbol = doc.symbols.begin()->first;
  app.documents().docs.emplace_back(std::move(doc), std::nullopt);
  // Set before the symbol is entered, because entering records the frame that the main timeline
  // was left at.
  app.active_doc_mut().current_frame = 1;
  app.enter_symbol(symbol);
  // Without this check the test could pass for the wrong reason: on the main timeline the export
  // would also report frame 2.
  ASSERT_FALSE(app.active_doc().edit_context.is_root());
  app.export_svg_frame(dir / "nested.svg");
  // The frame comes from main_timeline_frame, which finds the 1 recorded on entering, whatever
  // frame the symbol's own timeline is at.
  EXPECT_EQ(app.settings().messages.back().text,
            "Exported frame 2 to " + (dir / "nested.svg").string() + " (verified).");
}

TEST_F(DocumentsTest, ExportSvgFrameReportsWhatItLeftOutAndWhatFailed) {
  core::Document doc = rectangle_document("Outlined");
  core::shared_layer_mut(doc.root.layers.front()).outline = true;  // written as outlines: a note
  app.documents().docs.emplace_back(std::move(doc), std::nullopt);
  const auto target = dir / "outlined.svg";
  app.export_svg_frame(target);
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Warn);
  // The current frame was left at 0, hence "frame 1". Only the beginning is compared, as the note
  // that follows has its own wording.
  EXPECT_TRUE(app.settings().messages.back().text.starts_with(
      "Exported frame 1 to " + target.string() + " (verified). Converted or left out: "))
      << app.settings().messages.back().text;
  EXPECT_TRUE(std::filesystem::exists(target));

  // The parent folder is missing, so the export fails. The last check makes sure that it did not
  // create the folder on the way.
  app.export_svg_frame(dir / "missing" / "x.svg");
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Error);
  EXPECT_TRUE(app.settings().messages.back().text.starts_with("SVG export failed: "))
      << app.settings().messages.back().text;
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(DocumentsTest, ImportRefusalsAreReported) {
  app.documents().docs.emplace_back(core::Document::create("S", 64, 48, 24, 1), std::nullopt);
  std::ofstream(dir / "empty.svg") << "";
  // The extension sends the file to the SVG import, where its content is refused. The notice gives
  // the file name without its folder, followed by the reason, so only the start is compared.
  app.import_path(dir / "empty.svg", true);
  EXPECT_EQ(app.settings().messages.back().level, notices::NoticeLevel::Error);
  EXPECT_TRUE(app.settings().messages.back().text.starts_with("SVG import of 'empty.svg' failed: "))
      << app.settings().messages.back().text;
  // A leading dot starts no extension, so this name has none and the file is refused before its
  // content matters. That is why the notice is the general one and not the one for a failed SVG
  // import.
  std::ofstream(dir / ".svg") << "<svg/>";
  app.import_path(dir / ".svg", true);
  EXPECT_TRUE(app.settings().messages.back().text.starts_with("Import failed: "))
      << app.settings().messages.back().text;
}

}  // namespace
}  // namespace kinu::app
