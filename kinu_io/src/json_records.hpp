// The archive's input rules over the JSON layer's pull reader: records in object or array
// form read in text order, repeated keys refused, required keys checked in declaration
// order, and scalars with their failure texts. Every failure carries the reader's position.
#pragma once

#include <bitset>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json.hpp"

namespace kinu::io::records {

namespace json = core::json;
using json::Error;
using json::Reader;
template <typename T>
using Result = std::expected<T, Error>;

// Records have at most this many keys.
inline constexpr std::size_t max_keys = 16;

// A record as the reader sees it: the type-name text of failures ("struct Stage"), its keys
// in declaration order (also the order of the array form) and which of them are required.
struct Shape {
  std::string_view name;
  std::span<const std::string_view> keys;
  std::bitset<max_keys> required;
  // The record's keys that follow it in the array form: the values required there are those
  // up to the last required key.
  std::size_t min_array_values() const;
};

// Which keys of a record have been read.
using Seen = std::bitset<max_keys>;

// Reads one record: an object whose keys are matched exactly (others skipped, a repeated one
// refused), or an array of values in declaration order. `field(index)` reads the value of key
// `index` at the reader's position. Then the first required key not seen, in declaration
// order, is refused as missing. Any other JSON value is refused naming `shape.name`.
template <typename Field>
Result<Seen> read_record(Reader& r, const Shape& shape, Field&& field);

// Failure at the reader's position.
Error fail(const Reader& r, std::string message);

// A wrong JSON type where `expected` stands: the next value is described (without being
// consumed when it is an array or object).
Error wrong_type(Reader& r, std::string_view expected);

// Scalars. Integers take only numbers written without fraction or exponent within the width;
// floats any number; null is refused everywhere.
Result<std::uint64_t> read_unsigned(Reader& r, std::uint64_t max, std::string_view expecting);
Result<std::uint64_t> read_u64(Reader& r);
Result<std::uint32_t> read_u32(Reader& r);
Result<std::uint16_t> read_u16(Reader& r);
Result<double> read_f64(Reader& r);
Result<float> read_f32(Reader& r);
Result<bool> read_bool(Reader& r);
Result<std::string> read_text(Reader& r);

// Whether the next value is null; consumes it when it is.
Result<bool> take_null(Reader& r);

// Implementation of read_record -------------------------------------------------------

Result<std::optional<std::size_t>> match_key(Reader& r, const Shape& shape, std::string_view key, Seen& seen);
Result<Seen> check_required(const Reader& r, const Shape& shape, const Seen& seen);
Error array_too_short(const Reader& r, const Shape& shape, std::size_t count);
Result<Error> array_too_long(Reader& r, std::size_t fields);

template <typename Field>
Result<Seen> read_record(Reader& r, const Shape& shape, Field&& field) {
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  Seen seen;
  if (*kind == json::Kind::object) {
    if (auto ok = r.begin_object(); !ok) return std::unexpected(std::move(ok.error()));
    for (;;) {
      std::string_view key;
      auto more = r.next_key(key);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      auto index = match_key(r, shape, key, seen);
      if (!index) return std::unexpected(std::move(index.error()));
      if (!*index) {
        if (auto ok = r.skip_value(); !ok) return std::unexpected(std::move(ok.error()));
        continue;
      }
      if (auto ok = field(**index); !ok) return std::unexpected(std::move(ok.error()));
    }
    return check_required(r, shape, seen);
  }
  if (*kind == json::Kind::array) {
    if (auto ok = r.begin_array(); !ok) return std::unexpected(std::move(ok.error()));
    std::size_t count = 0;
    for (;;) {
      auto more = r.next_element();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (count == shape.keys.size()) {
        auto error = array_too_long(r, count);
        if (!error) return std::unexpected(std::move(error.error()));
        return std::unexpected(std::move(*error));
      }
      if (auto ok = field(count); !ok) return std::unexpected(std::move(ok.error()));
      seen.set(count);
      ++count;
    }
    if (count < shape.min_array_values()) return std::unexpected(array_too_short(r, shape, count));
    return seen;
  }
  return std::unexpected(wrong_type(r, shape.name));
}

}  // namespace kinu::io::records
