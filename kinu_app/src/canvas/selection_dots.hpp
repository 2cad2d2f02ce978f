// The one cached dot pattern of the selection: the dots stay valid while the session, the
// selected single-paint paths, the revision, the edit context, the frame, the view scale, the
// visible rectangle and the staggering are all unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model.hpp"

namespace kinu::app::canvas {

struct SelectionDotsKey {
  std::string session;
  std::vector<core::ElementId> ids;
  std::uint64_t revision = 0;
  core::TimelineRef tl;
  std::uint32_t frame = 0;
  double scale = 0;                 // compared bit for bit
  std::array<double, 4> visible{};  // x0, y0, x1, y1, compared bit for bit
  bool stagger = false;
  bool operator==(const SelectionDotsKey& o) const;
};

struct SelectionDots {
  SelectionDotsKey key;
  std::vector<core::Pt> dots;  // stage points
};

}  // namespace kinu::app::canvas
