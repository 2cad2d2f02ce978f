/*
 * Reads and writes ZIP archives through libzip, which reaches the bytes by way of sources. A
 * reader opens over a stdio stream, or over a duplicated descriptor read by position, and
 * addresses entries by directory index. A writer registers one source per added entry; the output
 * flows when finish() closes the archive, through a gathering sink to the caller's descriptor.
 * Large deflated entries are compressed earlier, while being added. Ownership follows success:
 * once libzip has accepted a source it frees the state behind it, and until then each error path
 * here must do so.
 */
#include "archive/zip.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <thread>

#include "util/deflate.hpp"

namespace kinu::io {
namespace {

// MS-DOS date and time fields of 1980-01-01 00:00:00: every entry carries them, whenever saved.
constexpr zip_uint16_t fixed_dos_date = 0x0021;
constexpr zip_uint16_t fixed_dos_time = 0x0000;
// Shared by libzip's own compression and the parallel path, so an entry's size does not decide its
// level.
constexpr zip_uint32_t deflate_level = 6;
// libzip hands its output over in 8 KiB pieces; gathered, a 100 MB project is some hundred
// writes instead of ten thousand.
constexpr std::size_t write_buffer_bytes = 1'048'576;
// Size of the stdio buffer that ZipReader::open puts on its stream.
constexpr std::size_t read_buffer_bytes = 8192;

// End-of-central-directory records (APPNOTE 4.3.14 to 4.3.16).
constexpr std::uint32_t eocd_signature = 0x06054b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t zip64_eocd_signature = 0x06064b50;
constexpr std::size_t eocd_bytes = 22;
// The comment length is a 16-bit field, so the end record starts at most 22 + 65,535 = 65,557
// bytes before the end of the file.
constexpr std::size_t max_comment_bytes = 0xFFFF;
constexpr std::size_t zip64_locator_bytes = 20;
constexpr std::size_t zip64_eocd_bytes = 56;
// A plain record holding this value defers to the ZIP64 record, though an archive of exactly
// 65,535 entries may hold it too.
constexpr std::uint16_t count_in_zip64 = 0xFFFF;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened before its shift; as a promoted int, a high byte of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t le64(const std::uint8_t* p) {
  return le32(p) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

// All or nothing: true means n bytes were filled, and reaching the end of the file early counts as
// failure. The descriptor's own offset is neither used nor moved.
bool read_at(int fd, std::uint8_t* into, std::size_t n, off_t offset) {
  std::size_t done = 0;
  while (done < n) {
    // pread may return fewer bytes than asked, so the loop continues behind what has arrived.
    const ssize_t got = ::pread(fd, into + done, n - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// Copies the text out of the error, so it has to run before zip_error_fini. The system code is set
// only for libzip's system-type errors with a nonzero errno, which is what makes is_io() tell a
// refused read from a malformed archive.
ZipFailure failure_of(zip_error_t* error) {
  ZipFailure f;
  f.text = zip_error_strerror(error);
  if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0) {
    f.system = std::error_code(zip_error_code_system(error), std::generic_category());
  }
  return f;
}

ZipFailure failure_of(zip* archive) { return failure_of(zip_get_error(archive)); }

// The commands our read sources answer alike: the error, the end of the source (which owns its
// state), and every command not supported.
template <class State>
zip_int64_t common_source_command(State* source, void* data, zip_uint64_t length,
                                  zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
      // Runs when libzip drops its last reference to the source. Deleting the state also releases
      // what it holds, such as the descriptor of a PositionalSource.
      zip_error_fini(&source->error);
      delete source;
      return 0;
    default: zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

}  // namespace

// The system cause decides the kind: with one the caller gets an Io error carrying the code,
// without one a format error.
IoError ZipFailure::to_io_error() const {
  if (is_io()) return IoError::io(system, text);
  return IoError::format("archive error: " + text);
}

// Searches the file's tail backwards for the end record. An archive of 70,000 entries has 0xFFFF
// in the plain record, so the locator in front of it is followed and 70,000 comes from the ZIP64
// record. If any step of that detour fails, the plain 65,535 is returned.
std::optional<std::uint64_t> announced_entry_count(int fd) {
  struct stat st {};
  // A file shorter than the 22-byte record cannot hold one.
  if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(eocd_bytes)) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::size_t tail_len =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, eocd_bytes + max_comment_bytes));
  const std::uint64_t tail_start = size - tail_len;
  std::vector<std::uint8_t> tail(tail_len);
  if (!read_at(fd, tail.data(), tail_len, static_cast<off_t>(tail_start))) return std::nullopt;

  // The last record whose comment fits before the end of the file.
  for (std::size_t pos = tail_len - eocd_bytes + 1; pos-- > 0;) {
    // In a 1,000-byte file without a comment the first position tried is 978, where the 22 bytes
    // end exactly at the end of the file.
    const std::uint8_t* rec = tail.data() + pos;
    // Signature bytes may also occur in data or in a comment; requiring the declared comment to
    // fit rejects many such chance matches. Bytes left over behind the comment are tolerated.
    if (le32(rec) != eocd_signature || pos + eocd_bytes + le16(rec + 20) > tail_len) continue;
    const std::uint16_t total = le16(rec + 10);
    if (total != count_in_zip64) return total;
    // Positions in the tail become file offsets here, because the locator may lie before the part
    // that was read.
    const std::uint64_t eocd_at = tail_start + pos;
    if (eocd_at < zip64_locator_bytes) return total;
    std::uint8_t locator[zip64_locator_bytes];
    // The locator has a fixed size and stands directly before the plain end record.
    if (!read_at(fd, locator, sizeof locator, static_cast<off_t>(eocd_at - zip64_locator_bytes)) ||
        le32(locator) != zip64_locator_signature) {
      return total;
    }
    // The locator's field at 8 is the file offset of the ZIP64 record, and that record's field at
    // 32 is the total entry count.
    const std::uint64_t record_at = le64(locator + 8);
    std::uint8_t record[zip64_eocd_bytes];
    if (record_at > size - zip64_eocd_bytes ||
        !read_at(fd, record, sizeof record, static_cast<off_t>(record_at)) ||
        le32(record) != zip64_eocd_signature) {
      return total;
    }
    return le64(record + 32);
  }
  return std::nullopt;
}

// Reading

std::expected<ZipReader, ZipFailure> ZipReader::open(UniqueFd fd) {
  // On failure the descriptor still belongs to fd, whose destructor closes it.
  std::FILE* file = ::fdopen(fd.get(), "rb");
  if (file == nullptr)
    return std::unexpected(
        ZipFailure{std::strerror(errno), std::error_code(errno, std::generic_category())});
  // The stream owns the descriptor from here; keeping it in fd as well would close it twice.
  fd.release();
  // setvbuf has to come before the first operation on the stream.
  std::setvbuf(file, nullptr, _IOFBF, read_buffer_bytes);

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  if (source == nullptr) {
    // No source took the stream over, so it is closed by hand.
    std::fclose(file);
    ZipFailure f = failure_of(&error);
    zip_error_fini(&error);
    return std::unexpected(f);
  }
  zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);  // closes the file
    ZipFailure f = failure_of(&error);
    zip_error_fini(&error);
    return std::unexpected(f);
  }
  zip_error_fini(&error);
  // The number is kept for open_sibling() to duplicate; closing it remains the business of the
  // stream inside the source.
  return ZipReader(archive, ::fileno(file));
}

namespace {

// A libzip source over a descriptor of its own, read with pread: it keeps its own position, so
// it shares the file with other readers on other threads.
struct PositionalSource {
  UniqueFd fd;
  std::uint64_t size = 0;
  // Plays the part of the file offset, which duplicated descriptors would otherwise share.
  std::uint64_t at = 0;
  zip_error_t error;
};

zip_int64_t positional_source(void* state, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
  auto* source = static_cast<PositionalSource*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN: source->at = 0; return 0;
    case ZIP_SOURCE_READ: {
      // Clamped to the size taken at opening, so bytes appended later are not seen. A position at
      // or past the end asks for 0 bytes, which libzip reads as the end of the source.
      const auto want = static_cast<std::size_t>(
          std::min<std::uint64_t>(length, source->size - std::min(source->at, source->size)));
      ssize_t got = 0;
      do {
        got = ::pread(source->fd.get(), data, want, static_cast<off_t>(source->at));
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        zip_error_set(&source->error, ZIP_ER_READ, errno);
        return -1;
      }
      source->at += static_cast<std::uint64_t>(got);
      return got;
    }
    case ZIP_SOURCE_CLOSE: return 0;
    // libzip needs the size to look for the directory from the end of the file.
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->size = source->size;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t to =
          zip_source_seek_compute_offset(source->at, source->size, data, length, &source->error);
      if (to < 0) return -1;
      source->at = static_cast<std::uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(source->at);
    // SEEK and TELL must be announced, since libzip opens an archive only from a seekable source.
    // The -1 ends the argument list.
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, -1);
    default: return common_source_command(source, data, length, command);
  }
}

}  // namespace

std::expected<ZipReader, ZipFailure> ZipReader::open_sibling() const {
  // Called within the return statement, so errno is read before the destructor of fd can change
  // it.
  const auto system_failure = [] {
    return std::unexpected(
        ZipFailure{std::strerror(errno), std::error_code(errno, std::generic_category())});
  };
  // The duplicate shares its file offset with the original, which does no harm because this source
  // reads with pread alone.
  UniqueFd fd(::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
  if (!fd) return system_failure();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return system_failure();
  // The braces fill the members in declaration order; reordering PositionalSource means changing
  // this line.
  auto* state = new PositionalSource{std::move(fd), static_cast<std::uint64_t>(st.st_size), 0, {}};
  zip_error_init(&state->error);

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(positional_source, state, &error);
  if (source == nullptr) {
    // The state has no source yet, so its error and memory are released here rather than by
    // ZIP_SOURCE_FREE.
    zip_error_fini(&state->error);
    delete state;
    ZipFailure f = failure_of(&error);
    zip_error_fini(&error);
    return std::unexpected(f);
  }
  zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);  // frees the state and closes its descriptor
    ZipFailure f = failure_of(&error);
    zip_error_fini(&error);
    return std::unexpected(f);
  }
  zip_error_fini(&error);
  // The source owns the state now, and the descriptor number stays valid as long as the archive
  // does.
  const int own = state->fd.get();
  return ZipReader(archive, own);
}

// The source is left with a null archive, which its destructor skips, so the archive is discarded
// once.
ZipReader::ZipReader(ZipReader&& other) noexcept : archive_(other.archive_), fd_(other.fd_) {
  other.archive_ = nullptr;
  other.fd_ = -1;
}

ZipReader& ZipReader::operator=(ZipReader&& other) noexcept {
  if (this != &other) {
    // The archive held so far goes first, and its source and descriptor with it.
    if (archive_) zip_discard(archive_);
    archive_ = other.archive_;
    fd_ = other.fd_;
    other.archive_ = nullptr;
    other.fd_ = -1;
  }
  return *this;
}

ZipReader::~ZipReader() {
  if (archive_) zip_discard(archive_);
}

std::uint64_t ZipReader::record_count() const {
  const zip_int64_t n = zip_get_num_entries(archive_, 0);
  // libzip answers -1 for a null archive, as a moved-from reader holds; that reads as no records.
  return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

std::expected<std::string, ZipFailure> ZipReader::name(std::uint64_t index) const {
  const char* name = zip_get_name(archive_, index, ZIP_FL_ENC_STRICT);
  if (name == nullptr) return std::unexpected(failure_of(archive_));
  // The text belongs to the archive, hence the copy.
  return std::string(name);
}

std::expected<std::uint64_t, ZipFailure> ZipReader::declared_size(std::uint64_t index) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_, index, 0, &st) != 0) return std::unexpected(failure_of(archive_));
  // libzip marks which stat fields it filled in; without the mark the size would be meaningless.
  // The empty system code makes this a format error.
  if ((st.valid & ZIP_STAT_SIZE) == 0) return std::unexpected(ZipFailure{"entry size unknown", {}});
  return st.size;
}

std::optional<std::uint64_t> ZipReader::find(std::string_view name) const {
  // libzip wants a terminated string, which a string_view does not promise.
  const std::string text(name);
  const zip_int64_t index = zip_name_locate(archive_, text.c_str(), ZIP_FL_ENC_STRICT);
  if (index < 0) return std::nullopt;
  return static_cast<std::uint64_t>(index);
}

std::expected<ZipReader::Entry, ZipFailure> ZipReader::open_entry(std::uint64_t index) const {
  zip_file* file = zip_fopen_index(archive_, index, 0);
  if (file == nullptr) return std::unexpected(failure_of(archive_));
  return Entry(file);
}

ZipReader::Entry::~Entry() {
  if (file_) zip_fclose(file_);
}

// Writing

// The libzip source that writes the archive to the caller's descriptor through one buffer.
// libzip writes each local header, its data, then seeks back to complete the header.
struct ZipWriter::Sink {
  // Borrowed from the caller: the destructor leaves it open.
  int fd = -1;
  std::uint64_t file_pos = 0;  // where the descriptor stands
  std::uint64_t end_pos = 0;   // the length written so far
  std::vector<std::uint8_t> buffer;
  zip_error_t error;

  Sink() {
    // write() flushes before the buffer would pass this size, so it never reallocates.
    buffer.reserve(write_buffer_bytes);
    zip_error_init(&error);
  }
  ~Sink() { zip_error_fini(&error); }

  // The logical position: buffered bytes count as written although the descriptor has not seen
  // them.
  std::uint64_t position() const { return file_pos + buffer.size(); }

  // Records the error for a later ZIP_SOURCE_ERROR and returns false, so that callers can fail in
  // one statement.
  bool fail(int zip_code, int err) {
    zip_error_set(&error, zip_code, err);
    return false;
  }

  bool flush() {
    auto ok = write_all(fd, buffer);
    if (!ok) return fail(ZIP_ER_WRITE, ok.error().code.value());
    file_pos += buffer.size();
    buffer.clear();
    return true;
  }

  // With 1,048,000 bytes gathered, a piece of 8,192 would exceed 1,048,576, so the buffer is
  // flushed and the piece starts a new one. After such a flush, a piece at least as large as the
  // buffer goes straight to the descriptor.
  bool write(const std::uint8_t* data, std::size_t len) {
    if (buffer.size() + len > write_buffer_bytes) {
      if (!flush()) return false;
      if (len >= write_buffer_bytes) {
        auto ok = write_all(fd, std::span(data, len));
        if (!ok) return fail(ZIP_ER_WRITE, ok.error().code.value());
        file_pos += len;
        end_pos = std::max(end_pos, file_pos);
        return true;
      }
    }
    buffer.insert(buffer.end(), data, data + len);
    // A maximum, because rewriting an earlier header must not shorten the length: after 1,000
    // bytes, 30 written again at 0 leave it at 1,000.
    end_pos = std::max(end_pos, position());
    return true;
  }

  bool seek(std::uint64_t to) {
    // Gathered bytes belong at the old position, so they must leave before the descriptor moves.
    if (!flush()) return false;
    if (::lseek(fd, static_cast<off_t>(to), SEEK_SET) < 0) return fail(ZIP_ER_SEEK, errno);
    file_pos = to;
    return true;
  }

  static zip_int64_t callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd);
};

zip_int64_t ZipWriter::Sink::callback(void* user, void* data, zip_uint64_t len,
                                      zip_source_cmd_t cmd) {
  auto* sink = static_cast<Sink*>(user);
  switch (cmd) {
    // Announces the writing commands as supported; the reading ones are refused in the default
    // case.
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT:
      // A new archive: libzip reads a failed read of a missing file as "nothing to open".
      zip_error_set(&sink->error, ZIP_ER_READ, ENOENT);
      return -1;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&sink->error, data, len);
    case ZIP_SOURCE_FREE: delete sink; return 0;
    case ZIP_SOURCE_BEGIN_WRITE: return sink->seek(0) ? 0 : -1;
    case ZIP_SOURCE_WRITE:
      return sink->write(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(len))
                 ? static_cast<zip_int64_t>(len)
                 : -1;
    case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(sink->position());
    case ZIP_SOURCE_SEEK_WRITE: {
      auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &sink->error);
      if (args == nullptr) return -1;
      // Offsets are relative to the logical position. With 5,000 bytes flushed and 200 gathered,
      // SEEK_CUR with -100 leads to 5,100.
      const auto pos = static_cast<zip_int64_t>(sink->position());
      zip_int64_t to = args->offset;
      if (args->whence == SEEK_CUR) to += pos;
      if (args->whence == SEEK_END) to += static_cast<zip_int64_t>(sink->end_pos);
      if (to < 0) {
        zip_error_set(&sink->error, ZIP_ER_INVAL, 0);
        return -1;
      }
      return sink->seek(static_cast<std::uint64_t>(to)) ? 0 : -1;
    }
    // Hands over the last partly filled buffer; without it the end of the archive would be lost.
    case ZIP_SOURCE_COMMIT_WRITE: return sink->flush() ? 0 : -1;
    // Drops gathered bytes; those already flushed remain in the caller's file.
    case ZIP_SOURCE_ROLLBACK_WRITE: sink->buffer.clear(); return 0;
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_REMOVE:
    default: zip_error_set(&sink->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

std::expected<ZipWriter, ZipFailure> ZipWriter::create(int fd) {
  auto* sink = new Sink;
  sink->fd = fd;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(&Sink::callback, sink, &error);
  if (source == nullptr) {
    // Without a source nothing else would free the sink.
    delete sink;
    ZipFailure f = failure_of(&error);
    zip_error_fini(&error);
    return std::unexpected(f);
  }
  zip* archive = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    zip_source_free(source);  // frees the sink
    ZipFailure f = failure_of(&error);
    zip_error_fini(&error);
    return std::unexpected(f);
  }
  zip_error_fini(&error);
  return ZipWriter(archive);
}

ZipWriter::ZipWriter(ZipWriter&& other) noexcept : archive_(other.archive_) {
  other.archive_ = nullptr;
}

ZipWriter::~ZipWriter() {
  // zip_discard writes none of the added entries and frees their sources and the sink.
  if (archive_) zip_discard(archive_);
}

namespace {

// An entry compressed before it is added: libzip copies the stream as it is, since its method is
// the entry's, and takes the sizes and checksum from the stat.
struct DeflatedSource {
  // Owned here, so an entry compressed in advance does not depend on the caller's bytes any more.
  DeflatedBytes deflated;
  std::uint64_t size = 0;  // before compression
  std::size_t at = 0;
  zip_error_t error;
};

zip_int64_t deflated_source(void* state, void* data, zip_uint64_t length,
                            zip_source_cmd_t command) {
  auto* source = static_cast<DeflatedSource*>(state);
  switch (command) {
    // Rewinds, so each opening delivers the stream from its start.
    case ZIP_SOURCE_OPEN: source->at = 0; return 0;
    case ZIP_SOURCE_READ: {
      // At the end the remainder is 0, and the 0 returned tells libzip the data is complete.
      const std::size_t n =
          std::min(static_cast<std::size_t>(length), source->deflated.data.size() - source->at);
      std::memcpy(data, source->deflated.data.data() + source->at, n);
      source->at += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      // Both sizes are needed: size is the length before compression, comp_size that of the stream
      // READ delivers. Reporting DEFLATE as the method keeps libzip from compressing the stream a
      // second time.
      st->size = source->size;
      st->comp_size = source->deflated.data.size();
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = source->deflated.crc32;
      st->encryption_method = ZIP_EM_NONE;
      st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                   ZIP_STAT_ENCRYPTION_METHOD;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return common_source_command(source, data, length, command);
  }
}

// The source of an entry: large ones deflated here on every core, the rest by libzip as it
// writes them.
zip_source_t* entry_source(zip* archive, std::span<const std::uint8_t> bytes, bool deflate) {
  // The final 0 tells libzip not to free the buffer; it refers to the caller's bytes without
  // copying them, which is why they must outlive finish().
  if (!deflate || bytes.size() < parallel_deflate_min_bytes)
    return zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  // hardware_concurrency() may return 0 when the number is unknown, so at least one thread is
  // requested.
  auto deflated =
      deflate_in_pieces(bytes, deflate_level, std::max(1u, std::thread::hardware_concurrency()));
  if (!deflated) {
    // Placed in the archive's error, because add() takes the reason for a null source from there.
    zip_error_set(zip_get_error(archive), ZIP_ER_MEMORY, 0);
    return nullptr;
  }
  auto* state = new DeflatedSource{std::move(*deflated), bytes.size(), 0, {}};
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function(archive, deflated_source, state);
  if (source == nullptr) {
    zip_error_fini(&state->error);
    delete state;
  }
  return source;
}

}  // namespace

std::expected<void, ZipFailure> ZipWriter::add(std::string_view name,
                                               std::span<const std::uint8_t> bytes, bool deflate) {
  zip_source_t* source = entry_source(archive_, bytes, deflate);
  if (source == nullptr) return std::unexpected(failure_of(archive_));
  const std::string name_text(name);
  const zip_int64_t index = zip_file_add(archive_, name_text.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // zip_file_add takes the source over only on success, so a refused one, for example under a
    // name already present, is freed here.
    zip_source_free(source);
    return std::unexpected(failure_of(archive_));
  }
  const auto at = static_cast<zip_uint64_t>(index);
  // Date and attributes are fixed so that an entry's metadata depends neither on the clock nor on
  // the host system.
  const bool set = zip_set_file_compression(archive_, at, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                            deflate ? deflate_level : 0) == 0 &&
                   zip_file_set_dostime(archive_, at, fixed_dos_time, fixed_dos_date, 0) == 0 &&
                   zip_file_set_external_attributes(archive_, at, 0, ZIP_OPSYS_DOS, 0) == 0;
  if (!set) return std::unexpected(failure_of(archive_));
  return {};
}

std::expected<void, ZipFailure> ZipWriter::finish() {
  // The entries' sources are read and the smaller ones deflated inside this call, so compression
  // and disk errors of those entries surface here and not in add().
  if (zip_close(archive_) != 0) {
    ZipFailure f = failure_of(archive_);
    // A failed close still writes nothing more; the archive is dropped in the destructor.
    return std::unexpected(f);
  }
  // Null also keeps the destructor from discarding a freed archive.
  archive_ = nullptr;  // zip_close freed it, and the sink with it
  return {};
}

}  // namespace kinu::io
