// Record fields as JSON value trees.
#include "prefs/value_tree.hpp"

#include <cmath>

#include "command_json.hpp"

namespace kinu::app::prefs {

namespace j = core::json;

// Turns record fields into JSON values through overloads, where the compound ones call the scalar
// ones for their numbers, so the finite check sits in one place.
j::Value field_value(bool b) { return j::Value(b); }
j::Value field_value(std::uint64_t n) { return j::Value(n); }
j::Value field_value(std::uint32_t n) { return j::Value(n); }
j::Value field_value(std::uint16_t n) { return j::Value(n); }
j::Value field_value(std::uint8_t n) { return j::Value(n); }
j::Value field_value(double d) { return std::isfinite(d) ? j::Value(d) : j::Value(nullptr); }
// Widening keeps NaN and the infinities, so the check in the double overload covers floats too.
j::Value field_value(float f) { return field_value(static_cast<double>(f)); }
j::Value field_value(std::string_view text) { return j::Value(text); }
j::Value colour_to_json_value(core::Rgba8 colour) { return j::Value(colour.to_text()); }
j::Value field_value(core::Rgba8 colour) { return colour_to_json_value(colour); }
// Each coordinate is checked by itself: (NaN, 2) becomes [null, 2].
j::Value field_value(core::Pt p) {
  return j::Value(j::Value::Array{field_value(p.x), field_value(p.y)});
}

j::Value field_value(const std::array<float, 4>& channels) {
  j::Value::Array out;
  for (float c : channels) out.push_back(field_value(c));
  return j::Value(std::move(out));
}

j::Value field_value(core::TimelineRef tl) {
  if (tl.is_root()) return j::Value("root");
  j::Value out;
  // Reading `tl.symbol` relies on is_root having caught every reference without a symbol.
  out.insert("symbol", j::Value(tl.symbol->value));
  return out;
}

j::Value field_value(const core::Contour& contour) {
  j::Value::Array nodes;
  // An array keeps its order, so the nodes stay in path order, unlike the sorted members of the
  // object around them.
  for (const core::PathNode& node : contour.nodes) nodes.push_back(core::json_value(node));
  j::Value out;
  out.insert("closed", j::Value(contour.closed));
  out.insert("nodes", j::Value(std::move(nodes)));
  return out;
}

}  // namespace kinu::app::prefs
