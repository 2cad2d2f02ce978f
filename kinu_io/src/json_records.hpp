// The archive's input rules over the JSON layer: records in object or array form read in text
// order, repeated keys refused, required keys checked in declaration order, tagged records
// whose tag may stand anywhere, enumerations and scalars with their failure texts.
//
// Every reader is written once over an input `In` that is either the JSON layer's pull reader
// (reading straight from the text) or a `Buffered` cursor over a value taken in whole before
// its tag was known, whose failures all carry the position just past that value.
//
// Sections: inputs · record shapes · scalars · records · enumerations · tagged records.
#pragma once

#include <bitset>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json.hpp"

namespace kinu::io::records {

namespace json = core::json;
using json::Error;
using json::Reader;
template <typename T>
using Result = std::expected<T, Error>;

// Passes the failure of an expected on to the caller.
#define KINU_TRY(expr)                                                                \
  do {                                                                                \
    auto kinu_try_result = (expr);                                                    \
    if (!kinu_try_result) return std::unexpected(std::move(kinu_try_result.error())); \
  } while (false)

// ---------------------------------------------------------------------------------------------
// Inputs

// A value already read whole, walked with the pull reader's operations. It is read in text
// order with repeated keys kept, so the same record readers serve it; every failure carries
// the position its reader stood at when the value had been read.
class Buffered {
 public:
  // Failures at the reader's position, which must not move while this cursor is read. The
  // line and column are counted only when a failure needs them.
  Buffered(const json::Value& root, const Reader& reader) : current_(&root), reader_(&reader) {}
  // A value inside a buffered one: failures at the same position.
  Buffered(const json::Value& root, const Buffered& outer) : current_(&root), reader_(outer.reader_) {}

  Result<json::Kind> peek() const;
  Result<json::Value> read_scalar();  // containers are described, not consumed
  Result<std::string_view> read_string();
  Result<void> read_null();
  Result<void> begin_object();
  Result<bool> next_key(std::string_view& key);
  Result<void> begin_array();
  Result<bool> next_element();
  Result<void> skip_value();
  Result<json::Value> read_value(json::KeyOrder order);
  Error error_here(std::string message) const { return reader_->error_here(std::move(message)); }

 private:
  struct Open {
    const json::Value* container;
    std::size_t next;
  };
  const json::Value* current_;  // the value to be read next
  std::vector<Open> open_;
  const Reader* reader_;
};

// ---------------------------------------------------------------------------------------------
// Record shapes

// Records have at most this many keys.
inline constexpr std::size_t max_keys = 16;
using Seen = std::bitset<max_keys>;

// A record as the reader sees it: the type-name text of failures ("struct Stage"), its keys in
// declaration order (also the writer's order and the order of the array form) and which of
// them are required.
struct Shape {
  std::string_view name;
  std::span<const std::string_view> keys;
  Seen required;
  // The array form needs the values up to the last required key.
  std::size_t min_array_values() const;
  std::string_view key(std::size_t i) const { return keys[i]; }
};

// ---------------------------------------------------------------------------------------------
// Scalars

template <typename In>
Error wrong_type(In& in, std::string_view expected) {
  auto found = in.read_scalar();
  if (!found) return std::move(found.error());
  return in.error_here(json::invalid_type(json::describe(*found), expected));
}

template <typename In, typename T>
Result<T> checked(const In& in, std::expected<T, std::string> converted) {
  if (!converted) return std::unexpected(in.error_here(std::move(converted.error())));
  return std::move(*converted);
}

// Integers take only numbers written without fraction or exponent, within the width.
template <typename T, typename In>
Result<T> read_uint(In& in, std::string_view expecting) {
  auto v = in.read_scalar();
  if (!v) return std::unexpected(std::move(v.error()));
  auto n = checked(in, json::to_unsigned(*v, std::numeric_limits<T>::max(), expecting));
  if (!n) return std::unexpected(std::move(n.error()));
  return static_cast<T>(*n);
}

template <typename In>
Result<std::uint64_t> read_u64(In& in) {
  return read_uint<std::uint64_t>(in, "u64");
}
template <typename In>
Result<std::uint32_t> read_u32(In& in) {
  return read_uint<std::uint32_t>(in, "u32");
}
template <typename In>
Result<std::uint16_t> read_u16(In& in) {
  return read_uint<std::uint16_t>(in, "u16");
}

// Any number; null is refused.
template <typename In>
Result<double> read_f64(In& in) {
  auto v = in.read_scalar();
  if (!v) return std::unexpected(std::move(v.error()));
  return checked(in, json::to_f64(*v));
}

// Any number, to the nearest 32-bit float (an infinity beyond its range).
template <typename In>
Result<float> read_f32(In& in) {
  auto v = in.read_scalar();
  if (!v) return std::unexpected(std::move(v.error()));
  return checked(in, json::to_f32(*v));
}

template <typename In>
Result<bool> read_bool(In& in) {
  auto v = in.read_scalar();
  if (!v) return std::unexpected(std::move(v.error()));
  return checked(in, json::to_bool(*v));
}

template <typename In>
Result<std::string> read_text(In& in) {
  auto kind = in.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != json::Kind::string) return std::unexpected(wrong_type(in, "a string"));
  auto s = in.read_string();
  if (!s) return std::unexpected(std::move(s.error()));
  return std::string(*s);
}

// Whether the next value is null; consumes it when it is.
template <typename In>
Result<bool> take_null(In& in) {
  auto kind = in.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != json::Kind::null) return false;
  KINU_TRY(in.read_null());
  return true;
}

// An array of exactly N numbers (points, colour channels, pen samples); `expecting` names the
// form in failures ("a tuple of size 2"). `each(i)` reads number i.
template <std::size_t N, typename In, typename Each>
Result<void> read_number_tuple(In& in, std::string_view expecting, Each&& each) {
  auto kind = in.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != json::Kind::array) return std::unexpected(wrong_type(in, expecting));
  KINU_TRY(in.begin_array());
  std::size_t count = 0;
  for (;;) {
    auto more = in.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    if (count < N) {
      KINU_TRY(each(count));
    } else {
      KINU_TRY(in.skip_value());
    }
    ++count;
  }
  if (count != N) return std::unexpected(in.error_here(json::invalid_length(count, expecting)));
  return {};
}

// ---------------------------------------------------------------------------------------------
// Records

// Reads one record: an object whose keys are matched exactly (others skipped, a repeated one
// refused where it stands), or an array of the values in declaration order; `field(i)` reads
// the value of key i at the input's position. Then the first required key not seen, in
// declaration order, is refused as missing. Any other value is refused naming the record.
template <typename In, typename Field>
Result<Seen> read_record(In& in, const Shape& shape, Field&& field) {
  auto kind = in.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  Seen seen;
  if (*kind == json::Kind::object) {
    KINU_TRY(in.begin_object());
    for (;;) {
      std::string_view key;
      auto more = in.next_key(key);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      std::size_t i = 0;
      while (i < shape.keys.size() && shape.keys[i] != key) ++i;
      if (i == shape.keys.size()) {
        KINU_TRY(in.skip_value());
        continue;
      }
      if (seen.test(i)) return std::unexpected(in.error_here(json::duplicate_field(key)));
      seen.set(i);
      KINU_TRY(field(i));
    }
    for (std::size_t i = 0; i < shape.keys.size(); ++i) {
      if (shape.required.test(i) && !seen.test(i)) {
        return std::unexpected(in.error_here(json::missing_field(shape.keys[i])));
      }
    }
    return seen;
  }
  if (*kind == json::Kind::array) {
    KINU_TRY(in.begin_array());
    std::size_t count = 0;
    for (;;) {
      auto more = in.next_element();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (count < shape.keys.size()) {
        KINU_TRY(field(count));
        seen.set(count);
      } else {
        KINU_TRY(in.skip_value());
      }
      ++count;
    }
    if (count > shape.keys.size()) {
      return std::unexpected(in.error_here(json::invalid_length(count, json::elements_in_sequence(shape.keys.size()))));
    }
    if (count < shape.min_array_values()) {
      return std::unexpected(
          in.error_here(json::invalid_length(count, json::with_elements(shape.name, shape.keys.size()))));
    }
    return seen;
  }
  return std::unexpected(wrong_type(in, shape.name));
}

// A list: `each()` reads one element at the input's position.
template <typename In, typename Each>
Result<void> read_list(In& in, Each&& each) {
  auto kind = in.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != json::Kind::array) return std::unexpected(wrong_type(in, "a sequence"));
  KINU_TRY(in.begin_array());
  for (;;) {
    auto more = in.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
    KINU_TRY(each());
  }
}

// Stores what a reader read into a field.
template <typename T, typename U>
Result<void> store(Result<U> read, T& field) {
  if (!read) return std::unexpected(std::move(read.error()));
  field = std::move(*read);
  return {};
}

// ---------------------------------------------------------------------------------------------
// Enumerations

// A value from a fixed set of names, compared exactly. It also takes the one-key object form
// {"name": null}, and {"name": {}} when `empty_object_value` is set.
struct EnumShape {
  std::string_view name;  // "enum LayerKind"
  std::span<const std::string_view> names;
  bool object_form = true;
  bool empty_object_value = false;
};

// The position of `text` among `names`, or the unknown-variant failure at the input's position.
template <typename In>
Result<std::size_t> match_name(const In& in, std::string_view text, std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == text) return i;
  }
  return std::unexpected(in.error_here(json::unknown_variant(text, names)));
}

template <typename In>
Result<std::size_t> read_enum(In& in, const EnumShape& shape) {
  auto kind = in.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind == json::Kind::string) {
    auto text = in.read_string();
    if (!text) return std::unexpected(std::move(text.error()));
    return match_name(in, *text, shape.names);
  }
  if (*kind != json::Kind::object || !shape.object_form) return std::unexpected(wrong_type(in, shape.name));
  KINU_TRY(in.begin_object());
  std::string_view key;
  auto more = in.next_key(key);
  if (!more) return std::unexpected(std::move(more.error()));
  if (!*more) return std::unexpected(in.error_here(json::invalid_type("map", shape.name)));
  auto index = match_name(in, key, shape.names);
  if (!index) return index;
  auto value_kind = in.peek();
  if (!value_kind) return std::unexpected(std::move(value_kind.error()));
  bool unit = *value_kind == json::Kind::null;
  if (!unit && shape.empty_object_value && *value_kind == json::Kind::object) {
    KINU_TRY(in.begin_object());
    std::string_view inner;
    auto inner_more = in.next_key(inner);
    if (!inner_more) return std::unexpected(std::move(inner_more.error()));
    if (*inner_more) return std::unexpected(in.error_here(json::invalid_type("map", "unit variant")));
    unit = true;
  } else if (unit) {
    KINU_TRY(in.read_null());
  }
  if (!unit) return std::unexpected(wrong_type(in, "unit variant"));
  auto after = in.next_key(key);
  if (!after) return std::unexpected(std::move(after.error()));
  if (*after) return std::unexpected(in.error_here(json::invalid_type("map", shape.name)));
  return index;
}

// ---------------------------------------------------------------------------------------------
// Tagged records

// A record with variants whose tag key names the variant; the record is taken in whole before
// its tag is known, so the tag may stand anywhere.
struct TagShape {
  std::string_view tag_key;  // "type"
  std::string_view name;     // "internally tagged enum Element"
  std::span<const std::string_view> variants;
  bool index_allowed = false;  // the tag may also be the variant's position
};

template <typename In>
Result<std::size_t> read_tag_value(In& in, const TagShape& shape) {
  auto kind = in.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind == json::Kind::string) {
    auto text = in.read_string();
    if (!text) return std::unexpected(std::move(text.error()));
    return match_name(in, *text, shape.variants);
  }
  if (shape.index_allowed && *kind == json::Kind::unsigned_integer) {
    auto v = in.read_scalar();
    if (!v) return std::unexpected(std::move(v.error()));
    if (v->as_unsigned() < shape.variants.size()) return static_cast<std::size_t>(v->as_unsigned());
    return std::unexpected(in.error_here(
        json::invalid_value(json::describe(*v), "variant index 0 <= i < " + std::to_string(shape.variants.size()))));
  }
  return std::unexpected(wrong_type(in, "variant identifier"));
}

// Takes the record in whole: the tag is read as soon as it is seen (a second one refused at
// once), every other member or item kept. Then `variant(index, fields)` reads the variant's
// fields from a Buffered cursor over the kept members (object form) or items after the tag
// (array form), whose failures stand just past the record.
template <typename In, typename Variant>
Result<void> read_tagged(In& in, const TagShape& shape, Variant&& variant) {
  auto kind = in.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  std::optional<std::size_t> tag;
  json::Value kept;
  if (*kind == json::Kind::object) {
    KINU_TRY(in.begin_object());
    json::Value::Object members;
    for (;;) {
      std::string_view key;
      auto more = in.next_key(key);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (key == shape.tag_key) {
        if (tag) return std::unexpected(in.error_here(json::duplicate_field(key)));
        auto index = read_tag_value(in, shape);
        if (!index) return std::unexpected(std::move(index.error()));
        tag = *index;
        continue;
      }
      std::string name(key);
      auto value = in.read_value(json::KeyOrder::text);
      if (!value) return std::unexpected(std::move(value.error()));
      members.push_back(json::Member{std::move(name), std::move(*value)});
    }
    kept = json::Value(std::move(members));
  } else if (*kind == json::Kind::array) {
    KINU_TRY(in.begin_array());
    json::Value::Array items;
    for (;;) {
      auto more = in.next_element();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (!tag) {
        auto index = read_tag_value(in, shape);
        if (!index) return std::unexpected(std::move(index.error()));
        tag = *index;
        continue;
      }
      auto value = in.read_value(json::KeyOrder::text);
      if (!value) return std::unexpected(std::move(value.error()));
      items.push_back(std::move(*value));
    }
    kept = json::Value(std::move(items));
  } else {
    return std::unexpected(wrong_type(in, shape.name));
  }
  if (!tag) return std::unexpected(in.error_here(json::missing_field(shape.tag_key)));
  Buffered fields(kept, in);
  return variant(*tag, fields);
}

}  // namespace kinu::io::records
