// The value codecs of model types that record descriptions use (colours, ids, points, pen
// samples, colour channels, maps keyed by numbers, the writers' key predicates), and
// `ModelCodec`, which reads and writes a described model value through the entry points of
// model_json.hpp. A source that describes records holding model values includes this instead of
// model_json_fields.hpp: it then instantiates none of the model's own descriptions.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "color.hpp"
#include "json_record.hpp"
#include "model.hpp"
#include "model_json.hpp"

namespace kinu::core::fields {

namespace j = json;

// Value codecs of model types

// A colour text: read as a string, then by parse_hex_color; a refused text fails with
// "invalid color '{}'" quoting the string as given.
struct ColorCodec {
  using type = Rgba8;
  template <class Slot>
  std::expected<Rgba8, j::Error> read(Slot& slot) const {
    auto text = j::text_codec.read(slot);
    if (!text) return std::unexpected(std::move(text.error()));
    if (auto color = parse_hex_color(*text)) return *color;
    return std::unexpected(slot.fail("invalid color '" + *text + "'"));
  }
  void write(j::Writer& w, Rgba8 color) const { w.string(color.to_text()); }
};
inline constexpr ColorCodec color_codec{};

// An object id: an unsigned 64-bit integer.
template <class Id>
struct IdCodec {
  using type = Id;
  template <class Slot>
  std::expected<Id, j::Error> read(Slot& slot) const {
    auto n = j::u64_codec.read(slot);
    if (!n) return std::unexpected(std::move(n.error()));
    return Id{*n};
  }
  void write(j::Writer& w, Id id) const { w.unsigned_integer(id.value); }
};
inline constexpr IdCodec<ElementId> element_id_codec{};
inline constexpr IdCodec<SymbolId> symbol_id_codec{};
inline constexpr IdCodec<AssetId> asset_id_codec{};
inline constexpr IdCodec<LayerId> layer_id_codec{};
inline constexpr IdCodec<ClipId> clip_id_codec{};

// [x, y], two f64.
struct PointCodec {
  using type = Pt;
  template <class Slot>
  std::expected<Pt, j::Error> read(Slot& slot) const {
    if constexpr (std::is_same_v<Slot, j::StreamSlot>) {
      std::array<j::Reader::Number, 2> n;
      if (j::read_number_tuple(slot.reader(), n)) {
        slot.mark_consumed();
        return Pt{n[0].as_double(), n[1].as_double()};
      }
    }
    return j::read_fixed<Slot, Pt>(
        slot, 2, "a tuple of size 2",
        [](std::size_t i, auto& element, Pt& p) -> std::expected<void, j::Error> {
          auto d = j::f64_codec.read(element);
          if (!d) return std::unexpected(std::move(d.error()));
          (i == 0 ? p.x : p.y) = *d;
          return {};
        });
  }
  void write(j::Writer& w, Pt p) const {
    w.begin_array();
    w.f64(p.x);
    w.f64(p.y);
    w.end_array();
  }
};
inline constexpr PointCodec point_codec{};

// [x, y, pressure, tilt_x, tilt_y, t_ms]: f64, f64, f32, f32, f32, f64 (milliseconds).
struct PenSampleCodec {
  using type = PenSample;
  template <class Slot>
  std::expected<PenSample, j::Error> read(Slot& slot) const {
    if constexpr (std::is_same_v<Slot, j::StreamSlot>) {
      // The settings dialect reads 32-bit numbers from their digits; documents never hold samples
      // there.
      std::array<j::Reader::Number, 6> n;
      if (slot.dialect() == j::Dialect::standard && j::read_number_tuple(slot.reader(), n)) {
        slot.mark_consumed();
        return PenSample{n[0].as_double(), n[1].as_double(), n[2].as_f32(),
                         n[3].as_f32(),    n[4].as_f32(),    n[5].as_double()};
      }
    }
    return j::read_fixed<Slot, PenSample>(
        slot, 6, "a tuple of size 6",
        [](std::size_t i, auto& element, PenSample& s) -> std::expected<void, j::Error> {
          if (i == 0 || i == 1 || i == 5) {
            auto d = j::f64_codec.read(element);
            if (!d) return std::unexpected(std::move(d.error()));
            (i == 0 ? s.x : i == 1 ? s.y : s.t_ms) = *d;
          } else {
            auto f = j::f32_codec.read(element);
            if (!f) return std::unexpected(std::move(f.error()));
            (i == 2 ? s.pressure : i == 3 ? s.tilt_x : s.tilt_y) = *f;
          }
          return {};
        });
  }
  void write(j::Writer& w, const PenSample& s) const {
    w.begin_array();
    w.f64(s.x);
    w.f64(s.y);
    w.f32(s.pressure);
    w.f32(s.tilt_x);
    w.f32(s.tilt_y);
    w.f64(s.t_ms);
    w.end_array();
  }
};
inline constexpr PenSampleCodec pen_sample_codec{};

// The four multipliers or offsets of a colour effect, red, green, blue, alpha.
inline constexpr j::FloatArrayCodec<4> channels_codec{"an array of length 4"};

// A map keyed by numbers: an object whose keys are the decimal texts of the numbers, in
// ascending numeric order. A key must be exactly the digits of a number within `max`; a key
// given again replaces the earlier entry.
std::expected<std::uint64_t, std::string> map_key_number(std::string_view key, std::uint64_t max,
                                                         std::string_view expecting);

template <class Map, class KeyOf, class C>
struct NumberMapCodec {
  using type = Map;
  std::uint64_t max;
  std::string_view expecting;  // of the key: "u32", "u64"
  C inner;

  template <class Slot>
  std::expected<Map, j::Error> read(Slot& slot) const {
    auto kind = slot.kind();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind != j::Kind::object) {
      auto v = slot.scalar();
      if (!v) return std::unexpected(std::move(v.error()));
      const j::Value& found = *v;
      return std::unexpected(slot.fail(j::invalid_type(j::describe(found), "a map")));
    }
    Map map;
    auto ok = slot.members([&](std::string_view key, auto& value) -> std::expected<void, j::Error> {
      auto number = map_key_number(key, max, expecting);
      if (!number) return std::unexpected(value.fail(std::move(number.error())));
      auto v = inner.read(value);
      if (!v) return std::unexpected(std::move(v.error()));
      map.insert_or_assign(KeyOf::from(*number), std::move(*v));
      return {};
    });
    if (!ok) return std::unexpected(std::move(ok.error()));
    return map;
  }
  void write(j::Writer& w, const Map& map) const {
    w.begin_object();
    for (const auto& [key, value] : map) {
      w.key(std::to_string(KeyOf::number(key)));
      inner.write(w, value);
    }
    w.end_object();
  }
};

struct FrameKey {
  static std::uint32_t from(std::uint64_t n) { return static_cast<std::uint32_t>(n); }
  static std::uint64_t number(std::uint32_t frame) { return frame; }
};
template <class Id>
struct IdKey {
  static Id from(std::uint64_t n) { return Id{n}; }
  static std::uint64_t number(Id id) { return id.value; }
};

template <class Map, class KeyOf, class C>
NumberMapCodec<Map, KeyOf, C> number_map(std::uint64_t max, std::string_view expecting, C inner) {
  return {max, expecting, std::move(inner)};
}

inline bool nonzero_point(const Pt& p) { return !(p.x == 0.0 && p.y == 0.0); }
inline bool not_one(const float& w) { return w != 1.0f; }
inline bool non_empty_text(const std::string& s) { return !s.empty(); }
inline bool not_normal_blend(const BlendMode& b) { return b != BlendMode::Normal; }
inline bool not_normal_role(const LayerRole& r) { return r != LayerRole::Normal; }
inline bool is_true(const bool& b) { return b; }
template <class List>
bool non_empty(const List& list) {
  return !list.empty();
}

// Described model values through the entry points

// A model value read and written by read_payload, read_json and write_json, whose templates the
// model_json sources instantiate once. Value trees are read as command payloads are: a tree that
// a pull reader buffered would lose its position in failure texts, so records read from
// document.json nest this codec only at their pull-reader level.
template <class T>
struct ModelCodec {
  using type = T;
  std::expected<T, j::Error> read(j::TreeSlot& slot) const { return read_payload<T>(slot.value()); }
  std::expected<T, j::Error> read(j::StreamSlot& slot) const {
    slot.mark_consumed();
    return read_json<T>(slot.reader());
  }
  void write(j::Writer& w, const T& value) const { write_json(w, value); }
};

template <class T>
inline constexpr ModelCodec<T> model_codec{};

}  // namespace kinu::core::fields
