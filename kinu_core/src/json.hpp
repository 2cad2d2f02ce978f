// The one JSON layer of the system: value trees, a pull reader with line and column
// positions, compact and indented writers, and the value descriptions and failure texts
// that every JSON form (payloads, document.json, manifests, preferences, logs) shares.
//
// Two ways of reading:
//  - `parse` builds a value tree whose objects hold each key once (the last of repeated
//    keys) in ascending byte order of the keys, as the payload and preference readers want;
//  - `Reader` pulls one value after another in text order, so a record reader can refuse
//    repeated keys and report positions without a tree of the whole text.
// Neither recurses on its input: nesting is tracked on explicit stacks, and arrays and
// objects deeper than `max_nesting` levels fail with "recursion limit exceeded".
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "text.hpp"

namespace kinu::core::json {

// Arrays and objects may nest this deep, the outermost counting as the first level; a value
// that opens the next level fails with "recursion limit exceeded".
inline constexpr std::size_t max_nesting = 127;

// A reading failure: the message alone for failures found in a value tree, or the message
// with the line (from 1) and column (bytes from 1) at which the reader stopped.
struct Error {
  std::string message;
  std::size_t line = 0;  // 0: no position
  std::size_t column = 0;

  bool has_position() const { return line != 0; }
  // The message, followed by " at line {} column {}" when it has a position.
  std::string text() const;
  bool operator==(const Error&) const = default;
};

enum class Kind : std::uint8_t {
  null,
  boolean,
  unsigned_integer,  // written without fraction or exponent, 0 to 2^64 - 1
  negative_integer,  // written without fraction or exponent, -2^63 to -1
  floating,          // any other number, held as a 64-bit float
  string,
  array,
  object,
};

class Value;

struct Member;

// A JSON value. Objects built by `parse` and by `insert` keep their members in ascending
// byte order of the keys, each key once; `Reader::read_value` with `KeyOrder::text` keeps
// them as the text has them, repeated keys included.
class Value {
 public:
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  template <typename I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) Value(I i) {
    if constexpr (std::is_signed_v<I>) {
      if (i < 0) {
        data_ = static_cast<std::int64_t>(i);
        return;
      }
    }
    data_ = static_cast<std::uint64_t>(i);
  }
  Value(double d) : data_(d) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(Object o);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::null; }
  bool is_integer() const {
    return kind() == Kind::unsigned_integer || kind() == Kind::negative_integer;
  }
  bool is_number() const { return is_integer() || kind() == Kind::floating; }

  // The accessors assert the kind; check `kind()` first.
  bool as_bool() const;
  std::uint64_t as_unsigned() const;
  std::int64_t as_negative() const;
  double as_double() const;  // any number, converted to the nearest 64-bit float
  const std::string& as_string() const;
  const Array& as_array() const;
  Array& as_array();
  const Object& as_object() const;
  Object& as_object();

  // Member lookup in an object kept in key order; nullptr when absent or not an object.
  const Value* find(std::string_view key) const;
  // Puts a member into an object kept in key order, replacing the value of an existing key.
  // A null value becomes an empty object first.
  void insert(std::string key, Value value);

  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array,
               Object>
      data_;
};

struct Member {
  std::string key;
  Value value;
  friend bool operator==(const Member&, const Member&) = default;
};

inline Value::Value(Object o) : data_(std::move(o)) {}

// How `Reader::read_value` keeps an object's members.
enum class KeyOrder : std::uint8_t {
  sorted_last_wins,  // ascending byte order of the keys, the last of repeated keys kept
  text,              // as the text has them, repeated keys included
};

// Reads a whole text as one value tree (objects in key order, last repeated key kept);
// only white space may follow the value, else "trailing characters".
std::expected<Value, Error> parse(std::string_view text);

// The pull reader: one pass over the text in text order, no tree unless asked for.
// Every failure carries the line and column at which the reader stopped; after a failure
// the reader is left where it stopped and should not be used further.
class Reader {
 public:
  explicit Reader(std::string_view text);

  // The kind of the next value, after white space; consumes nothing. Numbers are classified
  // (integer or float) here. Fails at the end of the text or on a byte that begins no value.
  std::expected<Kind, Error> peek();

  // Scalars: the next value must be of the kind that `peek` reported.
  std::expected<void, Error> read_null();
  std::expected<bool, Error> read_bool();
  // A string's decoded text; the view lives until the next call on this reader.
  std::expected<std::string_view, Error> read_string();
  // A number as an integer or float value.
  std::expected<Value, Error> read_number();
  // A number converted from its digits straight to the nearest 32-bit float; a number beyond
  // the 32-bit range fails with "number out of range", one too small for it gives the nearest.
  std::expected<float, Error> read_f32();
  // Any scalar as a value; on an array or object it consumes nothing and
  // returns an empty array or object, for the description in a failure.
  std::expected<Value, Error> read_scalar();

  // A number as peek classified it, without a value tree around it.
  struct Number {
    Kind kind = Kind::unsigned_integer;
    std::uint64_t magnitude = 0;  // unsigned_integer
    std::int64_t negative = 0;    // negative_integer
    double floating = 0.0;        // floating
    double as_double() const;
    float as_f32() const;  // as to_f32 converts the value
    Value to_value() const;
  };
  // The number that `peek` has just reported; consumes it. Cannot fail.
  Number take_number() {
    assert(number_at_ == pos_ && "take_number without a number that peek reported");
    number_at_ = SIZE_MAX;
    pos_ = number_end_;
    return number_;
  }

  // An array of exactly `out.size()` numbers, each as peek classifies it, taken in one pass
  // without the calls of the general reading; true when taken. On anything else (another count,
  // another kind of element, an array beyond the nesting limit, a failure) nothing is consumed,
  // and the general reading of the same value fails where and as it would.
  bool take_number_array(std::span<Number> out);

  // Containers. `begin_*` needs `peek` to have reported the container; it counts one level
  // of nesting. `next_key` gives the next member's key (and consumes its colon) or false at
  // the closing brace; `next_element` is true before each element and false at the bracket.
  std::expected<void, Error> begin_object();
  std::expected<bool, Error> next_key(std::string_view& key);
  std::expected<void, Error> begin_array();
  std::expected<bool, Error> next_element();

  // Passes over the next value, checking its syntax; skipped values have no nesting limit
  // (unless limit_skip_nesting is on) and are walked on an explicit stack.
  std::expected<void, Error> skip_value();
  // While on, skipped values count their nesting as read_value does, so that a value skipped
  // in a record read straight from the text fails where the same value read as a tree would.
  // Returns the setting before.
  bool limit_skip_nesting(bool on) {
    const bool before = limit_skip_nesting_;
    limit_skip_nesting_ = on;
    return before;
  }
  // The next value as a tree; its nesting counts on top of the containers already open.
  std::expected<Value, Error> read_value(KeyOrder order);

  // After the last value: only white space may follow, else "trailing characters".
  std::expected<void, Error> finish();

  // A caller's failure (a missing field, a wrong type) at the point the reader has reached.
  Error error_here(std::string message) const;
  // A failure as it would stand after the first `consumed` bytes of the text.
  Error error_after(std::size_t consumed, std::string message) const;
  // A failure at the byte at `offset` (its column counted from 1).
  Error error_at(std::size_t offset, std::string message) const;
  // The offset of the next byte after white space (the text's length at its end).
  std::size_t next_offset();
  // The line and column error_here would report.
  std::pair<std::size_t, std::size_t> position() const;
  // Number of containers opened by begin_* and not yet closed.
  std::size_t depth() const { return open_.size(); }
  std::size_t offset() const { return pos_; }

  // A place in the text to come back to: a reader rewound to a mark reads again from there,
  // with the containers then open, as if nothing after the mark had been read.
  struct Mark {
    std::size_t pos;
    std::size_t depth;
  };
  Mark mark() const { return Mark{pos_, open_.size()}; }
  void rewind(Mark m);

 private:
  struct Open {
    bool object;
    bool first;
  };

  // Compact text has no white space, so the common case is one comparison.
  static bool is_white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
  void skip_white() {
    while (pos_ < text_.size() && is_white(text_[pos_])) ++pos_;
  }
  std::expected<void, Error> enter(std::size_t nesting, bool object);
  std::expected<void, Error> parse_string(std::string* out);
  // Classifies and converts the number at pos_ into `into`; sets number_end_ past it.
  std::expected<void, Error> parse_number(Number& into);
  bool parse_short_number(Number& into);
  std::expected<void, Error> parse_number_in_full(Number& into);
  std::expected<void, Error> parse_literal(std::string_view word);
  std::expected<bool, Error> member_key(std::string_view& key, bool decode);
  std::expected<bool, Error> element();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<Open> open_;
  std::string scratch_;
  // A number classified by peek, kept until it is read.
  std::size_t number_at_ = SIZE_MAX;
  std::size_t number_end_ = 0;
  Number number_;
  bool limit_skip_nesting_ = false;
};

// How a writer lays text out: compact (indent 0: no white space at all) or indented by the
// given number of spaces per level, one member or element per line, ": " after each key,
// "[]" and "{}" for empty containers and no line feed after the last bracket.
struct Style {
  int indent = 0;
  FloatLayout f64 = json_f64_layout;  // also the layout of floats in value trees
  FloatLayout f32 = json_f32_layout;
  // 32-bit floats widened and written as 64-bit ones (0.1f as 0.10000000149011612), as the
  // value trees of the command journal hold them.
  bool widen_f32 = false;
};
inline constexpr Style compact{};
inline constexpr Style indented{2};

// Appends JSON text to a byte buffer, placing the separators itself: each value written
// inside an array, and each key inside an object, gets its comma (and line and indent).
class Writer {
 public:
  explicit Writer(std::string& out, Style style = compact) : out_(out), style_(style) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view key);

  void null();
  void boolean(bool b);
  void unsigned_integer(std::uint64_t n);
  void integer(std::int64_t n);
  // Floats by the style's layout; null when not finite.
  void f64(double d);
  void f32(float f);
  void string(std::string_view text);
  void value(const Value& v);
  // Text that is already one well-formed JSON value, written in place.
  void raw(std::string_view json);

  std::string& out() { return out_; }

 private:
  void before_value();
  void line_break();

  std::string& out_;
  Style style_;
  std::vector<bool> has_entries_;  // one per open container
  bool after_key_ = false;
};

// Writes a value tree as text.
std::string write(const Value& v, Style style = compact);
// Appends `text` as a JSON string: the quote and backslash escaped, \b \t \n \f \r for those
// controls, \u00xx for the other characters below U+0020, every other byte as it is.
void append_string(std::string& out, std::string_view text);

// Descriptions and failure texts

// A value as failure texts describe it: "null", "boolean `true`", "integer `-1`",
// "floating point `2.0`", "string \"red\"", "sequence", "map".
std::string describe(const Value& v);
// The description of a float: its shortest digits, always with a point or an exponent.
std::string describe_float(double d);

std::string invalid_type(std::string_view found_description, std::string_view expected);
std::string invalid_value(std::string_view found_description, std::string_view expected);
std::string invalid_length(std::size_t count, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);
// "`a`", "`a` or `b`", or "one of `a`, `b`, `c`".
std::string name_list(std::span<const std::string_view> names);
// "struct Fps with 2 elements", "struct variant Paint::Solid with 1 element".
std::string with_elements(std::string_view expecting, std::size_t fields);
// "2 elements in sequence", "1 element in sequence".
std::string elements_in_sequence(std::size_t count);

// Scalars from value trees, with the payload failure texts

// An integer from 0 to `max`: a float (also 2.0), or any other kind, fails as an invalid
// type; an integer out of range, negative ones included, as an invalid value.
std::expected<std::uint64_t, std::string> to_unsigned(const Value& v, std::uint64_t max,
                                                      std::string_view expecting);
// Any number, to the nearest 64-bit float ("f64").
std::expected<double, std::string> to_f64(const Value& v);
// Any number, to the nearest 32-bit float; beyond the 32-bit range an infinity ("f32").
std::expected<float, std::string> to_f32(const Value& v);
std::expected<bool, std::string> to_bool(const Value& v);
std::expected<std::string, std::string> to_text(const Value& v);
// The nearest 32-bit float to a 64-bit one, an infinity beyond the 32-bit range.
float narrow_to_f32(double d);

// Inline, so that a number just taken is read field by field where it stands rather than copied
// whole for a call.
inline double Reader::Number::as_double() const {
  switch (kind) {
    case Kind::unsigned_integer: return static_cast<double>(magnitude);
    case Kind::negative_integer: return static_cast<double>(negative);
    default: return floating;
  }
}

inline float Reader::Number::as_f32() const {
  switch (kind) {
    case Kind::unsigned_integer: return static_cast<float>(magnitude);
    case Kind::negative_integer: return static_cast<float>(negative);
    default: return narrow_to_f32(floating);
  }
}

}  // namespace kinu::core::json
