#include "archive_open.hpp"

#include <gtest/gtest.h>

#include "archive_format.hpp"
#include "archive_save.hpp"
#include "manifest.hpp"
#include "codec.hpp"
#include "project_fixture.hpp"
#include "temp_dir.hpp"
#include "zip_forge.hpp"

namespace kinu::io {
namespace {

namespace fs = std::filesystem;
using testing::ForgedArchive;
using testing::ForgedEntry;
using testing::forged;
using testing::TempDir;

// A small valid project as forged entries: document.json, one tile, manifest.json last; the
// manifest lists the entries as they are before any change a row makes.
struct ForgedProject {
  std::vector<ForgedEntry> entries;
  Manifest manifest;

  ForgedProject() {
    core::Document doc = core::Document::create("Forged", 64, 48, 24, 1);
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
  void list(const ForgedEntry& e) {
    manifest.entries.push_back({e.name, sha256_hex(e.data), e.data.size()});
  }
  void list_all() {
    for (const ForgedEntry& e : entries) list(e);
  }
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
  EXPECT_EQ(dir.names(), (std::set<std::string>{"p.kinu"}));
  EXPECT_EQ(testing::read_file(dir / "p.kinu"), bytes);
  if (loaded) return "opened";
  return io_error_text(loaded.error());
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
    p.manifest.entries[0].sha256[0] = p.manifest.entries[0].sha256[0] == '0' ? '1' : '0';
    rows.push_back({"wrong digest", p.bytes(), "entry 'document.json' failed its integrity check (corrupt file)"});
  }
  {
    ForgedProject p;
    p.list_all();
    p.entries.push_back(forged("raster/7/0_0.png", "not listed"));
    rows.push_back({"entry missing from the manifest", p.bytes(), "entry 'raster/7/0_0.png' is not listed in the manifest"});
  }
  {
    ForgedProject p;
    p.list_all();
    p.manifest.entries.push_back({"previews/thumbnail.png", std::string(64, '0'), 3});
    rows.push_back({"manifest line without its entry", p.bytes(),
                    "entry 'previews/thumbnail.png' listed in the manifest is missing (corrupt or truncated file)"});
  }
  {
    ForgedProject p;
    p.list_all();
    p.entries.push_back(p.entries[0]);
    rows.push_back({"duplicate name", p.bytes(), "archive contains duplicate entries (two entries with the same name)"});
  }
  {
    ForgedProject p;
    p.list_all();
    p.entries.push_back(forged("Assets/a.png", "x"));
    p.entries.push_back(forged("assets/a.png", "y"));
    rows.push_back({"names differing in case", p.bytes(),
                    "archive contains duplicate entries 'Assets/a.png' and 'assets/a.png' (names that differ only in "
                    "letter case are the same file on Windows)"});
  }
  {
    ForgedProject p;
    p.list_all();
    p.entries.push_back(forged("../evil", "x"));
    rows.push_back({"parent segment", p.bytes(), "archive contains an unsafe entry name '../evil'"});
  }
  {
    ForgedProject p;
    p.list_all();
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
    p.entries.push_back(forged("it's\n", "x"));
    rows.push_back({"escaped name", p.bytes(), "archive contains an unsafe entry name 'it\\'s\\n'"});
  }
  {
    ForgedProject p;
    p.list_all();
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
    ForgedEntry bomb = forged("raster/9/0_0.png", std::string(50'000'000, '\0'), true);
    bomb.declared_size = 100;
    p.entries.push_back(bomb);
    p.list(forged("raster/9/0_0.png", std::string(100, '\0')));
    rows.push_back({"deflate bomb under a small declared size", p.bytes(),
                    "entry 'raster/9/0_0.png' size does not match its header (corrupt or bomb)"});
  }
  {
    ForgedProject p;
    p.list_all();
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
    ForgedEntry e = forged("manifest.json", "{}");
    e.declared_size = 70'000'000;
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
    archive.zip64_announced_entries = 500'001;
    rows.push_back({"too many entries", p.bytes(archive), "archive has too many entries (500001)"});
  }
  {
    ForgedProject p;
    p.list_all();
    std::string bytes = p.bytes();
    bytes.resize(bytes.size() - 30);
    rows.push_back({"truncated file", bytes, "not a valid KINU project (corrupt or truncated archive): "});
  }

  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string refusal = refusal_of(row.bytes);
    if (row.refusal.ends_with(": ")) {
      EXPECT_TRUE(refusal.starts_with(row.refusal)) << refusal;
    } else {
      EXPECT_EQ(refusal, row.refusal);
    }
  }
}

TEST(OpenProject, EveryRecordRoundTrips) {
  TempDir dir;
  const core::Document doc = testing::every_record_project();
  auto report = save_project(doc, dir / "all.kinu", false, std::nullopt);
  ASSERT_TRUE(report.has_value()) << io_error_text(report.error());
  auto loaded = open_project(dir / "all.kinu");
  ASSERT_TRUE(loaded.has_value()) << io_error_text(loaded.error());
  EXPECT_TRUE(core::Document::eq_saved(loaded->document, doc));
  for (const auto& w : loaded->warnings) ADD_FAILURE() << w;
}

}  // namespace
}  // namespace kinu::io
