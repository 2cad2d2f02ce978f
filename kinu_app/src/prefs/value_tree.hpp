// Record fields as JSON value trees, for the writers that build a tree before they print it (GUI
// script state dumps, the diagnostics environment record): objects keep their members in
// ascending byte order of key, whatever order they were inserted in, and every number that is
// not finite becomes null. Commands and the model records they carry have their trees in
// command_json.hpp, by the same rules.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "color.hpp"
#include "json.hpp"
#include "model.hpp"

namespace kinu::app::prefs {

core::json::Value field_value(bool b);
core::json::Value field_value(std::uint64_t n);
core::json::Value field_value(std::uint32_t n);
core::json::Value field_value(std::uint16_t n);
core::json::Value field_value(std::uint8_t n);
core::json::Value field_value(double d);
// Widened exactly to 64 bits: 0.1f becomes 0.10000000149011612.
core::json::Value field_value(float f);
core::json::Value field_value(std::string_view text);
// The colour text: "#rrggbb", with "aa" after it when alpha is not 255.
core::json::Value colour_to_json_value(core::Rgba8 colour);
core::json::Value field_value(core::Rgba8 colour);
// [x, y]; a coordinate that is not finite is null in its place.
core::json::Value field_value(core::Pt p);
// The multipliers or the offsets of a colour effect, in order.
core::json::Value field_value(const std::array<float, 4>& channels);
// "root", or {"symbol": id}.
core::json::Value field_value(core::TimelineRef tl);
// {"closed": bool, "nodes": [each node's value]}.
core::json::Value field_value(const core::Contour& contour);

template <class T>
core::json::Value field_value(const std::optional<T>& value) {
  return value ? field_value(*value) : core::json::Value(nullptr);
}

// Puts one field into an object under construction; an existing member of the key takes the new
// value.
template <class T>
void insert_field(core::json::Value& object, std::string_view key, const T& value) {
  object.insert(std::string(key), field_value(value));
}

}  // namespace kinu::app::prefs
