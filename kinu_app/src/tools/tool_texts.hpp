// Small texts of the tools: the paint bucket's gap sizes and a free-transform handle as the
// diagnostics recorder writes it.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "tools/tool_kind.hpp"

namespace kinu::app::tools {

// The gap sizes the bucket offers by name, in pixels.
inline constexpr double gap_none_px = 0.0;
inline constexpr double gap_small_px = 6.0;
inline constexpr double gap_medium_px = 16.0;
inline constexpr double gap_large_px = 40.0;

// "Don't close gaps", "Close small gaps", "Close medium gaps", "Close large gaps" for the named
// sizes (within 1e-9), else "{n} px" with the shortest decimal form of n.
std::string gap_size_label(double gap_px);

// A free-transform handle: the body moves, a corner or edge scales about the anchor (ax, ay), the
// ring rotates, an edge's middle skews.
struct TransformHandle {
  struct Move {};
  struct Scale {
    double ax = 0.0;
    double ay = 0.0;
  };
  struct Rotate {};
  struct Skew {
    double ax = 0.0;
    double ay = 0.0;
  };
  std::variant<Move, Scale, Rotate, Skew> kind;
};

// "Move", "Rotate", "Scale { ax: 1.0, ay: -0.5 }", "Skew { ax: …, ay: … }": each number in its
// shortest round-trip form with a decimal point.
std::string transform_handle_text(const TransformHandle& handle);

}  // namespace kinu::app::tools
