/*
 * Forges project archives in memory, writes them to a temporary folder and checks what
 * open_project makes of them: the refusal text where one is expected, otherwise the loaded
 * document and its warnings. A test starts from a ForgedProject, whose entries and manifest are
 * filled separately, and makes the two disagree or puts false sizes in the headers. The order of
 * calls matters: a change made before listing reaches the manifest and so gets past the digest
 * check, while one made after listing is damage. Media tests open the same file twice, plainly and
 * against a WrittenMedia map, and expect the same refusals from both. The remaining tests use the
 * file system itself for oversized files, pipes, sockets, links and folders.
 */
#include "archive/open.hpp"

#include <gtest/gtest.h>

#include "archive/format.hpp"
#include "archive/read.hpp"
#include "archive/save.hpp"
#include "util/png.hpp"

#include <fstream>
#include <optional>
#include "codec/manifest.hpp"
#include "codec/document.hpp"
#include "project_fixture.hpp"
#include "temp_dir.hpp"
#include "watched_pipe.hpp"
#include "zip_forge.hpp"

#include <sys/socket.h>
#include <sys/un.h>

namespace kinu::io {
namespace {

namespace fs = std::filesystem;
using testing::forged;
using testing::ForgedArchive;
using testing::ForgedEntry;
using testing::TempDir;

// A small valid project as forged entries: document.json, one tile, manifest.json last; the
// manifest lists the entries as they are before any change a row makes.
struct ForgedProject {
  // Nothing keeps entries and manifest in step. Changing one leaves the other as it was, and that
  // is how a row gets a digest, size or name that disagrees.
  std::vector<ForgedEntry> entries;
  Manifest manifest;

  // Leaves the manifest without lines, so that a row can still edit the document before calling
  // list_all. The name and stage written here need not match doc: the tests also pass a document
  // named "Media", and it opens.
  explicit ForgedProject(const core::Document& doc = core::Document::create("Forged", 64, 48, 24,
                                                                            1)) {
    std::string json;
    write_document_json(doc, json);
    entries.push_back(forged("document.json", json, true));
    manifest.format = "kinu";
    manifest.schema_version = 1;
    manifest.app_version = "0.12.0";
    manifest.document_name = "Forged";
    manifest.stage_width = 64;
    manifest.stage_height = 48;
  }
  // Takes the size from the data and ignores declared_size, so a false header size never reaches
  // the manifest. Passing a sound twin of a damaged entry gives the line that the undamaged
  // archive would have had.
  void list(const ForgedEntry& e) {
    manifest.entries.push_back({e.name, sha256_hex(e.data), e.data.size()});
  }
  // Appends a line for each entry present at the time of the call. Entries pushed afterwards stay
  // unlisted unless list is called for them too.
  void list_all() {
    for (const ForgedEntry& e : entries) list(e);
  }
  // Adds an entry and its manifest line.
  void add(std::string name, std::string data) {
    // name and data are moved from here, so the manifest line has to be taken from the stored
    // entry.
    entries.push_back(forged(std::move(name), std::move(data)));
    list(entries.back());
  }
  // Replaces the entries of the given archive but keeps its other settings, such as a false entry
  // count. The manifest is written afresh on each call and gets no line of its own, so a row can
  // call this, alter the manifest and call it again for a second archive.
  std::string bytes(ForgedArchive archive = {}) const {
    archive.entries = entries;
    archive.entries.push_back(forged("manifest.json", write_manifest(manifest), true));
    return testing::forge_zip(archive);
  }
};

// Opens the bytes as a file and returns the refusal text; the folder must hold nothing new after.
std::string refusal_of(const std::string& bytes) {
  TempDir dir;
  testing::write_file(dir / "p.kinu", bytes);
  auto loaded = open_project(dir / "p.kinu");
  // Checked whatever the outcome: opening must leave no extra file behind and must not touch the
  // bytes of the project.
  EXPECT_EQ(dir.names(), (std::set<std::string>{"p.kinu"}));
  EXPECT_EQ(testing::read_file(dir / "p.kinu"), bytes);
  // A word that no expected refusal uses, so an archive that opens by mistake fails its row with a
  // readable difference.
  if (loaded) return "opened";
  return io_error_text(loaded.error());
}

// A save verifies its media through their digests against the bytes it wrote: the checks and
// refusals are those of any opening, and the loaded asset shares the written bytes.
TEST(OpenProject, MediaVerifiedByDigestShareTheWrittenBytes) {
  core::Document doc = core::Document::create("Forged", 64, 48, 24, 1);
  auto written_bytes = std::make_shared<core::Bytes>(core::Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  auto asset = std::make_shared<core::Asset>();
  // Taking the id from the counter also moves the counter past it, so the saved document does not
  // offer a used id as its next one.
  asset->id = core::AssetId{doc.next_id++};
  asset->name = "clip";
  asset->ext = "png";
  asset->sha256 = sha256_hex(*written_bytes);
  asset->kind.type = core::AssetKind::Bitmap{1, 1};
  // The name is built from the digest and the extension, so both must be set before this call.
  const std::string entry = asset_entry_name(*asset);
  doc.assets.emplace(asset->id, asset);
  const std::string good(written_bytes->begin(), written_bytes->end());
  // Maps an entry name to the shared pointer itself, which lets the test compare addresses later
  // and not just contents.
  const WrittenMedia written{{entry, written_bytes}};

  struct Row {
    const char* label;
    std::string data;                       // the entry's bytes in the archive
    std::optional<std::uint32_t> declared;  // a lying size in its header
    std::string refusal;                    // after "entry '{name}' "; empty: it opens
  };
  // The sound data is 8 bytes, so the two false headers declare 5 and 11. A size that is too large
  // gets another sentence here than document.json gets in the hostile archives below; that entry
  // is forged with a third argument of true, this one without.
  const Row rows[] = {
      {"intact", good, std::nullopt, ""},
      {"other bytes of the same size", std::string(good.size(), 'x'), std::nullopt,
       "failed its integrity check (corrupt file)"},
      {"size smaller than the data", good, static_cast<std::uint32_t>(good.size() - 3),
       "size does not match its header (corrupt or bomb)"},
      {"size larger than the data", good, static_cast<std::uint32_t>(good.size() + 3),
       "is corrupt: Zip archive inconsistent"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ForgedProject p(doc);
    p.list_all();
    ForgedEntry e = forged(entry, row.data);
    // Changes just the size stated in the header; the data stays whole.
    if (row.declared) e.declared_size = *row.declared;
    p.entries.push_back(e);
    // The line describes the sound bytes even when the entry holds others, so the archive
    // contradicts its manifest as a file damaged after saving would.
    p.list(forged(entry, good));
    TempDir dir;
    testing::write_file(dir / "p.kinu", p.bytes());
    auto kept = open_project(dir / "p.kinu");
    // The map changes where the loaded bytes come from, not what is checked, so this result must
    // match the plain opening in success and in refusal text.
    auto proved = open_project(dir / "p.kinu", &written);
    ASSERT_EQ(kept.has_value(), row.refusal.empty());
    ASSERT_EQ(proved.has_value(), row.refusal.empty());
    if (!kept) {
      EXPECT_EQ(io_error_text(kept.error()), "entry '" + entry + "' " + row.refusal);
      EXPECT_EQ(io_error_text(proved.error()), io_error_text(kept.error()));
      continue;
    }
    // Below, comparing the pointers tells whether the bytes are shared, and comparing what they
    // point to tells whether the contents are equal.
    const core::Asset& read_back = *kept->document.assets.at(asset->id);
    const core::Asset& shared = *proved->document.assets.at(asset->id);
    ASSERT_TRUE(read_back.content && shared.content);
    EXPECT_NE(read_back.content, written_bytes);  // an opening keeps bytes of its own
    EXPECT_EQ(*read_back.content, *written_bytes);
    EXPECT_EQ(shared.content, written_bytes);  // a verification holds no second copy
    // The two documents hold their media at different addresses and must still count as equal.
    EXPECT_TRUE(core::Document::eq_saved(proved->document, kept->document));
  }
}

TEST(OpenProject, HostileArchivesAreRefusedWithTheirSentence) {
  struct Row {
    std::string label;
    std::string bytes;
    std::string refusal;
  };
  std::vector<Row> rows;

  {
    ForgedProject p;
    p.list_all();
    // Swaps the first hex digit for one that is sure to differ: '0' becomes '1' and anything else
    // becomes '0'. The digest keeps its length and alphabet, so it is wrong in value but not in
    // form.
    p.manifest.entries[0].sha256[0] = p.manifest.entries[0].sha256[0] == '0' ? '1' : '0';
    rows.push_back({"wrong digest", p.bytes(),
                    "entry 'document.json' failed its integrity check (corrupt file)"});
  }
  {
    ForgedProject p;
    p.list_all();
    // Pushed after list_all and not listed, so the entry exists without a manifest line.
    p.entries.push_back(forged("raster/7/0_0.png", "not listed"));
    rows.push_back({"entry missing from the manifest", p.bytes(),
                    "entry 'raster/7/0_0.png' is not listed in the manifest"});
  }
  {
    ForgedProject p;
    p.list_all();
    // The reverse case: a line without an entry. For a preview this is a refusal, whereas a listed
    // media entry that is absent only leads to a warning, as WarningsOpenTheProjectAnyway shows.
    p.manifest.entries.push_back({"previews/thumbnail.png", std::string(64, '0'), 3});
    rows.push_back(
        {"manifest line without its entry", p.bytes(),
         "entry 'previews/thumbnail.png' listed in the manifest is missing (corrupt or truncated file)"});
  }
  {
    ForgedProject p;
    p.list_all();
    // An exact copy, so the contents agree with the manifest and the repeated name is the sole
    // fault.
    p.entries.push_back(p.entries[0]);
    rows.push_back({"duplicate name", p.bytes(),
                    "archive contains duplicate entries (two entries with the same name)"});
  }
  {
    ForgedProject p;
    p.list_all();
    // The two names differ byte for byte and become equal once letter case is ignored. Both appear
    // in the refusal, in the order they have in the archive.
    p.entries.push_back(forged("Assets/a.png", "x"));
    p.entries.push_back(forged("assets/a.png", "y"));
    rows.push_back(
        {"names differing in case", p.bytes(),
         "archive contains duplicate entries 'Assets/a.png' and 'assets/a.png' (names that differ only in "
         "letter case are the same file on Windows)"});
  }
  {
    ForgedProject p;
    p.list_all();
    p.entries.push_back(forged("../evil", "x"));
    rows.push_back(
        {"parent segment", p.bytes(), "archive contains an unsafe entry name '../evil'"});
  }
  {
    ForgedProject p;
    p.list_all();
    // The stored name has one backslash and the refusal shows two, because names are escaped
    // before they are put into the sentence.
    p.entries.push_back(forged("a\\b", "x"));
    rows.push_back({"backslash", p.bytes(), "archive contains an unsafe entry name 'a\\\\b'"});
  }
  {
    ForgedProject p;
    p.list_all();
    p.entries.push_back(forged("/abs", "x"));
    rows.push_back({"absolute", p.bytes(), "archive contains an unsafe entry name '/abs'"});
  }
  {
    ForgedProject p;
    p.list_all();
    // The quote and the line break are escaped as well, so the name cannot end the quoted part
    // early or split the message over two lines.
    p.entries.push_back(forged("it's\n", "x"));
    rows.push_back(
        {"escaped name", p.bytes(), "archive contains an unsafe entry name 'it\\'s\\n'"});
  }
  {
    ForgedProject p;
    p.list_all();
    // The header declares 10 bytes fewer than the entry yields, while the manifest still holds the
    // true size and digest.
    p.entries[0].declared_size = static_cast<std::uint32_t>(p.entries[0].data.size() - 10);
    rows.push_back({"size smaller than the data", p.bytes(),
                    "entry 'document.json' size does not match its header (corrupt or bomb)"});
  }
  {
    ForgedProject p;
    p.list_all();
    p.entries[0].declared_size = static_cast<std::uint32_t>(p.entries[0].data.size() + 10);
    rows.push_back({"size larger than the data", p.bytes(),
                    "entry 'document.json' size does not match its header (corrupt or bomb)"});
  }
  {
    ForgedProject p;
    p.list_all();
    // Expands to 50,000,000 bytes while its header admits to 100.
    ForgedEntry bomb = forged("raster/9/0_0.png", std::string(50'000'000, '\0'), true);
    bomb.declared_size = 100;
    p.entries.push_back(bomb);
    // This line describes 100 zero bytes, so manifest and header agree with each other. Just the
    // expanded data can give the entry away.
    p.list(forged("raster/9/0_0.png", std::string(100, '\0')));
    rows.push_back({"deflate bomb under a small declared size", p.bytes(),
                    "entry 'raster/9/0_0.png' size does not match its header (corrupt or bomb)"});
  }
  {
    ForgedProject p;
    p.list_all();
    // Each entry holds four bytes but declares 4,294,967,294, so the 17 together claim
    // 73,014,443,998. The refusal has to come from the sum of the declared sizes, since the real
    // data is tiny.
    for (int i = 0; i < 17; ++i) {
      ForgedEntry e = forged("assets/bomb" + std::to_string(i), "tiny");
      e.declared_size = 0xFFFFFFFEu;  // all ones would ask for a ZIP64 record
      p.entries.push_back(e);
    }
    rows.push_back({"huge declared sizes", p.bytes(), "archive expands beyond the supported size"});
  }
  {
    ForgedProject p;
    p.list_all();
    // Two bytes of data under a declared 70,000,000: the limit on the manifest is applied to the
    // declared size, which the refusal quotes.
    ForgedEntry e = forged("manifest.json", "{}");
    e.declared_size = 70'000'000;
    // Built by hand because ForgedProject::bytes would append a sound manifest of its own.
    ForgedArchive archive;
    archive.entries = p.entries;
    archive.entries.push_back(e);
    rows.push_back({"manifest over its limit", testing::forge_zip(archive),
                    "entry 'manifest.json' is too large (70000000 bytes)"});
  }
  {
    ForgedProject p;
    p.list_all();
    ForgedArchive archive;
    // The archive really holds two entries, the document and the manifest. The number in the
    // refusal is the announced one, so the count is judged without meeting that many entries.
    archive.zip64_announced_entries = 500'001;
    rows.push_back({"too many entries", p.bytes(archive), "archive has too many entries (500001)"});
  }
  {
    ForgedProject p;
    p.list_all();
    std::string bytes = p.bytes();
    // The end record of a ZIP file takes 22 bytes when it has no comment, so cutting 30 removes it
    // whole along with the tail of the directory before it.
    bytes.resize(bytes.size() - 30);
    rows.push_back(
        {"truncated file", bytes, "not a valid KINU project (corrupt or truncated archive): "});
  }

  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string refusal = refusal_of(row.bytes);
    // A refusal that ends in ": " marks a row whose remaining text is left open, so it is compared
    // as a prefix; the others must match exactly.
    if (row.refusal.ends_with(": ")) {
      EXPECT_TRUE(refusal.starts_with(row.refusal)) << refusal;
    } else {
      EXPECT_EQ(refusal, row.refusal);
    }
  }
}

std::string png_of_size(std::uint32_t w, std::uint32_t h) {
  // Each pixel takes four bytes, and every byte is 7, the value that the tile test looks for after
  // decoding. The cast comes first so that the product is computed in std::size_t.
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, 7);
  auto png = encode_png(w, h, px, true);
  return std::string(png->begin(), png->end());
}

// A document with one raster element (E5) on a paint layer and one asset (A6).
core::Document document_with_raster_and_media(std::string asset_sha = {}) {
  // Saving this document does not carry the photo's bytes: a caller has to add the media entry
  // itself, or the opening reports the photo as missing.
  core::Document doc = core::Document::create("Media", 64, 48, 24, 1);
  auto layer = std::make_shared<core::Layer>(
      core::Layer::create(core::LayerId{2}, "Paint", core::LayerKind::Raster, {1, 1, 1, 255}, 5));
  layer->keys[0] = testing::keyframe({testing::raster_element(5, {}, 0)});
  doc.root.layers.push_back(layer);
  auto asset = testing::media(6, "photo", "png", testing::pattern_bytes(100, 1));
  asset->source_name = "photo original.png";
  // Replaces the recorded digest without touching the bytes, and so also changes the entry name
  // that the asset asks for.
  if (!asset_sha.empty()) asset->sha256 = asset_sha;
  doc.assets.emplace(asset->id, asset);
  // Above the ids given out here, the highest of which is 6.
  doc.next_id = 10;
  return doc;
}

TEST(OpenProject, ManifestDocumentMediaAndTileRefusals) {
  struct Row {
    std::string label;
    std::string bytes;
    std::string refusal;
    // Format is the default, so just the two rows about a newer schema name their kind.
    IoError::Kind kind = IoError::Kind::Format;
  };
  std::vector<Row> rows;
  const core::Bytes photo = testing::pattern_bytes(100, 1);
  const std::string photo_text(photo.begin(), photo.end());
  // Built from the same bytes and extension as the asset in document_with_raster_and_media, so it
  // is the entry that asset looks for.
  const std::string photo_entry = "assets/" + sha256_hex(photo) + ".png";
  {
    ForgedArchive archive;
    archive.entries = {forged("document.json", "{}")};
    rows.push_back(
        {"no manifest", testing::forge_zip(archive), "entry 'manifest.json' is missing"});
  }
  {
    ForgedProject p;
    // The manifest is still written by bytes, which leaves an archive whose manifest is sound but
    // has no lines.
    p.entries.clear();
    rows.push_back({"no document", p.bytes(), "entry 'document.json' is missing"});
  }
  {
    ForgedProject p;
    // list_all is left out on purpose: the document is present and sound, and the manifest does
    // not mention it.
    rows.push_back(
        {"document not listed", p.bytes(), "entry 'document.json' is not listed in the manifest"});
  }
  {
    ForgedProject p;
    p.list_all();
    p.manifest.format = "zip";
    rows.push_back({"another format", p.bytes(), "not a KINU project (format 'zip')"});
    // Reuses the same project, as bytes writes the manifest again. The format name is compared
    // with regard to case.
    p.manifest.format = "KINU";
    rows.push_back({"format in capitals", p.bytes(), "not a KINU project (format 'KINU')"});
  }
  {
    ForgedProject p;
    p.list_all();
    // The highest supported version is 3. The refusal also quotes the app version, which is the
    // one set by the ForgedProject constructor.
    p.manifest.schema_version = 4;
    rows.push_back(
        {"newer manifest schema", p.bytes(),
         "This project was saved with a newer schema (version 4) by app version 0.12.0. This app supports "
         "schema version 3; update the app to open it. The file was not modified.",
         IoError::Kind::Version});
  }
  {
    ForgedProject p;
    // Replaced before list_all, so the digest matches and the text gets as far as the schema test.
    // The manifest still says version 1, which shows that the document's own schema is tested
    // separately.
    p.entries[0].data =
        R"({"schema":4,"name":"d","next_id":2,"stage":{"width":64,"height":48,"background":"#ffffff","fps":{"num":24,"den":1}},"root":{"layers":[]}})";
    p.list_all();
    rows.push_back({"newer document schema", p.bytes(),
                    "document schema 4 is newer than supported (3)", IoError::Kind::Version});
  }
  {
    ForgedProject p;
    p.entries[0].data = "{\"schema\":1,\n\"name\":5}";
    p.list_all();
    rows.push_back(
        {"document that does not parse", p.bytes(),
         "document.json is invalid: invalid type: integer `5`, expected a string at line 2 column 8"});
  }
  {
    ForgedArchive archive;
    // The text is 17 characters long, so column 17 is its closing brace, where the missing field
    // is noticed. There is no document.json either, so this refusal also shows that the manifest
    // is parsed before the document is missed.
    archive.entries = {forged("manifest.json", "{\"format\":\"kinu\"}")};
    rows.push_back(
        {"manifest that does not parse", testing::forge_zip(archive),
         "manifest.json is invalid: missing field `schema_version` at line 1 column 17"});
  }
  {
    ForgedProject p(document_with_raster_and_media(std::string(64, 'A')));
    // The manifest line holds the true digest of the photo's bytes, so the integrity check has
    // nothing to object to. What disagrees is the hash recorded in the document.
    p.add("assets/" + std::string(64, 'A') + ".png", photo_text);
    p.list_all();
    rows.push_back({"recorded digest in upper case", p.bytes(),
                    "asset 'photo' does not match its recorded hash"});
  }
  {
    core::Document doc = document_with_raster_and_media();
    // The extension is part of the storage name, so a colon in it spoils the name. No media entry
    // is added: the name is refused where merely absent bytes would give a warning.
    core::shared_mut(doc.assets.begin()->second).ext = "p:ng";
    ForgedProject p(doc);
    p.list_all();
    rows.push_back({"unsafe storage name", p.bytes(), "asset 'photo' has an unsafe storage name"});
  }
  {
    ForgedProject p(document_with_raster_and_media());
    p.list_all();
    p.add(photo_entry, photo_text);
    // Lacks the element folder and tile position of a name such as raster/5/0_0.png, so it cannot
    // be assigned to an element.
    p.add("raster/abc.png", "x");
    rows.push_back(
        {"raster name without element", p.bytes(), "unexpected raster entry 'raster/abc.png'"});
  }
  {
    ForgedProject p(document_with_raster_and_media());
    p.list_all();
    p.add(photo_entry, photo_text);
    // A valid PNG under a valid name, but tiles are 256 pixels on each side, the size that opens
    // in WarningsOpenTheProjectAnyway.
    p.add("raster/5/0_0.png", png_of_size(128, 128));
    rows.push_back(
        {"small tile", p.bytes(), "raster tile 'raster/5/0_0.png' has the wrong size 128x128"});
  }
  {
    ForgedProject p(document_with_raster_and_media());
    p.list_all();
    p.add(photo_entry, photo_text);
    // Larger than a tile may be, and refused with the sentence about the PNG size, not the one
    // about a tile of the wrong size that the smaller image gets.
    p.add("raster/5/0_0.png", png_of_size(300, 300));
    rows.push_back({"large tile", p.bytes(), "PNG size 300x300 out of range"});
  }
  {
    ForgedProject p(document_with_raster_and_media());
    p.list_all();
    // A listed tile of an unknown element is just ignored with a warning. Being unlisted still
    // refuses the project, so the manifest check comes before that leniency.
    p.entries.push_back(forged("raster/42/0_0.png", "unlisted"));
    rows.push_back({"unlisted tile of an unknown element", p.bytes(),
                    "entry 'raster/42/0_0.png' is not listed in the manifest"});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    TempDir dir;
    testing::write_file(dir / "p.kinu", row.bytes);
    auto loaded = open_project(dir / "p.kinu");
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(io_error_text(loaded.error()), row.refusal);
    // The kind is checked apart from the text, so that a newer schema can be told from a malformed
    // file without reading the sentence.
    EXPECT_EQ(loaded.error().kind, row.kind);
  }
}

TEST(OpenProject, WarningsOpenTheProjectAnyway) {
  const core::Bytes photo = testing::pattern_bytes(100, 1);
  const std::string photo_entry = "assets/" + sha256_hex(photo) + ".png";
  core::Document doc = document_with_raster_and_media();
  // A position far outside what is accepted. The opening repairs the guides and reports it, both
  // as a warning and in guides_repaired.
  doc.stage.guides = {{core::GuideAxis::Vertical, 2e6}};
  ForgedProject p(doc);
  p.list_all();
  p.manifest.entries.push_back(
      {photo_entry, sha256_hex(photo), photo.size()});  // listed, absent: no refusal
  p.add("raster/5/0_0.png", png_of_size(256, 256));
  // These bytes are not a PNG, so the project could not open if tiles of an unknown element were
  // decoded. Two such tiles must give one warning for element 42, not two.
  p.add("raster/42/0_0.png", "never decoded");
  p.add("raster/42/1_0.png", "never decoded");
  // Listed and present but used by nothing: it must add no warning, which the count of three below
  // confirms.
  p.add("extra/file.bin", "unused");
  p.entries.push_back(forged("assets\\", ""));  // a folder entry: skipped without a name check
  p.entries.push_back(forged("folder/", ""));

  TempDir dir;
  testing::write_file(dir / "p.kinu", p.bytes());
  auto loaded = open_project(dir / "p.kinu");
  ASSERT_TRUE(loaded.has_value()) << io_error_text(loaded.error());
  // The warnings come in a fixed order: the repaired guides, the missing photo, then the ignored
  // tiles.
  ASSERT_EQ(loaded->warnings.size(), 3u);
  EXPECT_TRUE(loaded->warnings[0].starts_with(
      "Ruler guides in this file were repaired so that it could open: "))
      << loaded->warnings[0];
  EXPECT_EQ(
      loaded->warnings[1],
      "Media 'photo' (photo original.png) is missing from the project; relink it from the Library.");
  EXPECT_EQ(loaded->warnings[2], "Ignored paint tiles for unknown element 42.");
  EXPECT_EQ(loaded->missing_media, (std::vector<std::string>{"photo"}));
  EXPECT_TRUE(loaded->guides_repaired);
  const auto& raw =
      std::get<core::Raw>(loaded->document.root.layers.back()->keys.at(0)->elements.at(0)->type);
  ASSERT_EQ(raw.tiles.size(), 1u);
  // The value that png_of_size puts in every byte, so the tile really was decoded from its entry.
  EXPECT_EQ((*raw.tiles.at({0, 0}))[0], 7);
  // The asset stays in the document without bytes, so that it can be relinked later.
  EXPECT_EQ(loaded->document.assets.begin()->second->content, nullptr);
}

TEST(OpenProject, AWarningThatReadsLikeTheMissingDataFindingIsKept) {
  // Only an asset without its bytes is left to the asset's own note; a layer named like that
  // finding has its warning shown like any other.
  core::Document doc = core::Document::create("Names", 64, 48, 24, 1);
  auto layer = std::make_shared<core::Layer>(
      core::Layer::create(core::LayerId{2}, "photo is missing its data file",
                          core::LayerKind::Normal, {1, 1, 1, 255}, 1));
  // Points at symbol 77, which the document does not have. The resulting warning quotes the layer
  // name and so contains the words of the missing data finding. Key 0 is reported as frame 1,
  // since frames are counted from 1 in messages.
  core::SymbolInstance instance;
  instance.id = core::ElementId{5};
  instance.symbol = core::SymbolId{77};
  layer->keys[0] = testing::keyframe({testing::shared(core::Element{instance})});
  doc.root.layers.push_back(layer);
  doc.next_id = 10;
  ForgedProject p(doc);
  p.list_all();
  TempDir dir;
  testing::write_file(dir / "p.kinu", p.bytes());
  auto loaded = open_project(dir / "p.kinu");
  ASSERT_TRUE(loaded.has_value()) << io_error_text(loaded.error());
  EXPECT_EQ(
      loaded->warnings,
      (std::vector<std::string>{
          "instance 5 on layer 'photo is missing its data file' frame 1 references missing symbol 77"}));
}

TEST(OpenProject, StructuralErrorsAreJoined) {
  // Five blocking findings: the id counter, the stage, the rate and two misfiled symbols.
  const auto broken = [](bool same_names) {
    core::Document doc = core::Document::create("Broken", 0, 48, 0, 1);
    // The limit is 9007199254740992, which is 2 to the power of 53, so this is the smallest value
    // beyond it.
    doc.next_id = core::id_limit + 1;
    for (std::uint64_t id : {7, 8}) {
      auto symbol = std::make_shared<core::SymbolDef>();
      symbol->id = core::SymbolId{id};
      symbol->name = same_names ? "S" : "S" + std::to_string(id);
      symbol->timeline.layers.push_back(
          std::make_shared<core::Layer>(core::Layer::new_default(core::LayerId{id + 10})));
      // Filed under 107 and 108 while the symbols carry the ids 7 and 8. Each mismatch is one
      // finding.
      doc.symbols.emplace(core::SymbolId{id + 100}, symbol);
    }
    return doc;
  };
  const std::string first_three =
      "the project is structurally invalid: the next id 9007199254740993 is beyond the largest supported, "
      "9007199254740992; stage size 0x48 is out of range; invalid frame rate 0/1";
  for (bool same_names : {false, true}) {
    SCOPED_TRACE(same_names ? "two texts alike" : "all different");
    ForgedProject p(broken(same_names));
    p.list_all();
    TempDir dir;
    testing::write_file(dir / "p.kinu", p.bytes());
    auto loaded = open_project(dir / "p.kinu");
    ASSERT_FALSE(loaded.has_value());
    // Three findings are spelled out and the rest are counted. With names S7 and S8 the two symbol
    // findings differ, so 5 - 3 = 2 remain; with both named S their texts are alike and count
    // once, which leaves 1.
    EXPECT_EQ(loaded.error().message,
              first_three + (same_names ? " (and 1 more problem)" : " (and 2 more problems)"));
  }
}

TEST(OpenProject, FileSizeIsTestedBeforeOpening) {
  TempDir dir;
  // A file of exactly the maximum size passes the size test and then fails as an archive; one byte
  // more must fail on the size itself.
  for (const auto& [size, refusal] :
       {std::pair{project_file_max_bytes, "not a valid KINU project"},
        std::pair{project_file_max_bytes + 1, "the file is larger than the supported maximum"}}) {
    SCOPED_TRACE(size);
    const fs::path path = dir / "huge.kinu";
    { std::ofstream(path, std::ios::binary | std::ios::trunc); }
    fs::resize_file(path, size);  // sparse: nothing is really written
    auto loaded = open_project(path);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_TRUE(loaded.error().message.starts_with(refusal)) << loaded.error().message;
    fs::remove(path);
  }
  auto missing = open_project(dir / "absent.kinu");
  ASSERT_FALSE(missing.has_value());
  // No file exists here, so the text is that of the system error, number 2, and not one about the
  // project format.
  EXPECT_EQ(io_error_text(missing.error()), "Not found: No such file or directory (os error 2)");
}

TEST(OpenProject, WhatIsNoFileIsRefusedBeforeAnythingOpensIt) {
  TempDir dir;
  // Opening a pipe for reading normally blocks until a writer arrives, so an opening that did not
  // look at the file type first could hang. The watcher also notices whether a reader came at all.
  testing::WatchedPipe pipe(dir / "pipe.kinu");
  ASSERT_TRUE(pipe.made());
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  // Zeroed first, so the path copied in below is followed by a terminating zero.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (dir / "socket.kinu").string();
  // Strictly less, which leaves room for that zero.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  // Binding is what creates the socket file at the path.
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  struct Row {
    fs::path path;
    const char* text;
  };
  for (const Row& row :
       {Row{dir / "pipe.kinu", "File error: 'pipe.kinu' is a named pipe, not a file"},
        Row{dir / "socket.kinu", "File error: 'socket.kinu' is a socket, not a file"},
        Row{"/dev/null", "File error: 'null' is a device, not a file"}}) {
    SCOPED_TRACE(row.path.string());
    auto loaded = open_project(row.path);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(io_error_text(loaded.error()), row.text);
    // The plain file reader must give the same refusal, so the check is not particular to project
    // archives.
    auto bytes = read_whole_file(row.path);
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(io_error_text(bytes.error()), row.text);
  }
  ::close(sock);
  // Asked after both functions have been tried on the pipe: neither may have opened it, even for a
  // moment.
  EXPECT_FALSE(pipe.opened_for_reading());

  // A link to a project still opens; a folder keeps its text.
  ASSERT_TRUE(save_project(core::Document::create("Linked", 64, 48, 24, 1), dir / "real.kinu",
                           false, std::nullopt));
  // The file type is judged at the target of the link, so a link to an ordinary file passes.
  fs::create_symlink(dir / "real.kinu", dir / "link.kinu");
  auto linked = open_project(dir / "link.kinu");
  ASSERT_TRUE(linked.has_value()) << io_error_text(linked.error());
  EXPECT_EQ(linked->document.name, "Linked");
  fs::create_directory(dir / "folder.kinu");
  // A folder is not given a sentence of its own as pipes and sockets are; it fails as an invalid
  // archive.
  auto folder = open_project(dir / "folder.kinu");
  ASSERT_FALSE(folder.has_value());
  EXPECT_TRUE(folder.error().message.starts_with("not a valid KINU project"))
      << folder.error().message;
}

TEST(OpenProject, HalfAMillionEntriesPassTheCount) {
  ForgedProject p;
  p.list_all();
  ForgedArchive archive;
  // Counts the document already present and the manifest that bytes adds. With one entry so far, i
  // runs from 2 to archive_entries_max - 1 and adds archive_entries_max - 2 entries, so the
  // archive holds exactly the maximum.
  for (std::size_t i = p.entries.size() + 1; i < archive_entries_max; ++i) {
    p.entries.push_back(forged("x/" + std::to_string(i), ""));
  }
  TempDir dir;
  testing::write_file(dir / "p.kinu", p.bytes());
  auto loaded = open_project(dir / "p.kinu");
  EXPECT_TRUE(loaded.has_value()) << io_error_text(loaded.error());
  // One entry beyond the maximum, this time really present and not just announced.
  p.entries.push_back(forged("one/more", ""));
  testing::write_file(dir / "p.kinu", p.bytes());
  loaded = open_project(dir / "p.kinu");
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().message, "archive has too many entries (500001)");
}

// Opens the project as an opening keeps it and as a save proves it against `written`: both
// refuse with `refusal`, or with none both open and are returned.
std::optional<std::pair<LoadedProject, LoadedProject>> open_kept_and_proved(
    const ForgedProject& p, const WrittenMedia& written, const std::string& refusal) {
  // The file is written once and opened twice, so a difference between the two results can only
  // come from the written argument.
  TempDir dir;
  testing::write_file(dir / "p.kinu", p.bytes());
  auto kept = open_project(dir / "p.kinu");
  auto proved = open_project(dir / "p.kinu", &written);
  for (const auto* opened : {&kept, &proved}) {
    // Reports without stopping, because the fatal assertions of GoogleTest cannot be used in a
    // function that returns a value. Both openings are therefore checked even when the first one
    // disagrees.
    if (opened->has_value() != refusal.empty()) {
      ADD_FAILURE() << (opened->has_value() ? std::string("opened")
                                            : io_error_text(opened->error()));
    } else if (!refusal.empty()) {
      EXPECT_EQ(io_error_text(opened->error()), refusal);
    }
  }
  // Where a refusal was expected and met, the caller also gets nothing back and simply goes on to
  // its next row.
  if (!kept || !proved) return std::nullopt;
  return std::pair{std::move(*kept), std::move(*proved)};
}

// The media are read on other threads while the document parses, in the manifest's order;
// what an opening refuses stays the document's refusal first, then that of the first asset by
// id, and an entry no asset names refuses nothing.
TEST(OpenProject, MediaReadAheadKeepsTheOrderOfRefusals) {
  const core::Bytes first_bytes = testing::pattern_bytes(3000, 2);
  const core::Bytes second_bytes = testing::pattern_bytes(5000, 3);
  const core::Bytes orphan_bytes = testing::pattern_bytes(700, 4);
  // With twin set, a third asset has the bytes and extension of the first, and so the same entry
  // name under another id.
  const auto asset_doc = [&](bool twin) {
    core::Document doc = core::Document::create("Media", 64, 48, 24, 1);
    for (auto asset : {testing::media(6, "first", "png", first_bytes),
                       testing::media(7, "second", "png", second_bytes)}) {
      doc.assets.emplace(asset->id, asset);
    }
    if (twin) {
      auto same =
          testing::media(8, "first again", "png", first_bytes);  // the same entry as "first"
      doc.assets.emplace(same->id, same);
    }
    doc.next_id = 10;
    return doc;
  };
  const core::Document doc = asset_doc(false);
  const std::string first = asset_entry_name(*doc.assets.at(core::AssetId{6}));
  const std::string second = asset_entry_name(*doc.assets.at(core::AssetId{7}));
  const std::string orphan = "assets/" + sha256_hex(orphan_bytes) + ".png";
  // Holds pointers to the byte arrays above, which outlive the map.
  const std::map<std::string, const core::Bytes*> bytes_of_entry{
      {first, &first_bytes}, {second, &second_bytes}, {orphan, &orphan_bytes}};
  // Shares the pointers held by the assets of doc. The orphan is left out, as no asset names it.
  const WrittenMedia written{{first, doc.assets.at(core::AssetId{6})->content},
                             {second, doc.assets.at(core::AssetId{7})->content}};

  enum class Damage { none, other_bytes, short_header };
  struct Row {
    const char* label;
    std::string document;  // the document's JSON; empty: the document's own
    std::vector<std::pair<std::string, Damage>> media;  // in the manifest's order
    std::string refusal;                                // empty: it opens
  };
  // The rows with two damaged entries list the second asset ahead of the first. If the refusal
  // were simply the first failure met in manifest order, it would name the second asset and the
  // row would fail.
  const Row rows[] = {
      {"the document's refusal comes first",
       "{\"schema\":1,\n\"name\":5}",
       {{second, Damage::short_header}, {first, Damage::other_bytes}},
       "document.json is invalid: invalid type: integer `5`, expected a string at line 2 column 8"},
      {"the first asset by id, though listed last",
       "",
       {{second, Damage::short_header}, {first, Damage::other_bytes}},
       "entry '" + first + "' failed its integrity check (corrupt file)"},
      {"the first asset by id, read after a sound one",
       "",
       {{second, Damage::none}, {first, Damage::short_header}},
       "entry '" + first + "' size does not match its header (corrupt or bomb)"},
      {"the second asset",
       "",
       {{first, Damage::none}, {second, Damage::other_bytes}},
       "entry '" + second + "' failed its integrity check (corrupt file)"},
      {"a damaged entry no asset names",
       "",
       {{orphan, Damage::other_bytes}, {first, Damage::none}, {second, Damage::none}},
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ForgedProject p(doc);
    // Done before list_all, so the digest fits the bad document and its parse error is what gets
    // reported.
    if (!row.document.empty()) p.entries[0].data = row.document;
    p.list_all();
    for (const auto& [name, damage] : row.media) {
      const core::Bytes& good = *bytes_of_entry.at(name);
      ForgedEntry e = forged(name, std::string(good.begin(), good.end()));
      // Keeps the length, so the size test passes and the digest is what fails.
      if (damage == Damage::other_bytes) e.data.assign(good.size(), 'x');
      // Declares three bytes too few, for example 2997 for the 3000 bytes of the first asset, so
      // the size is what fails.
      if (damage == Damage::short_header)
        e.declared_size = static_cast<std::uint32_t>(good.size() - 3);
      // Lists the sound bytes whatever the damage. The calls follow the order of the row, which
      // sets the order of the manifest lines.
      p.list(forged(name, std::string(good.begin(), good.end())));
      p.entries.push_back(std::move(e));
    }
    auto opened = open_kept_and_proved(p, written, row.refusal);
    if (!opened) continue;
    const auto& [kept, proved] = *opened;
    // A plain opening is judged by contents, and the one against written by address: it must hand
    // back the very bytes it was given.
    EXPECT_EQ(*kept.document.assets.at(core::AssetId{6})->content, first_bytes);
    EXPECT_EQ(*kept.document.assets.at(core::AssetId{7})->content, second_bytes);
    EXPECT_EQ(proved.document.assets.at(core::AssetId{6})->content, written.at(first));
    EXPECT_EQ(proved.document.assets.at(core::AssetId{7})->content, written.at(second));
  }

  // Two assets of the same bytes and extension share one entry: both are loaded from it.
  const core::Document twins = asset_doc(true);
  ForgedProject p(twins);
  p.list_all();
  // Added once although two assets use it, since a second entry of the same name would be refused
  // as a duplicate.
  p.add(first, std::string(first_bytes.begin(), first_bytes.end()));
  p.add(second, std::string(second_bytes.begin(), second_bytes.end()));
  TempDir dir;
  testing::write_file(dir / "p.kinu", p.bytes());
  auto loaded = open_project(dir / "p.kinu");
  ASSERT_TRUE(loaded.has_value()) << io_error_text(loaded.error());
  for (const std::uint64_t id : {6, 8}) {
    const core::SharedBytes& content = loaded->document.assets.at(core::AssetId{id})->content;
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(*content, first_bytes);
  }
}

// Media large enough to be read on several threads, each on a reader of its own: the same
// bytes, the same refusals.
TEST(OpenProject, MediaReadOnSeveralThreads) {
  constexpr std::size_t each = 9'000'000;
  std::vector<core::Bytes> contents;
  core::Document doc = core::Document::create("Media", 64, 48, 24, 1);
  for (unsigned k = 0; k < 3; ++k) {
    // A different seed for each asset gives it contents of its own, and with them an entry name of
    // its own. contents[k] belongs to the asset with id 6 + k.
    contents.push_back(testing::pattern_bytes(each, 10 + k));
    auto asset = testing::media(6 + k, "clip " + std::to_string(k), "png", contents.back());
    doc.assets.emplace(asset->id, asset);
  }
  doc.next_id = 10;
  WrittenMedia written;
  for (const auto& [id, asset] : doc.assets)
    written.emplace(asset_entry_name(*asset), asset->content);

  struct Row {
    const char* label;
    // An index into contents, not an asset id: 2 stands for the asset with id 8.
    int damaged;  // the asset whose entry holds other bytes of the same size; -1: none
    std::string refusal;
  };
  const std::string entry_of_last = asset_entry_name(*doc.assets.at(core::AssetId{8}));
  const std::string entry_of_first = asset_entry_name(*doc.assets.at(core::AssetId{6}));
  const Row rows[] = {
      {"intact", -1, ""},
      {"the last damaged", 2,
       "entry '" + entry_of_last + "' failed its integrity check (corrupt file)"},
      {"the first damaged", 0,
       "entry '" + entry_of_first + "' failed its integrity check (corrupt file)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ForgedProject p(doc);
    p.list_all();
    // Counting down puts the first asset at the end of the manifest. k is signed because the loop
    // ends at -1, and that also lets it be compared with the -1 of the intact row.
    for (int k = 2; k >= 0; --k) {  // listed last asset first
      const core::Bytes& good = contents[static_cast<std::size_t>(k)];
      const std::string name =
          asset_entry_name(*doc.assets.at(core::AssetId{6u + static_cast<unsigned>(k)}));
      p.list(forged(name, std::string(good.begin(), good.end())));
      // The damaged entry has the same length as the sound one, so only its digest can reveal it;
      // the manifest line above was made from the sound bytes.
      p.entries.push_back(forged(
          name, k == row.damaged ? std::string(each, 'x') : std::string(good.begin(), good.end())));
    }
    auto opened = open_kept_and_proved(p, written, row.refusal);
    if (!opened) continue;
    const auto& [kept, proved] = *opened;
    // Checks every asset, so bytes delivered to the wrong asset by parallel reading would show up.
    for (unsigned k = 0; k < 3; ++k) {
      const core::Asset& asset = *kept.document.assets.at(core::AssetId{6 + k});
      ASSERT_NE(asset.content, nullptr);
      EXPECT_EQ(*asset.content, contents[k]);
      EXPECT_EQ(proved.document.assets.at(core::AssetId{6 + k})->content,
                written.at(asset_entry_name(asset)));
    }
  }
}

}  // namespace
}  // namespace kinu::io
