/*
 * Tests project saving by what it leaves on disk: the order and compression of the archive
 * entries, documents that reopen equal, refusals that change nothing, and the copies kept of a
 * replaced file. A table of checkpoints drives the fault tests. For a row, the fixture lays down
 * an older project, writes a recovery copy, arms one fault through an environment variable, saves,
 * and compares the folder with what the row expects. Rows with I/O errors run in the test process
 * and rows that abort run in a child process, and both end in the same aftermath check.
 */
#include "archive/save.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>

#include "archive/backup.hpp"
#include "archive/fault.hpp"
#include "archive/format.hpp"
#include "archive/open.hpp"
#include "archive/recovery.hpp"
#include "util/png.hpp"
#include "project_fixture.hpp"
#include "temp_dir.hpp"
#include "zip_forge.hpp"

namespace kinu::io {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Needs only schema 1 when saved, which the format backup tests rely on to produce an older file.
core::Document small_document(std::string name = "Small") {
  return core::Document::create(std::move(name), 64, 48, 24, 1);
}

// A document that needs schema 3, saved over files written for schema 1.
core::Document schema3_document() { return testing::every_record_project(); }

// Makes a uniform 8 by 6 picture of four bytes per pixel, 192 bytes in all.
core::Bytes thumbnail_png() {
  std::vector<std::uint8_t> px(8 * 6 * 4, 0x80);
  return *encode_png(8, 6, px, true);
}

// Saves and hands back the exact bytes now on disk, so that a later backup can be compared byte
// for byte. A failed save is reported but does not stop the calling test.
std::string saved_text(const core::Document& doc, const fs::path& path, bool keep_backups = true) {
  auto report = save_project(doc, path, keep_backups, std::nullopt);
  EXPECT_TRUE(report.has_value()) << (report ? "" : io_error_text(report.error()));
  return read_file(path);
}

// One archive entry as libzip reports it; the method is compared with ZIP_CM_STORE and
// ZIP_CM_DEFLATE.
struct ArchiveEntryInfo {
  std::string name;
  std::uint16_t method = 0;
};

// Reads the archive with libzip rather than the project's own reader, so the check of order and
// compression does not depend on the code that opens projects. Entries come back in index order.
// If the archive cannot be opened, the failure is recorded and the list is empty.
std::vector<ArchiveEntryInfo> saved_entries(const fs::path& path) {
  std::vector<ArchiveEntryInfo> out;
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
  EXPECT_NE(za, nullptr);
  if (!za) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    // The name belongs to the open archive, so it is copied into a string before the archive is
    // closed.
    out.push_back({st.name, st.comp_method});
  }
  // Closes the archive without writing anything back to it.
  zip_discard(za);
  return out;
}

// "{digits}-{digits}" and nothing else.
bool is_pid_and_time(std::string_view text) {
  // Splits at the first dash, so "41-99" passes, "41-" fails on its empty second half, and "1-2-3"
  // fails because "2-3" still holds a dash.
  const std::size_t dash = text.find('-');
  const auto digits = [](std::string_view t) {
    return !t.empty() && t.find_first_not_of("0123456789") == t.npos;
  };
  return dash != text.npos && digits(text.substr(0, dash)) && digits(text.substr(dash + 1));
}

// Temporary siblings carry the process id and the time: the folder listing names them by kind.
std::set<std::string> listing(const TempDir& dir) {
  std::set<std::string> out;
  for (const std::string& name : dir.names()) {
    // Searches from the end, because the project's own name may contain the same text. In
    // ".drawing.kinu.tmp-41-99" the marker is found at 13, and skipping its 5 characters leaves
    // "41-99".
    const std::size_t tmp = name.rfind(".tmp-");
    if (name.starts_with(".") && tmp != std::string::npos &&
        is_pid_and_time(std::string_view(name).substr(tmp + 5))) {
      // The result is a set, so several temporary files of one kind show up as a single "<temp>".
      out.insert("<temp>");
    } else if (name.starts_with(".kinu-copy-") && name.ends_with(".tmp")) {
      out.insert("<copy>");
    } else {
      // A name that only resembles a temporary one is kept as it is, so it makes the comparison
      // fail instead of being hidden.
      out.insert(name);
    }
  }
  return out;
}

TEST(SaveProject, WritesTheEntriesInOrderWithTheirCompression) {
  TempDir dir;
  const core::Document doc = testing::every_record_project();
  auto report = save_project(doc, dir / "all.kinu", false, thumbnail_png());
  ASSERT_TRUE(report.has_value()) << io_error_text(report.error());

  // Assets are looked up by id because their entry names are built from their digests.
  const auto& picture = *doc.assets.at(core::AssetId{60});
  const auto& voice = *doc.assets.at(core::AssetId{61});
  const auto& svg = *doc.assets.at(core::AssetId{63});
  const std::vector<std::pair<std::string, std::uint16_t>> expected = {
      {"document.json", ZIP_CM_DEFLATE},
      {"assets/" + picture.sha256 + ".png", ZIP_CM_STORE},  // its twin (A62) shares the entry
      {"assets/" + voice.sha256 + ".wav", ZIP_CM_DEFLATE},
      {"assets/" + svg.sha256 + ".svg", ZIP_CM_DEFLATE},
      {"raster/15/-1_0.png", ZIP_CM_STORE},
      {"raster/15/0_-2.png", ZIP_CM_STORE},
      {"raster/15/0_0.png", ZIP_CM_STORE},
      {"raster/15/3_1.png", ZIP_CM_STORE},
      {"raster/16/0_0.png", ZIP_CM_STORE},
      {"raster/42/2_2.png", ZIP_CM_STORE},  // the symbol's timeline after the main one
      {"previews/thumbnail.png", ZIP_CM_STORE},
      {"manifest.json", ZIP_CM_DEFLATE},
  };
  const auto entries = saved_entries(dir / "all.kinu");
  // Stops here on a different count, since the loop below indexes both lists by the same position.
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(entries[i].name, expected[i].first);
    EXPECT_EQ(entries[i].method, expected[i].second);
  }
  // The count in the report includes the manifest itself: 12 entries for this document with its
  // thumbnail.
  EXPECT_EQ(report->entry_count, expected.size());
  EXPECT_EQ(report->file_bytes, fs::file_size(dir / "all.kinu"));
  EXPECT_EQ(report->saved_path, dir / "all.kinu");
  // Nothing was replaced and backups were off, so each optional part of the report must be empty.
  EXPECT_FALSE(report->backup_path || report->format_backup_path || report->replaced_schema ||
               report->warning);

  // The manifest lists every other entry, in write order, with its digest and size.
  auto reader = ZipReader::open(UniqueFd(::open((dir / "all.kinu").c_str(), O_RDONLY)));
  ASSERT_TRUE(reader.has_value());
  auto manifest_entry = reader->open_entry(*reader->find("manifest.json"));
  std::vector<std::uint8_t> manifest_bytes;
  ASSERT_TRUE(read_to_end(manifest_entry->source(), manifest_bytes).has_value());
  const std::string manifest_text(manifest_bytes.begin(), manifest_bytes.end());
  // Compares raw text, so the layout and the position of the first two keys are fixed as well as
  // their values.
  EXPECT_TRUE(manifest_text.starts_with("{\n  \"format\": \"kinu\",\n  \"schema_version\": 3,"))
      << manifest_text;
  auto manifest = parse_manifest_json(manifest_text);
  ASSERT_TRUE(manifest.has_value());
  // The manifest is written last and does not list itself, so 12 archive entries give 11 listed
  // ones.
  ASSERT_EQ(manifest->entries.size(), expected.size() - 1);
  for (std::size_t i = 0; i + 1 < expected.size(); ++i)
    EXPECT_EQ(manifest->entries[i].path, expected[i].first);
  // Index 1 is the picture, right after document.json. Its listed digest must be the one that also
  // names its entry.
  EXPECT_EQ(manifest->entries[1].sha256, picture.sha256);
  EXPECT_EQ(manifest->entries[1].bytes, picture.content->size());
  EXPECT_EQ(manifest->app_version, "0.12.0");
  EXPECT_EQ(manifest->document_name, "Every record");
  // The frame rate stays an exact fraction; a rounded 29.97 would not compare equal.
  EXPECT_EQ(manifest->fps, (core::Fps{30000, 1001}));
}

TEST(SaveProject, EveryRecordSurvivesSaveAndReopen) {
  TempDir dir;
  const core::Document doc = testing::every_record_project();
  ASSERT_TRUE(save_project(doc, dir / "all.kinu", true, thumbnail_png()).has_value());
  auto loaded = open_project(dir / "all.kinu");
  ASSERT_TRUE(loaded.has_value()) << io_error_text(loaded.error());
  EXPECT_TRUE(core::Document::eq_saved(loaded->document, doc));
  EXPECT_TRUE(loaded->warnings.empty());
  EXPECT_FALSE(loaded->guides_repaired);
  // The tiles of one element come back shared by every keyframe that shows it, unchanged.
  const auto& paint = *loaded->document.root.layers.at(4);
  const auto& raw = std::get<core::Raw>(paint.keys.at(0)->elements.at(0)->type);
  // These are the four tiles stored under raster/15, keyed by column and row numbers that may be
  // negative.
  EXPECT_EQ(raw.tiles.size(), 4u);
  EXPECT_EQ(*raw.tiles.at({3, 1}), *testing::pattern_tile(4));
}

TEST(SaveProject, LargeDeflatedEntriesSurviveSaveAndReopen) {
  // Past the size the writer compresses on several threads: the document's media and its
  // manifest digest come back as they were.
  TempDir dir;
  core::Document doc = testing::every_record_project();
  // Takes the document's next free id and advances the counter, so the new asset cannot collide
  // with an existing one.
  auto voice = testing::media(doc.next_id++, "long voice", "wav",
                              testing::pattern_bytes(parallel_deflate_min_bytes + 1000, 9));
  doc.assets.emplace(voice->id, voice);
  ASSERT_TRUE(save_project(doc, dir / "big.kinu", false, std::nullopt).has_value());
  auto loaded = open_project(dir / "big.kinu");
  ASSERT_TRUE(loaded.has_value()) << io_error_text(loaded.error());
  EXPECT_TRUE(core::Document::eq_saved(loaded->document, doc));
  // Compares the bytes behind the two pointers; the loaded document has its own buffer, so
  // comparing pointers would fail.
  EXPECT_EQ(*loaded->document.assets.at(voice->id)->content, *voice->content);
}

TEST(SaveProject, EntryCountsAndMedia) {
  TempDir dir;
  core::Document doc = small_document();
  auto bare = save_project(doc, dir / "a.kinu", false, std::nullopt);
  ASSERT_TRUE(bare.has_value());
  // The smallest project holds two entries, document.json and manifest.json; a thumbnail adds a
  // third.
  EXPECT_EQ(bare->entry_count, 2u);
  auto with_thumbnail = save_project(doc, dir / "b.kinu", false, thumbnail_png());
  ASSERT_TRUE(with_thumbnail.has_value());
  EXPECT_EQ(with_thumbnail->entry_count, 3u);

  // A medium whose bytes are not loaded is listed by the document but not written.
  auto absent = testing::media(5, "gone", "png", testing::pattern_bytes(10, 3));
  // Dropping the content keeps the asset's record, name and digest, which is how a document looks
  // after its media went missing.
  absent->content = nullptr;
  doc.assets.emplace(absent->id, absent);
  // Keeps the id counter above the asset added by hand with id 5.
  doc.next_id = 10;
  auto saved = save_project(doc, dir / "c.kinu", false, std::nullopt);
  ASSERT_TRUE(saved.has_value()) << io_error_text(saved.error());
  // Still two entries: the absent medium adds none, and the save neither fails nor writes an empty
  // placeholder.
  EXPECT_EQ(saved->entry_count, 2u);
  auto loaded = open_project(dir / "c.kinu");
  ASSERT_TRUE(loaded.has_value());
  // Opening succeeds without the medium and names it, so a project with lost media remains usable.
  EXPECT_EQ(loaded->missing_media, (std::vector<std::string>{"gone"}));
  EXPECT_EQ(
      loaded->warnings,
      (std::vector<std::string>{
          "Media 'gone' (gone.png) is missing from the project; relink it from the Library."}));
}

TEST(SaveProject, RefusalsLeaveEverythingAsItWas) {
  TempDir dir;
  {
    SCOPED_TRACE("missing folder");
    auto report = save_project(small_document(), dir / "no/such/drawing.kinu", false, std::nullopt);
    ASSERT_FALSE(report.has_value());
    // Checks the error code as well as the sentence, since callers can tell failures apart only by
    // the code.
    EXPECT_EQ(report.error().code, std::errc::no_such_file_or_directory);
    EXPECT_EQ(io_error_text(report.error()),
              "Not found: folder '" + (dir / "no/such").string() + "' does not exist");
    // The missing folders must not be created as a side effect of the refused save.
    EXPECT_TRUE(dir.names().empty());
  }
  // The refusals below all aim at or beside this file, and the two checks at the end of the test
  // cover them together.
  write_file(dir / "drawing.kinu", "previous contents");
  {
    SCOPED_TRACE("written file does not open: an asset whose bytes do not match its digest");
    core::Document doc = small_document();
    auto asset = testing::media(5, "liar", "png", testing::pattern_bytes(10, 3));
    // A well-formed digest of 64 characters that does not belong to the bytes. The mismatch comes
    // to light when the written file is opened again, before it takes the place of the target.
    asset->sha256 = std::string(64, 'a');
    doc.assets.emplace(asset->id, asset);
    doc.next_id = 10;
    auto report = save_project(doc, dir / "drawing.kinu", true, std::nullopt);
    ASSERT_FALSE(report.has_value());
    EXPECT_EQ(
        io_error_text(report.error()),
        "verification of the written file failed: asset 'liar' does not match its recorded hash");
  }
  {
    SCOPED_TRACE("written file reopens differently: a guide the loader must repair");
    core::Document doc = small_document();
    // The loader changes this guide position, so the file opens without an error but yields a
    // document that differs from the one saved. Opening alone is therefore not enough; the save
    // also compares the two documents.
    doc.stage.guides = {{core::GuideAxis::Vertical, 5e6}};
    auto report = save_project(doc, dir / "drawing.kinu", true, std::nullopt);
    ASSERT_FALSE(report.has_value());
    EXPECT_EQ(io_error_text(report.error()),
              "verification failed: the written project does not reload identically");
  }
  {
    SCOPED_TRACE("target is a folder");
    fs::create_directory(dir / "folder.kinu");
    auto report = save_project(small_document(), dir / "folder.kinu", true, std::nullopt);
    ASSERT_FALSE(report.has_value());
    EXPECT_EQ(io_error_text(report.error()), "File error: 'folder.kinu' is a folder, not a file");
    // Removed so that the final listing can demand exactly one file.
    fs::remove(dir / "folder.kinu");
  }
  EXPECT_EQ(read_file(dir / "drawing.kinu"), "previous contents");
  // Backups were requested in the refused saves, yet neither a backup nor a temporary file may
  // remain.
  EXPECT_EQ(dir.names(), (std::set<std::string>{"drawing.kinu"}));
}

TEST(SaveProject, BareFileNameSavesInTheCurrentFolder) {
  TempDir dir;
  const fs::path before = fs::current_path();
  // A bare name has an empty parent path, so the save has to treat that as the current folder
  // instead of reporting a missing one.
  fs::current_path(dir.path);
  auto report = save_project(small_document(), "drawing.kinu", true, std::nullopt);
  // The current folder belongs to the whole process, so it is restored before an assertion can
  // leave the test early.
  fs::current_path(before);
  ASSERT_TRUE(report.has_value()) << io_error_text(report.error());
  EXPECT_EQ(dir.names(), (std::set<std::string>{"drawing.kinu"}));
}

TEST(SaveProject, BackupsOfTheReplacedFile) {
  TempDir dir;
  const fs::path target = dir / "drawing.kinu";
  const std::string first = saved_text(small_document("One"), target);
  ::chmod(target.c_str(), 0600);

  auto second = save_project(small_document("Two"), target, true, std::nullopt);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->backup_path, dir / "drawing.backup.kinu");
  EXPECT_EQ(read_file(dir / "drawing.backup.kinu"), first);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permission bits. The target is replaced by a
  // new file, so the old mode has to be carried over to it.
  EXPECT_EQ(st.st_mode & 07777, 0600u);  // a private project stays private

  // Recovery and bug-report copies keep nothing beside them.
  const std::string kept = read_file(dir / "drawing.backup.kinu");
  // The backup must still hold the file saved as "One", not the "Two" that is being replaced now.
  ASSERT_TRUE(save_project(small_document("Three"), target, false, std::nullopt).has_value());
  EXPECT_EQ(read_file(dir / "drawing.backup.kinu"), kept);

  // A backup that cannot be kept turns into a warning; the save itself succeeds.
  fs::remove(dir / "drawing.backup.kinu");
  // A folder with something in it occupies the backup name, so a file cannot be moved over it.
  fs::create_directory(dir / "drawing.backup.kinu");
  write_file(dir / "drawing.backup.kinu/inside", "x");
  auto warned = save_project(small_document("Four"), target, true, std::nullopt);
  ASSERT_TRUE(warned.has_value());
  EXPECT_FALSE(warned->backup_path.has_value());
  EXPECT_EQ(
      warned->warning,
      "Saved, but the version it replaced could not be kept as the backup 'drawing.backup.kinu' (Is a directory "
      "(os error 21)). An older backup there, if any, is unchanged.");
  // The target holds the new document even though no backup could be made.
  EXPECT_EQ(open_project(target)->document.name, "Four");
  EXPECT_EQ(listing(dir), (std::set<std::string>{"drawing.kinu", "drawing.backup.kinu"}));
}

TEST(FormatBackup, OlderFormatFilesAreKeptOnceVerified) {
  TempDir dir;
  const fs::path target = dir / "drawing.kinu";
  const std::string old_file = saved_text(small_document("Old"), target, false);
  // The outer value says whether the read worked; the inner optional holds the schema, or nothing
  // where there is no project.
  EXPECT_EQ(*read_project_format(target), std::optional<std::uint32_t>(1));

  // Schema 3 replaces schema 1, which is what calls for a separate copy named after the old
  // format.
  auto report = save_project(schema3_document(), target, true, std::nullopt);
  ASSERT_TRUE(report.has_value()) << io_error_text(report.error());
  EXPECT_EQ(report->format_backup_path, dir / "drawing.format1-backup.kinu");
  EXPECT_EQ(report->replaced_schema, 1u);
  EXPECT_EQ(read_file(dir / "drawing.format1-backup.kinu"), old_file);

  // The same old file again reuses the identical copy; a different one takes the next name.
  write_file(target, old_file);
  report = save_project(schema3_document(), target, true, std::nullopt);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->format_backup_path, dir / "drawing.format1-backup.kinu");
  // Puts a different schema 1 file over the schema 3 one with backups off, so this step adds no
  // copies of its own.
  const std::string other_old = saved_text(small_document("Other"), target, false);
  report = save_project(schema3_document(), target, true, std::nullopt);
  ASSERT_TRUE(report.has_value());
  // The first copy has no number and the second ends in 2, so the earlier copy is never
  // overwritten by different contents.
  EXPECT_EQ(report->format_backup_path, dir / "drawing.format1-backup-2.kinu");
  EXPECT_EQ(read_file(dir / "drawing.format1-backup-2.kinu"), other_old);

  // Same schema, no target, or no project at all: no copy.
  report = save_project(schema3_document(), target, true, std::nullopt);
  ASSERT_TRUE(report.has_value());
  EXPECT_FALSE(report->format_backup_path.has_value());
  // A target that is not an archive has no older format to preserve, and it must not block the
  // save.
  write_file(dir / "plain.kinu", "not a zip");
  report = save_project(schema3_document(), dir / "plain.kinu", true, std::nullopt);
  ASSERT_TRUE(report.has_value());
  EXPECT_FALSE(report->format_backup_path.has_value());
  EXPECT_EQ(*read_project_format(dir / "plain.kinu.none"), std::nullopt);

  // keep_backups false never makes a format backup, even over an older format.
  TempDir quiet;
  saved_text(small_document("Old"), quiet / "q.kinu", false);
  ASSERT_TRUE(save_project(schema3_document(), quiet / "q.kinu", false, std::nullopt).has_value());
  // Neither the format copy nor the ordinary backup may appear.
  EXPECT_EQ(quiet.names(), (std::set<std::string>{"q.kinu"}));
}

TEST(FormatBackup, FailuresStopTheSaveWithTheirSentence) {
  TempDir dir;
  const fs::path target = dir / "drawing.kinu";
  const std::string old_file = saved_text(small_document("Old"), target, false);
  const std::string prefix = "Could not keep a copy of '" + target.string() +
                             "' in its older project format before saving it in the newer one (";
  const std::string suffix =
      "), so it was not saved; the file on disk is unchanged and the document stays open. Free some disk space, make "
      "sure no other program is using the file, or use Save As to save under another name.";

  {
    SCOPED_TRACE("read-only");
    ::chmod(target.c_str(), 0444);
    // The mode is put back right after the save, before an assertion can leave the test with a
    // read-only file.
    auto report = save_project(schema3_document(), target, true, std::nullopt);
    ::chmod(target.c_str(), 0644);
    ASSERT_FALSE(report.has_value());
    EXPECT_EQ(io_error_text(report.error()), prefix + "the file is read-only" + suffix);
  }
  {
    SCOPED_TRACE("999 differing copies");
    // Each name holds its own number as text, so none matches the old project and can be reused.
    // With all 999 names taken, the save has to refuse.
    for (unsigned k = 1; k <= format_backup_names_max; ++k)
      write_file(format_backup_name(target, 1, k), std::to_string(k));
    auto report = save_project(schema3_document(), target, true, std::nullopt);
    ASSERT_FALSE(report.has_value());
    EXPECT_EQ(io_error_text(report.error()), prefix + "999 earlier copies already exist" + suffix);
    for (unsigned k = 1; k <= format_backup_names_max; ++k)
      fs::remove(format_backup_name(target, 1, k));
  }
  {
    SCOPED_TRACE("the old file cannot be read");
    ::chmod(dir.path.c_str(), 0755);
    // Builds the error directly from a system code, without a save. A busy file and a denied
    // permission lead to different advice, so both are tried.
    auto error = format_read_error(
        target, IoError::system(std::make_error_code(std::errc::device_or_resource_busy)));
    EXPECT_TRUE(error.message.ends_with(
        "the file on disk is unchanged and the document stays open. Make sure no other program is using the file, or "
        "use Save As to save under another name."))
        << error.message;
    error = format_read_error(target,
                              IoError::system(std::make_error_code(std::errc::permission_denied)));
    EXPECT_TRUE(error.message.starts_with(
        "Could not read '" + target.string() +
        "' to check its project format before saving (Permission denied (os error "
        "13)), so it was not saved;"))
        << error.message;
    EXPECT_NE(error.message.find("Check that your user account may read the file"),
              std::string::npos);
  }
  EXPECT_EQ(read_file(target), old_file);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"drawing.kinu"}));
}

// One row per checkpoint: what the folder holds after the save stopped there.
enum class Stage { Untouched, BackupTaken, Replaced };
// The aborts flag decides which of the two tests runs a row. The stage tells which contents the
// target and its backup must have, and the files are named as listing() gives them.
struct CheckpointRow {
  const char* checkpoint;
  bool aborts;
  std::set<std::string> files;
  // Untouched: target and backup are both as before. BackupTaken: the backup already holds the old
  // project and the target still does too. Replaced: the target holds the new document.
  Stage stage = Stage::Untouched;
  // Null in an I/O row means the save must succeed. The word "format" selects the long template
  // below. Rows that abort do not use this field.
  const char* error = nullptr;  // the text an I/O checkpoint leaves the save with
};

// The placeholders are filled while a test runs, because the target lies in a temporary folder
// with a new path each time.
const std::string format_backup_failed =
    "Could not keep a copy of '{target}' in its older project format before saving it in the newer one (injected I/O "
    "error at '{checkpoint}'), so it was not saved; the file on disk is unchanged and the document stays open. Free "
    "some disk space, make sure no other program is using the file, or use Save As to save under another name.";

// Up to the replacement, an abort leaves "<temp>" because no cleanup runs, while an I/O error
// returns normally and must leave none. After the replacement there is no "<temp>" either way. A
// failed hard link does not stop the save: the backup is still made and the target replaced.
const std::vector<CheckpointRow>& checkpoint_table() {
  static const std::vector<CheckpointRow> rows = {
      {"after_temp_create", true, {"drawing.kinu", "drawing.backup.kinu", "<temp>"}},
      {"mid_write", true, {"drawing.kinu", "drawing.backup.kinu", "<temp>"}},
      {"io_error_mid_write",
       false,
       {"drawing.kinu", "drawing.backup.kinu"},
       Stage::Untouched,
       "File error: injected I/O error at 'io_error_mid_write'"},
      {"before_sync", true, {"drawing.kinu", "drawing.backup.kinu", "<temp>"}},
      {"before_validate", true, {"drawing.kinu", "drawing.backup.kinu", "<temp>"}},
      {"io_error_format_backup",
       false,
       {"drawing.kinu", "drawing.backup.kinu"},
       Stage::Untouched,
       "format"},
      {"io_error_format_backup_after_copy",
       false,
       {"drawing.kinu", "drawing.backup.kinu"},
       Stage::Untouched,
       "format"},
      {"before_replace",
       true,
       {"drawing.kinu", "drawing.backup.kinu", "drawing.format1-backup.kinu", "<temp>"}},
      {"io_error_hard_link",
       false,
       {"drawing.kinu", "drawing.backup.kinu", "drawing.format1-backup.kinu"},
       Stage::Replaced},
      {"after_backup",
       true,
       {"drawing.kinu", "drawing.backup.kinu", "drawing.format1-backup.kinu", "<temp>"},
       Stage::BackupTaken},
      {"after_replace",
       true,
       {"drawing.kinu", "drawing.backup.kinu", "drawing.format1-backup.kinu"},
       Stage::Replaced},
  };
  return rows;
}

std::string fill(std::string text, const std::string& key, const std::string& value) {
  // The search resumes after the inserted value, so a value that contains the key itself is not
  // expanded again and the loop ends.
  for (std::size_t at = text.find(key); at != std::string::npos;
       at = text.find(key, at + value.size())) {
    text.replace(at, key.size(), value);
  }
  return text;
}

// The folder before each save: a schema-1 project and an older backup of it. The document being
// saved needs schema 3 and also has a recovery copy, written by the same (doomed) process.
struct CheckpointFixture : ::testing::Test {
  TempDir dir;
  // A folder of its own, so recovery files never show up in the listing of the project folder.
  TempDir recovery;
  // Built from dir, so it has to be declared after it; members are initialised in the order of
  // their declaration.
  fs::path target = dir / "drawing.kinu";
  std::string old_file;
  // Not a real project, just text that shows whether the backup has been overwritten.
  std::string old_backup = "an older backup";
  core::Document doc = schema3_document();

  // All rows of a test share one fixture object, so what the previous row left is removed first.
  // The project is saved without backups, so the only backup is the one written here.
  void prepare() {
    for (const std::string& name : dir.names()) fs::remove(dir / name);
    old_file = saved_text(small_document("Previous"), target, false);
    write_file(dir / "drawing.backup.kinu", old_backup);
  }
  // The variable belongs to the whole process, and an armed checkpoint would otherwise reach the
  // saves of later tests.
  void TearDown() override { ::unsetenv(fault_inject_env); }

  // Runs in the process that may end at the checkpoint.
  std::expected<SaveReport, IoError> autosave_then_save(const char* checkpoint) {
    // Written before the checkpoint is armed, so the fault can only hit the save of the target.
    // The running process also takes the copy's lock, which is why this must happen in the child
    // when the row aborts.
    if (auto copy = write_recovery_meta(recovery.path, "session-1", doc, target); !copy)
      return std::unexpected(copy.error());
    ::setenv(fault_inject_env, checkpoint, 1);
    auto report = save_project(doc, target, true, std::nullopt);
    ::unsetenv(fault_inject_env);
    return report;
  }

  void expect_aftermath(const CheckpointRow& row) {
    EXPECT_EQ(listing(dir), row.files);
    // At every checkpoint the target must open as a whole project, either the old or the new one,
    // never something in between.
    auto reopened = open_project(target);
    ASSERT_TRUE(reopened.has_value()) << io_error_text(reopened.error());
    if (row.stage == Stage::Replaced) {
      EXPECT_TRUE(core::Document::eq_saved(reopened->document, doc));
    } else {
      EXPECT_EQ(read_file(target), old_file);
    }
    // The older backup is given up only once the replaced project has taken its name.
    EXPECT_EQ(read_file(dir / "drawing.backup.kinu"),
              row.stage == Stage::Untouched ? old_backup : old_file);
    if (row.files.contains("drawing.format1-backup.kinu")) {
      EXPECT_EQ(read_file(dir / "drawing.format1-backup.kinu"), old_file);
    }
    // The unsaved work is still there to recover.
    const RecoveryPaths copy = recovery_paths(recovery.path, "session-1");
    auto recovered = open_project(copy.project);
    ASSERT_TRUE(recovered.has_value()) << io_error_text(recovered.error());
    EXPECT_TRUE(core::Document::eq_saved(recovered->document, doc));
  }
};

TEST_F(CheckpointFixture, IoErrorCheckpointsInProcess) {
  for (const CheckpointRow& row : checkpoint_table()) {
    if (row.aborts) continue;
    SCOPED_TRACE(row.checkpoint);
    prepare();
    auto report = autosave_then_save(row.checkpoint);
    // Among the rows that run here, only the failed hard link expects success, and the report must
    // still name a backup.
    if (row.error == nullptr) {
      ASSERT_TRUE(report.has_value()) << io_error_text(report.error());
      EXPECT_EQ(report->backup_path, dir / "drawing.backup.kinu");
    } else if (std::string(row.error) == "format") {
      ASSERT_FALSE(report.has_value());
      EXPECT_EQ(io_error_text(report.error()),
                fill(fill(format_backup_failed, "{target}", target.string()), "{checkpoint}",
                     row.checkpoint));
    } else {
      ASSERT_FALSE(report.has_value());
      EXPECT_EQ(io_error_text(report.error()), row.error);
    }
    expect_aftermath(row);
    // This process still runs, so its own copy is not offered to it.
    EXPECT_TRUE(scan_recovery(recovery.path).empty());
    // Removes the copy, its metadata and its lock, so the next row starts from an empty recovery
    // folder.
    delete_recovery_files(recovery.path, "session-1");
    EXPECT_TRUE(recovery.names().empty());
  }
}

TEST_F(CheckpointFixture, AbortCheckpointsInAChildProcess) {
  // The fast style forks at the statement itself. The threadsafe style would run the test again
  // from its start and create other temporary folders.
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must see this test's folders
  for (const CheckpointRow& row : checkpoint_table()) {
    if (!row.aborts) continue;
    SCOPED_TRACE(row.checkpoint);
    prepare();
    // Matched as a regular expression against the child's error output; checkpoint names hold only
    // letters and underscores, so they match literally.
    const std::string line =
        std::string("KINU fault injection: aborting at checkpoint '") + row.checkpoint + "'";
    // If the checkpoint is never reached, the child exits with 0, which is not SIGABRT, so the row
    // fails. The core size limit of zero keeps the intended abort from leaving a core file.
    EXPECT_EXIT(
        {
          struct rlimit no_core {};
          ::setrlimit(RLIMIT_CORE, &no_core);
          (void)autosave_then_save(row.checkpoint);
          std::exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), line);
    // Runs in the parent, which sees only what the child left on disk.
    expect_aftermath(row);
    // The process that wrote the copy has ended: the copy is offered.
    const auto offered = scan_recovery(recovery.path);
    // Must hold before the first element is read below.
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].meta.session, "session-1");
    EXPECT_EQ(offered[0].meta.original_path, target.string());
    delete_recovery_files(recovery.path, "session-1");
    EXPECT_TRUE(recovery.names().empty());
  }
}

TEST(SaveFaults, CheckpointNamesAreExact) {
  TempDir dir;
  ::setenv(fault_inject_env, "MID_WRITE", 1);
  auto report = save_project(small_document(), dir / "a.kinu", true, std::nullopt);
  ::unsetenv(fault_inject_env);
  // The real name is "mid_write"; in capitals it matches no checkpoint, so the save runs through
  // undisturbed.
  EXPECT_TRUE(report.has_value());
}

}  // namespace
}  // namespace kinu::io
