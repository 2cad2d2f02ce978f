// Record descriptions and the generic readers and writer over them. Each record's fields
// (key, value codec, what an absent key means, when the writer leaves the key out) are
// written once, in declaration order; every side reads and writes through the same list.
//
// Reading sides are slots, places where one value stands:
//  - TreeSlot: a parsed value tree whose objects hold each key once in ascending key order,
//    as command payloads are read; failures carry no position (or a fixed one, for an
//    object that a stream reader buffered);
//  - StreamSlot: the pull reader in text order, as document.json is read; a field given
//    twice is refused, and failures carry the line and column at which the reader stopped.
// They differ where the input rules differ: enumerations and tagged records.
//
// The preferences file is read on both sides with the settings dialect, which differs from
// the standard one in three places: an array form longer than its record fails ("invalid
// length {n}, expected fewer elements in array" in a tree, "trailing characters" in text); an
// enumeration's one member must hold null (an empty object is refused as well); and a 32-bit
// number read from text is converted from its digits straight to the nearest 32-bit float, one
// beyond the 32-bit range failing with "number out of range".
//
// Sections: descriptions · slots · the generic readers · value codecs · tagged records.
// Heavy templates: include this only in the sources that define record codecs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "json.hpp"

namespace kinu::core::json {

// Descriptions

// What a field takes when its key is absent (object form) or the array ends before it.
enum class Absent : std::uint8_t {
  required,        // object: "missing field `key`"; array: "invalid length {position}, …"
  defaulted,       // the field's fallback, in both forms
  none,            // an optional field: none, in both forms
  none_in_object,  // optional without a default: none when the key is absent; the array
                   // form must still hold the element (null gives none)
};

template <class R, class T, class C>
struct Field {
  std::string_view key;
  T R::*member;
  C codec;
  Absent absent = Absent::required;
  T fallback{};
  bool (*written)(const T&) = nullptr;  // null: always written

  // The same field, left out by the writer unless `pred` holds.
  Field written_if(bool (*pred)(const T&)) const {
    Field f = *this;
    f.written = pred;
    return f;
  }
  // The same field, written whatever its value (none as null).
  Field always_written() const {
    Field f = *this;
    f.written = nullptr;
    return f;
  }
};

template <class T>
bool is_present(const T& value) {
  return static_cast<bool>(value);
}

template <class R, class T, class C>
Field<R, T, C> required_field(std::string_view key, T R::*member, C codec) {
  return {key, member, std::move(codec), Absent::required};
}

template <class R, class T, class C, class D>
Field<R, T, C> default_field(std::string_view key, T R::*member, C codec, D fallback) {
  return {key, member, std::move(codec), Absent::defaulted, T(std::move(fallback))};
}

// An optional value (std::optional or shared pointer): none when absent, written only when present.
template <class R, class T, class C>
Field<R, T, C> optional_field(std::string_view key, T R::*member, C codec) {
  return {key, member, std::move(codec), Absent::none, T{}, &is_present<T>};
}

// Like optional_field, but the array form cannot end before it.
template <class R, class T, class C>
Field<R, T, C> optional_field_in_array(std::string_view key, T R::*member, C codec) {
  return {key, member, std::move(codec), Absent::none_in_object, T{}, &is_present<T>};
}

// The same field (key, member, absent rule, fallback, writer's rule) read and written by another
// codec of the same type, so a record can reuse a description's field through an entry point.
template <class C2, class R, class T, class C>
Field<R, T, C2> with_codec(const Field<R, T, C>& field, C2 codec) {
  static_assert(std::is_same_v<typename C2::type, T>,
                "the other codec reads and writes the field's own type");
  return {field.key, field.member, std::move(codec), field.absent, field.fallback, field.written};
}

// A record: its expecting name in failure texts ("struct Fps", "struct variant
// Paint::Solid") and its fields in declaration order.
template <class R, class... F>
struct Record {
  using type = R;
  std::string_view expecting;
  std::tuple<F...> fields;
  // The keys and absent rules again, for the shared reading driver.
  std::array<std::string_view, sizeof...(F)> keys;
  std::array<Absent, sizeof...(F)> absents;
  static constexpr std::size_t field_count = sizeof...(F);
};

template <class R, class... F>
Record<R, F...> record(std::string_view expecting, F... fields) {
  return Record<R, F...>{
      expecting, std::tuple<F...>(fields...), {fields.key...}, {fields.absent...}};
}

// Ends the calling function with the failure of an expected-valued expression.
#define KINU_JSON_TRY(expr)                                                                     \
  do {                                                                                          \
    auto kinu_json_try_result = (expr);                                                         \
    if (!kinu_json_try_result) return std::unexpected(std::move(kinu_json_try_result.error())); \
  } while (false)

// Slots

// The input rules a slot follows (see the top of this file); a slot's children follow its own.
enum class Dialect : std::uint8_t { standard, settings };

// A value of a parsed tree. `from` starts an array's elements later and `excluded` hides one
// member of an object: the rest of a tagged record after its tag.
class TreeSlot {
 public:
  explicit TreeSlot(const Value& value, Dialect dialect = Dialect::standard)
      : value_(&value), dialect_(dialect) {}
  // A tree that a pull reader buffered: failures stand where the reader was after it,
  // `consumed` bytes into its text (the line and column are counted only for a failure).
  TreeSlot(const Value& value, const Reader& source, std::size_t consumed)
      : value_(&value), source_(&source), consumed_(consumed) {}

  std::expected<Kind, Error> kind() const { return value_->kind(); }
  std::expected<std::reference_wrapper<const Value>, Error> scalar() const {
    return std::cref(*value_);
  }
  Error fail(std::string message) const {
    return source_ ? source_->error_after(consumed_, std::move(message))
                   : Error{std::move(message)};
  }
  const Value& value() const { return *value_; }
  Dialect dialect() const { return dialect_; }

  // f(key, TreeSlot& value) -> expected<void, Error>, for each member in stored order.
  template <class F>
  std::expected<void, Error> members(F&& f) const {
    for (const Member& m : value_->as_object()) {
      if (&m == excluded_) continue;
      TreeSlot child = with_value(m.value);
      KINU_JSON_TRY(f(std::string_view(m.key), child));
    }
    return {};
  }

  // f(TreeSlot& element) -> expected<bool, Error>: false stops the reading of elements.
  // Returns the number of elements.
  template <class F>
  std::expected<std::size_t, Error> elements(F&& f) const {
    const Value::Array& items = value_->as_array();
    for (std::size_t i = from_; i < items.size(); ++i) {
      TreeSlot child = with_value(items[i]);
      auto go = f(child);
      if (!go) return std::unexpected(std::move(go.error()));
      if (!*go) break;
    }
    return items.size() - from_;
  }

  TreeSlot without_member(const Member* member) const {
    TreeSlot rest = *this;
    rest.excluded_ = member;
    return rest;
  }
  TreeSlot elements_from(std::size_t from) const {
    TreeSlot rest = *this;
    rest.from_ = from;
    return rest;
  }

 private:
  const Value* value_;
  TreeSlot with_value(const Value& value) const {
    TreeSlot child(value, dialect_);
    child.source_ = source_;
    child.consumed_ = consumed_;
    return child;
  }

  Dialect dialect_ = Dialect::standard;
  const Reader* source_ = nullptr;
  std::size_t consumed_ = 0;
  std::size_t from_ = 0;
  const Member* excluded_ = nullptr;
};

// The next value of a pull reader. A member or element that its callback leaves unread is
// skipped (checked, not looked at).
class StreamSlot {
 public:
  explicit StreamSlot(Reader& reader, Dialect dialect = Dialect::standard)
      : reader_(&reader), dialect_(dialect) {}

  std::expected<Kind, Error> kind() const {
    if (continuing_ != Continuing::no)
      return continuing_ == Continuing::object ? Kind::object : Kind::array;
    return reader_->peek();
  }
  // On an array or object this gives an empty one, for the failure text that follows.
  std::expected<Value, Error> scalar() {
    consumed_ = true;
    return reader_->read_scalar();
  }
  Error fail(std::string message) const { return reader_->error_here(std::move(message)); }
  Reader& reader() const { return *reader_; }
  Dialect dialect() const { return dialect_; }
  bool consumed() const { return consumed_; }
  void mark_consumed() { consumed_ = true; }

  template <class F>
  std::expected<void, Error> members(F&& f) {
    consumed_ = true;
    if (continuing_ == Continuing::no) KINU_JSON_TRY(reader_->begin_object());
    std::string_view key;
    for (;;) {
      auto more = reader_->next_key(key);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return {};
      if (!refused_key_.empty() && key == refused_key_)
        return std::unexpected(fail(duplicate_field(refused_key_)));
      StreamSlot child(*reader_, dialect_);
      KINU_JSON_TRY(f(key, child));
      if (!child.consumed_) KINU_JSON_TRY(reader_->skip_value());
    }
  }

  template <class F>
  std::expected<std::size_t, Error> elements(F&& f) {
    consumed_ = true;
    if (continuing_ == Continuing::no) KINU_JSON_TRY(reader_->begin_array());
    std::size_t count = 0;
    bool stopped = false;
    for (;;) {
      auto more = reader_->next_element();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return count;
      ++count;
      StreamSlot child(*reader_, dialect_);
      if (!stopped) {
        auto go = f(child);
        if (!go) return std::unexpected(std::move(go.error()));
        stopped = !*go;
      }
      if (!child.consumed_) KINU_JSON_TRY(reader_->skip_value());
    }
  }

  // The rest of an array whose opening bracket and first elements were read already.
  StreamSlot continuing_array() const {
    StreamSlot rest(*reader_, dialect_);
    rest.continuing_ = Continuing::array;
    return rest;
  }
  // The rest of an object whose opening brace and first members were read already; a member
  // named `refused` fails as a duplicate (the tag of a tagged record, read first).
  StreamSlot continuing_object(std::string_view refused) const {
    StreamSlot rest(*reader_, dialect_);
    rest.continuing_ = Continuing::object;
    rest.refused_key_ = refused;
    return rest;
  }

 private:
  enum class Continuing : std::uint8_t { no, array, object };

  Reader* reader_;
  Dialect dialect_ = Dialect::standard;
  bool consumed_ = false;
  Continuing continuing_ = Continuing::no;
  std::string_view refused_key_;
};

// The generic readers

namespace detail {

// Calls f(field, index constant) for the field at runtime position `i`.
template <class Tuple, class F, std::size_t... I>
void with_field(Tuple& fields, std::size_t i, F&& f, std::index_sequence<I...>) {
  (void)((i == I ? (f(std::get<I>(fields), std::integral_constant<std::size_t, I>{}), true)
                 : false) ||
         ...);
}

}  // namespace detail

// What the shared reading driver knows of a record, and the record's own two steps: read
// field `i` from a slot into the record, and give field `i` its fallback. The driver (one per
// side, in json.cpp) walks the object or array form, tracks which fields were given, refuses
// repeated ones and settles the absent ones.
template <class Slot>
struct RecordSteps {
  std::string_view expecting;
  std::span<const std::string_view> keys;
  std::span<const Absent> absents;
  const void* rec;  // the Record
  void* out;        // the record value being read
  std::expected<void, Error> (*read_field)(const void* rec, std::size_t i, Slot& slot, void* out);
  void (*fill_default)(const void* rec, std::size_t i, void* out);
};

std::expected<void, Error> read_record_fields(TreeSlot& slot, const RecordSteps<TreeSlot>& steps);
std::expected<void, Error> read_record_fields(StreamSlot& slot,
                                              const RecordSteps<StreamSlot>& steps);

namespace detail {

template <class Slot, class Rec>
std::expected<void, Error> read_field_at(const void* rec, std::size_t i, Slot& slot, void* out) {
  auto& result = *static_cast<typename Rec::type*>(out);
  std::expected<void, Error> outcome;
  with_field(
      static_cast<const Rec*>(rec)->fields, i,
      [&](const auto& field, auto) {
        auto v = field.codec.read(slot);
        if (!v) {
          outcome = std::unexpected(std::move(v.error()));
          return;
        }
        result.*field.member = std::move(*v);
      },
      std::make_index_sequence<Rec::field_count>{});
  return outcome;
}

template <class Rec>
void fill_default_at(const void* rec, std::size_t i, void* out) {
  auto& result = *static_cast<typename Rec::type*>(out);
  with_field(
      static_cast<const Rec*>(rec)->fields, i,
      [&](const auto& field, auto) {
        if (field.absent == Absent::defaulted) result.*field.member = field.fallback;
      },
      std::make_index_sequence<Rec::field_count>{});
}

}  // namespace detail

template <class Slot, class R, class... F>
std::expected<R, Error> read_record(Slot& slot, const Record<R, F...>& rec) {
  static_assert(sizeof...(F) <= 64, "a record's fields are tracked in one 64-bit mask");
  using Rec = Record<R, F...>;
  R result{};
  const RecordSteps<Slot> steps{rec.expecting,
                                rec.keys,
                                rec.absents,
                                &rec,
                                &result,
                                &detail::read_field_at<Slot, Rec>,
                                &detail::fill_default_at<Rec>};
  auto ok = read_record_fields(slot, steps);
  if (!ok) return std::unexpected(std::move(ok.error()));
  return result;
}

// The record's members in declaration order, without the braces (tagged records write
// their tag first).
template <class R, class... F>
void write_fields(Writer& w, const Record<R, F...>& rec, const R& value) {
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              const auto& member = value.*field.member;
              if (field.written && !field.written(member)) return;
              w.key(field.key);
              field.codec.write(w, member);
            }(),
            ...);
      },
      rec.fields);
}

template <class R, class... F>
void write_record(Writer& w, const Record<R, F...>& rec, const R& value) {
  w.begin_object();
  write_fields(w, rec, value);
  w.end_object();
}

// Value codecs

// A codec has `type`, `read(slot)` -> expected<type, Error> for any slot, and
// `write(writer, value)`.

template <class T>
struct UnsignedCodec {
  using type = T;
  std::uint64_t max;
  std::string_view expecting;

  template <class Slot>
  std::expected<T, Error> read(Slot& slot) const {
    if constexpr (std::is_same_v<Slot, StreamSlot>) {
      // A number straight from the reader, without a value around it.
      auto kind = slot.kind();
      if (!kind) return std::unexpected(std::move(kind.error()));
      if (*kind == Kind::unsigned_integer) {
        slot.mark_consumed();
        const std::uint64_t n = slot.reader().take_number().magnitude;
        if (n <= max) return static_cast<T>(n);
        return std::unexpected(slot.fail(to_unsigned(Value(n), max, expecting).error()));
      }
    }
    auto v = slot.scalar();
    if (!v) return std::unexpected(std::move(v.error()));
    auto n = to_unsigned(*v, max, expecting);
    if (!n) return std::unexpected(slot.fail(std::move(n.error())));
    return static_cast<T>(*n);
  }
  void write(Writer& w, T value) const { w.unsigned_integer(value); }
};

inline constexpr UnsignedCodec<std::uint8_t> u8_codec{UINT8_MAX, "u8"};
inline constexpr UnsignedCodec<std::uint16_t> u16_codec{UINT16_MAX, "u16"};
inline constexpr UnsignedCodec<std::uint32_t> u32_codec{UINT32_MAX, "u32"};
inline constexpr UnsignedCodec<std::uint64_t> u64_codec{UINT64_MAX, "u64"};
inline constexpr UnsignedCodec<std::uint64_t> usize_codec{UINT64_MAX, "usize"};

// A scalar converted by one of the payload scalar rules (to_f64, to_f32, to_bool, to_text)
// and written by one writer call.
template <class T, auto Convert, auto Write>
struct ScalarCodec {
  using type = T;
  template <class Slot>
  std::expected<T, Error> read(Slot& slot) const {
    if constexpr (std::is_same_v<Slot, StreamSlot>) {
      // Numbers and strings straight from the reader, converted as the payload rules would.
      auto kind = slot.kind();
      if (!kind) return std::unexpected(std::move(kind.error()));
      const bool number = *kind == Kind::unsigned_integer || *kind == Kind::negative_integer ||
                          *kind == Kind::floating;
      if constexpr (std::is_same_v<T, double>) {
        if (number) {
          slot.mark_consumed();
          return slot.reader().take_number().as_double();
        }
      } else if constexpr (std::is_same_v<T, float>) {
        if (number) {
          slot.mark_consumed();
          return slot.reader().take_number().as_f32();
        }
      } else if constexpr (std::is_same_v<T, std::string>) {
        if (*kind == Kind::string) {
          slot.mark_consumed();
          auto text = slot.reader().read_string();
          if (!text) return std::unexpected(std::move(text.error()));
          return std::string(*text);
        }
      }
    }
    auto v = slot.scalar();
    if (!v) return std::unexpected(std::move(v.error()));
    auto converted = Convert(*v);
    if (!converted) return std::unexpected(slot.fail(std::move(converted.error())));
    return std::move(*converted);
  }
  void write(Writer& w, const T& value) const { (w.*Write)(value); }
};

inline constexpr ScalarCodec<double, &to_f64, &Writer::f64> f64_codec{};

// A 32-bit float: any number, by to_f32; read from text in the settings dialect, straight from
// the number's digits (Reader::read_f32).
struct F32Codec {
  using type = float;
  template <class Slot>
  std::expected<float, Error> read(Slot& slot) const {
    if constexpr (std::is_same_v<Slot, StreamSlot>) {
      if (slot.dialect() == Dialect::settings) {
        auto kind = slot.kind();
        if (!kind) return std::unexpected(std::move(kind.error()));
        if (*kind == Kind::unsigned_integer || *kind == Kind::negative_integer ||
            *kind == Kind::floating) {
          slot.mark_consumed();
          return slot.reader().read_f32();
        }
      }
    }
    return ScalarCodec<float, &to_f32, &Writer::f32>{}.read(slot);
  }
  void write(Writer& w, float value) const { w.f32(value); }
};
inline constexpr F32Codec f32_codec{};
inline constexpr ScalarCodec<bool, &to_bool, &Writer::boolean> bool_codec{};
inline constexpr ScalarCodec<std::string, &to_text, &Writer::string> text_codec{};

// A nested record.
template <class Rec>
struct RecordCodec {
  using type = typename Rec::type;
  const Rec* rec;

  template <class Slot>
  std::expected<type, Error> read(Slot& slot) const {
    return read_record(slot, *rec);
  }
  void write(Writer& w, const type& value) const { write_record(w, *rec, value); }
};

template <class Rec>
RecordCodec<Rec> nested(const Rec& rec) {
  return RecordCodec<Rec>{&rec};
}

// Null gives none; anything else is read as the value.
template <class C>
struct OptionalCodec {
  using type = std::optional<typename C::type>;
  C inner;

  template <class Slot>
  std::expected<type, Error> read(Slot& slot) const {
    auto kind = slot.kind();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind == Kind::null) {
      KINU_JSON_TRY(slot.scalar());
      return type{};
    }
    auto v = inner.read(slot);
    if (!v) return std::unexpected(std::move(v.error()));
    return type(std::move(*v));
  }
  void write(Writer& w, const type& value) const {
    if (value) {
      inner.write(w, *value);
    } else {
      w.null();
    }
  }
};

template <class C>
OptionalCodec<C> optional_of(C inner) {
  return OptionalCodec<C>{std::move(inner)};
}

// A value held behind a new shared pointer of its own; with `nullable`, null gives none.
template <class C, bool nullable>
struct SharedCodec {
  using type = std::shared_ptr<typename C::type>;
  C inner;

  template <class Slot>
  std::expected<type, Error> read(Slot& slot) const {
    if constexpr (nullable) {
      auto kind = slot.kind();
      if (!kind) return std::unexpected(std::move(kind.error()));
      if (*kind == Kind::null) {
        KINU_JSON_TRY(slot.scalar());
        return type{};
      }
    }
    auto v = inner.read(slot);
    if (!v) return std::unexpected(std::move(v.error()));
    return std::make_shared<typename C::type>(std::move(*v));
  }
  void write(Writer& w, const type& value) const {
    if (value) {
      inner.write(w, *value);
    } else {
      w.null();
    }
  }
};

template <class C>
SharedCodec<C, false> shared_of(C inner) {
  return {std::move(inner)};
}
template <class C>
SharedCodec<C, true> shared_optional_of(C inner) {
  return {std::move(inner)};
}

// Any number of values in order ("a sequence").
template <class C>
struct ListCodec {
  // The largest gathering buffer kept for the next list of a type read from text.
  static constexpr std::size_t max_spare_bytes = std::size_t{1} << 20;
  using type = std::vector<typename C::type>;
  C inner;

  template <class Slot>
  std::expected<type, Error> read(Slot& slot) const {
    auto kind = slot.kind();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind != Kind::array) {
      auto v = slot.scalar();
      if (!v) return std::unexpected(std::move(v.error()));
      const Value& found = *v;
      return std::unexpected(slot.fail(invalid_type(describe(found), "a sequence")));
    }
    if constexpr (std::is_same_v<Slot, StreamSlot>) {
      // Text gives no count ahead of the elements: they gather in a buffer that the next list
      // of this type reuses, and the list is made at its exact size in one allocation.
      static thread_local type spare;
      type gathered = std::move(spare);
      gathered.clear();
      auto count = slot.elements([&](auto& element) -> std::expected<bool, Error> {
        auto v = inner.read(element);
        if (!v) return std::unexpected(std::move(v.error()));
        gathered.push_back(std::move(*v));
        return true;
      });
      type list;
      if (count)
        list.assign(std::make_move_iterator(gathered.begin()),
                    std::make_move_iterator(gathered.end()));
      gathered.clear();
      if (gathered.capacity() * sizeof(typename C::type) <= max_spare_bytes)
        spare = std::move(gathered);
      if (!count) return std::unexpected(std::move(count.error()));
      return list;
    } else {
      type list;
      list.reserve(slot.value().as_array().size());
      auto count = slot.elements([&](auto& element) -> std::expected<bool, Error> {
        auto v = inner.read(element);
        if (!v) return std::unexpected(std::move(v.error()));
        list.push_back(std::move(*v));
        return true;
      });
      if (!count) return std::unexpected(std::move(count.error()));
      return list;
    }
  }
  void write(Writer& w, const type& list) const {
    w.begin_array();
    for (const auto& item : list) inner.write(w, item);
    w.end_array();
  }
};

template <class C>
ListCodec<C> list_of(C inner) {
  return ListCodec<C>{std::move(inner)};
}

// A fixed number of elements, each read by its position ("a tuple of size 2", "an array of
// length 4"): too few fails with that text, too many once the last has been read with
// "{count} elements in sequence". read_at(index, slot) reads element `index` into the value.
template <class Slot, class T, class ReadAt>
std::expected<T, Error> read_fixed(Slot& slot, std::size_t size, std::string_view expecting,
                                   ReadAt&& read_at) {
  auto kind = slot.kind();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind != Kind::array) {
    auto v = slot.scalar();
    if (!v) return std::unexpected(std::move(v.error()));
    const Value& found = *v;
    return std::unexpected(slot.fail(invalid_type(describe(found), expecting)));
  }
  T value{};
  std::size_t taken = 0;
  bool extra = false;
  auto count = slot.elements([&](auto& element) -> std::expected<bool, Error> {
    if (taken == size) {
      extra = true;
      return false;
    }
    KINU_JSON_TRY(read_at(taken, element, value));
    ++taken;
    return true;
  });
  if (!count) return std::unexpected(std::move(count.error()));
  if (extra) return std::unexpected(slot.fail(invalid_length(*count, elements_in_sequence(size))));
  if (taken < size) return std::unexpected(slot.fail(invalid_length(taken, expecting)));
  return value;
}

// An array of exactly `out.size()` numbers, each as peek classifies it, taken straight from the
// reader without the slots of the general reading; true when taken. On anything else (another
// count, another kind of element, a failure) the reader goes back to where it was and the
// caller reads the value the general way, which fails where and as it always has.
inline bool read_number_tuple(Reader& r, std::span<Reader::Number> out) {
  return r.take_number_array(out);
}

// N 32-bit floats, as the multipliers and offsets of a colour effect.
template <std::size_t N>
struct FloatArrayCodec {
  using type = std::array<float, N>;
  std::string_view expecting;

  template <class Slot>
  std::expected<type, Error> read(Slot& slot) const {
    return read_fixed<Slot, type>(
        slot, N, expecting,
        [](std::size_t i, auto& element, type& out) -> std::expected<void, Error> {
          auto f = f32_codec.read(element);
          if (!f) return std::unexpected(std::move(f.error()));
          out[i] = *f;
          return {};
        });
  }
  void write(Writer& w, const type& values) const {
    w.begin_array();
    for (float f : values) w.f32(f);
    w.end_array();
  }
};

// Enumerations and tagged records

// Payload rules for a name: a string, or an object of exactly one member whose key is the
// name and whose value is null or an empty object. Gives the name's position.
std::expected<std::size_t, Error> read_unit_enum(TreeSlot& slot,
                                                 std::span<const std::string_view> names);
// Document rules: a string, or an object of exactly one member whose value is null; every
// other form fails with "expected value".
std::expected<std::size_t, Error> read_unit_enum(StreamSlot& slot,
                                                 std::span<const std::string_view> names);

// A plain enumeration, written as its name.
template <class E>
struct UnitEnumCodec {
  using type = E;
  std::span<const std::string_view> names;

  template <class Slot>
  std::expected<E, Error> read(Slot& slot) const {
    auto i = read_unit_enum(slot, names);
    if (!i) return std::unexpected(std::move(i.error()));
    return static_cast<E>(*i);
  }
  void write(Writer& w, E value) const { w.string(names[static_cast<std::size_t>(value)]); }
};

template <class E, std::size_t N>
UnitEnumCodec<E> unit_enum(const std::array<std::string_view, N>& names) {
  return UnitEnumCodec<E>{std::span<const std::string_view>(names)};
}

// A tag's value under the payload rules: a name, or a non-negative integer position.
std::expected<std::size_t, Error> read_variant_id(const TreeSlot& slot,
                                                  std::span<const std::string_view> names);

// The tag and the rest of a tagged record, under each side's rules. `f(index, rest)` reads
// the chosen variant's fields from the rest (a slot of either kind).
template <class F>
std::expected<void, Error> read_tagged(TreeSlot& slot, std::string_view expecting,
                                       std::string_view tag,
                                       std::span<const std::string_view> names, F&& f) {
  const Value& v = slot.value();
  if (v.kind() == Kind::object) {
    const Value::Object& members = v.as_object();
    const Member* tag_member = nullptr;
    for (const Member& m : members) {
      if (m.key != tag) continue;
      // Only a value buffered in text order can hold a key twice (a record the document
      // reader took in whole); payload trees keep each key once.
      if (tag_member) return std::unexpected(slot.fail(duplicate_field(tag)));
      tag_member = &m;
    }
    if (!tag_member) return std::unexpected(slot.fail(missing_field(tag)));
    auto index = read_variant_id(TreeSlot(tag_member->value), names);
    if (!index) return std::unexpected(slot.fail(std::move(index.error().message)));
    TreeSlot rest = slot.without_member(tag_member);
    return f(*index, rest);
  }
  if (v.kind() == Kind::array) {
    const Value::Array& items = v.as_array();
    if (items.empty()) return std::unexpected(slot.fail(missing_field(tag)));
    auto index = read_variant_id(TreeSlot(items[0]), names);
    if (!index) return std::unexpected(slot.fail(std::move(index.error().message)));
    TreeSlot rest = slot.elements_from(1);
    return f(*index, rest);
  }
  return std::unexpected(slot.fail(invalid_type(describe(v), expecting)));
}

// Document rules: an object is buffered whole (the tag may stand anywhere; a second tag is
// refused at once) and its fields are then read with the position just past its closing
// brace; in an array the tag comes first. A tag must be a string.
//
// An object whose first key is the tag, as the writer puts it, is first read straight from
// the text. That reading succeeds only where the buffered one would give the same record; on
// any failure (a tag elsewhere, a field given twice, an error inside the record) the reader
// goes back to the opening brace and the buffered reading decides, so every failure keeps its
// text, position and precedence.
template <class F>
std::expected<void, Error> read_tagged(StreamSlot& slot, std::string_view expecting,
                                       std::string_view tag,
                                       std::span<const std::string_view> names, F&& f) {
  Reader& r = slot.reader();
  auto kind = r.peek();
  if (!kind) return std::unexpected(std::move(kind.error()));
  if (*kind == Kind::object && slot.dialect() == Dialect::standard) {
    const Reader::Mark start = r.mark();
    // Values skipped here must fail on nesting as the buffered tree would.
    const bool limited_before = r.limit_skip_nesting(true);
    auto streamed = [&]() -> std::expected<void, Error> {
      KINU_JSON_TRY(r.begin_object());
      std::string_view key;
      auto first = r.next_key(key);
      if (!first) return std::unexpected(std::move(first.error()));
      if (!*first || key != tag) return std::unexpected(Error{});
      auto t = r.peek();
      if (!t) return std::unexpected(std::move(t.error()));
      if (*t != Kind::string) return std::unexpected(Error{});
      auto name = r.read_string();
      if (!name) return std::unexpected(std::move(name.error()));
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != *name) continue;
        StreamSlot rest = slot.continuing_object(tag);
        return f(i, rest);
      }
      return std::unexpected(Error{});
    }();
    r.limit_skip_nesting(limited_before);
    if (streamed) {
      slot.mark_consumed();
      return {};
    }
    r.rewind(start);
  }
  auto tag_name = [&]() -> std::expected<std::size_t, Error> {
    auto t = r.read_scalar();
    if (!t) return std::unexpected(std::move(t.error()));
    if (t->kind() != Kind::string)
      return std::unexpected(r.error_here(invalid_type(describe(*t), "variant identifier")));
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == t->as_string()) return i;
    }
    return std::unexpected(r.error_here(unknown_variant(t->as_string(), names)));
  };
  if (*kind == Kind::object) {
    slot.mark_consumed();
    KINU_JSON_TRY(r.begin_object());
    Value buffered{Value::Object{}};
    std::optional<std::size_t> index;
    std::string_view key;
    for (;;) {
      auto more = r.next_key(key);
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) break;
      if (key == tag) {
        if (index) return std::unexpected(r.error_here(duplicate_field(tag)));
        auto i = tag_name();
        if (!i) return std::unexpected(std::move(i.error()));
        index = *i;
        continue;
      }
      std::string member_key(key);
      auto value = r.read_value(KeyOrder::text);
      if (!value) return std::unexpected(std::move(value.error()));
      buffered.as_object().push_back(Member{std::move(member_key), std::move(*value)});
    }
    if (!index) return std::unexpected(r.error_here(missing_field(tag)));
    TreeSlot rest(buffered, r, r.offset());
    return f(*index, rest);
  }
  if (*kind == Kind::array) {
    slot.mark_consumed();
    KINU_JSON_TRY(r.begin_array());
    auto first = r.next_element();
    if (!first) return std::unexpected(std::move(first.error()));
    if (!*first) return std::unexpected(r.error_here(missing_field(tag)));
    auto index = tag_name();
    if (!index) return std::unexpected(std::move(index.error()));
    StreamSlot rest = slot.continuing_array();
    return f(*index, rest);
  }
  auto v = slot.scalar();
  if (!v) return std::unexpected(std::move(v.error()));
  return std::unexpected(slot.fail(invalid_type(describe(*v), expecting)));
}

namespace detail {

template <std::size_t N, class F, std::size_t... I>
void with_index(std::size_t i, F&& f, std::index_sequence<I...>) {
  (void)((i == I ? (f(std::integral_constant<std::size_t, I>{}), true) : false) || ...);
}

}  // namespace detail

// A record with a tag key naming its variant; `Records` are the variants' records, in the
// order of the variant's alternatives. Written with the tag first.
template <class T, class V, class... Records>
struct TaggedCodec {
  using type = T;
  std::string_view expecting;  // "internally tagged enum Paint"
  std::string_view tag;        // "kind"
  std::span<const std::string_view> names;
  V T::*variant;
  std::tuple<const Records*...> records;

  template <class Slot>
  std::expected<T, Error> read(Slot& slot) const {
    T result{};
    auto ok = read_tagged(slot, expecting, tag, names,
                          [&](std::size_t index, auto& rest) -> std::expected<void, Error> {
                            std::expected<void, Error> outcome;
                            detail::with_index<sizeof...(Records)>(
                                index,
                                [&](auto I) {
                                  auto v =
                                      read_record(rest, *std::get<decltype(I)::value>(records));
                                  if (!v) {
                                    outcome = std::unexpected(std::move(v.error()));
                                    return;
                                  }
                                  result.*variant = std::move(*v);
                                },
                                std::index_sequence_for<Records...>{});
                            return outcome;
                          });
    if (!ok) return std::unexpected(std::move(ok.error()));
    return result;
  }

  void write(Writer& w, const T& value) const {
    const V& v = value.*variant;
    w.begin_object();
    w.key(tag);
    w.string(names[v.index()]);
    detail::with_index<sizeof...(Records)>(
        v.index(),
        [&](auto I) {
          write_fields(w, *std::get<decltype(I)::value>(records), std::get<decltype(I)::value>(v));
        },
        std::index_sequence_for<Records...>{});
    w.end_object();
  }
};

template <class T, class V, class... Records>
TaggedCodec<T, V, Records...> tagged(std::string_view expecting, std::string_view tag,
                                     std::span<const std::string_view> names, V T::*variant,
                                     const Records&... records) {
  return TaggedCodec<T, V, Records...>{expecting, tag, names, variant,
                                       std::tuple<const Records*...>(&records...)};
}

// Entry points.
template <class C>
std::expected<typename C::type, Error> read_tree(const Value& value, const C& codec) {
  TreeSlot slot(value);
  return codec.read(slot);
}

template <class C>
std::expected<typename C::type, Error> read_stream(Reader& reader, const C& codec) {
  StreamSlot slot(reader);
  return codec.read(slot);
}

}  // namespace kinu::core::json
