// Record and scalar reading with the archive's input rules.
#include "json_records.hpp"

#include <limits>

namespace kinu::io::records {

std::size_t Shape::min_array_values() const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (required.test(i)) n = i + 1;
  }
  return n;
}

Error fail(const Reader& r, std::string message) { return r.error_here(std::move(message)); }

Error wrong_type(Reader& r, std::string_view expected) {
  auto found = r.read_scalar();
  if (!found) return std::move(found.error());
  return r.error_here(json::invalid_type(json::describe(*found), expected));
}

Result<std::optional<std::size_t>> match_key(Reader& r, const Shape& shape, std::string_view key, Seen& seen) {
  for (std::size_t i = 0; i < shape.keys.size(); ++i) {
    if (shape.keys[i] != key) continue;
    if (seen.test(i)) return std::unexpected(r.error_here(json::duplicate_field(key)));
    seen.set(i);
    return i;
  }
  return std::nullopt;
}

Result<Seen> check_required(const Reader& r, const Shape& shape, const Seen& seen) {
  for (std::size_t i = 0; i < shape.keys.size(); ++i) {
    if (shape.required.test(i) && !seen.test(i)) return std::unexpected(r.error_here(json::missing_field(shape.keys[i])));
  }
  return seen;
}

Error array_too_short(const Reader& r, const Shape& shape, std::size_t count) {
  return r.error_here(json::invalid_length(count, json::with_elements(shape.name, shape.keys.size())));
}

Result<Error> array_too_long(Reader& r, std::size_t fields) {
  std::size_t total = fields;
  for (bool more = true; more;) {
    if (auto ok = r.skip_value(); !ok) return std::unexpected(std::move(ok.error()));
    ++total;
    auto next = r.next_element();
    if (!next) return std::unexpected(std::move(next.error()));
    more = *next;
  }
  return r.error_here(json::invalid_length(total, json::elements_in_sequence(fields)));
}

Result<bool> take_null(Reader& r) {
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != json::Kind::null) return false;
  if (auto ok = r.read_null(); !ok) return std::unexpected(std::move(ok.error()));
  return true;
}

namespace {

// The next value as a scalar (an array or object only described), or the syntax failure.
Result<json::Value> scalar(Reader& r) { return r.read_scalar(); }

template <typename T>
Result<T> convert(const Reader& r, std::expected<T, std::string> converted) {
  if (!converted) return std::unexpected(r.error_here(std::move(converted.error())));
  return std::move(*converted);
}

}  // namespace

Result<std::uint64_t> read_unsigned(Reader& r, std::uint64_t max, std::string_view expecting) {
  auto v = scalar(r);
  if (!v) return std::unexpected(std::move(v.error()));
  return convert(r, json::to_unsigned(*v, max, expecting));
}

Result<std::uint64_t> read_u64(Reader& r) { return read_unsigned(r, std::numeric_limits<std::uint64_t>::max(), "u64"); }

Result<std::uint32_t> read_u32(Reader& r) {
  auto v = read_unsigned(r, std::numeric_limits<std::uint32_t>::max(), "u32");
  if (!v) return std::unexpected(std::move(v.error()));
  return static_cast<std::uint32_t>(*v);
}

Result<std::uint16_t> read_u16(Reader& r) {
  auto v = read_unsigned(r, std::numeric_limits<std::uint16_t>::max(), "u16");
  if (!v) return std::unexpected(std::move(v.error()));
  return static_cast<std::uint16_t>(*v);
}

Result<double> read_f64(Reader& r) {
  auto v = scalar(r);
  if (!v) return std::unexpected(std::move(v.error()));
  return convert(r, json::to_f64(*v));
}

Result<float> read_f32(Reader& r) {
  auto v = scalar(r);
  if (!v) return std::unexpected(std::move(v.error()));
  return convert(r, json::to_f32(*v));
}

Result<bool> read_bool(Reader& r) {
  auto v = scalar(r);
  if (!v) return std::unexpected(std::move(v.error()));
  return convert(r, json::to_bool(*v));
}

Result<std::string> read_text(Reader& r) {
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != json::Kind::string) return std::unexpected(wrong_type(r, "a string"));
  auto s = r.read_string();
  if (!s) return std::unexpected(std::move(s.error()));
  return std::string(*s);
}

}  // namespace kinu::io::records
