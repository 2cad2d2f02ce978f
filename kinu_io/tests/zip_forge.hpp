// A ZIP writer for tests only: it writes whatever it is told, so archives can lie about their
// sizes, repeat names, announce entries they lack, or hold names no real writer would write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kinu::io::testing {

struct ForgedEntry {
  std::string name;
  std::string data;  // the uncompressed bytes
  bool deflate = false;
  // What the headers claim; the true values when absent.
  std::optional<std::uint32_t> declared_size;
  std::optional<std::uint32_t> declared_crc;
  std::uint16_t flags = 0;  // general-purpose bits (0x0800: the name is UTF-8)
};

inline ForgedEntry forged(std::string name, std::string data, bool deflate = false) {
  ForgedEntry e;
  e.name = std::move(name);
  e.data = std::move(data);
  e.deflate = deflate;
  return e;
}

struct ForgedArchive {
  std::vector<ForgedEntry> entries;
  // The entry counts the end record announces; the true count when absent.
  std::optional<std::uint16_t> announced_entries;
  // A ZIP64 end record announcing this many entries (the plain record then says 0xFFFF).
  std::optional<std::uint64_t> zip64_announced_entries;
};

std::string forge_zip(const ForgedArchive& archive);
void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);
std::string deflate_raw(const std::string& data);

}  // namespace kinu::io::testing
