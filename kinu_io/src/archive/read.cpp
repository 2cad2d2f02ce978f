// Bounded whole-entry and whole-file reads, and generic JSON values.
#include "archive/read.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "archive/fs.hpp"

namespace kinu::io {

namespace {

// The read that tells a full buffer from the end of its source.
constexpr std::size_t end_probe_bytes = 32;
// Growth of a buffer that was not reserved up front.
constexpr std::size_t first_growth_bytes = 8192;

}  // namespace

// The cap counts bytes delivered, so a short read uses up only what it gave and a failed one
// nothing, which lets read_to_end repeat an interrupted read. With a cap of 11 over 20 bytes, a
// 16-byte buffer gets at most 11; once all 11 are out, the next call returns 0 without asking the
// inner source.
std::expected<std::size_t, IoError> CappedSource::read(std::span<std::uint8_t> into) {
  if (left_ == 0 || into.empty()) return 0;
  // Compared in 64 bits before narrowing, so a large cap is not cut short; the result fits because
  // it never exceeds into.size().
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left_, into.size()));
  auto got = inner_.read(into.first(want));
  if (!got) return got;
  left_ -= *got;
  return got;
}

std::expected<std::size_t, IoError> FileSource::read(std::span<std::uint8_t> into) {
  if (into.empty()) return 0;
  errno = 0;
  const std::size_t got = std::fread(into.data(), 1, into.size(), file_);
  // A read that got some bytes before failing returns them. The error indicator stays set, so the
  // next call that gets nothing reports it, as EIO when errno was left at 0.
  if (got == 0 && std::ferror(file_)) {
    const int err = errno != 0 ? errno : EIO;
    // Without this, a repeat after an interruption would take a plain end of file for the old
    // error.
    std::clearerr(file_);
    return std::unexpected(IoError::system(std::error_code(err, std::generic_category())));
  }
  return got;
}

std::expected<std::size_t, IoError> ZipEntrySource::read(std::span<std::uint8_t> into) {
  if (into.empty()) return 0;
  const zip_int64_t got = zip_fread(entry_, into.data(), into.size());
  if (got >= 0) return static_cast<std::size_t>(got);
  zip_error_t* error = zip_file_get_error(entry_);
  if (zip_error_system_type(error) == ZIP_ET_SYS) {
    return std::unexpected(
        IoError::system(std::error_code(zip_error_code_system(error), std::generic_category())));
  }
  // Damaged data (a bad checksum, a broken stream, a premature end) rather than a system error.
  return std::unexpected(IoError::io(std::make_error_code(std::errc::illegal_byte_sequence),
                                     zip_error_strerror(error)));
}

std::expected<std::size_t, IoError> read_to_end(ByteSource& source,
                                                std::vector<std::uint8_t>& buffer) {
  const std::size_t start = buffer.size();
  for (;;) {
    // Also true of an unreserved empty buffer, so its first read goes to the stack and an empty
    // source returns before anything is allocated. A buffer reserved for 100 bytes and filled with
    // 100 arrives here too, and the probe's 0 ends the read without growth.
    if (buffer.size() == buffer.capacity()) {
      std::uint8_t probe[end_probe_bytes];
      auto got = source.read(probe);
      if (!got) {
        if (got.error().code == std::errc::interrupted) continue;
        return std::unexpected(got.error());
      }
      if (*got == 0) return buffer.size() - start;
      if (buffer.capacity() == 0) buffer.reserve(first_growth_bytes);
      buffer.insert(buffer.end(), probe, probe + *got);  // grows by doubling once full
      continue;
    }
    const std::size_t filled = buffer.size();
    buffer.resize(buffer.capacity());
    auto got = source.read(std::span(buffer).subspan(filled));
    // Trimmed before the error is looked at, so the zeros added by the resize never remain as data
    // after a failure or a repeat.
    buffer.resize(filled + (got ? *got : 0));
    if (!got) {
      if (got.error().code == std::errc::interrupted) continue;
      return std::unexpected(got.error());
    }
    if (*got == 0) return buffer.size() - start;
  }
}

std::expected<std::vector<std::uint8_t>, IoError> read_whole_file_bytes(
    const std::filesystem::path& path) {
  // Tested before fopen, which would wait on a named pipe until a writer came.
  if (auto kind = refuse_special_file(path); !kind) return std::unexpected(kind.error());
  struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rbe"));
  if (!file) return std::unexpected(os_error(errno));
  FileSource source(file.get());
  std::vector<std::uint8_t> bytes;
  if (auto read = read_to_end(source, bytes); !read) return std::unexpected(read.error());
  return bytes;
}

std::expected<std::string, IoError> read_whole_file(const std::filesystem::path& path) {
  auto bytes = read_whole_file_bytes(path);
  if (!bytes) return std::unexpected(bytes.error());
  return std::string(bytes->begin(), bytes->end());
}

std::expected<JsonValue, core::json::Error> parse_json_value(std::string_view bytes) {
  return core::json::parse(bytes);
}

// The reference points into `object` or to a null that lives as long as the program, so lookups
// can be chained through absent members. An absent member and an explicit null look the same.
const JsonValue& json_member(const JsonValue& object, std::string_view key) {
  static const JsonValue null_value;
  const JsonValue* member = object.find(key);
  return member ? *member : null_value;
}

}  // namespace kinu::io
