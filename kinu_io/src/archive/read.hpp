// Reading of project archives and imported files: whole-entry and whole-file reads, each
// bounded by its caller, and generic JSON values for the export checks.
//
// The rest of the archive module lives in its own files:
//   format ..... entry names, tile names, limits, problem and note texts
//   zip ........ ZIP reading and writing over libzip, with our own checks
//   fs ......... the POSIX file layer and replacing a file with a backup
//   fault ...... the KINU_FAULT_INJECT checkpoints
//   open ....... opening a project
//   save ....... the verified save
//   backup ..... format backups
//   recovery ... the data folder, recovery copies and their locks
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "json.hpp"
#include "util/util.hpp"

struct zip_file;

namespace kinu::io {

// Byte sources and the bounded read

// Yields the bytes of an entry or a file in pieces; a read of 0 bytes means the end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills at most `into.size()` bytes; fails with the source's I/O error.
  virtual std::expected<std::size_t, IoError> read(std::span<std::uint8_t> into) = 0;
};

// Ends after `cap` bytes as if the data ended there. A caller that must know whether a source
// is longer than its limit caps it at limit + 1: a read of limit + 1 bytes proves it.
class CappedSource final : public ByteSource {
 public:
  CappedSource(ByteSource& inner, std::uint64_t cap) : inner_(inner), left_(cap) {}
  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> into) override;

 private:
  ByteSource& inner_;
  std::uint64_t left_;
};

// An open file, read from its current position; the caller keeps it open and closes it.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> into) override;

 private:
  std::FILE* file_;
};

// An open entry of a ZIP archive, decompressed; the caller closes it.
class ZipEntrySource final : public ByteSource {
 public:
  explicit ZipEntrySource(zip_file* entry) : entry_(entry) {}
  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> into) override;

 private:
  zip_file* entry_;
};

// Appends everything the source yields to `buffer` and returns how many bytes it appended.
// A buffer reserved for the exact size is filled without reallocation (one small extra read
// finds the end), and an empty source allocates nothing. Interrupted reads are repeated;
// any other error ends the read, leaving what was appended so far.
std::expected<std::size_t, IoError> read_to_end(ByteSource& source,
                                                std::vector<std::uint8_t>& buffer);

// The whole file, whatever its size; a folder, a named pipe, a device or a socket, and a file
// that cannot be read fail.
std::expected<std::string, IoError> read_whole_file(const std::filesystem::path& path);
std::expected<std::vector<std::uint8_t>, IoError> read_whole_file_bytes(
    const std::filesystem::path& path);

// Generic JSON values

// Null, boolean, unsigned or signed 64-bit integer or 64-bit float, text, array, or object
// with its keys in byte order (the last of repeated keys kept).
using JsonValue = core::json::Value;

// One whole text: nesting up to 127 levels, only white space after the value.
std::expected<JsonValue, core::json::Error> parse_json_value(std::string_view bytes);

// The member `key` of an object; null when there is none or the value is no object.
const JsonValue& json_member(const JsonValue& object, std::string_view key);

}  // namespace kinu::io
