// The bug-report archive: entry order and contents, the temporary name, replacing an earlier
// archive, and a failed report that leaves the destination and no temporary file behind.
#include "archive/bug_report.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>

#include "archive/read.hpp"
#include "archive/zip.hpp"
#include "temp_dir.hpp"

namespace kinu::io {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

// Name and contents of one archive entry. The defaulted equality lets a test compare a whole
// archive as one ordered vector, so a wrong order, a missing entry and an extra one all fail the
// same check.
struct Entry {
  std::string name;
  std::string text;
  bool operator==(const Entry&) const = default;
};

// Reads the archive back through ZipReader in record order, without sorting, since the order is
// part of what the tests check. It uses EXPECT because gtest's ASSERT macros need a function
// returning void; an archive that cannot be opened is recorded as a failure and gives an empty
// list.
std::vector<Entry> entries_of(const fs::path& zip) {
  auto reader = ZipReader::open(UniqueFd(::open(zip.c_str(), O_RDONLY | O_CLOEXEC)));
  EXPECT_TRUE(reader.has_value());
  std::vector<Entry> out;
  if (!reader) return out;
  for (std::uint64_t i = 0; i < reader->record_count(); ++i) {
    auto entry = reader->open_entry(i);
    EXPECT_TRUE(entry.has_value());
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(read_to_end(entry->source(), bytes).has_value());
    out.push_back({*reader->name(i), std::string(bytes.begin(), bytes.end())});
  }
  return out;
}

void write_text(const fs::path& path, const std::string& text) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the archive is built from the file.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(BugReport, EntriesComeInOrderWithTheirContents) {
  TempDir dir;
  write_text(dir.path / "session-A.jsonl", "{\"ev\":\"session\"}\n");
  write_text(dir.path / "session-A-part2.jsonl", "{\"ev\":\"exit\"}\n");
  core::json::Value env{core::json::Value::Object{}};
  env.insert("app", "Velmora Zizuvora");
  env.insert("recordings",
             core::json::Value(core::json::Value::Array{core::json::Value("session-A.jsonl")}));
  // Extras carry raw bytes and their own entry names. They are expected after the recordings and
  // at the archive's root, not under "recordings/".
  const std::vector<BugReportExtra> extras{{"project.kinu", {'P', 'K'}}, {"frame1.png", {1, 2, 3}}};
  const auto zip = dir.path / "report.zip";
  ASSERT_TRUE(bug_report_zip(
      zip, {dir.path / "session-A.jsonl", dir.path / "session-A-part2.jsonl"}, env, extras));
  const std::vector<Entry> expected{
      {"README.txt", std::string(bug_report_readme)},
      {"environment.json",
       "{\n  \"app\": \"Velmora Zizuvora\",\n  \"recordings\": [\n    \"session-A.jsonl\"\n  ]\n}"},
      {"recordings/session-A.jsonl", "{\"ev\":\"session\"}\n"},
      {"recordings/session-A-part2.jsonl", "{\"ev\":\"exit\"}\n"},
      {"project.kinu", "PK"},
      {"frame1.png", "\x01\x02\x03"},
  };
  EXPECT_EQ(entries_of(zip), expected);
  EXPECT_FALSE(fs::exists(dir.path / "report.zip.part"));
  EXPECT_EQ(std::count(bug_report_readme.begin(), bug_report_readme.end(), '\n'), 8);
  // "environment.json" has 16 characters, so adding 20 skips the name and four more characters;
  // the description must start exactly there.
  EXPECT_EQ(bug_report_readme.substr(bug_report_readme.find("environment.json") + 20, 5), "build");
}

TEST(BugReport, ExportingAgainReplacesTheArchive) {
  TempDir dir;
  const auto zip = dir.path / "report.zip";
  ASSERT_TRUE(
      bug_report_zip(zip, {}, core::json::Value{core::json::Value::Object{}}, {{"a.txt", {'a'}}}));
  // The first export held three entries with a.txt. Without extras only the readme and the
  // environment may remain, so a count of 2 shows that nothing was carried over.
  ASSERT_TRUE(bug_report_zip(zip, {}, core::json::Value{core::json::Value::Object{}}, {}));
  const auto entries = entries_of(zip);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1], (Entry{"environment.json", "{}"}));
}

TEST(BugReport, TemporaryNames) {
  EXPECT_EQ(bug_report_temp_path("/d/report.zip"), fs::path("/d/report.zip.part"));
  EXPECT_EQ(bug_report_temp_path("/d/report"), fs::path("/d/report.zip.part"));
}

TEST(BugReport, AVanishedRecordingFailsAndLeavesTheDestinationAndNoTemporary) {
  TempDir dir;
  const auto zip = dir.path / "report.zip";
  // The earlier file need not be a real archive; its text only has to be recognisable afterwards.
  write_text(zip, "earlier");
  auto failed = bug_report_zip(zip, {dir.path / "session-gone.jsonl"},
                               core::json::Value{core::json::Value::Object{}}, {});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, IoError::Kind::Io);
  std::ifstream in(zip);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
  EXPECT_FALSE(fs::exists(dir.path / "report.zip.part"));
}

}  // namespace
}  // namespace kinu::io
