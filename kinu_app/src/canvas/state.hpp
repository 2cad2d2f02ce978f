// What the canvas keeps of one document between frames: the stage picture and the inputs it
// was drawn from, the frame a transform left and the stored transformation point. The
// application keeps one per session id; the document session never sees it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/selection_dots.hpp"
#include "doc/session.hpp"
#include "gestures/selection_frame.hpp"
#include "model.hpp"
#include "ui/textures.hpp"

namespace kinu::render {
class KeptScene;
}

namespace kinu::app::canvas {

struct KeptStroke;

// The inputs a stage picture was drawn from; the canvas draws again when any differs. Floating
// fields compare by their bit patterns, so −0 differs from +0 and a NaN equals the same NaN.
struct StageKey {
  std::string onion_text;  // empty while onion skin is off
  std::uint64_t revision = 0;
  std::uint32_t frame = 0;
  std::uint64_t preview = 0;  // the preview hash
  core::TimelineRef tl;
  double zoom = 0.0;
  std::array<double, 2> pan{};  // widened from the view's floats
  double rotation = 0.0;
  core::Affine affine;
  std::uint32_t width = 0;  // pixels
  std::uint32_t height = 0;
  bool operator==(const StageKey& other) const;
};

struct CanvasState {
  // The texture "canvas", made at the first successful render and then only updated.
  std::optional<ui::TextureHandle> stage_texture;
  std::optional<StageKey> stage_key;
  // The evaluated frame's warnings of the last render.
  std::vector<std::string> stage_warnings;
  // What the last preview kept of its frame for the next sample; made at the first preview.
  std::shared_ptr<render::KeptScene> preview_scene;
  // What a raster stroke's preview keeps of its last sample; made at the first preview.
  std::shared_ptr<KeptStroke> preview_stroke;
  // The frame the last committed transform left, and the transformation point a pivot drag stored.
  std::optional<gestures::KeptFrame> kept_frame;
  std::optional<gestures::StoredPivot> stored_pivot;
  // The selection's dot pattern last drawn.
  std::optional<SelectionDots> selection_dots;
};

}  // namespace kinu::app::canvas
