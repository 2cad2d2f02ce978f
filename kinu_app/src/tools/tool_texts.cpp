// The bucket's gap labels and the free-transform handle text.
#include "tools/tool_texts.hpp"

#include <cmath>

#include "text.hpp"

namespace kinu::app::tools {
namespace {

// Absolute, in pixels: 16.0000000001 still counts as the medium size, 16.001 does not.
constexpr double gap_match_tolerance = 1e-9;

// Shortest round-trip digits with a decimal point ("1.0"); exponent form outside 1e-5 … 1e16.
void append_debug_number(std::string& out, double value) {
  // NaN and the infinities are spelled out here, so append_float gets finite values only.
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
  } else {
    core::append_float(out, value, core::value_tree_layout);
  }
}

// The shared form of the two handles with an anchor: "Skew", 0.5 and 1.0 give "Skew { ax: 0.5, ay:
// 1.0 }".
std::string anchored(const char* name, double ax, double ay) {
  std::string text = name;
  text += " { ax: ";
  append_debug_number(text, ax);
  text += ", ay: ";
  append_debug_number(text, ay);
  text += " }";
  return text;
}

}  // namespace

// A NaN matches no named size and reaches the last line.
std::string gap_size_label(double gap_px) {
  const auto near = [&](double named) { return std::abs(gap_px - named) <= gap_match_tolerance; };
  if (near(gap_none_px)) return "Don't close gaps";
  if (near(gap_small_px)) return "Close small gaps";
  if (near(gap_medium_px)) return "Close medium gaps";
  if (near(gap_large_px)) return "Close large gaps";
  return core::format_number(gap_px) + " px";
}

std::string transform_handle_text(const TransformHandle& handle) {
  if (std::holds_alternative<TransformHandle::Move>(handle.kind)) return "Move";
  if (std::holds_alternative<TransformHandle::Rotate>(handle.kind)) return "Rotate";
  if (const auto* scale = std::get_if<TransformHandle::Scale>(&handle.kind))
    return anchored("Scale", scale->ax, scale->ay);
  // Move, Rotate and Scale have returned by now, so std::get finds a Skew; a further alternative
  // in the variant would make it throw.
  const auto& skew = std::get<TransformHandle::Skew>(handle.kind);
  return anchored("Skew", skew.ax, skew.ay);
}

}  // namespace kinu::app::tools
