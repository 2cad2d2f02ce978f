/*
 * Checks that read_to_end drains a byte source into a vector and that parse_json_value turns text
 * into a generic value. The same reading function runs over a scripted in-memory source, a capped
 * wrapper, a stdio file and a zip entry, and the tests compare the returned count as well as the
 * bytes. A source keeps its own position, so a second read through it goes on where the first
 * stopped. The JSON test covers lookups, repeated keys, the nesting limit and the exact error
 * texts.
 */
#include "archive/read.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <deque>
#include <string>

namespace kinu::io {
namespace {

// Hands out its bytes in pieces of at most `piece` bytes, with scripted failures in between.
class ScriptedSource final : public ByteSource {
 public:
  ScriptedSource(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  // Must be in ascending order of read number, because only the front entry is compared with the
  // current read.
  std::deque<std::pair<std::size_t, IoError>> failures;  // (read number, error)
  // Counts failed calls too, so the numbers in `failures` refer to calls, not to pieces delivered.
  std::size_t reads = 0;

  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> into) override {
    const std::size_t n = reads++;
    if (!failures.empty() && failures.front().first == n) {
      IoError e = failures.front().second;
      failures.pop_front();
      return std::unexpected(e);
    }
    // Once the bytes run out this is 0, which stands for the end. Ten bytes in pieces of 3 come
    // out as 3, 3, 3, 1 and then 0.
    const std::size_t k = std::min({into.size(), piece_, bytes_.size() - at_});
    std::memcpy(into.data(), bytes_.data() + at_, k);
    at_ += k;
    return k;
  }

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

std::string text_of(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  // The period of 23 does not divide the piece sizes used here (1000 leaves 11, 4096 leaves 2), so
  // a lost or repeated piece shifts the letters and shows in the comparison.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

TEST(ReadToEnd, ReservedBufferIsFilledInPlace) {
  const std::string bytes = pattern(100'000);
  ScriptedSource source(bytes, 4096);
  std::vector<std::uint8_t> buffer;
  buffer.reserve(bytes.size());
  const std::uint8_t* before = buffer.data();
  // An expected equals a plain number only when it holds that value, so this checks success and
  // count together.
  EXPECT_EQ(read_to_end(source, buffer), bytes.size());
  // The same address means the vector never reallocated, even though the end still had to be
  // detected with the buffer exactly full.
  EXPECT_EQ(buffer.data(), before);
  EXPECT_EQ(text_of(buffer), bytes);
}

TEST(ReadToEnd, EmptySourceAllocatesNothingAndAppendsAfterExistingBytes) {
  ScriptedSource empty("", 10);
  std::vector<std::uint8_t> buffer;
  EXPECT_EQ(read_to_end(empty, buffer), 0u);
  EXPECT_EQ(buffer.capacity(), 0u);

  ScriptedSource more(pattern(50'000), 777);
  std::vector<std::uint8_t> grown = {'x', 'y'};
  EXPECT_EQ(read_to_end(more, grown), 50'000u);
  EXPECT_EQ(text_of(grown), "xy" + pattern(50'000));
}

TEST(ReadToEnd, InterruptedReadsRepeatOtherErrorsStop) {
  ScriptedSource source(pattern(30'000), 1000);
  source.failures.push_back({0, IoError::system(std::make_error_code(std::errc::interrupted))});
  // Call 0 fails before any data and call 5 in the middle. A failing call leaves the source's
  // position alone, so the repeated read gets the bytes that were due.
  source.failures.push_back({5, IoError::system(std::make_error_code(std::errc::interrupted))});
  std::vector<std::uint8_t> buffer;
  EXPECT_EQ(read_to_end(source, buffer), 30'000u);
  EXPECT_EQ(text_of(buffer), pattern(30'000));

  ScriptedSource failing(pattern(30'000), 1000);
  // Calls 0 to 2 succeed, so at most 3,000 bytes arrive before the error.
  failing.failures.push_back({3, IoError::system(std::make_error_code(std::errc::io_error))});
  std::vector<std::uint8_t> partial;
  const auto result = read_to_end(failing, partial);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, std::errc::io_error);
  EXPECT_FALSE(partial.empty());  // what came before the error stays for the caller to drop
}

// The cap ends the data without an error. A caller with a limit of 10 therefore caps at 11 and
// takes a count of 11 as too long, whatever the real length is.
TEST(ReadToEnd, CapLooksLikeTheEnd) {
  struct Case {
    const char* name;
    std::size_t length;
    std::uint64_t cap;
    std::size_t expected;
  };
  const Case cases[] = {
      {"shorter than the cap", 10, 11, 10},
      {"exactly the limit, capped at limit + 1", 10, 11, 10},
      {"one past the limit shows as limit + 1", 11, 11, 11},
      {"far past the limit", 1'000'000, 11, 11},
      {"cap of zero", 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pieces of 3 do not divide the cap of 11, so the last piece has to be cut: 3, 3, 3, 2.
    ScriptedSource inner(pattern(c.length), 3);
    CappedSource capped(inner, c.cap);
    std::vector<std::uint8_t> buffer;
    EXPECT_EQ(read_to_end(capped, buffer), c.expected);
    EXPECT_EQ(text_of(buffer), pattern(c.length).substr(0, c.expected));
  }
}

TEST(ReadToEnd, FileSourceReadsTheWholeFile) {
  const auto path = std::filesystem::path(::testing::TempDir()) / "kinu_read_to_end.bin";
  const std::string bytes = pattern(70'000);
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  FileSource source(f);
  std::vector<std::uint8_t> buffer;
  EXPECT_EQ(read_to_end(source, buffer), bytes.size());
  std::fclose(f);
  EXPECT_EQ(text_of(buffer), bytes);
  std::filesystem::remove(path);
}

TEST(ReadToEnd, ZipEntrySourceDecompresses) {
  const auto path = std::filesystem::path(::testing::TempDir()) / "kinu_read_to_end.zip";
  std::filesystem::remove(path);
  const std::string bytes = pattern(200'000);
  int err = 0;
  zip_t* out = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(out, nullptr);
  // The final 0 leaves the buffer owned by the test. libzip reads it during zip_close, so `bytes`
  // must stay alive until then.
  zip_source_t* src = zip_source_buffer(out, bytes.data(), bytes.size(), 0);
  ASSERT_GE(zip_file_add(out, "document.json", src, ZIP_FL_OVERWRITE), 0);
  ASSERT_EQ(zip_close(out), 0);

  zip_t* in = zip_open(path.c_str(), ZIP_RDONLY, &err);
  ASSERT_NE(in, nullptr);
  zip_file_t* entry = zip_fopen(in, "document.json", 0);
  ASSERT_NE(entry, nullptr);
  ZipEntrySource source(entry);
  CappedSource capped(source, 1000);
  std::vector<std::uint8_t> head;
  EXPECT_EQ(read_to_end(capped, head), 1000u);
  std::vector<std::uint8_t> rest;
  // The capped wrapper took its 1,000 bytes from this same source, so 199,000 remain and nothing
  // may have been read ahead and lost.
  EXPECT_EQ(read_to_end(source, rest), bytes.size() - 1000);
  zip_fclose(entry);
  zip_close(in);
  EXPECT_EQ(text_of(head) + text_of(rest), bytes);
  std::filesystem::remove(path);
}

TEST(ParseJsonValue, GenericValues) {
  const auto v =
      parse_json_value(R"({"b":1,"a":18446744073709551615,"b":-1,"c":1.5,"d":[null,true,"x"]} )");
  ASSERT_TRUE(v) << v.error().text();
  // The largest unsigned 64-bit value fits neither a signed integer nor a double exactly, so it
  // shows that integers keep their full range.
  EXPECT_EQ(json_member(*v, "a").as_unsigned(), 18446744073709551615ull);
  EXPECT_EQ(json_member(*v, "b").as_negative(), -1);  // the later of repeated keys
  EXPECT_EQ(json_member(*v, "c").kind(), core::json::Kind::floating);
  EXPECT_EQ(json_member(*v, "d").as_array().size(), 3u);
  EXPECT_TRUE(json_member(*v, "missing").is_null());
  // A lookup in something that is not an object also gives null, so lookups can be chained without
  // checks between them.
  EXPECT_TRUE(json_member(json_member(*v, "a"), "x").is_null());
  // The text has five members, but the repeated "b" counts once. The first member is "a" although
  // the text starts with "b".
  ASSERT_EQ(v->as_object().size(), 4u);
  EXPECT_EQ(v->as_object().front().key, "a");

  // 127 nested arrays are the deepest accepted; below, the 128th opening bracket is refused at its
  // own column.
  EXPECT_TRUE(parse_json_value(std::string(127, '[') + std::string(127, ']')));
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {std::string(128, '[') + std::string(128, ']'),
       "recursion limit exceeded at line 1 column 128"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const auto failed = parse_json_value(c.text);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), c.error);
  }
}

}  // namespace
}  // namespace kinu::io
