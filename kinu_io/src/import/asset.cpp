// Asset import: the bounded read, the routing by extension, image signatures, and the image
// and sound checks.
#include "import/asset.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

#include "archive/fs.hpp"
#include "audio_decode.hpp"
#include "render.hpp"
#include "text.hpp"
#include "util/util.hpp"

namespace kinu::io {

namespace {

// Read at a time past the reported length, where only a file that grew has anything.
constexpr std::size_t growth_probe_bytes = 65'536;
constexpr std::string_view unnamed_asset = "Imported";

// The file name, or none for "." and "..", which name folders.
std::optional<std::string> name_of(const std::filesystem::path& path) {
  const std::string name = file_name_text(path);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

// The image format a file's first bytes show: accepted with the asset's extension, or refused
// under the format's name.
struct Signature {
  std::string_view prefix;
  std::size_t skip;  // bytes of any value between the prefix and the suffix
  std::string_view suffix;
  std::string_view accepted_ext;  // empty for a refused format
  std::string_view refused_name;
};

// read(2), tried again when a signal interrupts it.
ssize_t read_some(int fd, void* out, std::size_t want) {
  for (;;) {
    const ssize_t n = ::read(fd, out, want);
    if (n >= 0 || errno != EINTR) return n;
  }
}

using namespace std::string_view_literals;

// Tried in this order, the first match deciding; a signature matches only a file at least as
// long as it.
constexpr Signature signatures[] = {
    {"\x89PNG\r\n\x1A\n"sv, 0, ""sv, "png"sv, ""sv},
    {"\xFF\xD8\xFF"sv, 0, ""sv, "jpg"sv, ""sv},
    {"GIF89a"sv, 0, ""sv, "gif"sv, ""sv},
    {"GIF87a"sv, 0, ""sv, "gif"sv, ""sv},
    {"RIFF"sv, 4, "WEBP"sv, "webp"sv, ""sv},
    {"MM\x00*"sv, 0, ""sv, ""sv, "Tiff"sv},
    {"II*\x00"sv, 0, ""sv, ""sv, "Tiff"sv},
    {"DDS "sv, 0, ""sv, ""sv, "Dds"sv},
    {"BM"sv, 0, ""sv, ""sv, "Bmp"sv},
    {"\x00\x00\x01\x00"sv, 0, ""sv, ""sv, "Ico"sv},
    {"#?RADIANCE"sv, 0, ""sv, ""sv, "Hdr"sv},
    {"\x00\x00"sv, 2, "ftypavif"sv, ""sv, "Avif"sv},
    {"v/1\x01"sv, 0, ""sv, ""sv, "OpenExr"sv},
    {"qoif"sv, 0, ""sv, ""sv, "Qoi"sv},
    {"P1"sv, 0, ""sv, ""sv, "Pnm"sv},
    {"P2"sv, 0, ""sv, ""sv, "Pnm"sv},
    {"P3"sv, 0, ""sv, ""sv, "Pnm"sv},
    {"P4"sv, 0, ""sv, ""sv, "Pnm"sv},
    {"P5"sv, 0, ""sv, ""sv, "Pnm"sv},
    {"P6"sv, 0, ""sv, ""sv, "Pnm"sv},
    {"P7"sv, 0, ""sv, ""sv, "Pnm"sv},
    {"farbfeld"sv, 0, ""sv, ""sv, "Farbfeld"sv},
};

const Signature* signature_of(std::span<const std::uint8_t> bytes) {
  const std::string_view head(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (const Signature& s : signatures) {
    const std::size_t length = s.prefix.size() + s.skip + s.suffix.size();
    if (head.size() < length || !head.starts_with(s.prefix)) continue;
    if (head.substr(s.prefix.size() + s.skip, s.suffix.size()) != s.suffix) continue;
    return &s;
  }
  return nullptr;
}

core::Asset asset_of(core::Bytes bytes, std::string name, std::string source_name,
                     core::AssetKind kind, std::string ext) {
  core::Asset a;
  a.name = std::move(name);
  a.kind = std::move(kind);
  a.sha256 = sha256_hex(std::span<const std::uint8_t>(bytes));
  a.ext = std::move(ext);
  a.source_name = std::move(source_name);
  a.content = std::make_shared<core::Bytes>(std::move(bytes));
  return a;
}

}  // namespace

std::string import_extension(const std::filesystem::path& path) {
  const std::optional<std::string> name = name_of(path);
  if (!name) return {};
  const std::size_t dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return core::ascii_lower(std::string_view(*name).substr(dot + 1));
}

std::string asset_name_from_path(const std::filesystem::path& path) {
  const std::optional<std::string> name = name_of(path);
  if (!name) return std::string(unnamed_asset);
  const std::size_t dot = name->rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? *name : name->substr(0, dot);
  if (core::trim_white_space(stem).empty()) return std::string(unnamed_asset);
  return stem;
}

std::expected<core::Bytes, IoError> read_file_limited(const std::filesystem::path& path,
                                                      std::uint64_t limit) {
  const std::string name = file_name_text(path);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(os_error(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(os_error(errno));
  // A folder opens for reading here but holds no bytes; say so rather than give its size.
  if (S_ISDIR(st.st_mode)) return std::unexpected(os_error(EISDIR));
  const auto length = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  if (length > limit) {
    return std::unexpected(IoError::format(core::single_quoted(name) + " is too large (" +
                                           std::to_string(length / bytes_per_mb) + " MB; limit " +
                                           std::to_string(limit / bytes_per_mb) + " MB)"));
  }
  // The buffer is sized once at the reported length and becomes the asset's content as it is,
  // so it must not grow on the way: only a file that grew since it was measured makes it larger.
  core::Bytes bytes(static_cast<std::size_t>(length));
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = read_some(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0) return std::unexpected(os_error(errno));
    if (n == 0) break;  // the file shrank: it is returned as read
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  if (filled == length) {
    // One byte past the limit tells a file that grew since it was measured.
    const std::uint64_t most = limit == UINT64_MAX ? limit : limit + 1;
    std::uint8_t extra[growth_probe_bytes];
    while (bytes.size() < most) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(sizeof extra, most - bytes.size()));
      const ssize_t n = read_some(fd.get(), extra, want);
      if (n < 0) return std::unexpected(os_error(errno));
      if (n == 0) break;
      bytes.insert(bytes.end(), extra, extra + n);
    }
  }
  if (bytes.size() > limit)
    return std::unexpected(IoError::format(core::single_quoted(name) + " grew while being read"));
  return bytes;
}

std::expected<core::Asset, IoError> import_image_asset(core::Bytes bytes, std::string name,
                                                       std::string source_name) {
  const Signature* signature = signature_of(bytes);
  if (signature == nullptr) {
    return std::unexpected(IoError::format(core::single_quoted(source_name) +
                                           " is not a supported image (PNG, JPEG, WebP or GIF)"));
  }
  if (signature->accepted_ext.empty()) {
    return std::unexpected(IoError::format(core::single_quoted(source_name) + ": image format " +
                                           std::string(signature->refused_name) +
                                           " is not supported"));
  }
  std::uint32_t width = 0, height = 0;
  {
    // Decoded only to prove the picture whole and learn its size; the pixels go at once.
    const auto decoded = render::decode_bitmap(bytes);
    if (!decoded)
      return std::unexpected(IoError::format(core::single_quoted(source_name) +
                                             " could not be decoded: " + decoded.error().text));
    width = decoded->width();
    height = decoded->height();
  }
  core::AssetKind kind;
  kind.type = core::AssetKind::Bitmap{width, height};
  return asset_of(std::move(bytes), std::move(name), std::move(source_name), std::move(kind),
                  std::string(signature->accepted_ext));
}

std::expected<core::Asset, IoError> import_audio_asset(core::Bytes bytes, std::string name,
                                                       std::string source_name,
                                                       std::string_view ext) {
  const std::string lower = core::ascii_lower(ext);
  if (lower != "flac" && lower != "wav" && lower != "mp3" && lower != "ogg") {
    return std::unexpected(IoError::format(core::single_quoted(source_name) + ": audio format '." +
                                           lower + "' is not supported (WAV, MP3, FLAC, OGG)"));
  }
  auto info = audio::import_sound_info(bytes, lower);
  if (!info)
    return std::unexpected(IoError::format(core::single_quoted(source_name) +
                                           " could not be decoded: " + info.error().text));
  return asset_of(std::move(bytes), std::move(name), std::move(source_name), std::move(*info),
                  lower);
}

std::expected<core::Asset, IoError> import_image_file(const std::filesystem::path& path) {
  auto bytes = read_file_limited(path, image_import_max_bytes);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return import_image_asset(std::move(*bytes), asset_name_from_path(path), file_name_text(path));
}

std::expected<core::Asset, IoError> import_audio_file(const std::filesystem::path& path) {
  auto bytes = read_file_limited(path, sound_import_max_bytes);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return import_audio_asset(std::move(*bytes), asset_name_from_path(path), file_name_text(path),
                            import_extension(path));
}

std::expected<core::Asset, IoError> import_by_extension(const std::filesystem::path& path) {
  const std::string ext = import_extension(path);
  if (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "gif" || ext == "webp")
    return import_image_file(path);
  if (ext == "wav" || ext == "mp3" || ext == "ogg" || ext == "flac") return import_audio_file(path);
  return std::unexpected(
      IoError::format(core::single_quoted(file_name_text(path)) +
                      ": unsupported file type. Images: PNG, JPEG, WebP, GIF. Audio: WAV, MP3, "
                      "FLAC, OGG."));
}

}  // namespace kinu::io
