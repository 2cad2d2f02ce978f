// The manifest and recovery metadata texts: each record described once, written indented and
// read with the archive's rules (text order, repeated keys refused, positions in failures).
#include "codec/manifest.hpp"

#include "json_record.hpp"
#include "model_json_fields.hpp"

namespace kinu::io {

namespace j = core::json;

// ---------------------------------------------------------------------------------------------
// Records

namespace {

const auto& manifest_entry_record() {
  static const auto r = j::record<ManifestEntry>("struct ManifestEntry",  //
                                                 j::required_field("path", &ManifestEntry::path, j::text_codec),
                                                 j::required_field("sha256", &ManifestEntry::sha256, j::text_codec),
                                                 j::required_field("bytes", &ManifestEntry::bytes, j::u64_codec));
  return r;
}

const auto& manifest_entries_codec() {
  static const auto c = j::list_of(j::nested(manifest_entry_record()));
  return c;
}

const auto& manifest_record() {
  static const auto r = j::record<Manifest>(
      "struct Manifest",  //
      j::required_field("format", &Manifest::format, j::text_codec),
      j::required_field("schema_version", &Manifest::schema_version, j::u32_codec),
      j::required_field("app_version", &Manifest::app_version, j::text_codec),
      j::required_field("document_name", &Manifest::document_name, j::text_codec),
      j::required_field("stage_width", &Manifest::stage_width, j::u32_codec),
      j::required_field("stage_height", &Manifest::stage_height, j::u32_codec),
      j::required_field("fps", &Manifest::fps, j::nested(core::fields::fps_record())),
      j::required_field("entries", &Manifest::entries, manifest_entries_codec()));
  return r;
}

const auto& manifest_head_record() {
  static const auto r = j::record<ManifestHead>(
      "struct ManifestHead",  //
      j::required_field("format", &ManifestHead::format, j::text_codec),
      j::required_field("schema_version", &ManifestHead::schema_version, j::u32_codec));
  return r;
}

const auto& recovery_meta_record() {
  static const auto r = j::record<RecoveryMeta>(
      "struct RecoveryMeta",  //
      j::required_field("session", &RecoveryMeta::session, j::text_codec),
      j::required_field("pid", &RecoveryMeta::pid, j::u32_codec),
      j::optional_field("original_path", &RecoveryMeta::original_path, j::optional_of(j::text_codec)).always_written(),
      j::required_field("doc_name", &RecoveryMeta::doc_name, j::text_codec),
      j::required_field("saved_unix", &RecoveryMeta::saved_unix, j::u64_codec),
      j::required_field("app_version", &RecoveryMeta::app_version, j::text_codec));
  return r;
}

// One whole text holding one record and nothing but white space after it.
template <typename Rec>
std::expected<typename Rec::type, j::Error> parse_whole(std::string_view bytes, const Rec& rec) {
  j::Reader r(bytes);
  auto value = j::read_stream(r, j::nested(rec));
  if (!value) return value;
  if (auto end = r.finish(); !end) return std::unexpected(std::move(end.error()));
  return value;
}

template <typename Rec>
std::string write_indented(const Rec& rec, const typename Rec::type& value) {
  std::string out;
  j::Writer w(out, j::indented);
  j::write_record(w, rec, value);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The indented writer

PrettyJsonWriter::PrettyJsonWriter() : writer_(out_, j::indented) { writer_.begin_object(); }

void PrettyJsonWriter::pretty_map_entry_str(std::string_view key, std::string_view text) {
  writer_.key(key);
  writer_.string(text);
}

void PrettyJsonWriter::pretty_map_entry_text(std::string_view key, const std::optional<std::string>& text) {
  writer_.key(key);
  if (text) {
    writer_.string(*text);
  } else {
    writer_.null();
  }
}

void PrettyJsonWriter::pretty_map_entry_u32(std::string_view key, std::uint32_t n) {
  writer_.key(key);
  writer_.unsigned_integer(n);
}

void PrettyJsonWriter::pretty_map_entry_u64(std::string_view key, std::uint64_t n) {
  writer_.key(key);
  writer_.unsigned_integer(n);
}

void PrettyJsonWriter::pretty_map_entry_f64(std::string_view key, double d) {
  writer_.key(key);
  writer_.f64(d);
}

void PrettyJsonWriter::pretty_map_entry_fps(std::string_view key, const core::Fps& fps) {
  writer_.key(key);
  j::write_record(writer_, core::fields::fps_record(), fps);
}

void PrettyJsonWriter::pretty_map_entry_manifest_entries(std::string_view key,
                                                         const std::vector<ManifestEntry>& entries) {
  writer_.key(key);
  manifest_entries_codec().write(writer_, entries);
}

void PrettyJsonWriter::pretty_map_entry_object(std::string_view key,
                                               const std::function<void(PrettyJsonWriter&)>& fill) {
  writer_.key(key);
  writer_.begin_object();
  fill(*this);
  writer_.end_object();
}

std::string PrettyJsonWriter::finish() {
  writer_.end_object();
  return std::move(out_);
}

// ---------------------------------------------------------------------------------------------
// Entry points

std::string write_manifest(const Manifest& m) { return write_indented(manifest_record(), m); }

std::expected<Manifest, j::Error> parse_manifest_json(std::string_view bytes) {
  return parse_whole(bytes, manifest_record());
}

std::expected<ManifestHead, j::Error> parse_manifest_head_json(std::string_view bytes) {
  return parse_whole(bytes, manifest_head_record());
}

std::string write_recovery_meta_json(const RecoveryMeta& meta) { return write_indented(recovery_meta_record(), meta); }

std::expected<RecoveryMeta, j::Error> parse_recovery_meta_json(std::string_view bytes) {
  return parse_whole(bytes, recovery_meta_record());
}

namespace {

bool kept_in_session_stem(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::string sanitize_session_id(std::string_view session) {
  // Every kept character is ASCII, and no byte of a multi-byte sequence is, so a byte walk
  // keeps exactly the kept characters.
  std::string stem;
  for (char c : session) {
    if (kept_in_session_stem(c)) stem += c;
  }
  return stem;
}

}  // namespace kinu::io
