// manifest.json and the recovery metadata: their records, the indented writer they and the
// sprite sheet's description are written with, and their readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color.hpp"
#include "json.hpp"

namespace kinu::io {

// Records

// One archive entry written before the manifest.
struct ManifestEntry {
  std::string path;
  std::string sha256;  // of the uncompressed bytes, 64 lower-case hexadecimal digits
  std::uint64_t bytes = 0;
  bool operator==(const ManifestEntry&) const = default;
};

// The archive's table of contents.
struct Manifest {
  std::string format;  // "kinu"
  std::uint32_t schema_version = 1;
  std::string app_version;
  std::string document_name;
  std::uint32_t stage_width = 0;
  std::uint32_t stage_height = 0;
  core::Fps fps;
  std::vector<ManifestEntry> entries;  // in writing order; manifest.json itself not listed
  bool operator==(const Manifest&) const = default;
};

// What a save needs to know of an existing project before replacing it.
struct ManifestHead {
  std::string format;
  std::uint32_t schema_version = 0;
  bool operator==(const ManifestHead&) const = default;
};

// The metadata file beside a recovery copy.
struct RecoveryMeta {
  std::string session;  // as the session holds it, unfiltered
  std::uint32_t pid = 0;
  std::optional<std::string> original_path;  // display text; none before the first save
  std::string doc_name;
  std::uint64_t saved_unix = 0;
  std::string app_version;
  bool operator==(const RecoveryMeta&) const = default;
};

// The indented writer

// Writes one object of key/value entries, two spaces deeper per level, one key per line,
// ": " after each key, "[]" for an empty array, no line feed after the closing brace.
class PrettyJsonWriter {
 public:
  PrettyJsonWriter();

  void pretty_map_entry_str(std::string_view key, std::string_view text);
  void pretty_map_entry_text(std::string_view key,
                             const std::optional<std::string>& text);  // null when none
  void pretty_map_entry_u32(std::string_view key, std::uint32_t n);
  void pretty_map_entry_u64(std::string_view key, std::uint64_t n);
  void pretty_map_entry_f64(std::string_view key, double d);  // null when not finite
  void pretty_map_entry_fps(std::string_view key, const core::Fps& fps);
  void pretty_map_entry_manifest_entries(std::string_view key,
                                         const std::vector<ManifestEntry>& entries);
  // A nested object whose entries `fill` writes through this writer.
  void pretty_map_entry_object(std::string_view key,
                               const std::function<void(PrettyJsonWriter&)>& fill);
  // The sprite sheet's frame list: `count` nested objects, the entries of the i-th written by
  // `fill(writer, i)`.
  void pretty_map_entry_sprite_frames(
      std::string_view key, std::size_t count,
      const std::function<void(PrettyJsonWriter&, std::size_t)>& fill);

  // Closes the outermost object and hands out the text.
  std::string finish();

 private:
  std::string out_;
  core::json::Writer writer_;
};

// Entry points

// The bytes of manifest.json: format, schema_version, app_version, document_name,
// stage_width, stage_height, fps, entries.
std::string write_manifest(const Manifest& manifest);
// Every key required; other keys skipped; only white space after the object.
std::expected<Manifest, core::json::Error> parse_manifest_json(std::string_view bytes);
// Only `format` and `schema_version`; every other value just has to be well-formed JSON.
std::expected<ManifestHead, core::json::Error> parse_manifest_head_json(std::string_view bytes);

// The metadata text: session, pid, original_path (null when none), doc_name, saved_unix,
// app_version.
std::string write_recovery_meta_json(const RecoveryMeta& meta);
std::expected<RecoveryMeta, core::json::Error> parse_recovery_meta_json(std::string_view bytes);

// The stem of a session's recovery files: only ASCII letters, digits and hyphens are kept.
std::string sanitize_session_id(std::string_view session);

}  // namespace kinu::io
