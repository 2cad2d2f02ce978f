// The manifest and recovery metadata texts: written through the indented writer, and read as
// records with the archive's rules (text order, repeated keys refused, positions in failures).
#include "codec/manifest.hpp"

#include "json_record.hpp"
#include "model_json_fields.hpp"

namespace kinu::io {

namespace j = core::json;

// Records

namespace {

// The keys the records read and the writers below write.
namespace record_keys {
// The records and the writers share these constants, so a spelling changed here changes both sides
// at once. Texts already stored under the old spelling then no longer parse where the key is
// required. The keys of a single archive entry are literals in its own record instead, because
// that record does both the reading and the writing.
constexpr std::string_view format = "format";
constexpr std::string_view schema_version = "schema_version";
constexpr std::string_view app_version = "app_version";
constexpr std::string_view document_name = "document_name";
constexpr std::string_view stage_width = "stage_width";
constexpr std::string_view stage_height = "stage_height";
constexpr std::string_view fps = "fps";
constexpr std::string_view entries = "entries";
constexpr std::string_view session = "session";
constexpr std::string_view pid = "pid";
constexpr std::string_view original_path = "original_path";
constexpr std::string_view doc_name = "doc_name";
constexpr std::string_view saved_unix = "saved_unix";
}  // namespace record_keys

// Used in both directions: manifest_record reads entries through it and
// pretty_map_entry_manifest_entries writes them through it. A field added here therefore becomes
// part of the written text and a demand on every manifest read. The static is built on the first
// call and then shared by reference.
const auto& manifest_entry_record() {
  static const auto r =
      j::record<ManifestEntry>("struct ManifestEntry",  //
                               j::required_field("path", &ManifestEntry::path, j::text_codec),
                               j::required_field("sha256", &ManifestEntry::sha256, j::text_codec),
                               j::required_field("bytes", &ManifestEntry::bytes, j::u64_codec));
  return r;
}

// One codec for the whole array, so that the list a manifest is read with cannot drift from the
// list it is written with.
const auto& manifest_entries_codec() {
  static const auto c = j::list_of(j::nested(manifest_entry_record()));
  return c;
}

// Serves reading only. write_manifest lists the same keys by hand, so a new field has to be added
// in both places; a field required here but not written there would make every freshly written
// manifest fail in parse_manifest_json.
const auto& manifest_record() {
  static const auto r = j::record<Manifest>(
      "struct Manifest",  //
      j::required_field(record_keys::format, &Manifest::format, j::text_codec),
      j::required_field(record_keys::schema_version, &Manifest::schema_version, j::u32_codec),
      j::required_field(record_keys::app_version, &Manifest::app_version, j::text_codec),
      j::required_field(record_keys::document_name, &Manifest::document_name, j::text_codec),
      j::required_field(record_keys::stage_width, &Manifest::stage_width, j::u32_codec),
      j::required_field(record_keys::stage_height, &Manifest::stage_height, j::u32_codec),
      j::required_field(record_keys::fps, &Manifest::fps, j::nested(core::fields::fps_record())),
      j::required_field(record_keys::entries, &Manifest::entries, manifest_entries_codec()));
  return r;
}

// Leaving out the stage, rate and entry fields lets a manifest whose other values have another
// shape still give up its format and version, where the full record would refuse it.
const auto& manifest_head_record() {
  static const auto r = j::record<ManifestHead>(
      "struct ManifestHead",  //
      j::required_field(record_keys::format, &ManifestHead::format, j::text_codec),
      j::required_field(record_keys::schema_version, &ManifestHead::schema_version, j::u32_codec));
  return r;
}

// The path is the one field that may hold nothing, hence the optional codec around the text codec.
// As with the manifest, the writing side is a separate list of calls in write_recovery_meta_json
// that must be kept in step.
const auto& recovery_meta_record() {
  static const auto r = j::record<RecoveryMeta>(
      "struct RecoveryMeta",  //
      j::required_field(record_keys::session, &RecoveryMeta::session, j::text_codec),
      j::required_field(record_keys::pid, &RecoveryMeta::pid, j::u32_codec),
      j::optional_field(record_keys::original_path, &RecoveryMeta::original_path,
                        j::optional_of(j::text_codec))
          .always_written(),
      j::required_field(record_keys::doc_name, &RecoveryMeta::doc_name, j::text_codec),
      j::required_field(record_keys::saved_unix, &RecoveryMeta::saved_unix, j::u64_codec),
      j::required_field(record_keys::app_version, &RecoveryMeta::app_version, j::text_codec));
  return r;
}

// One whole text holding one record and nothing but white space after it.
template <typename Rec>
std::expected<typename Rec::type, j::Error> parse_whole(std::string_view bytes, const Rec& rec) {
  j::Reader r(bytes);
  // The record is read before the end is checked, so a mistake inside the object is reported ahead
  // of any text that follows it.
  auto value = j::read_stream(r, j::nested(rec));
  if (!value) return value;
  // A complete object followed by a stray character gets this far and is still refused; the value
  // already read is dropped.
  if (auto end = r.finish(); !end) return std::unexpected(std::move(end.error()));
  return value;
}

}  // namespace

// The indented writer

PrettyJsonWriter::PrettyJsonWriter() : writer_(out_, j::indented) { writer_.begin_object(); }

// Like the other entry methods, this writes one key and exactly one value into whichever object is
// open: the outermost one, or the nested one while a fill callback runs. Repeated keys are not
// looked for here, yet the readers refuse them, so callers must use each key once per object.
void PrettyJsonWriter::pretty_map_entry_str(std::string_view key, std::string_view text) {
  writer_.key(key);
  writer_.string(text);
}

// An empty string and no string stay distinct: the first is written as "" and the second as null,
// and the key appears either way.
void PrettyJsonWriter::pretty_map_entry_text(std::string_view key,
                                             const std::optional<std::string>& text) {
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

// The rate goes through the same record that manifest_record nests, so its inner keys match what
// the reader expects.
void PrettyJsonWriter::pretty_map_entry_fps(std::string_view key, const core::Fps& fps) {
  writer_.key(key);
  j::write_record(writer_, core::fields::fps_record(), fps);
}

void PrettyJsonWriter::pretty_map_entry_manifest_entries(
    std::string_view key, const std::vector<ManifestEntry>& entries) {
  writer_.key(key);
  manifest_entries_codec().write(writer_, entries);
}

// Calls `fill` at once and in index order, 0 to count - 1; a count of 0 never calls it and leaves
// an empty array.
void PrettyJsonWriter::pretty_map_entry_sprite_frames(
    std::string_view key, std::size_t count,
    const std::function<void(PrettyJsonWriter&, std::size_t)>& fill) {
  writer_.key(key);
  writer_.begin_array();
  for (std::size_t i = 0; i < count; ++i) {
    writer_.begin_object();
    // The frame's braces are written here, so `fill` may only add entries, and any object it opens
    // must be closed again. Calling finish from inside it would close the wrong object and move
    // the text away.
    fill(*this, i);
    writer_.end_object();
  }
  writer_.end_array();
}

// Because `fill` receives this same writer, it can call this method again to nest deeper; each
// level closes its own brace after its callback returns.
void PrettyJsonWriter::pretty_map_entry_object(std::string_view key,
                                               const std::function<void(PrettyJsonWriter&)>& fill) {
  writer_.key(key);
  writer_.begin_object();
  fill(*this);
  writer_.end_object();
}

// Closes the brace the constructor opened, so it must come last and be called once; nothing may be
// written through this object afterwards.
std::string PrettyJsonWriter::finish() {
  writer_.end_object();
  // The text is a member, not a local, so without the move the return would copy it.
  return std::move(out_);
}

// Entry points

std::string write_manifest(const Manifest& m) {
  // The order of these calls is the key order of the file. Entries are written as they stand in
  // the vector, so the list must be complete before this is called.
  PrettyJsonWriter w;
  w.pretty_map_entry_str(record_keys::format, m.format);
  w.pretty_map_entry_u32(record_keys::schema_version, m.schema_version);
  w.pretty_map_entry_str(record_keys::app_version, m.app_version);
  w.pretty_map_entry_str(record_keys::document_name, m.document_name);
  w.pretty_map_entry_u32(record_keys::stage_width, m.stage_width);
  w.pretty_map_entry_u32(record_keys::stage_height, m.stage_height);
  w.pretty_map_entry_fps(record_keys::fps, m.fps);
  w.pretty_map_entry_manifest_entries(record_keys::entries, m.entries);
  return w.finish();
}

std::expected<Manifest, j::Error> parse_manifest_json(std::string_view bytes) {
  return parse_whole(bytes, manifest_record());
}

// Needs only two keys but still reads to the end of the text, so a manifest cut off after them
// fails instead of giving a head.
std::expected<ManifestHead, j::Error> parse_manifest_head_json(std::string_view bytes) {
  return parse_whole(bytes, manifest_head_record());
}

std::string write_recovery_meta_json(const RecoveryMeta& meta) {
  PrettyJsonWriter w;
  w.pretty_map_entry_str(record_keys::session, meta.session);
  w.pretty_map_entry_u32(record_keys::pid, meta.pid);
  // Goes through the optional form so that a document without a path still has the key, with null
  // as its value.
  w.pretty_map_entry_text(record_keys::original_path, meta.original_path);
  w.pretty_map_entry_str(record_keys::doc_name, meta.doc_name);
  w.pretty_map_entry_u64(record_keys::saved_unix, meta.saved_unix);
  w.pretty_map_entry_str(record_keys::app_version, meta.app_version);
  return w.finish();
}

// The session comes back exactly as stored; it has to pass through sanitize_session_id before it
// can serve as a file stem.
std::expected<RecoveryMeta, j::Error> parse_recovery_meta_json(std::string_view bytes) {
  return parse_whole(bytes, recovery_meta_record());
}

namespace {

// Plain range comparisons do not depend on the locale, and bytes above 127 fall outside every
// range whether char is signed or not.
bool kept_in_session_stem(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

// Dropped characters leave no placeholder: "ab/../c_1" becomes "abc1". A session with no kept
// character gives an empty stem, and sessions that differ only in dropped characters share one.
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
