// The colour popup's screen pick: an armed click outside the popup takes the colour there, from
// the stage picture when the click lies on the canvas with nothing floating over it, otherwise
// from a picture of the whole window, which arrives after the frame is drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "model.hpp"
#include "render.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/window.hpp"

namespace kinu::app::colour_ui {

// On the canvas's last rectangle (edges included), with no window, menu or popup but the
// colour popup and its shield over the point.
bool canvas_point_pickable(ui::Context& ctx, ui::Vec2 point);

// The stage picture of `width` × `height` pixels at `scale` pixels per point, as the canvas
// shows it; none when it cannot be rendered.
using CanvasPicture = std::function<std::optional<render::Pixmap>(
    std::uint64_t width, std::uint64_t height, float scale)>;

// One step of a requested pick, once per frame after the panels are drawn; the popup takes the
// finished pick in its next frame.
void screen_colour_pick(ui::Context& ctx, const CanvasPicture& canvas);

// A window picture's pick gives up after this many frames without it.
inline constexpr std::uint64_t pick_wait_passes = 30;

// The straight colour of a premultiplied canvas pixel, opaque (a transparent pixel gives black).
core::Rgba8 canvas_pixel_colour(core::Rgba8 premultiplied);
// The straight colour of a window picture's pixel, opaque.
core::Rgba8 window_pixel_colour(core::Rgba8 premultiplied);
// The window picture's colour at (x, y) points with `scale` pixels per point; none outside it.
std::optional<core::Rgba8> window_colour_at(const ui::WindowImage& image, float x, float y,
                                            float scale);

// The canvas picture's size and the pixel under (x, y) for a canvas rectangle; none outside it.
struct CanvasPickPixel {
  std::uint64_t width = 0, height = 0;
  std::uint32_t x = 0, y = 0;
  bool operator==(const CanvasPickPixel&) const = default;
};
std::optional<CanvasPickPixel> canvas_pick_pixel(ui::ScreenRect canvas, ui::Vec2 point,
                                                 float scale);

}  // namespace kinu::app::colour_ui
