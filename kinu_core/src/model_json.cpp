// The JSON form of the document model: enumeration names, map keys, timeline references and the
// fingerprint of a document. The entry points are instantiated in model_json_read.cpp,
// model_json_stream.cpp and model_json_write.cpp, which compile in parallel.
#include "model_json.hpp"

#include <array>
#include <cstdint>

#include "json_record.hpp"
#include "model_json_codecs.hpp"

namespace kinu::core {

namespace j = json;

// Enumeration names

namespace {

// The enumerator's number is the index, so each enumeration has to count up from 0 in the order of
// its name array: a FillRule of value 1 gives "even_odd". The index is not range-checked, which
// makes a valid enumerator a precondition. The returned view points into a constant array and
// stays valid for the whole run.
template <class E, std::size_t N>
std::string_view name_in(const std::array<std::string_view, N>& names, E v) {
  return names[static_cast<std::size_t>(v)];
}

}  // namespace

// These overloads use the arrays that codec_of in model_json_fields.hpp hands to unit_enum, so a
// name given here is the same text the JSON form uses.
std::string_view enum_name(FillRule v) { return name_in(fill_rule_names, v); }
std::string_view enum_name(LineCap v) { return name_in(line_cap_names, v); }
std::string_view enum_name(LineJoin v) { return name_in(line_join_names, v); }
std::string_view enum_name(AlignOp v) { return name_in(align_op_names, v); }
std::string_view enum_name(BlendMode v) { return name_in(blend_mode_names, v); }
std::string_view enum_name(EraseMode v) { return name_in(erase_mode_names, v); }
std::string_view enum_name(GuideAxis v) { return name_in(guide_axis_names, v); }
std::string_view enum_name(LayerKind v) { return name_in(layer_kind_names, v); }
std::string_view enum_name(LayerRole v) { return name_in(layer_role_names, v); }
std::string_view enum_name(SymbolKind v) { return name_in(symbol_kind_names, v); }
std::string_view enum_name(LoopMode v) { return name_in(loop_mode_names, v); }
std::string_view enum_name(TweenKind v) { return name_in(tween_kind_names, v); }
std::string_view enum_name(SampleScope v) { return name_in(sample_scope_names, v); }
std::string_view enum_name(Registration v) { return name_in(registration_names, v); }
std::string_view enum_name(CameraRepairHow v) { return name_in(camera_repair_how_names, v); }
std::string_view enum_name(ArrangeOp v) { return name_in(arrange_op_names, v); }

// Map keys

std::expected<std::uint64_t, std::string> fields::map_key_number(std::string_view key,
                                                                 std::uint64_t max,
                                                                 std::string_view expecting) {
  // The empty test comes first because key[0] needs a character. A leading minus passes, which
  // leaves a key such as "-5" to the number conversion below.
  if (key.empty() || !(key[0] == '-' || (key[0] >= '0' && key[0] <= '9'))) {
    return std::unexpected("invalid value: expected key to be a number in quotes");
  }
  j::Reader reader(key);
  if (auto kind = reader.peek(); !kind) return std::unexpected("invalid number");
  auto number = reader.read_number();
  if (!number) return std::unexpected("invalid number");
  // The number must use up the whole key: "12x" stops at offset 2 of 3 and is refused, in words
  // that say the closing quote was due there.
  if (reader.offset() != key.size()) return std::unexpected("expected `\"`");
  return j::to_unsigned(*number, max, expecting);
}

// Timeline references from payloads

std::expected<TimelineRef, j::Error> read_timeline_ref(const j::Value& value) {
  // Both name and inner borrow from value, so neither may outlive it. A null inner means that the
  // reference was a bare string.
  std::string_view name;
  const j::Value* inner = nullptr;
  if (value.kind() == j::Kind::string) {
    name = value.as_string();
  } else if (value.kind() == j::Kind::object && value.as_object().size() == 1) {
    name = value.as_object()[0].key;
    inner = &value.as_object()[0].value;
  } else if (value.kind() == j::Kind::object) {
    // Reached for an empty object as well as for one with two or more keys.
    return std::unexpected(j::Error{"invalid value: map, expected map with a single key"});
  } else {
    return std::unexpected(j::Error{j::invalid_type(j::describe(value), "string or map")});
  }
  if (name == timeline_ref_names[0]) {
    // Besides the bare name and null, an empty object counts as no content. When unit is false,
    // inner is known to be set, so the failure text can dereference it.
    const bool unit = !inner || inner->is_null() ||
                      (inner->kind() == j::Kind::object && inner->as_object().empty());
    if (!unit) return std::unexpected(j::Error{j::invalid_type(j::describe(*inner), "unit")});
    return TimelineRef::root();
  }
  // The name is checked before the content, so an unknown bare string is reported as an unknown
  // variant, while a bare "symbol" is told that its id is missing.
  if (name != timeline_ref_names[1])
    return std::unexpected(j::Error{j::unknown_variant(name, timeline_ref_names)});
  if (!inner)
    return std::unexpected(j::Error{"invalid type: unit variant, expected newtype variant"});
  auto id = j::read_tree(*inner, j::u64_codec);
  if (!id) return std::unexpected(std::move(id.error()));
  return TimelineRef::of(SymbolId{*id});
}

// Fingerprint

std::array<std::string, 6> fingerprint_parts(const Document& doc) {
  // The order of the parts, and any change to what the writers put out, is part of the hash:
  // altering either gives every affected document a new fingerprint.
  std::array<std::string, 6> parts;
  j::append_string(parts[0], doc.name);
  parts[1] = std::to_string(doc.next_id);
  write_compact_json(parts[2], doc.stage);
  write_compact_json(parts[3], doc.root);
  write_compact_json(parts[4], doc.symbols);
  write_compact_json(parts[5], doc.assets);
  return parts;
}

std::string Document::fingerprint() const {
  // 64-bit FNV-1a over each part followed by a record separator byte.
  constexpr std::uint64_t offset_basis = 0xcbf29ce484222325ull;
  constexpr std::uint64_t prime = 0x100000001b3ull;
  constexpr unsigned char separator = 0x1E;
  std::uint64_t hash = offset_basis;
  // The order matters for FNV-1a: xor first, then multiply. The product wraps modulo 2^64, as
  // unsigned arithmetic defines.
  auto mix = [&](unsigned char byte) {
    hash ^= byte;
    hash *= prime;
  };
  for (const std::string& part : fingerprint_parts(*this)) {
    for (char c : part) mix(static_cast<unsigned char>(c));
    // The separator marks where a part ends, so "ab" then "c" hashes a different byte sequence
    // from "a" then "bc".
    mix(separator);
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the right, lowest four bits first: a hash ending in 0x1f puts 'f' at index 15 and
  // '1' at index 14. Sixteen rounds use up all 64 bits, and leading zeros stay in the text.
  for (int i = 15; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = hex[hash & 0xF];
    hash >>= 4;
  }
  return text;
}

}  // namespace kinu::core
