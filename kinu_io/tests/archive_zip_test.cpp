/*
 * Checks that zip archives written to a file descriptor are well formed, and that the reader copes
 * with them and with damaged or misleading ones. Writing goes through create, add and finish, on a
 * descriptor the test keeps open throughout. The result is then examined through libzip, through
 * the raw bytes or through ZipReader. Forged archives supply what the writer test cases do not:
 * names in another encoding, false entry counts and wrong checksums. The last test runs two
 * readers over one file to show that they share no read position.
 */
#include "archive/zip.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <optional>

#include "temp_dir.hpp"
#include "zip_forge.hpp"

namespace kinu::io {
namespace {

using testing::ForgedArchive;
using testing::ForgedEntry;
using testing::TempDir;

// The span only views the string, so the string must outlive every use of the span.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A failed open is not reported here; it shows only in what the caller does with the descriptor.
UniqueFd open_read(const std::filesystem::path& p) {
  return UniqueFd(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
}

// The source comes from the entry object, so `entry` has to stay alive until the read is finished.
std::string read_all(ZipReader& reader, std::uint64_t index) {
  auto entry = reader.open_entry(index);
  EXPECT_TRUE(entry.has_value());
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(read_to_end(entry->source(), bytes).has_value());
  return std::string(bytes.begin(), bytes.end());
}

TEST(ZipWriter, EntriesCarryTheFixedDateNoAttributesAndTheirMethod) {
  TempDir dir;
  const std::string text(100'000, 'a');  // compresses well
  const std::string png = "\x89PNG not really";
  {
    // O_EXCL requires that the file does not exist yet, which the fresh directory provides. The
    // descriptor is declared before the writer and so is closed after the writer is gone.
    UniqueFd fd(::open((dir / "a.zip").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
    auto writer = ZipWriter::create(fd.get());
    ASSERT_TRUE(writer.has_value()) << writer.error().text;
    // The last argument chooses the method: true gives deflate and false gives store, as the rows
    // below confirm.
    ASSERT_TRUE(writer->add("document.json", bytes_of(text), true));
    ASSERT_TRUE(writer->add("raster/1/0_0.png", bytes_of(png), false));
    ASSERT_TRUE(writer->finish());
  }

  int err = 0;
  // ZIP_CHECKCONS makes libzip apply stricter consistency checks on opening, so a mismatch between
  // local and central headers fails here.
  zip_t* za = zip_open((dir / "a.zip").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  ASSERT_NE(za, nullptr) << err;
  ASSERT_EQ(zip_get_num_entries(za, 0), 2);
  const struct {
    const char* name;
    std::uint16_t method;
    std::size_t size;
  } rows[] = {{"document.json", ZIP_CM_DEFLATE, text.size()},
              {"raster/1/0_0.png", ZIP_CM_STORE, png.size()}};
  for (zip_uint64_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(rows[i].name);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(za, i, 0, &st), 0);
    EXPECT_STREQ(st.name, rows[i].name);
    EXPECT_EQ(st.comp_method, rows[i].method);
    EXPECT_EQ(st.size, rows[i].size);
    // Starting from 99 makes sure that the 0 checked below was put there by the call.
    zip_uint8_t opsys = 99;
    zip_uint32_t attributes = 99;
    ASSERT_EQ(zip_file_get_external_attributes(za, i, 0, &opsys, &attributes), 0);
    EXPECT_EQ(attributes, 0u);
  }
  // Closes the archive without writing anything back, so the raw bytes read next are the writer's
  // own.
  zip_discard(za);

  // The raw headers: date 0x0021 and time 0 in the local and the central records.
  const std::string raw = testing::read_file(dir / "a.zip");
  std::size_t headers = 0;
  for (std::size_t at = raw.find("PK\x03\x04"); at != std::string::npos;
       at = raw.find("PK\x03\x04", at + 1)) {
    // In a local header the time is at offset 10 and the date at 12, both little-endian. 0x0021 is
    // month 1, day 1 of year 0, which means 1 January 1980. The explicit length of 4 is needed
    // because the literal starts with a zero byte.
    EXPECT_EQ(raw.substr(at + 10, 4), std::string("\x00\x00\x21\x00", 4));
    ++headers;
  }
  for (std::size_t at = raw.find("PK\x01\x02"); at != std::string::npos;
       at = raw.find("PK\x01\x02", at + 1)) {
    // The central record has one more two-byte version field in front, so the same four bytes sit
    // at offset 12.
    EXPECT_EQ(raw.substr(at + 12, 4), std::string("\x00\x00\x21\x00", 4));
  }
  // Guards against the loop passing because it found nothing, and against a chance match inside
  // the entry data.
  EXPECT_EQ(headers, 2u);
}

TEST(ZipWriter, ALargeDeflatedEntryReadsBackWithItsChecksum) {
  TempDir dir;
  std::string text;
  // Grows the text at least 12,345 bytes past the threshold. The numbers repeat every 1,001 lines,
  // so the text still compresses to under a quarter, as checked below.
  for (std::size_t i = 0; text.size() < parallel_deflate_min_bytes + 12'345; ++i)
    text += "{\"x\": " + std::to_string(i * 37 % 1001) + "},\n";
  {
    UniqueFd fd(::open((dir / "a.zip").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
    auto writer = ZipWriter::create(fd.get());
    ASSERT_TRUE(writer.has_value()) << writer.error().text;
    ASSERT_TRUE(writer->add("document.json", bytes_of(text), true));
    ASSERT_TRUE(writer->finish());
  }

  int err = 0;
  zip_t* za = zip_open((dir / "a.zip").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  ASSERT_NE(za, nullptr) << err;
  zip_stat_t st;
  ASSERT_EQ(zip_stat_index(za, 0, 0, &st), 0);
  EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
  EXPECT_EQ(st.size, text.size());
  EXPECT_LT(st.comp_size, text.size() / 4);
  // The checksum is computed separately with zlib over the uncompressed text, so an error in how
  // the writer forms it cannot cancel out.
  EXPECT_EQ(st.crc,
            crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
  // libzip compares the checksum when the entry has been read to its end.
  std::string back(text.size() + 1, '\0');
  zip_file_t* file = zip_fopen_index(za, 0, 0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(zip_fread(file, back.data(), back.size()), static_cast<zip_int64_t>(text.size()));
  EXPECT_EQ(zip_fclose(file), 0);
  back.resize(text.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing both large texts.
  EXPECT_TRUE(back == text);
  zip_discard(za);
}

TEST(ZipWriter, WriteErrorIsAnIoFailure) {
  // Linux lets this device be opened for writing but fails each write with "no space left on
  // device".
  UniqueFd fd(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(fd);
  auto writer = ZipWriter::create(fd.get());
  ASSERT_TRUE(writer.has_value()) << writer.error().text;
  const std::string big(100'000, 'x');
  // Adding still succeeds on the full device; the error is expected from finish, so a caller must
  // check that result too.
  ASSERT_TRUE(writer->add("a", bytes_of(big), false));
  auto done = writer->finish();
  ASSERT_FALSE(done.has_value());
  EXPECT_TRUE(done.error().is_io());
  EXPECT_EQ(done.error().to_io_error().kind, IoError::Kind::Io);
  EXPECT_EQ(done.error().system, std::errc::no_space_on_device);
}

TEST(ZipReader, ReadsWhatTheWriterWrote) {
  TempDir dir;
  const std::string a = "hello";
  std::string b(300'000, '\0');
  // Gives the values 0 to 250 in a scrambled order, zero bytes included; index 9, for example,
  // gives 279 % 251 = 28.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 31 % 251);
  {
    UniqueFd fd(::open((dir / "a.zip").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
    auto writer = ZipWriter::create(fd.get());
    ASSERT_TRUE(writer.has_value()) << writer.error().text;
    // One entry is deflated and the other stored, so the reads below cover both methods.
    ASSERT_TRUE(writer->add("a.txt", bytes_of(a), true));
    ASSERT_TRUE(writer->add("b.bin", bytes_of(b), false));
    ASSERT_TRUE(writer->finish());
  }
  auto reader = ZipReader::open(open_read(dir / "a.zip"));
  ASSERT_TRUE(reader.has_value());
  ASSERT_EQ(reader->record_count(), 2u);
  EXPECT_EQ(reader->name(0), "a.txt");
  EXPECT_EQ(reader->declared_size(1), b.size());
  EXPECT_EQ(read_all(*reader, 0), a);
  EXPECT_EQ(read_all(*reader, 1), b);
  EXPECT_EQ(reader->find("b.bin"), 1u);
  // Lookup is case-sensitive, and a name that is absent gives no index rather than an error.
  EXPECT_EQ(reader->find("B.bin"), std::nullopt);
}

TEST(ZipReader, NamesWithoutTheUtf8FlagAreCodePage437) {
  TempDir dir;
  ForgedArchive forged;
  forged.entries.push_back(testing::forged("caf\x82", "x"));  // CP437 é
  forged.entries.push_back(testing::forged("caf\xC3\xA9", "y"));
  // Bit 11 of the flags marks the name as UTF-8. Without it, C3 and A9 would be taken as two
  // separate code page 437 characters.
  forged.entries.back().flags = 0x0800;  // UTF-8 é
  testing::write_file(dir / "n.zip", testing::forge_zip(forged));
  auto reader = ZipReader::open(open_read(dir / "n.zip"));
  ASSERT_TRUE(reader.has_value());
  EXPECT_EQ(reader->name(0), "caf\xC3\xA9");
  EXPECT_EQ(reader->name(1), "caf\xC3\xA9");
  EXPECT_EQ(reader->record_count(), 2u);  // libzip keeps both records of a repeated name
}

// The count is what the archive claims, not what it holds: two entries that announce 60,000 give
// 60,000. It can thus be looked at before any entry is listed.
TEST(ZipReader, AnnouncedEntryCount) {
  TempDir dir;
  struct Row {
    const char* label;
    ForgedArchive archive;
    std::optional<std::uint64_t> expected;
  };
  ForgedArchive two;
  two.entries = {testing::forged("a", "1"), testing::forged("b", "2")};
  ForgedArchive lying = two;
  lying.announced_entries = 60'000;
  ForgedArchive zip64 = two;
  // The plain end record has 16 bits for the count, at most 65,535, so 500,001 can only be
  // announced through the zip64 record.
  zip64.zip64_announced_entries = 500'001;
  const Row rows[] = {
      {"honest", two, 2},
      {"plain record lies", lying, 60'000},
      {"zip64 record", zip64, 500'001},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    testing::write_file(dir / "c.zip", testing::forge_zip(row.archive));
    // The temporary descriptor lives until the end of the full expression, so it is still open
    // while the call reads.
    EXPECT_EQ(announced_entry_count(open_read(dir / "c.zip").get()), row.expected);
  }
  testing::write_file(dir / "junk", std::string(100, 'j'));
  EXPECT_EQ(announced_entry_count(open_read(dir / "junk").get()), std::nullopt);
  testing::write_file(dir / "tiny", "PK");
  // Two bytes are fewer than the 22 of the smallest end record, so the search has to handle a file
  // shorter than what it looks for.
  EXPECT_EQ(announced_entry_count(open_read(dir / "tiny").get()), std::nullopt);
}

TEST(ZipReader, TruncatedArchiveDoesNotOpen) {
  TempDir dir;
  ForgedArchive forged;
  forged.entries = {testing::forged("a", std::string(1000, 'a'))};
  std::string bytes = testing::forge_zip(forged);
  // An archive is located from the end record at its tail, so cutting off the second half removes
  // what opening depends on.
  bytes.resize(bytes.size() / 2);
  testing::write_file(dir / "t.zip", bytes);
  auto reader = ZipReader::open(open_read(dir / "t.zip"));
  ASSERT_FALSE(reader.has_value());
  // The file itself could be read, so the error must count as a bad archive and not as an I/O
  // failure.
  EXPECT_FALSE(reader.error().is_io());
  EXPECT_FALSE(reader.error().text.empty());
}

// A sibling reads by position through a descriptor of its own: reads through the two readers
// interleave without moving each other, it outlives the reader it came from, and a damaged
// entry fails through it with the same text.
TEST(ZipReader, SiblingReadsOnItsOwn) {
  TempDir dir;
  std::string big(200'000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 253);
  ForgedArchive forged;
  forged.entries = {testing::forged("big.bin", big),
                    testing::forged("text.json", std::string(50'000, 'q'), true),
                    testing::forged("bad.bin", "abcdefgh")};
  forged.entries.back().declared_crc = 12345;
  testing::write_file(dir / "s.zip", testing::forge_zip(forged));

  // Held in an optional so that the test can destroy this reader early with reset() while its
  // sibling lives on.
  std::optional<ZipReader> first;
  {
    auto opened = ZipReader::open(open_read(dir / "s.zip"));
    ASSERT_TRUE(opened.has_value());
    first.emplace(std::move(*opened));
  }
  auto sibling = first->open_sibling();
  ASSERT_TRUE(sibling.has_value()) << sibling.error().text;
  ASSERT_EQ(sibling->record_count(), 3u);
  EXPECT_EQ(sibling->name(1), "text.json");

  auto a = first->open_entry(0);
  auto b = sibling->open_entry(0);
  ASSERT_TRUE(a && b);
  std::string from_a, from_b;
  // 200,000 is not a multiple of 7,000, so the last filled piece is a short one of 4,000 bytes.
  // Both readers use this array, and each piece is appended before the next read overwrites it.
  std::uint8_t piece[7'000];
  for (;;) {
    auto got_a = a->source().read(piece);
    ASSERT_TRUE(got_a.has_value());
    from_a.append(reinterpret_cast<const char*>(piece), *got_a);
    auto got_b = b->source().read(piece);
    ASSERT_TRUE(got_b.has_value());
    from_b.append(reinterpret_cast<const char*>(piece), *got_b);
    // Both must report the end in the same round. With a shared file position, each reader would
    // skip what the other had just read.
    if (*got_a == 0 && *got_b == 0) break;
  }
  EXPECT_EQ(from_a, big);
  EXPECT_EQ(from_b, big);

  // Opening the damaged entry works; the wrong checksum comes to light only when the data is read
  // to the end.
  const auto failure_of_bad = [](ZipReader& reader) {
    auto entry = reader.open_entry(2);
    EXPECT_TRUE(entry.has_value());
    std::vector<std::uint8_t> bytes;
    auto read = read_to_end(entry->source(), bytes);
    EXPECT_FALSE(read.has_value());
    return read ? std::string() : read.error().message;
  };
  const std::string bad_text = failure_of_bad(*first);
  // The lambda returns an empty string if the read succeeds, so without this check two wrongly
  // successful reads would compare equal below.
  EXPECT_FALSE(bad_text.empty());
  EXPECT_EQ(failure_of_bad(*sibling), bad_text);

  first.reset();  // the sibling's descriptor is its own
  EXPECT_EQ(read_all(*sibling, 1), std::string(50'000, 'q'));
  // A sibling can itself open another one, even after the reader it came from has been destroyed.
  auto again = sibling->open_sibling();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(read_all(*again, 0), big);
}

}  // namespace
}  // namespace kinu::io
