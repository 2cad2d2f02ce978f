// What the canvas keeps of one document between frames: the stage picture and the inputs it
// was drawn from, the last transform box and the stored pivot. The application keeps one per
// session id; the document session never sees it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doc/session.hpp"
#include "model.hpp"
#include "ui/textures.hpp"

namespace kinu::app::canvas {

// The inputs a stage picture was drawn from; the canvas draws again when any differs.
struct StageKey {
  core::TimelineRef context;
  std::uint64_t revision = 0;
  std::uint32_t frame = 0;
  DocView view;
  float width = 0.0f;
  float height = 0.0f;
  std::uint64_t display_hash = 0;
  std::string display_extra;
  bool operator==(const StageKey&) const = default;
};

struct TransformBox {
  core::TimelineRef timeline;
  std::vector<core::ElementId> ids;  // in selection order
  std::uint64_t revision = 0;
  std::uint32_t frame = 0;
  std::array<core::Pt, 4> corners;
};

struct StoredPivot {
  std::vector<core::ElementId> ids;
  core::Pt point;
  std::uint64_t revision = 0;
};

struct CanvasState {
  std::optional<ui::TextureHandle> stage_texture;
  std::optional<StageKey> stage_key;
  std::vector<std::string> stage_warnings;
  std::optional<TransformBox> last_transform_box;
  std::optional<StoredPivot> stored_pivot;
};

}  // namespace kinu::app::canvas
