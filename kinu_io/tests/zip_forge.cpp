/*
 * Builds ZIP archives in memory whose headers may state sizes, checksums and entry counts that
 * differ from the real ones. Each entry's header, name and body go to the output while its
 * directory record gathers in a second string, which follows after the last entry, then the
 * optional ZIP64 records and the end record. Offsets are read from the output's length just before
 * the part they point to is appended, so the order of the appends matters.
 */
#include "zip_forge.hpp"

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kinu::io::testing {
namespace {

// A record's fixed little-endian fields, gathered and then appended in one go: an append per
// byte or per field costs several times as much under the sanitizers, and some archives here
// hold half a million entries.
class Record {
 public:
  Record& put16(std::uint32_t v) { return put(v, 2); }
  Record& put32(std::uint32_t v) { return put(v, 4); }
  Record& put64(std::uint64_t v) { return put(v, 8); }
  void append_to(std::string& out) const { out.append(bytes_, size_); }

 private:
  // Writes the low n bytes, lowest first, so 0x04034b50 becomes 50 4B 03 04. The check comes
  // before the first write, which keeps the buffer from overrunning; the longest record below, the
  // ZIP64 end record, takes 56 bytes.
  Record& put(std::uint64_t v, std::size_t n) {
    if (size_ + n > sizeof bytes_) throw std::logic_error("a record longer than any ZIP record");
    for (std::size_t i = 0; i < n; ++i) bytes_[size_++] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
  // Left uninitialised: only the first size_ bytes are ever appended.
  char bytes_[64];
  std::size_t size_ = 0;
};

// The first of January 1980: month 1 shifted left by 5, plus day 1, with the year counted from
// 1980.
constexpr std::uint16_t dos_date_1980 = 0x0021;

}  // namespace

std::string deflate_raw(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // deflateBound gives enough room to finish in one call, so a result other than Z_STREAM_END is
  // an error.
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string forge_zip(const ForgedArchive& archive) {
  std::string out;
  std::string directory;
  for (const ForgedEntry& e : archive.entries) {
    const std::string deflated = e.deflate ? deflate_raw(e.data) : std::string();
    const std::string& body = e.deflate ? deflated : e.data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
    // The checksum and size describe the uncompressed data. A declared value replaces only what
    // the headers claim; the body and its compressed size stay true.
    const std::uint32_t claimed_crc = e.declared_crc.value_or(crc);
    const std::uint32_t claimed_size =
        e.declared_size.value_or(static_cast<std::uint32_t>(e.data.size()));
    const std::uint16_t method = e.deflate ? 8 : 0;
    const auto offset = static_cast<std::uint32_t>(out.size());

    // The fields the local header and the directory's record share, from the flags to the
    // name's length.
    const auto described = [&](Record record) {
      return record.put16(e.flags)
          .put16(method)
          .put16(0)
          .put16(dos_date_1980)
          .put32(claimed_crc)
          .put32(static_cast<std::uint32_t>(body.size()))
          .put32(claimed_size)
          .put16(static_cast<std::uint32_t>(e.name.size()));
    };
    described(Record().put32(0x04034b50).put16(20)).put16(0).append_to(out);
    out += e.name;
    out += body;

    described(Record().put32(0x02014b50).put16(20).put16(20))
        .put16(0)
        .put16(0)
        .put16(0)
        .put16(0)
        .put32(0)
        .put32(offset)
        .append_to(directory);
    directory += e.name;
  }
  const auto directory_at = static_cast<std::uint32_t>(out.size());
  out += directory;

  // The field has 16 bits, so an unannounced count wraps: 70,000 entries would read as 4,464.
  std::uint16_t count =
      archive.announced_entries.value_or(static_cast<std::uint16_t>(archive.entries.size()));
  // The size field, 44, leaves out the 12 bytes up to its own end: 56 - 12. The locator then
  // points back to record_at, and 0xFFFF in the end record sends readers to the ZIP64 count.
  if (archive.zip64_announced_entries) {
    const auto record_at = static_cast<std::uint64_t>(out.size());
    Record()
        .put32(0x06064b50)
        .put64(44)
        .put16(45)
        .put16(45)
        .put32(0)
        .put32(0)
        .put64(*archive.zip64_announced_entries)
        .put64(*archive.zip64_announced_entries)
        .put64(directory.size())
        .put64(directory_at)
        .append_to(out);
    Record().put32(0x07064b50).put32(0).put64(record_at).put32(1).append_to(out);
    count = 0xFFFF;
  }
  Record()
      .put32(0x06054b50)
      .put16(0)
      .put16(0)
      .put16(count)
      .put16(count)
      .put32(static_cast<std::uint32_t>(directory.size()))
      .put32(directory_at)
      .put16(0)
      .append_to(out);
  return out;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened gives an empty string, not an exception.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace kinu::io::testing
