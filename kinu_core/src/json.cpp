// The JSON layer: value trees, the pull reader, the writers and the shared failure texts.
//
// Sections: value tree · reader (white space, literals, numbers, strings, containers,
// skipping, trees) · writer · descriptions and failure texts · scalars from trees ·
// enumeration names and variant tags of the record readers · the record reading driver.
#include "json.hpp"

#include "json_number.hpp"
#include "json_scan.hpp"
#include "json_record.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace kinu::core::json {

// Value tree

bool Value::as_bool() const {
  // The assert names the misuse in debug builds. With asserts compiled out, std::get still throws
  // std::bad_variant_access on the wrong kind, and the accessors below behave the same way.
  assert(kind() == Kind::boolean && "as_bool on a value that is not a boolean");
  return std::get<bool>(data_);
}

std::uint64_t Value::as_unsigned() const {
  assert(kind() == Kind::unsigned_integer &&
         "as_unsigned on a value that is not a non-negative integer");
  return std::get<std::uint64_t>(data_);
}

// Numbers that come from the reader are strictly below zero here, because the parse files -0 under
// unsigned_integer as 0.
std::int64_t Value::as_negative() const {
  assert(kind() == Kind::negative_integer &&
         "as_negative on a value that is not a negative integer");
  return std::get<std::int64_t>(data_);
}

// Accepts all three number kinds. Integers beyond 2^53 may round on the way: 9007199254740993
// comes back as 9007199254740992.
double Value::as_double() const {
  switch (kind()) {
    case Kind::unsigned_integer: return static_cast<double>(std::get<std::uint64_t>(data_));
    case Kind::negative_integer: return static_cast<double>(std::get<std::int64_t>(data_));
    case Kind::floating: return std::get<double>(data_);
    default: assert(false && "as_double on a value that is not a number"); return 0.0;
  }
}

const std::string& Value::as_string() const {
  assert(kind() == Kind::string && "as_string on a value that is not a string");
  return std::get<std::string>(data_);
}

const Value::Array& Value::as_array() const {
  assert(kind() == Kind::array && "as_array on a value that is not an array");
  return std::get<Array>(data_);
}

Value::Array& Value::as_array() {
  assert(kind() == Kind::array && "as_array on a value that is not an array");
  return std::get<Array>(data_);
}

const Value::Object& Value::as_object() const {
  assert(kind() == Kind::object && "as_object on a value that is not an object");
  return std::get<Object>(data_);
}

Value::Object& Value::as_object() {
  assert(kind() == Kind::object && "as_object on a value that is not an object");
  return std::get<Object>(data_);
}

namespace {

// Compares a stored member with a bare key, so the binary searches below need not build a Member
// to look for.
bool key_less(const Member& m, std::string_view key) { return std::string_view(m.key) < key; }

}  // namespace

// The binary search relies on members being sorted by key, which insert and the sorted_last_wins
// reading order keep up. In an object whose members stand in another order it can miss a key that
// is there. A value that is not an object gives null, as does an absent key.
const Value* Value::find(std::string_view key) const {
  if (kind() != Kind::object) return nullptr;
  const Object& members = std::get<Object>(data_);
  const auto it = std::lower_bound(members.begin(), members.end(), key, key_less);
  return it != members.end() && it->key == key ? &it->value : nullptr;
}

// A null value turns into an empty object first, so a fresh Value can be filled directly; other
// kinds fail in as_object. The new member goes in at its sorted place, which find depends on, and
// an existing key has its value replaced, so inserting never makes duplicates.
void Value::insert(std::string key, Value value) {
  if (kind() == Kind::null) data_ = Object{};
  Object& members = as_object();
  const auto it = std::lower_bound(members.begin(), members.end(), std::string_view(key), key_less);
  if (it != members.end() && it->key == key) {
    it->value = std::move(value);
  } else {
    members.insert(it, Member{std::move(key), std::move(value)});
  }
}

// The stored alternative is compared before its content, so the integer 1 and the floating 1.0 are
// unequal although as_double gives the same number for both.
bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

std::string Error::text() const {
  if (!has_position()) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// Reader

namespace {

constexpr std::string_view eof_value = "EOF while parsing a value";
constexpr std::string_view eof_string = "EOF while parsing a string";
constexpr std::string_view eof_list = "EOF while parsing a list";
constexpr std::string_view eof_object = "EOF while parsing an object";
constexpr std::string_view expected_value = "expected value";
constexpr std::string_view invalid_number = "invalid number";
constexpr std::string_view invalid_escape = "invalid escape";
constexpr std::string_view invalid_code_point = "invalid unicode code point";
constexpr std::string_view control_in_string =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";
constexpr std::string_view end_of_hex_escape = "unexpected end of hex escape";

// Failures, made out of line so that the paths without them stay small.
[[gnu::cold, gnu::noinline]] std::unexpected<Error> fail_at(const Reader& r, std::size_t offset,
                                                            std::string_view message) {
  // Used when a particular byte is wrong: the position names that byte. fail_after below is for
  // input that ends early or a value that is wrong as a whole, and its position names the last
  // byte consumed.
  return std::unexpected(r.error_at(offset, std::string(message)));
}

[[gnu::cold, gnu::noinline]] std::unexpected<Error> fail_after(const Reader& r,
                                                               std::size_t consumed,
                                                               std::string_view message) {
  return std::unexpected(r.error_after(consumed, std::string(message)));
}

// A number's exponent beyond this cannot change whether the number overflows, so longer
// exponents stop being accumulated.
constexpr long exponent_cap = 1'000'000;

using scan::is_digit;
using scan::take_digits;

// Gives -1 for anything that is not a hexadecimal digit, which the escape reader turns into an
// invalid escape at that byte.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Sorts an object's members by key and keeps the last of each run of equal keys.
void sort_keep_last(Value::Object& members) {
  // The sort has to be stable: equal keys then stay in text order, so the last of a run is the one
  // written last. For {"b":1,"a":2,"b":3} the sorted row is a:2, b:1, b:3, and the loop keeps a:2
  // and b:3.
  std::stable_sort(members.begin(), members.end(),
                   [](const Member& a, const Member& b) { return a.key < b.key; });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
    // The check avoids moving a member onto itself, which would happen for every member up to the
    // first dropped duplicate.
    if (kept != i) members[kept] = std::move(members[i]);
    ++kept;
  }
  members.resize(kept);
}

}  // namespace

// Only a view is kept, so the text must outlive the reader and the key and string views it hands
// out.
Reader::Reader(std::string_view text) : text_(text) {}

Error Reader::error_after(std::size_t consumed, std::string message) const {
  const std::string_view before = text_.substr(0, consumed);
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_break = before.rfind('\n');
  const std::size_t line_start = last_break == std::string_view::npos ? 0 : last_break + 1;
  return Error{std::move(message), line, consumed - line_start};
}

Error Reader::error_at(std::size_t offset, std::string message) const {
  const std::string_view before = text_.substr(0, offset);
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_break = before.rfind('\n');
  const std::size_t line_start = last_break == std::string_view::npos ? 0 : last_break + 1;
  return Error{std::move(message), line, offset - line_start + 1};
}

Error Reader::error_here(std::string message) const {
  return error_after(pos_, std::move(message));
}

// Moves past white space first, so the offset is where the next token starts and an error reported
// there points at the token and not at the gap before it.
std::size_t Reader::next_offset() {
  skip_white();
  return pos_;
}

// Borrows the line and column arithmetic of error_after. That rescans the text from its start, so
// the cost grows with the position and it does not belong in a loop over tokens.
std::pair<std::size_t, std::size_t> Reader::position() const {
  const Error e = error_after(pos_, {});
  return {e.line, e.column};
}

// Decides by the first byte and consumes nothing but white space. For null, booleans, strings and
// containers the rest is checked only when the value is read, so peek may answer boolean for text
// that read_bool then refuses.
std::expected<Kind, Error> Reader::peek() {
  skip_white();
  if (pos_ >= text_.size()) return fail_after(*this, pos_, eof_value);
  switch (text_[pos_]) {
    case 'n': return Kind::null;
    case 't':
    case 'f': return Kind::boolean;
    case '"': return Kind::string;
    case '[': return Kind::array;
    case '{': return Kind::object;
    default: break;
  }
  if (text_[pos_] != '-' && !is_digit(text_[pos_])) {
    return fail_at(*this, pos_, expected_value);
  }
  // Integer or float, and the integer's sign and range, are known only after the whole number is
  // parsed. The result is remembered together with its offset, so a repeated peek or the read that
  // follows does not parse it again.
  if (number_at_ != pos_) {
    KINU_JSON_TRY(parse_number(number_));
    number_at_ = pos_;
  }
  return number_.kind;
}

// Moves pos_ only when the whole word matches. "nulk" fails at its k, and "nul" at the end of the
// text fails as an early end.
std::expected<void, Error> Reader::parse_literal(std::string_view word) {
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (pos_ + k >= text_.size()) return fail_after(*this, text_.size(), eof_value);
    if (text_[pos_ + k] != word[k]) return fail_at(*this, pos_ + k, "expected ident");
  }
  pos_ += word.size();
  return {};
}

std::expected<void, Error> Reader::read_null() {
  skip_white();
  return parse_literal("null");
}

std::expected<bool, Error> Reader::read_bool() {
  skip_white();
  // Anything that does not start with t is tried as false, so a wrong byte or the end of the text
  // is reported by parse_literal.
  const bool value = pos_ < text_.size() && text_[pos_] == 't';
  auto ok = parse_literal(value ? "true" : "false");
  if (!ok) return std::unexpected(std::move(ok.error()));
  return value;
}

namespace {

// Where a number's parts stand in the text, for the conversions beyond the fast ones.
struct NumberSpans {
  // Offsets into the whole text, each end exclusive. The span from start includes the minus sign,
  // int_start does not, and without a fraction frac_start equals frac_end. The exponent already
  // carries its sign.
  std::size_t start, end, int_start, int_end, frac_start, frac_end;
  long exponent;
  bool negative, is_float;
};

// Integers of more than 19 digits, floats of more than 19 digits and those whose power of ten
// decimal_to_double leaves undecided.
[[gnu::noinline]] std::expected<Reader::Number, Error> number_beyond_fast_paths(
    const Reader& r, std::string_view text, const NumberSpans& t) {
  const char* const s = text.data();
  const std::size_t i = t.end;
  const std::size_t int_digits = t.int_end - t.int_start;
  // Twenty digits can still fit in 64 bits, so length alone does not make an integer a float.
  if (!t.is_float && int_digits > 19) {
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (std::size_t k = t.int_start; k < t.int_end; ++k) {
      const auto digit = static_cast<std::uint64_t>(s[k] - '0');
      // Tests before multiplying, so magnitude never wraps. For 18446744073709551615 the last step
      // compares 1844674407370955161 with (UINT64_MAX - 5) / 10, which is equal, and the digit is
      // taken. With a final 6 the bound drops to 1844674407370955160, so the number overflows and
      // is converted as a float below.
      if (magnitude > (UINT64_MAX - digit) / 10) {
        overflow = true;
        break;
      }
      magnitude = magnitude * 10 + digit;
    }
    if (!overflow) {
      constexpr std::uint64_t int64_min_magnitude = std::uint64_t{1} << 63;
      if (!t.negative || magnitude == 0) return Reader::Number{Kind::unsigned_integer, magnitude};
      if (magnitude < int64_min_magnitude)
        return Reader::Number{Kind::negative_integer, 0, -static_cast<std::int64_t>(magnitude)};
      if (magnitude == int64_min_magnitude)
        return Reader::Number{Kind::negative_integer, 0, INT64_MIN};
    }
  }

  double value = 0.0;
  // Integers too large for 64 bits arrive here as well and become the nearest double, as do
  // negative ones below INT64_MIN such as -9223372036854775809.
  const auto result = std::from_chars(s + t.start, s + i, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Out of range is either above the largest double or below the smallest one: the
    // number is at least 1 in magnitude exactly when its first non-zero digit stands left
    // of the point after the exponent is applied.
    std::size_t lead = 0;  // index of the first non-zero digit among integer then fraction digits
    bool found = false;
    // The step of the loop also runs after the digit is found, so lead ends one past its index and
    // lead - 1 is used below. For 0.001e400 the index is 3 and 1 - 3 + 400 = 398 places stand left
    // of the point: too large. For 1e-400 the result is 1 - 0 - 400 = -399: too small, and so
    // zero.
    for (std::size_t k = t.int_start; k < t.int_end && !found; ++k, ++lead) found = s[k] != '0';
    for (std::size_t k = t.frac_start; k < t.frac_end && !found; ++k, ++lead) found = s[k] != '0';
    const long places_left_of_point =
        static_cast<long>(int_digits) - static_cast<long>(lead - 1) + t.exponent;
    if (found && places_left_of_point > 0) {
      return std::unexpected(r.error_after(i, "number out of range"));
    }
    // A number too small for a double is no error, and the zero it becomes keeps its sign.
    value = t.negative ? -0.0 : 0.0;
  }
  return Reader::Number{Kind::floating, 0, 0, value};
}

// Up to 15 digits the value is below 2^53, and powers of ten up to 10^22 are exact doubles.
constexpr std::size_t exact_float_digits = 15;
constexpr long exact_power_max = 22;
constexpr double exact_powers[exact_power_max + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// The numbers compact text is mostly made of, taken without the checks and spans of the full
// parse: an integer of up to 18 digits, or up to 19 digits with a point and no exponent, ended
// by a byte that cannot continue a number. Their values are what the full parse gives them: the
// digits themselves, the exact quotient of up to 15 digits by an exact power of ten (correctly
// rounded), or decimal_to_double's value of more. Anything else, every malformed number
// included, is left to the full parse.
[[gnu::always_inline]] inline bool Reader::parse_short_number(Number& into) {
  constexpr std::size_t short_integer_digits = 18;  // below 2^63, so negatives cannot overflow
  const std::size_t n = text_.size();
  const char* const s = text_.data();
  std::size_t i = pos_;
  const bool negative = i < n && s[i] == '-';
  if (negative) ++i;
  // Each refusal returns before `into` and number_end_ are written, so the full parse starts again
  // from pos_ with nothing to undo.
  if (i >= n || !is_digit(s[i])) return false;
  const std::size_t int_start = i;
  std::uint64_t digits = 0;
  // A zero is taken alone. In 01 the next byte is then a digit, which the check further down
  // refuses, and the full parse reports the error.
  if (s[i] == '0') {
    ++i;
  } else {
    i = take_digits(s, i, n, digits);
  }
  const std::size_t int_digits = i - int_start;
  // A number that runs to the very end of the text has no byte that ends it, so it is left to the
  // full parse too.
  if (i >= n) return false;
  std::size_t frac_digits = 0;
  if (s[i] == '.') {
    const std::size_t frac_start = ++i;
    i = take_digits(s, i, n, digits);
    frac_digits = i - frac_start;
    if (frac_digits == 0 || i >= n) return false;
  }
  const char next = s[i];
  if (is_digit(next) || next == '.' || next == 'e' || next == 'E') return false;
  if (frac_digits == 0) {
    // With more than 19 digits the gathered value may have wrapped around, but it is dropped here
    // unused, as it is for long fractions below.
    if (int_digits > short_integer_digits) return false;
    number_end_ = i;
    // Negative zero without a fraction becomes unsigned 0 and loses its sign, while -0.0 goes the
    // floating way and keeps it.
    into = !negative || digits == 0
               ? Number{Kind::unsigned_integer, digits}
               : Number{Kind::negative_integer, 0, -static_cast<std::int64_t>(digits)};
    return true;
  }
  const std::size_t all_digits = int_digits + frac_digits;
  if (all_digits > exact_float_digits) {
    // 16 to 19 digits, whose one conversion in the full parse is decimal_to_double's.
    constexpr std::size_t significand_digits = 19;
    if (all_digits > significand_digits) return false;
    // The digits are passed as one integer with a power of ten: 1.2345678901234567 goes in as
    // 12345678901234567 and power -16. No answer means the rounding is undecided, and the full
    // parse takes over.
    const auto value = decimal_to_double(digits, -static_cast<long>(frac_digits), negative);
    if (!value) return false;
    number_end_ = i;
    into = Number{Kind::floating, 0, 0, *value};
    return true;
  }
  // 12.75 gives digits 1275 and two fraction digits, so 1275 / 100. At least one digit stands
  // before the point, so frac_digits is at most 14 here and stays inside the table.
  const double value = static_cast<double>(digits) / exact_powers[frac_digits];
  number_end_ = i;
  into = Number{Kind::floating, 0, 0, negative ? -value : value};
  return true;
}

std::expected<void, Error> Reader::parse_number(Number& into) {
  if (parse_short_number(into)) return {};
  return parse_number_in_full(into);
}

// Classifies and converts the number at pos_ into `into` without consuming it; number_end_
// is set to the offset just past it. The digits are gathered while they are checked: an integer of
// up to 19 digits is its own value, and a float of up to 15 digits with a small exponent is one
// exact product or quotient of two exact doubles (so correctly rounded); other floats of up
// to 19 digits go through decimal_to_double, and only the rest through number_beyond_fast_paths.
[[gnu::noinline]] std::expected<void, Error> Reader::parse_number_in_full(Number& into) {
  const std::size_t n = text_.size();
  const char* const s = text_.data();
  std::size_t i = pos_;
  const bool negative = s[i] == '-';
  if (negative) ++i;
  // A minus sign may be the last byte of the text, so the end is checked before a digit is looked
  // at.
  if (i >= n) [[unlikely]]
    return fail_after(*this, n, eof_value);

  std::uint64_t digits_value = 0;  // all integer and fraction digits; wraps beyond 19 digits
  const std::size_t int_start = i;
  if (s[i] == '0') {
    ++i;
    // JSON allows no leading zeros, so 01 fails at the 1 and is not read as 0 followed by
    // something else.
    if (i < n && is_digit(s[i])) [[unlikely]]
      return fail_at(*this, i, invalid_number);
  } else if (is_digit(s[i])) [[likely]] {
    i = take_digits(s, i, n, digits_value);
  } else {
    return fail_at(*this, i, invalid_number);
  }
  const std::size_t int_end = i;

  bool is_float = false;
  std::size_t frac_start = i, frac_end = i;
  long exponent = 0;
  if (i < n && s[i] == '.') {
    ++i;
    if (i >= n) [[unlikely]]
      return fail_after(*this, n, eof_value);
    // A point needs a digit after it: 1. at the end of the text is an early end, and 1.x fails at
    // the x.
    if (!is_digit(s[i])) [[unlikely]]
      return fail_at(*this, i, invalid_number);
    frac_start = i;
    i = take_digits(s, i, n, digits_value);
    frac_end = i;
    is_float = true;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    // Reads the sign and steps past it in one go; only a minus sets the flag, and a plus is merely
    // skipped.
    if (i < n && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
    if (i >= n) [[unlikely]]
      return fail_after(*this, n, eof_value);
    if (!is_digit(s[i])) [[unlikely]]
      return fail_at(*this, i, invalid_number);
    while (i < n && is_digit(s[i])) {
      // Growth stops once the cap is reached, so the largest possible value is 999999 * 10 + 9 =
      // 9999999, which fits even a 32-bit long. The remaining digits are still checked and passed
      // over.
      if (exponent < exponent_cap) exponent = exponent * 10 + (s[i] - '0');
      ++i;
    }
    if (exponent_negative) exponent = -exponent;
    is_float = true;
  }
  number_end_ = i;

  const std::size_t int_digits = int_end - int_start;
  constexpr std::size_t exact_integer_digits = 19;  // 10^19 - 1 < 2^64
  if (!is_float && int_digits <= exact_integer_digits) {
    if (!negative || digits_value == 0) {
      into = Number{Kind::unsigned_integer, digits_value};
      return {};
    }
    constexpr std::uint64_t int64_min_magnitude = std::uint64_t{1} << 63;
    if (digits_value < int64_min_magnitude) {
      into = Number{Kind::negative_integer, 0, -static_cast<std::int64_t>(digits_value)};
      return {};
    }
    // The magnitude 2^63 has no positive counterpart in a signed 64-bit integer, so
    // -9223372036854775808 cannot be made by negating and is given directly. Larger negative
    // magnitudes fall through to the conversion to a float.
    if (digits_value == int64_min_magnitude) {
      into = Number{Kind::negative_integer, 0, INT64_MIN};
      return {};
    }
  }

  constexpr std::size_t significand_digits = 19;
  const std::size_t all_digits = int_digits + (frac_end - frac_start);
  if (is_float && all_digits <= significand_digits) {
    // Fraction digits were gathered as if there were no point, so each lowers the power by one.
    // 1.5e3 gives digits 15 and power 3 - 1 = 2, thus 15 * 100 = 1500.
    const long power = exponent - static_cast<long>(frac_end - frac_start);
    if (all_digits <= exact_float_digits && power >= -exact_power_max && power <= exact_power_max) {
      double value = static_cast<double>(digits_value);
      value = power >= 0 ? value * exact_powers[power] : value / exact_powers[-power];
      into = Number{Kind::floating, 0, 0, negative ? -value : value};
      return {};
    }
    // Takes the floats of 16 to 19 digits, and shorter ones whose power lies outside the table of
    // exact powers.
    if (auto value = decimal_to_double(digits_value, power, negative)) {
      into = Number{Kind::floating, 0, 0, *value};
      return {};
    }
  }
  auto slow = number_beyond_fast_paths(
      *this, text_,
      NumberSpans{pos_, i, int_start, int_end, frac_start, frac_end, exponent, negative, is_float});
  if (!slow) return std::unexpected(std::move(slow.error()));
  into = *slow;
  return {};
}

// Only the field that belongs to `kind` carries the value; the other two must not be read.
Value Reader::Number::to_value() const {
  switch (kind) {
    case Kind::unsigned_integer: return Value(magnitude);
    case Kind::negative_integer: return Value(negative);
    default: return Value(floating);
  }
}

std::expected<Value, Error> Reader::read_number() {
  skip_white();
  // After a peek at this offset the number is already parsed and number_end_ still belongs to it,
  // so the read only has to move pos_.
  if (number_at_ != pos_) KINU_JSON_TRY(parse_number(number_));
  // No offset can be SIZE_MAX, so this marks the remembered number as used up.
  number_at_ = SIZE_MAX;
  pos_ = number_end_;
  return number_.to_value();
}

// Takes an array of exactly out.size() numbers or nothing. On any mismatch, be it a wrong length,
// another kind of element or a malformed number, pos_ goes back to where it stood and the answer
// is false without an error, so the caller can read the array the general way and get the proper
// message. Part of `out` may have been overwritten by then.
bool Reader::take_number_array(std::span<Number> out) {
  const std::size_t n = text_.size();
  const char* const s = text_.data();
  const std::size_t start = pos_;
  // The parses below set number_end_ but leave number_ alone. A number remembered from an earlier
  // peek would otherwise be paired with the end of another one.
  number_at_ = SIZE_MAX;
  // Opening the array counts one level of nesting, as begin_array does.
  if (open_.size() >= max_nesting) return false;
  std::size_t i = pos_;
  const auto skip_white_at_i = [&] {
    while (i < n && is_white(s[i])) ++i;
  };
  skip_white_at_i();
  if (i >= n || s[i] != '[') return false;
  ++i;
  for (std::size_t taken = 0; taken < out.size(); ++taken) {
    skip_white_at_i();
    // Every element but the first needs a comma before it. Breaking out leads to the reset of pos_
    // at the end.
    if (taken > 0) {
      if (i >= n || s[i] != ',') break;
      ++i;
      skip_white_at_i();
    }
    if (i >= n || (s[i] != '-' && !is_digit(s[i]))) break;
    // parse_number starts at pos_, so pos_ has to follow i to each element.
    pos_ = i;
    // Parsed straight into place: a copy of number_ would load it whole just after the parse
    // stored its fields one by one, which waits for the stores.
    if (!parse_number(out[taken])) break;
    i = number_end_;
    // Once the last slot is filled only a closing bracket will do; with two slots, [1,2,3] is
    // refused at the second comma.
    if (taken + 1 == out.size()) {
      skip_white_at_i();
      if (i >= n || s[i] != ']') break;
      pos_ = i + 1;
      return true;
    }
  }
  // The loop does not run for an empty span, which matches only an empty array.
  if (out.empty()) {
    skip_white_at_i();
    if (i < n && s[i] == ']') {
      pos_ = i + 1;
      return true;
    }
  }
  pos_ = start;
  return false;
}

// Going back closes the containers opened since the mark and forgets the remembered number. The
// depth may only shrink: containers that were closed after the mark cannot be brought back.
void Reader::rewind(Mark m) {
  assert(m.pos <= pos_ && m.depth <= open_.size() && "rewind to a mark the reader has not passed");
  pos_ = m.pos;
  open_.resize(m.depth);
  number_at_ = SIZE_MAX;
}

std::expected<float, Error> Reader::read_f32() {
  skip_white();
  const std::size_t start = pos_;
  auto number = read_number();
  if (!number) return std::unexpected(std::move(number.error()));
  float value = 0.0f;
  // The same bytes are converted again straight to a float, since going through the double could
  // round twice. 1.00000005960464477539062501 becomes the double 1 + 2^-24, exactly halfway
  // between two floats, and would then round down to 1, while the direct conversion gives the
  // float above. The read_number call before it has checked the syntax and moved pos_ past the
  // number.
  const auto result = std::from_chars(text_.data() + start, text_.data() + pos_, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Out of range above the largest float or below the smallest one: the 64-bit value tells which.
    const double wide = number->as_double();
    // 1e39 is an error, while 1e-50 goes on and becomes zero.
    if (std::fabs(wide) >= 1.0) return fail_after(*this, pos_, "number out of range");
    value = narrow_to_f32(wide);
  }
  return value;
}

// Reads the string at pos_ (on its opening quote). With `out`, the decoded text is
// appended there; without, the string is only checked.
std::expected<void, Error> Reader::parse_string(std::string* out) {
  // Plain bytes are not copied one at a time: `run` marks where the uncopied stretch begins, and
  // it is appended whole at an escape or at the closing quote. On failure pos_ still stands on the
  // opening quote, and `out` may hold part of the text.
  const std::size_t n = text_.size();
  std::size_t i = pos_ + 1;
  std::size_t run = i;  // start of the bytes not yet copied to `out`
  for (;;) {
    // Whatever stops the run and is not a quote, a control byte or a byte from 0x80 up is taken
    // for a backslash further down, so the scan may stop at nothing else.
    i = scan::plain_run_end(text_.data(), i, n);
    if (i >= n) return fail_after(*this, n, eof_string);
    const auto c = static_cast<unsigned char>(text_[i]);
    if (c == '"') {
      if (out) out->append(text_.data() + run, i - run);
      pos_ = i + 1;
      return {};
    }
    if (c < 0x20) return fail_at(*this, i, control_in_string);
    if (c >= 0x80) {
      // Multi-byte characters are only validated here; they stay part of the current run and are
      // copied with it. A length of 0 means a malformed sequence.
      const std::size_t len = utf8_sequence_length(text_, i);
      if (len == 0) return fail_at(*this, i, invalid_code_point);
      i += len;
      continue;
    }
    // An escape.
    if (out) out->append(text_.data() + run, i - run);
    if (i + 1 >= n) return fail_after(*this, n, eof_string);
    const char e = text_[i + 1];
    char simple = 0;
    switch (e) {
      case '"': simple = '"'; break;
      case '\\': simple = '\\'; break;
      case '/': simple = '/'; break;
      case 'b': simple = '\b'; break;
      case 'f': simple = '\f'; break;
      case 'n': simple = '\n'; break;
      case 'r': simple = '\r'; break;
      case 't': simple = '\t'; break;
      case 'u': break;
      default: return fail_at(*this, i + 1, invalid_escape);
    }
    // Zero is left only by the u case, since every simple escape produces a non-zero character.
    if (simple != 0) {
      if (out) *out += simple;
      i += 2;
      run = i;
      continue;
    }
    // \uXXXX, with a surrogate pair for code points above U+FFFF.
    auto hex4 = [&](std::size_t at) -> std::expected<std::uint32_t, Error> {
      std::uint32_t v = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        // Text that ends inside the four digits is an early end; a byte that is no hexadecimal
        // digit is reported at its own place.
        if (at + k >= n) return fail_after(*this, n, eof_string);
        const int h = hex_value(text_[at + k]);
        if (h < 0) return fail_at(*this, at + k, invalid_escape);
        v = v * 16 + static_cast<std::uint32_t>(h);
      }
      return v;
    };
    auto first = hex4(i + 2);
    if (!first) return std::unexpected(std::move(first.error()));
    std::uint32_t cp = *first;
    i += 6;
    // The second half of a surrogate pair cannot come first.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_after(*this, i, lone_surrogate);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // The end of the text, or a lone backslash as its last byte, counts as an unfinished string.
      // The check also keeps the look at text_[i + 1] below within the text.
      if (i >= n || (i + 1 >= n && text_[i] == '\\')) return fail_after(*this, n, eof_string);
      if (text_[i] != '\\' || text_[i + 1] != 'u') {
        return fail_at(*this, i, end_of_hex_escape);
      }
      auto second = hex4(i + 2);
      if (!second) return std::unexpected(std::move(second.error()));
      i += 6;
      if (*second < 0xDC00 || *second > 0xDFFF) return fail_after(*this, i, lone_surrogate);
      cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
    }
    if (out) append_utf8(*out, cp);
    run = i;
  }
}

std::expected<std::string_view, Error> Reader::read_string() {
  skip_white();
  assert(pos_ < text_.size() && text_[pos_] == '"' && "read_string where no string stands");
  // Strings without escapes are handed out as views of the text itself.
  const std::size_t start = pos_ + 1;
  // The common case needs no copy: the run goes from the opening quote straight to the closing
  // one.
  const std::size_t i = scan::plain_run_end(text_.data(), start, text_.size());
  if (i < text_.size() && text_[i] == '"') {
    pos_ = i + 1;
    return std::string_view(text_.data() + start, i - start);
  }
  // Otherwise the string is decoded from its opening quote into the shared buffer. The view
  // returned then lasts only until the next string is decoded there, so callers that read on must
  // copy it first.
  scratch_.clear();
  auto ok = parse_string(&scratch_);
  if (!ok) return std::unexpected(std::move(ok.error()));
  return std::string_view(scratch_);
}

std::expected<Value, Error> Reader::read_scalar() {
  auto kind = peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  switch (*kind) {
    case Kind::null: {
      auto ok = read_null();
      if (!ok) return std::unexpected(std::move(ok.error()));
      return Value();
    }
    case Kind::boolean: {
      auto b = read_bool();
      if (!b) return std::unexpected(std::move(b.error()));
      return Value(*b);
    }
    case Kind::string: {
      auto s = read_string();
      if (!s) return std::unexpected(std::move(s.error()));
      return Value(*s);
    }
    // Containers are not entered: the reader stays on the bracket and an empty one stands in for
    // the kind, which is enough for an error text to describe it.
    case Kind::array: return Value(Value::Array{});
    case Kind::object: return Value(Value::Object{});
    default: return read_number();
  }
}

// Private, and used only here: inlined into each caller.
[[gnu::always_inline]] inline std::expected<void, Error> Reader::enter(std::size_t nesting,
                                                                       bool object) {
  // The caller passes the depth to be tested, so skip_value can hand in 0 to lift the limit. The
  // depth is checked before the bracket is consumed, and the error points at that bracket.
  if (nesting >= max_nesting) return fail_at(*this, pos_, "recursion limit exceeded");
  ++pos_;
  open_.push_back(Open{object, true});
  return {};
}

std::expected<void, Error> Reader::begin_object() {
  skip_white();
  assert(pos_ < text_.size() && text_[pos_] == '{' && "begin_object where no object stands");
  return enter(open_.size(), true);
}

std::expected<void, Error> Reader::begin_array() {
  skip_white();
  assert(pos_ < text_.size() && text_[pos_] == '[' && "begin_array where no array stands");
  return enter(open_.size(), false);
}

// Private, and used only here: inlined into each caller.
[[gnu::always_inline]] inline std::expected<bool, Error> Reader::member_key(std::string_view& key,
                                                                            bool decode) {
  Open& open = open_.back();
  skip_white();
  if (pos_ >= text_.size()) return fail_after(*this, text_.size(), eof_object);
  char c = text_[pos_];
  // A closing brace is accepted before the first member or right after a value. Once a comma has
  // been read, the check below reports it as a trailing comma.
  if (c == '}') {
    ++pos_;
    open_.pop_back();
    return false;
  }
  if (!open.first) {
    if (c != ',') return fail_at(*this, pos_, "expected `,` or `}`");
    ++pos_;
    skip_white();
    if (pos_ >= text_.size()) return fail_after(*this, text_.size(), eof_object);
    c = text_[pos_];
    if (c == '}') return fail_at(*this, pos_, "trailing comma");
  }
  open.first = false;
  // The first member needs no comma, so a stray one in {,"a":1} ends up here as a key that is not
  // a string.
  if (c != '"') return fail_at(*this, pos_, "key must be a string");
  // A skipped key is still checked for valid escapes and characters, but it is not decoded and
  // `key` stays as it was.
  if (decode) {
    auto k = read_string();
    if (!k) return std::unexpected(std::move(k.error()));
    key = *k;
  } else {
    auto ok = parse_string(nullptr);
    if (!ok) return std::unexpected(std::move(ok.error()));
  }
  skip_white();
  if (pos_ >= text_.size()) return fail_after(*this, text_.size(), eof_object);
  if (text_[pos_] != ':') return fail_at(*this, pos_, "expected `:`");
  // The reader now stands before the member's value, which must be read or skipped before the next
  // key is asked for.
  ++pos_;
  return true;
}

std::expected<bool, Error> Reader::next_key(std::string_view& key) {
  assert(!open_.empty() && open_.back().object && "next_key outside an object");
  return member_key(key, true);
}

// Private, and used only here: inlined into each caller.
[[gnu::always_inline]] inline std::expected<bool, Error> Reader::element() {
  Open& open = open_.back();
  skip_white();
  if (pos_ >= text_.size()) return fail_after(*this, text_.size(), eof_list);
  const char c = text_[pos_];
  // False means that the array has ended and its bracket is consumed; true means that an element
  // follows and must be read before the next call.
  if (c == ']') {
    ++pos_;
    open_.pop_back();
    return false;
  }
  if (!open.first) {
    if (c != ',') return fail_at(*this, pos_, "expected `,` or `]`");
    ++pos_;
    skip_white();
    // After a comma an element is due, so "[1," reports a missing value, while "[1" reports an
    // unfinished list.
    if (pos_ >= text_.size()) return fail_after(*this, text_.size(), eof_value);
    if (text_[pos_] == ']') return fail_at(*this, pos_, "trailing comma");
  }
  open.first = false;
  return true;
}

std::expected<bool, Error> Reader::next_element() {
  assert(!open_.empty() && !open_.back().object && "next_element outside an array");
  return element();
}

// Works in a loop over open_ and does not call itself, so deep nesting costs no call stack. That
// is what makes it possible to lift the nesting limit here. Skipped text is still checked in full,
// only not decoded.
std::expected<void, Error> Reader::skip_value() {
  const std::size_t base = open_.size();
  std::string_view ignored;
  for (;;) {
    auto kind = peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    switch (*kind) {
      case Kind::object: KINU_JSON_TRY(enter(limit_skip_nesting_ ? open_.size() : 0, true)); break;
      case Kind::array: KINU_JSON_TRY(enter(limit_skip_nesting_ ? open_.size() : 0, false)); break;
      case Kind::string: KINU_JSON_TRY(parse_string(nullptr)); break;
      case Kind::null: KINU_JSON_TRY(parse_literal("null")); break;
      case Kind::boolean: KINU_JSON_TRY(read_bool()); break;
      // The peek above has already parsed the number, so it only has to be passed over.
      default: take_number(); break;
    }
    // Close the containers that end here; stop before the next value or at `base`.
    for (;;) {
      // Back at the starting depth the value is complete. A scalar gets here at once, and a
      // container after its closing bracket has been read.
      if (open_.size() == base) return {};
      auto more = open_.back().object ? member_key(ignored, false) : element();
      if (!more) return std::unexpected(std::move(more.error()));
      if (*more) break;
    }
  }
}

std::expected<Value, Error> Reader::read_value(KeyOrder order) {
  struct Building {
    Value value;
    std::string key;  // the member whose value is being read, in an object
  };
  // `stack` holds one half-built container for each entry of open_ above this depth. The two grow
  // and shrink together, so the reader may already be inside an outer container when it is called.
  const std::size_t base = open_.size();
  std::vector<Building> stack;
  Value result;
  // Puts a finished value where it belongs: at the end of the innermost open array, under the
  // pending key of the innermost open object, or, with nothing open, as the result.
  auto deliver = [&](Value v) {
    if (stack.empty()) {
      result = std::move(v);
      return;
    }
    Building& top = stack.back();
    if (top.value.kind() == Kind::array) {
      top.value.as_array().push_back(std::move(v));
    } else {
      top.value.as_object().push_back(Member{std::move(top.key), std::move(v)});
    }
  };
  // For {"a":[1]} the object is opened and the key a noted, the array is opened and 1 is delivered
  // into it. At ] the array leaves the stack and is delivered under a; at } the object is
  // delivered to the empty stack and becomes the result.
  for (;;) {
    auto kind = peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind == Kind::object || *kind == Kind::array) {
      KINU_JSON_TRY(enter(open_.size(), *kind == Kind::object));
      stack.push_back(
          Building{*kind == Kind::object ? Value(Value::Object{}) : Value(Value::Array{}), {}});
    } else {
      auto scalar = read_scalar();
      if (!scalar) return scalar;
      deliver(std::move(*scalar));
    }
    for (;;) {
      if (open_.size() == base) return result;
      Building& top = stack.back();
      std::expected<bool, Error> more;
      if (top.value.kind() == Kind::object) {
        std::string_view key;
        more = member_key(key, true);
        // The key is copied because its view may point into the shared string buffer, which the
        // strings inside the value can overwrite before the member is stored.
        if (more && *more) top.key.assign(key);
      } else {
        more = element();
      }
      if (!more) return std::unexpected(std::move(more.error()));
      if (*more) break;
      // The value is moved out before pop_back destroys its entry, which also ends the use of
      // `top`.
      Value done = std::move(top.value);
      stack.pop_back();
      // Members were appended in text order with their duplicates. Sorting once when the object
      // closes avoids a search for each member and makes find usable on the result.
      if (order == KeyOrder::sorted_last_wins && done.kind() == Kind::object)
        sort_keep_last(done.as_object());
      deliver(std::move(done));
    }
  }
}

std::expected<void, Error> Reader::finish() {
  skip_white();
  if (pos_ < text_.size()) return fail_at(*this, pos_, "trailing characters");
  return {};
}

std::expected<Value, Error> parse(std::string_view text) {
  Reader reader(text);
  auto value = reader.read_value(KeyOrder::sorted_last_wins);
  if (!value) return value;
  // read_value stops right after the first value, so without this "1 2" would pass as 1.
  auto end = reader.finish();
  if (!end) return std::unexpected(std::move(end.error()));
  return value;
}

// Writer

void append_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Only control characters, quotes and backslashes need escaping. Bytes from 0x80 up go out
    // unchanged, without a check that they form valid UTF-8.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

void Writer::line_break() {
  // Without an indent the output is compact. Otherwise a new line starts with one indent for every
  // container still open.
  if (style_.indent <= 0) return;
  out_ += '\n';
  out_.append(has_entries_.size() * static_cast<std::size_t>(style_.indent), ' ');
}

// Every value passes through here, and it decides about separators. After a key the comma and the
// line break are already written, at the top level none are needed, and only an array element gets
// its own.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_entries_.empty()) return;
  if (has_entries_.back()) out_ += ',';
  has_entries_.back() = true;
  line_break();
}

void Writer::begin_object() {
  before_value();
  out_ += '{';
  has_entries_.push_back(false);
}

void Writer::end_object() {
  assert(!has_entries_.empty() && !after_key_ &&
         "end_object without an open object or after a key");
  const bool had_entries = has_entries_.back();
  // Popped before the line break, so the closing brace is indented like the line that opened the
  // object. An empty object gets no break and stays {}.
  has_entries_.pop_back();
  if (had_entries) line_break();
  out_ += '}';
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  has_entries_.push_back(false);
}

void Writer::end_array() {
  assert(!has_entries_.empty() && "end_array without an open array");
  const bool had_entries = has_entries_.back();
  has_entries_.pop_back();
  if (had_entries) line_break();
  out_ += ']';
}

void Writer::key(std::string_view key) {
  assert(!has_entries_.empty() && !after_key_ && "key outside an object or twice in a row");
  // In an object the comma belongs to the key, and after_key_ then stops the value from writing
  // another. Each key must therefore be followed by exactly one value.
  if (has_entries_.back()) out_ += ',';
  has_entries_.back() = true;
  line_break();
  append_string(out_, key);
  out_ += ':';
  if (style_.indent > 0) out_ += ' ';
  after_key_ = true;
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::unsigned_integer(std::uint64_t n) {
  before_value();
  // The longest 64-bit integers take 20 characters, 20 digits or a sign with 19, so to_chars
  // always has room and its error code is not looked at.
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, n);
  out_.append(buffer, r.ptr);
}

void Writer::integer(std::int64_t n) {
  before_value();
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, n);
  out_.append(buffer, r.ptr);
}

void Writer::f64(double d) {
  before_value();
  // JSON has no notation for NaN and the infinities, so they are written as null and do not come
  // back as numbers.
  if (!std::isfinite(d)) {
    out_ += "null";
    return;
  }
  append_float(out_, d, style_.f64);
}

void Writer::f32(float f) {
  before_value();
  if (!std::isfinite(f)) {
    out_ += "null";
    return;
  }
  // Widening is exact, but the double has digits of its own: 0.1f widens to about 0.10000000149
  // and is written in the layout for doubles.
  if (style_.widen_f32) {
    append_float(out_, static_cast<double>(f), style_.f64);
    return;
  }
  append_float(out_, f, style_.f32);
}

void Writer::string(std::string_view text) {
  before_value();
  append_string(out_, text);
}

// The text is copied unchecked, so it must be one complete JSON value. Only the separator before
// it is taken care of, and its own line breaks are not indented again.
void Writer::raw(std::string_view json) {
  before_value();
  out_ += json;
}

// Calls itself for each level of nesting, so the depth of the tree is the depth of the calls.
// Object members go out in the order in which they are stored.
void Writer::value(const Value& v) {
  switch (v.kind()) {
    case Kind::null: null(); break;
    case Kind::boolean: boolean(v.as_bool()); break;
    case Kind::unsigned_integer: unsigned_integer(v.as_unsigned()); break;
    case Kind::negative_integer: integer(v.as_negative()); break;
    case Kind::floating: f64(v.as_double()); break;
    case Kind::string: string(v.as_string()); break;
    case Kind::array:
      begin_array();
      for (const Value& element : v.as_array()) value(element);
      end_array();
      break;
    case Kind::object:
      begin_object();
      for (const Member& m : v.as_object()) {
        key(m.key);
        value(m.value);
      }
      end_object();
      break;
  }
}

std::string write(const Value& v, Style style) {
  std::string out;
  Writer writer(out, style);
  writer.value(v);
  return out;
}

// Descriptions and failure texts

std::string describe_float(double d) {
  // NaN and the infinities get names here, unlike in Writer::f64, because these texts are for
  // people to read and null would hide what was found.
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  std::string out;
  append_float(out, d, json_f64_layout);
  return out;
}

std::string describe(const Value& v) {
  switch (v.kind()) {
    case Kind::null: return "null";
    case Kind::boolean: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::unsigned_integer: return "integer `" + std::to_string(v.as_unsigned()) + "`";
    case Kind::negative_integer: return "integer `" + std::to_string(v.as_negative()) + "`";
    case Kind::floating: return "floating point `" + describe_float(v.as_double()) + "`";
    case Kind::string: {
      // Quoted and escaped as in JSON, so a string with quotes or line breaks still gives a
      // message on one line.
      std::string out = "string ";
      append_string(out, v.as_string());
      return out;
    }
    case Kind::array: return "sequence";
    case Kind::object: return "map";
  }
  return {};
}

std::string invalid_type(std::string_view found_description, std::string_view expected) {
  std::string out = "invalid type: ";
  out += found_description;
  out += ", expected ";
  out += expected;
  return out;
}

// For a value of an acceptable kind whose content does not fit, such as 256 where at most 255 is
// allowed; invalid_type is for a wrong kind, such as a string in its place.
std::string invalid_value(std::string_view found_description, std::string_view expected) {
  std::string out = "invalid value: ";
  out += found_description;
  out += ", expected ";
  out += expected;
  return out;
}

std::string invalid_length(std::size_t count, std::string_view expected) {
  std::string out = "invalid length " + std::to_string(count) + ", expected ";
  out += expected;
  return out;
}

std::string missing_field(std::string_view key) {
  std::string out = "missing field `";
  out += key;
  out += '`';
  return out;
}

std::string duplicate_field(std::string_view key) {
  std::string out = "duplicate field `";
  out += key;
  out += '`';
  return out;
}

std::string name_list(std::span<const std::string_view> names) {
  auto quoted = [](std::string_view name) {
    std::string out = "`";
    out += name;
    out += '`';
    return out;
  };
  // One name stands alone, two are joined by "or", and three or more are listed after "one of"
  // with commas.
  if (names.size() == 1) return quoted(names[0]);
  if (names.size() == 2) return quoted(names[0]) + " or " + quoted(names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted(names[i]);
  }
  return out;
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string out = "unknown variant `";
  out += name;
  out += "`, expected ";
  out += name_list(names);
  return out;
}

std::string with_elements(std::string_view expecting, std::size_t fields) {
  std::string out(expecting);
  out += " with " + std::to_string(fields) + (fields == 1 ? " element" : " elements");
  return out;
}

std::string elements_in_sequence(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

// Scalars from value trees

std::expected<std::uint64_t, std::string> to_unsigned(const Value& v, std::uint64_t max,
                                                      std::string_view expecting) {
  switch (v.kind()) {
    case Kind::unsigned_integer:
      // A number above max joins the negative ones: both are integers with an unfitting value. A
      // float is a wrong type even when it is whole, so 3.0 is refused.
      if (v.as_unsigned() <= max) return v.as_unsigned();
      [[fallthrough]];
    case Kind::negative_integer: return std::unexpected(invalid_value(describe(v), expecting));
    default: return std::unexpected(invalid_type(describe(v), expecting));
  }
}

std::expected<double, std::string> to_f64(const Value& v) {
  if (!v.is_number()) return std::unexpected(invalid_type(describe(v), "f64"));
  return v.as_double();
}

float narrow_to_f32(double d) {
  // Above the largest float, values round to it until the halfway point to 2^128, and to
  // an infinity from there on (the halfway value itself rounds to the even 2^128).
  constexpr double halfway_to_overflow = 0x1.ffffffp127;
  // A NaN compares false with everything, so it is passed on before the range test.
  if (std::isnan(d)) return static_cast<float>(d);
  // The language leaves the conversion of a double beyond the float range undefined, so those
  // values are settled by hand. 3.4028235e38 lies just above FLT_MAX and becomes FLT_MAX, and
  // 3.5e38 becomes an infinity.
  if (std::fabs(d) > FLT_MAX) {
    const float limit = std::fabs(d) >= halfway_to_overflow ? HUGE_VALF : FLT_MAX;
    return d < 0 ? -limit : limit;
  }
  return static_cast<float>(d);
}

std::expected<float, std::string> to_f32(const Value& v) {
  switch (v.kind()) {
    // Integers are converted to float directly, in one rounding, and not by way of as_double.
    case Kind::unsigned_integer: return static_cast<float>(v.as_unsigned());
    case Kind::negative_integer: return static_cast<float>(v.as_negative());
    // A number too large for a float turns into an infinity here, where read_f32 on the text
    // refuses it.
    case Kind::floating: return narrow_to_f32(v.as_double());
    default: return std::unexpected(invalid_type(describe(v), "f32"));
  }
}

std::expected<bool, std::string> to_bool(const Value& v) {
  if (v.kind() != Kind::boolean) return std::unexpected(invalid_type(describe(v), "a boolean"));
  return v.as_bool();
}

std::expected<std::string, std::string> to_text(const Value& v) {
  if (v.kind() != Kind::string) return std::unexpected(invalid_type(describe(v), "a string"));
  return v.as_string();
}

// Enumeration names and variant tags

namespace {

std::optional<std::size_t> position_of(std::string_view name,
                                       std::span<const std::string_view> names) {
  // The index found is what callers get back for the name, so the order of `names` has to match
  // the meaning they give to each position.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}

constexpr std::string_view single_key_map = "invalid value: map, expected map with a single key";

}  // namespace

// Accepts a bare name, or an object whose one key is the name and whose value is null. The
// standard dialect also takes an empty object as that value.
std::expected<std::size_t, Error> read_unit_enum(TreeSlot& slot,
                                                 std::span<const std::string_view> names) {
  const Value& v = slot.value();
  std::string_view name;
  const Value* inner = nullptr;
  if (v.kind() == Kind::string) {
    name = v.as_string();
  } else if (v.kind() == Kind::object) {
    const Value::Object& members = v.as_object();
    if (members.size() != 1) return std::unexpected(slot.fail(std::string(single_key_map)));
    name = members[0].key;
    inner = &members[0].value;
  } else {
    return std::unexpected(slot.fail(invalid_type(describe(v), "string or map")));
  }
  // The name is settled before an inner value is looked at.
  const auto index = position_of(name, names);
  if (!index) return std::unexpected(slot.fail(unknown_variant(name, names)));
  const bool empty_unit = slot.dialect() == Dialect::standard && inner &&
                          inner->kind() == Kind::object && inner->as_object().empty();
  const bool unit = !inner || inner->is_null() || empty_unit;
  if (!unit) return std::unexpected(slot.fail(invalid_type(describe(*inner), "unit")));
  return *index;
}

// The same two forms read from the text, except that the value after the name must be null in
// every dialect. Errors carry the position the reader has reached.
std::expected<std::size_t, Error> read_unit_enum(StreamSlot& slot,
                                                 std::span<const std::string_view> names) {
  Reader& r = slot.reader();
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind == Kind::string) {
    slot.mark_consumed();
    auto name = r.read_string();
    if (!name) return std::unexpected(std::move(name.error()));
    const auto index = position_of(*name, names);
    if (!index) return std::unexpected(r.error_here(unknown_variant(*name, names)));
    return *index;
  }
  if (*kind != Kind::object)
    return std::unexpected(r.error_at(r.next_offset(), std::string(expected_value)));
  slot.mark_consumed();
  KINU_JSON_TRY(r.begin_object());
  std::string_view key;
  auto first = r.next_key(key);
  if (!first) return std::unexpected(std::move(first.error()));
  if (!*first) return std::unexpected(r.error_here(std::string(expected_value)));
  // The name is looked up before reading on, because the view in `key` may not survive the next
  // string.
  const auto index = position_of(key, names);
  if (!index) return std::unexpected(r.error_here(unknown_variant(key, names)));
  // An array or object is not entered but comes back empty, which is all the error below needs to
  // name its kind.
  auto inner = r.read_scalar();
  if (!inner) return std::unexpected(std::move(inner.error()));
  if (!inner->is_null())
    return std::unexpected(r.error_here(invalid_type(describe(*inner), "unit")));
  // Noted before next_key consumes anything, so with a second member, as in {"A":null,"B":null},
  // the error points at the comma after the first one.
  const std::size_t after_inner = r.next_offset();
  auto second = r.next_key(key);
  if (!second) return std::unexpected(std::move(second.error()));
  if (*second) return std::unexpected(r.error_at(after_inner, std::string(expected_value)));
  return *index;
}

// A variant may be given by name or by its position in `names`. With three names 0 to 2 are
// accepted, and 3 is an invalid value.
std::expected<std::size_t, Error> read_variant_id(const TreeSlot& slot,
                                                  std::span<const std::string_view> names) {
  const Value& v = slot.value();
  if (v.kind() == Kind::string) {
    const auto index = position_of(v.as_string(), names);
    if (!index) return std::unexpected(slot.fail(unknown_variant(v.as_string(), names)));
    return *index;
  }
  if (v.kind() == Kind::unsigned_integer) {
    if (v.as_unsigned() < names.size()) return static_cast<std::size_t>(v.as_unsigned());
    return std::unexpected(slot.fail(
        invalid_value(describe(v), "variant index 0 <= i < " + std::to_string(names.size()))));
  }
  return std::unexpected(slot.fail(invalid_type(describe(v), "variant identifier")));
}

// The record reading driver

namespace {

// Field keys are a few bytes long: a loop over them is quicker than a call to memcmp.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

// Fills a record from an object, matching by key, or from an array, matching by position. Both
// ways mark the fields they read in `seen`, and the loop at the end treats the rest by their
// absence rule. One bit stands for each field, so a record may have at most 64.
template <class Slot>
std::expected<void, Error> read_fields(Slot& slot, const RecordSteps<Slot>& steps) {
  const std::size_t n = steps.keys.size();
  auto kind = slot.kind();
  if (!kind) return std::unexpected(std::move(kind.error()));

  std::uint64_t seen = 0;  // fields given, by position
  if (*kind == Kind::object) {
    // Writers put the fields in declaration order, so the search starts after the last field
    // found; keys are unique, so where it starts changes nothing but its length.
    std::size_t expected_next = 0;
    auto read = slot.members([&](std::string_view key, auto& value) -> std::expected<void, Error> {
      // Tries each field once, wrapping round at the end: with three fields and the last match at
      // 1, the order is 2, 0, 1. Members in declaration order are found at the first comparison.
      for (std::size_t k = 0, i = expected_next; k < n; ++k, i = i + 1 == n ? 0 : i + 1) {
        if (!same_key(steps.keys[i], key)) continue;
        const std::uint64_t bit = std::uint64_t{1} << i;
        // A repeated key is an error here, unlike in a tree read with sorted_last_wins, where the
        // last one quietly replaces the others.
        if (seen & bit) return std::unexpected(value.fail(duplicate_field(steps.keys[i])));
        seen |= bit;
        expected_next = i + 1 == n ? 0 : i + 1;
        return steps.read_field(steps.rec, i, value, steps.out);
      }
      return {};  // a key that names no field is skipped unread
    });
    if (!read) return std::unexpected(std::move(read.error()));
  } else if (*kind == Kind::array) {
    std::size_t taken = 0;
    bool extra = false;
    const bool settings = slot.dialect() == Dialect::settings;
    auto count = slot.elements([&](auto& element) -> std::expected<bool, Error> {
      if (taken == n) {
        // Only the text slot has a reader to take a position from, so this branch is compiled for
        // StreamSlot alone.
        if constexpr (std::is_same_v<Slot, StreamSlot>) {
          // The text reader stops at the first element too many.
          if (settings) {
            Reader& r = element.reader();
            return std::unexpected(r.error_at(r.next_offset(), "trailing characters"));
          }
        }
        extra = true;
        return false;
      }
      KINU_JSON_TRY(steps.read_field(steps.rec, taken, element, steps.out));
      ++taken;
      return true;
    });
    if (!count) return std::unexpected(std::move(count.error()));
    if (extra) {
      return std::unexpected(slot.fail(
          invalid_length(*count, settings ? "fewer elements in array" : elements_in_sequence(n))));
    }
    // Shifting a 64-bit value by 64 is undefined, so a full set of 64 fields is spelled out. Three
    // elements give (1 << 3) - 1 = 7, the lowest three bits.
    seen = taken == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << taken) - 1;
  } else {
    // Neither an object nor an array: the value is read only so that the error can say what was
    // found.
    auto v = slot.scalar();
    if (!v) return std::unexpected(std::move(v.error()));
    const Value& found = *v;
    return std::unexpected(slot.fail(invalid_type(describe(found), steps.expecting)));
  }

  // Fields not given, in declaration order. In the array form these are the ones after the
  // last element, and a field that cannot be left off reports its position.
  const bool array_form = *kind == Kind::array;
  // With three fields and two elements, a required third one reports an invalid length of 2 where
  // 3 elements were expected; in an object the same gap reports the missing key. A none_in_object
  // field may be absent from an object but not from an array, and a none field leaves the output
  // as it is in both forms.
  for (std::size_t i = 0; i < n; ++i) {
    if ((seen >> i) & 1) continue;
    switch (steps.absents[i]) {
      case Absent::required:
        return std::unexpected(slot.fail(array_form
                                             ? invalid_length(i, with_elements(steps.expecting, n))
                                             : missing_field(steps.keys[i])));
      case Absent::none_in_object:
        if (array_form)
          return std::unexpected(slot.fail(invalid_length(i, with_elements(steps.expecting, n))));
        break;
      case Absent::defaulted: steps.fill_default(steps.rec, i, steps.out); break;
      case Absent::none: break;
    }
  }
  return {};
}

}  // namespace

// The template stays private to the unnamed namespace, and these two overloads are how it is
// reached for each kind of slot.
std::expected<void, Error> read_record_fields(TreeSlot& slot, const RecordSteps<TreeSlot>& steps) {
  return read_fields(slot, steps);
}

std::expected<void, Error> read_record_fields(StreamSlot& slot,
                                              const RecordSteps<StreamSlot>& steps) {
  return read_fields(slot, steps);
}

}  // namespace kinu::core::json
