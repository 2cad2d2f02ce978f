// The Modern timeline's frame grid: the frame ruler and one row per shown layer with keyframe
// spans, tweens, labels, audio clips with their waveforms, the frame selection, the onion range,
// the end of the timeline and the playhead. Its shapes go to a `GridCanvas`, so that the same
// drawing feeds the toolkit's painter and a benchmark; the grid's input goes to the shared frame
// drag logic.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/session.hpp"
#include "doc/timeline_drag.hpp"
#include "feature/context.hpp"
#include "model.hpp"
#include "timeline_ui/state.hpp"
#include "ui/color.hpp"
#include "ui/geometry.hpp"
#include "ui/painter.hpp"

namespace kinu::app::timeline_ui {

inline constexpr float grid_ruler_height = 18;
inline constexpr float grid_row_height = 22;
inline constexpr float frame_width_min = 6;
inline constexpr float frame_width_max = 40;

// Where the grid's shapes go, in window points.
class GridCanvas {
 public:
  virtual ~GridCanvas() = default;
  virtual void fill(ui::ScreenRect r, float rounding, ui::Color colour) = 0;
  // A 1-point outline inside the rectangle (`width` points).
  virtual void outline(ui::ScreenRect r, float width, ui::Color colour) = 0;
  virtual void line(ui::Vec2 a, ui::Vec2 b, float width, ui::Color colour) = 0;
  // Filled when `stroke` is 0, else a circle line that wide.
  virtual void circle(ui::Vec2 centre, float radius, float stroke, ui::Color colour) = 0;
  virtual void text(ui::Vec2 at, ui::Align2 anchor, std::string_view text, float size,
                    ui::Color colour) = 0;
};

// What one frame of the grid shows.
struct FrameGridView {
  ui::ScreenRect rect;  // the whole grid, ruler included
  float frame_width = 12;
  float frame_scroll = 0;                // frames
  float layer_scroll = 0;                // points
  std::vector<const core::Layer*> rows;  // the shown layers, top first
  std::uint32_t end_frame = 1;           // the end of the timeline
  std::uint32_t current_frame = 0;
  const doc::FrameSelection* selection = nullptr;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> onion;  // frames before and after, when on
  double samples_per_frame = 2000;
  std::optional<doc::TimelineDrag> drag;
  bool dark = true;
  ui::Color text;
  ui::Color weak_text;
  // Paints a drawn clip's waveform inside its box; may be empty.
  std::function<void(const core::AudioClip&, ui::ScreenRect box)> waveform;
};

// x of the frame's left edge.
float grid_frame_x(const FrameGridView& v, double frame);
// The first and last (inclusive) frame columns and rows the grid draws.
struct GridWindow {
  std::uint32_t first_frame = 0;
  std::uint32_t last_frame = 0;
  std::size_t first_row = 0;
  std::size_t end_row = 0;  // exclusive, at most the number of rows
};
GridWindow grid_window(const FrameGridView& v);

void paint_frame_grid(const FrameGridView& v, GridCanvas& canvas);

// The canvas that paints with the toolkit's painter.
class PainterGridCanvas final : public GridCanvas {
 public:
  explicit PainterGridCanvas(const ui::Painter& painter) : painter_(painter) {}
  void fill(ui::ScreenRect r, float rounding, ui::Color colour) override;
  void outline(ui::ScreenRect r, float width, ui::Color colour) override;
  void line(ui::Vec2 a, ui::Vec2 b, float width, ui::Color colour) override;
  void circle(ui::Vec2 centre, float radius, float stroke, ui::Color colour) override;
  void text(ui::Vec2 at, ui::Align2 anchor, std::string_view text, float size,
            ui::Color colour) override;

 private:
  const ui::Painter& painter_;
};

// The whole grid in `rect`: wheel zoom and scroll, drawing, the stored geometry, the pointer work
// and the context menu.
void frame_grid(const feature::FeatureContext& fc, doc::TimelineState& state, ui::ScreenRect rect,
                const std::vector<const core::Layer*>& rows);

}  // namespace kinu::app::timeline_ui
