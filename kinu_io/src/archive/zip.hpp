// ZIP archives over libzip, with the checks libzip leaves to its caller: the entry count an end
// record announces (read before libzip parses the directory), names decoded by the format's
// rule, reads bounded by a limit, and entries written with a fixed date and no attributes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "archive/read.hpp"
#include "archive/fs.hpp"

struct zip;

namespace kinu::io {

// A failure of the ZIP library: its text, and the system error when the cause was one (a read
// or write the system refused) rather than the archive's contents.
struct ZipFailure {
  std::string text;
  std::error_code system;

  bool is_io() const { return static_cast<bool>(system); }
  IoError to_io_error() const;  // Io with the system error, or Invalid "archive error: {}"
};

// The number of entries the archive's end record announces (the ZIP64 record's when the plain
// one defers to it), read from the file's tail without reading the directory; none when no end
// record is found, which leaves the verdict to the ZIP reader.
std::optional<std::uint64_t> announced_entry_count(int fd);

// An archive opened for reading. Entries are addressed by their index in the central directory.
class ZipReader {
 public:
  // Takes the descriptor over (also on failure).
  static std::expected<ZipReader, ZipFailure> open(UniqueFd fd);
  // A second reader of the same file, through a descriptor of its own that reads by position,
  // so that each of the two may read entries on its own thread. Its directory is read again:
  // the indices agree while the file is unchanged.
  std::expected<ZipReader, ZipFailure> open_sibling() const;
  ZipReader(ZipReader&& other) noexcept;
  ZipReader& operator=(ZipReader&& other) noexcept;
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;
  ~ZipReader();

  // Records of the central directory, duplicates included.
  std::uint64_t record_count() const;
  // The name as UTF-8: names not flagged as UTF-8 are decoded from code page 437.
  std::expected<std::string, ZipFailure> name(std::uint64_t index) const;
  // The uncompressed size the directory declares.
  std::expected<std::uint64_t, ZipFailure> declared_size(std::uint64_t index) const;

  // The first entry with exactly that name (as name() gives it).
  std::optional<std::uint64_t> find(std::string_view name) const;

  // An entry open for reading its uncompressed bytes; libzip checks its CRC-32 at the end.
  class Entry {
   public:
    Entry(Entry&& other) noexcept : file_(other.file_), source_(other.file_) {
      other.file_ = nullptr;
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    Entry& operator=(Entry&&) = delete;
    ~Entry();
    ByteSource& source() { return source_; }

   private:
    friend class ZipReader;
    explicit Entry(zip_file* file) : file_(file), source_(file) {}
    zip_file* file_;
    ZipEntrySource source_;
  };
  std::expected<Entry, ZipFailure> open_entry(std::uint64_t index) const;

 private:
  ZipReader(zip* archive, int fd) : archive_(archive), fd_(fd) {}
  zip* archive_;
  int fd_;  // the file's descriptor, owned by the archive's source
};

// Writes an archive to an open descriptor through a buffer of 8192 bytes. libzip writes the
// archive when it is finished, so the bytes of every added entry must stay alive and unchanged
// until finish() returns.
// Deflated entries from this size are compressed on every core as they are added.
inline constexpr std::size_t parallel_deflate_min_bytes = 4'194'304;  // 4 MiB

class ZipWriter {
 public:
  // The descriptor stays the caller's; it must be open for writing at its start.
  static std::expected<ZipWriter, ZipFailure> create(int fd);
  ZipWriter(ZipWriter&& other) noexcept;
  ZipWriter& operator=(ZipWriter&&) = delete;
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  // Drops an unfinished archive without writing it.
  ~ZipWriter();

  // Adds a file entry dated 1980-01-01 00:00:00 with no attributes, DEFLATE level 6 or stored.
  // The bytes must stay until finish(), unless deflated here (from parallel_deflate_min_bytes).
  std::expected<void, ZipFailure> add(std::string_view name, std::span<const std::uint8_t> bytes,
                                      bool deflate);
  // Writes every entry and the central directory, then flushes the buffer (no sync).
  std::expected<void, ZipFailure> finish();

 private:
  struct Sink;  // owned by the libzip source of the archive
  explicit ZipWriter(zip* archive) : archive_(archive) {}
  zip* archive_;
};

}  // namespace kinu::io
