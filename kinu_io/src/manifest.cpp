// The manifest and recovery metadata texts, written indented and read with the archive's rules.
#include "manifest.hpp"

#include <array>

#include "codec.hpp"
#include "json_records.hpp"

namespace kinu::io {

namespace json = core::json;
using records::Reader;
using records::Result;
using records::store;

// ---------------------------------------------------------------------------------------------
// The indented writer

PrettyJsonWriter::PrettyJsonWriter() : writer_(out_, json::indented) { writer_.begin_object(); }

void PrettyJsonWriter::pretty_map_entry_str(std::string_view key, std::string_view text) {
  writer_.key(key);
  writer_.string(text);
}

// An absent text still gets its key, with null as the value, which deserialize_recovery_meta takes
// back through take_null.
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

// The lambda's w is this same writer, so num and den land inside the object opened under key.
void PrettyJsonWriter::pretty_map_entry_fps(std::string_view key, const core::Fps& fps) {
  pretty_map_entry_object(key, [&](PrettyJsonWriter& w) {
    w.pretty_map_entry_u32("num", fps.num);
    w.pretty_map_entry_u32("den", fps.den);
  });
}

// Array elements have no key, so each entry's object is opened and closed directly here instead of
// through pretty_map_entry_object. No entries gives an empty array.
void PrettyJsonWriter::pretty_map_entry_manifest_entries(std::string_view key,
                                                         const std::vector<ManifestEntry>& entries) {
  writer_.key(key);
  writer_.begin_array();
  for (const ManifestEntry& e : entries) {
    writer_.begin_object();
    pretty_map_entry_str("path", e.path);
    pretty_map_entry_str("sha256", e.sha256);
    pretty_map_entry_u64("bytes", e.bytes);
    writer_.end_object();
  }
  writer_.end_array();
}

// fill must close whatever it opens itself, because the end_object after it is meant for the
// object begun here.
void PrettyJsonWriter::pretty_map_entry_object(std::string_view key,
                                               const std::function<void(PrettyJsonWriter&)>& fill) {
  writer_.key(key);
  writer_.begin_object();
  fill(*this);
  writer_.end_object();
}

// Closes the root object that the constructor opened, then moves the text out. Call it once, after
// the last entry, as the buffer is given away.
std::string PrettyJsonWriter::finish() {
  writer_.end_object();
  return std::move(out_);
}

// ---------------------------------------------------------------------------------------------
// Manifest

namespace {

// A key's position here is the index that deserialize_manifest switches on and its place in the
// array form, so a reordered or inserted key needs the matching cases changed too.
constexpr std::array<std::string_view, 8> manifest_keys = {
    "format", "schema_version", "app_version", "document_name", "stage_width", "stage_height", "fps", "entries",
};
// Bit i marks key i as required, lowest bit first; here all eight are.
const records::Shape manifest_shape{"struct Manifest", manifest_keys, 0b1111'1111};

constexpr std::array<std::string_view, 3> entry_keys = {"path", "sha256", "bytes"};
const records::Shape entry_shape{"struct ManifestEntry", entry_keys, 0b111};

// In object form the manifest's other keys are skipped, so these two can be read even when the
// rest would not fit Manifest. In array form more than two values are refused as a wrong length.
constexpr std::array<std::string_view, 2> head_keys = {"format", "schema_version"};
const records::Shape head_shape{"struct ManifestHead", head_keys, 0b11};

// read_record passes positions below the key count, so default stands for the last key, bytes. The
// same holds for the other switches over record keys.
Result<ManifestEntry> deserialize_manifest_entry(Reader& r) {
  ManifestEntry e;
  auto seen = records::read_record(r, entry_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      case 0: return store(records::read_text(r), e.path);
      case 1: return store(records::read_text(r), e.sha256);
      default: return store(records::read_u64(r), e.bytes);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return e;
}

// An empty array gives an empty list, and the first entry that fails ends the whole read with its
// error.
Result<std::vector<ManifestEntry>> deserialize_manifest_entries(Reader& r) {
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != json::Kind::array) return std::unexpected(records::wrong_type(r, "a sequence"));
  if (auto ok = r.begin_array(); !ok) return std::unexpected(std::move(ok.error()));
  std::vector<ManifestEntry> entries;
  for (;;) {
    auto more = r.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return entries;
    auto entry = deserialize_manifest_entry(r);
    if (!entry) return std::unexpected(std::move(entry.error()));
    entries.push_back(std::move(*entry));
  }
}

// Fields are filled in the order the text gives them, and a failure on the way or a missing key
// drops the partly filled record.
Result<Manifest> deserialize_manifest(Reader& r) {
  Manifest m;
  auto seen = records::read_record(r, manifest_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      case 0: return store(records::read_text(r), m.format);
      case 1: return store(records::read_u32(r), m.schema_version);
      case 2: return store(records::read_text(r), m.app_version);
      case 3: return store(records::read_text(r), m.document_name);
      case 4: return store(records::read_u32(r), m.stage_width);
      case 5: return store(records::read_u32(r), m.stage_height);
      case 6: return store(deserialize_fps(r), m.fps);
      default: return store(deserialize_manifest_entries(r), m.entries);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return m;
}

Result<ManifestHead> deserialize_manifest_head(Reader& r) {
  ManifestHead h;
  auto seen = records::read_record(r, head_shape, [&](std::size_t i) -> Result<void> {
    if (i == 0) return store(records::read_text(r), h.format);
    return store(records::read_u32(r), h.schema_version);
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return h;
}

// One whole text holding one record and nothing but white space after it.
template <typename Read>
auto parse_whole(std::string_view bytes, Read&& read) -> decltype(read(std::declval<Reader&>())) {
  Reader r(bytes);
  auto record = read(r);
  // A failed record returns first, so its error is the one reported; finish is asked once the
  // record is good, and then refuses a text such as a complete object followed by another value.
  if (!record) return record;
  if (auto end = r.finish(); !end) return std::unexpected(std::move(end.error()));
  return record;
}

}  // namespace

// The entries follow the order of manifest_keys. Reading the object form back does not depend on
// that order, but it does need every one of these keys.
std::string write_manifest(const Manifest& m) {
  PrettyJsonWriter w;
  w.pretty_map_entry_str("format", m.format);
  w.pretty_map_entry_u32("schema_version", m.schema_version);
  w.pretty_map_entry_str("app_version", m.app_version);
  w.pretty_map_entry_str("document_name", m.document_name);
  w.pretty_map_entry_u32("stage_width", m.stage_width);
  w.pretty_map_entry_u32("stage_height", m.stage_height);
  w.pretty_map_entry_fps("fps", m.fps);
  w.pretty_map_entry_manifest_entries("entries", m.entries);
  return w.finish();
}

std::expected<Manifest, json::Error> parse_manifest_json(std::string_view bytes) {
  return parse_whole(bytes, deserialize_manifest);
}

// Goes through parse_whole like the full manifest, so the text must still be readable to its end,
// not just up to the two wanted keys.
std::expected<ManifestHead, json::Error> parse_manifest_head_json(std::string_view bytes) {
  return parse_whole(bytes, deserialize_manifest_head);
}

// ---------------------------------------------------------------------------------------------
// Recovery metadata

namespace {

// Positions here are the case numbers in deserialize_recovery_meta, as with the manifest's keys.
constexpr std::array<std::string_view, 6> recovery_keys = {
    "session", "pid", "original_path", "doc_name", "saved_unix", "app_version",
};
// Bit 2 is clear, so original_path may be missing from an object. The array form still needs six
// values, since app_version at position 5 is required; there an absent path has to be written as
// null.
const records::Shape recovery_shape{"struct RecoveryMeta", recovery_keys, 0b11'1011};

Result<RecoveryMeta> deserialize_recovery_meta(Reader& r) {
  RecoveryMeta m;
  auto seen = records::read_record(r, recovery_shape, [&](std::size_t i) -> Result<void> {
    switch (i) {
      case 0: return store(records::read_text(r), m.session);
      case 1: return store(records::read_u32(r), m.pid);
      case 2: {
        // take_null consumes the value when it is null and otherwise leaves it standing for
        // read_text. A null therefore has the same effect as a missing key: original_path keeps
        // its initial state.
        auto none = records::take_null(r);
        if (!none) return std::unexpected(std::move(none.error()));
        if (*none) return {};
        return store(records::read_text(r), m.original_path);
      }
      case 3: return store(records::read_text(r), m.doc_name);
      case 4: return store(records::read_u64(r), m.saved_unix);
      default: return store(records::read_text(r), m.app_version);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return m;
}

// Dots, slashes, underscores and spaces fall outside these ranges, as does every non-ASCII
// character.
bool kept_in_session_stem(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::string write_recovery_meta_json(const RecoveryMeta& m) {
  PrettyJsonWriter w;
  w.pretty_map_entry_str("session", m.session);
  w.pretty_map_entry_u32("pid", m.pid);
  w.pretty_map_entry_text("original_path", m.original_path);
  w.pretty_map_entry_str("doc_name", m.doc_name);
  w.pretty_map_entry_u64("saved_unix", m.saved_unix);
  w.pretty_map_entry_str("app_version", m.app_version);
  return w.finish();
}

std::expected<RecoveryMeta, json::Error> parse_recovery_meta_json(std::string_view bytes) {
  return parse_whole(bytes, deserialize_recovery_meta);
}

// Other characters are dropped, not replaced: "a/b_c-1" becomes "abc-1". Different sessions can
// thus share a stem, as "a.b" and "ab" do, and one with no kept character gives an empty string.
std::string sanitize_session_id(std::string_view session) {
  // Every kept character is ASCII, and no byte of a multi-byte sequence is, so a byte walk
  // keeps exactly the kept characters.
  std::string stem;
  for (char c : session) {
    // The cast turns byte 0xE9 into 233 where a signed char would be sign-extended to a huge
    // char32_t.
    if (kept_in_session_stem(static_cast<unsigned char>(c))) stem += c;
  }
  return stem;
}

}  // namespace kinu::io
