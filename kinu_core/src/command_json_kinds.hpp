// What the sources of the command JSON form share: the codecs of the common keys, the field
// builders, the per-kind record description (`Spec`) and the table that turns one source's
// descriptions into the reader and writer of each of its kinds. Model values inside a kind go
// through `fields::model_codec`, so these sources instantiate only the kinds' own records.
// Heavy templates: include only in the command JSON sources.
#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "command.hpp"
#include "json_record.hpp"
#include "model_json.hpp"
#include "model_json_codecs.hpp"

namespace kinu::core::command_json_detail {

namespace j = json;
namespace f = fields;

// The reader of one kind's fields (what follows the tag) and the writer of its fields (after
// "cmd").
struct KindCodec {
  std::expected<Command, j::Error> (*read)(j::TreeSlot& rest);
  void (*write)(j::Writer& w, const Command& command);
};

// The kinds of each family source; null where the kind is not one of theirs.
const KindCodec* element_kind_codec(std::size_t index);
const KindCodec* draw_kind_codec(std::size_t index);
const KindCodec* frame_kind_codec(std::size_t index);
// The codec of a kind from whichever source holds it; null for a kind without its JSON form.
const KindCodec* kind_codec(std::size_t index);
// "the JSON form of `{wire}` is not available"
std::string not_available(std::string_view wire);

// One whole command, object or array form, as a batch nests it; and its writer.
std::expected<Command, j::Error> read_command_tree(j::TreeSlot& slot);
void write_command(j::Writer& w, const Command& command);

// The value tree of what `write(writer)` writes, with 32-bit floats widened as the journal holds
// them. The writers emit well-formed text with text keys only; only nesting past the parser's
// limit (a batch within batches) can fail.
template <class F>
std::expected<j::Value, std::string> journal_tree(F&& write) {
  std::string text;
  j::Style style;
  style.widen_f32 = true;
  j::Writer w(text, style);
  write(w);
  auto value = j::parse(text);
  if (!value) return std::unexpected(value.error().text());
  return std::move(*value);
}

// "root" or {"symbol": id}, by the timeline reference rules of the model readers.
struct TimelineRefCodec {
  using type = TimelineRef;
  std::expected<TimelineRef, j::Error> read(j::TreeSlot& slot) const {
    auto tl = read_timeline_ref(slot.value());
    if (!tl) return std::unexpected(slot.fail(std::move(tl.error().message)));
    return *tl;
  }
  void write(j::Writer& w, const TimelineRef& tl) const {
    if (tl.is_root()) {
      w.string(timeline_ref_names[0]);
      return;
    }
    w.begin_object();
    w.key(timeline_ref_names[1]);
    w.unsigned_integer(tl.symbol->value);
    w.end_object();
  }
};
inline constexpr TimelineRefCodec timeline_ref_codec{};

inline const auto& layers_codec() {
  static const auto c = j::list_of(f::layer_id_codec);
  return c;
}
inline const auto& ids_codec() {
  static const auto c = j::list_of(f::element_id_codec);
  return c;
}

template <class K>
auto tl_field() {
  return j::default_field("tl", &K::tl, timeline_ref_codec, TimelineRef::root());
}
template <class K>
auto layer_field() {
  return j::required_field("layer", &K::layer, f::layer_id_codec);
}
template <class K>
auto frame_field() {
  return j::required_field("frame", &K::frame, j::u32_codec);
}
template <class K>
auto layers_field() {
  return j::required_field("layers", &K::layers, layers_codec());
}
template <class K>
auto ids_field() {
  return j::required_field("ids", &K::ids, ids_codec());
}
template <class K, class T>
auto u32_field(std::string_view key, T K::*member) {
  return j::required_field(key, member, j::u32_codec);
}
template <class K, class T>
auto flag_field(std::string_view key, T K::*member) {
  return j::default_field(key, member, j::bool_codec, false);
}
// An optional value that the writer writes as null when none.
template <class K, class T, class C>
auto maybe_field(std::string_view key, T K::*member, C codec) {
  return j::optional_field(key, member, j::optional_of(codec)).always_written();
}
// As maybe_field, but the array form must hold the element (null for none).
template <class K, class T, class C>
auto maybe_field_in_array(std::string_view key, T K::*member, C codec) {
  return j::optional_field_in_array(key, member, j::optional_of(codec)).always_written();
}

// A kind's record: "struct variant Command::{Name}" with its fields in field order. Each family
// source specialises a `Spec` template of its own for the kinds it holds, declared in a named
// namespace of that source (same-named templates of unnamed namespaces would share the one
// table of `codec_from_specs` across sources), and offers the kinds through a lookup declared
// above, which `kind_codec` asks.
#define KINU_COMMAND_SPEC(Name, ...)                                                     \
  template <>                                                                            \
  struct Spec<Command::Name> {                                                           \
    using K = Command::Name;                                                             \
    static const auto& rec() {                                                           \
      static const auto r = j::record<K>("struct variant Command::" #Name, __VA_ARGS__); \
      return r;                                                                          \
    }                                                                                    \
  };

template <template <class> class Spec, class K>
concept has_spec = requires {
  Spec<K>::rec();
};

template <std::size_t I>
using KindAt = std::variant_alternative_t<I, Command::Kind>;

template <template <class> class Spec, class K>
std::expected<Command, j::Error> read_kind(j::TreeSlot& rest) {
  auto kind = j::read_record(rest, Spec<K>::rec());
  if (!kind) return std::unexpected(std::move(kind.error()));
  return Command(std::move(*kind));
}

template <template <class> class Spec, class K>
void write_kind(j::Writer& w, const Command& command) {
  j::write_fields(w, Spec<K>::rec(), std::get<K>(command.kind));
}

// The codec of kind `index` among the kinds that `Spec` describes, or null.
template <template <class> class Spec>
const KindCodec* codec_from_specs(std::size_t index) {
  static const auto table = [] {
    std::array<std::optional<KindCodec>, command_kind_count> t{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (
          [&] {
            if constexpr (has_spec<Spec, KindAt<I>>) {
              using Rec = std::remove_cvref_t<decltype(Spec<KindAt<I>>::rec())>;
              static_assert(
                  Rec::field_count == command_traits[I].fields,
                  "a kind's JSON record has the field count of its row in the kind traits");
              t[I] = KindCodec{&read_kind<Spec, KindAt<I>>, &write_kind<Spec, KindAt<I>>};
            }
          }(),
          ...);
    }
    (std::make_index_sequence<command_kind_count>{});
    return t;
  }();
  return index < table.size() && table[index] ? &*table[index] : nullptr;
}

}  // namespace kinu::core::command_json_detail
