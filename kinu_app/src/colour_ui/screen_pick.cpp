// The screen pick of the colour popup: the stage picture or the window picture under the click.
#include "colour_ui/screen_pick.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <variant>

#include "doc/stage_view.hpp"
#include "widgets/colour_shield.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::colour_ui {
namespace {

// A side of the picture: round half away from zero, negative as 0, at least 1.
std::uint64_t picture_side(float points, float scale) {
  const double v = std::round(static_cast<double>(points) * scale);
  // Written as a negation so that a NaN also ends as 1.
  if (!(v >= 1)) return 1;
  if (v > 1e12) return 1;  // no real canvas is that large; the pixel test below then fails
  return static_cast<std::uint64_t>(v);
}

// Truncates, so callers add 0.5 to round. The negated test sends NaN to 0, and the cap keeps the
// cast in range when a channel exceeds its alpha.
std::uint8_t unit_byte(double v) {
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : static_cast<std::uint8_t>(v);
}

widgets::pick::Finished failed() { return {false, {0, 0, 0, 0}}; }

}  // namespace

bool canvas_point_pickable(ui::Context& ctx, ui::Vec2 point) {
  const auto canvas = doc::last_canvas_rect();
  return canvas && canvas->contains(point) && widgets::colour_shield_check(ctx, point);
}

core::Rgba8 canvas_pixel_colour(core::Rgba8 p) {
  if (p.a == 255) return p;
  if (p.a == 0) return {0, 0, 0, 255};
  // Undoes the premultiplication: red 40 at alpha 100 gives 40 / (100 / 255) = 102.
  const double k = p.a / 255.0;
  return {unit_byte(p.r / k + 0.5), unit_byte(p.g / k + 0.5), unit_byte(p.b / k + 0.5), 255};
}

core::Rgba8 window_pixel_colour(core::Rgba8 p) {
  // Alpha 0 keeps its channel bytes here, unlike in canvas_pixel_colour, and must not reach the
  // division below.
  if (p.a == 0 || p.a == 255) return {p.r, p.g, p.b, 255};
  const float k = 255.0f / static_cast<float>(p.a);
  return {unit_byte(p.r * k + 0.5f), unit_byte(p.g * k + 0.5f), unit_byte(p.b * k + 0.5f), 255};
}

std::optional<core::Rgba8> window_colour_at(const ui::WindowImage& image, float x, float y,
                                            float scale) {
  const float fx = std::floor(x * scale), fy = std::floor(y * scale);
  // Positions left of or above the picture are pulled to its first column or row; those past the
  // other edges give none.
  const double px = fx > 0 ? fx : 0.0, py = fy > 0 ? fy : 0.0;
  if (!(px < image.width) || !(py < image.height)) return std::nullopt;
  // Rows are packed at four bytes a pixel: with a width of 100, pixel (3, 2) starts at (2 * 100 +
  // 3) * 4 = 812.
  const std::size_t at =
      (static_cast<std::size_t>(py) * image.width + static_cast<std::size_t>(px)) * 4;
  if (at + 3 >= image.rgba.size()) return std::nullopt;
  return window_pixel_colour(
      {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]});
}

std::optional<CanvasPickPixel> canvas_pick_pixel(ui::ScreenRect canvas, ui::Vec2 point,
                                                 float scale) {
  CanvasPickPixel out;
  out.width = picture_side(canvas.width(), scale);
  out.height = picture_side(canvas.height(), scale);
  // Pixels count from the canvas corner: a corner at 100 and a point at 150.3 with scale 2 give
  // 100.6, so pixel 100.
  const double px = std::floor(static_cast<double>(point.x - canvas.min.x) * scale);
  const double py = std::floor(static_cast<double>(point.y - canvas.min.y) * scale);
  if (!(px >= 0) || !(py >= 0) || px >= static_cast<double>(out.width) ||
      py >= static_cast<double>(out.height)) {
    return std::nullopt;
  }
  out.x = static_cast<std::uint32_t>(px);
  out.y = static_cast<std::uint32_t>(py);
  return out;
}

void screen_colour_pick(ui::Context& ctx, const CanvasPicture& canvas) {
  auto record = widgets::colour_popup_get(ctx);
  if (!record) return;
  const float scale = ctx.pixels_per_point();
  if (const auto* asked = std::get_if<widgets::pick::Asked>(&record->pending)) {
    if (asked->pickable) {
      // Starts as a failure, which stands if the rectangle, the pixel or the picture is missing;
      // colour_shield then closes the popup without a change.
      widgets::pick::Finished done = failed();
      const auto rect = doc::last_canvas_rect();
      const auto pixel = rect ? canvas_pick_pixel(*rect, asked->pos, scale) : std::nullopt;
      const auto picture =
          pixel && canvas ? canvas(pixel->width, pixel->height, scale) : std::nullopt;
      // The picture may come back smaller than asked for, so the pixel is tested against its real
      // size.
      if (picture && pixel->x < picture->width() && pixel->y < picture->height()) {
        done = {true, canvas_pixel_colour(picture->pixel(pixel->x, pixel->y))};
      }
      record->pending = done;
    } else {
      // The callback can run after this function has returned, so it shares ownership of the slot
      // and captures the position and scale by value.
      auto slot = std::make_shared<widgets::ColourShotSlot>();
      const ui::Vec2 at = asked->pos;
      ctx.frame().request_screenshot([slot, at, scale, waker = ctx.waker()](ui::WindowImage image) {
        const auto colour = window_colour_at(image, at.x, at.y, scale);
        {
          const std::lock_guard lock(slot->mutex);
          if (colour) {
            slot->got = true;
            slot->colour = *colour;
          }
        }
        // Woken after the lock is released, so the frame that reads the slot need not wait for it.
        waker.wake();
      });
      widgets::colour_shot_set(ctx, std::move(slot));
      record->pending = widgets::pick::Waiting{ctx.pass()};
    }
  } else if (const auto* waiting = std::get_if<widgets::pick::Waiting>(&record->pending)) {
    // A request from pass 100 becomes late in pass 131.
    const bool late = ctx.pass() > waiting->since_pass + pick_wait_passes;
    const auto slot = widgets::colour_shot_get(ctx);
    if (!slot) {
      if (late) record->pending = failed();
    } else {
      const std::lock_guard lock(slot->mutex);
      // A colour that has arrived counts even when late. A slot still without one keeps waiting
      // until the limit, then finishes as failed.
      if (slot->got || late) record->pending = widgets::pick::Finished{slot->got, slot->colour};
    }
  } else {
    // Nothing is pending or the pick is already finished, so the record is left as stored and no
    // repaint is asked for.
    return;
  }
  widgets::colour_popup_set(ctx, std::move(*record));
  // Without another frame the wait would not advance and colour_shield could not collect the
  // result.
  ctx.request_repaint();
}

}  // namespace kinu::app::colour_ui
