// The raster commands: painting, erasing and filling the pixels of a paint keyframe.
#include "command_exec.hpp"

#include "raster.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace kinu::core::exec {

namespace {

// Inside a symbol a fill reaches this far from the click, and this far past painted pixels.
constexpr std::int64_t symbol_fill_reach_px = 1024;
constexpr double symbol_fill_margin_px = 256.0;

ApplyOutcome with_message(std::string message) {
  ApplyOutcome outcome;
  outcome.message = std::move(message);
  return outcome;
}

// The keyframe's raster element: the first element of kind raster.
std::optional<std::size_t> raster_position(const ElementList& elements) {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (std::holds_alternative<Raw>(elements[i]->type)) return i;
  }
  return std::nullopt;
}

// The raster element of the key holding the frame, read only; null when there is none.
std::expected<const Raw*, CoreError> held_raster(const Document& doc, TimelineRef tl,
                                                 LayerId layer_id, std::uint32_t frame) {
  const auto layers = doc.timeline(tl);
  if (!layers) return std::unexpected(layers.error());
  const auto layer = find_layer(**layers, layer_id);
  if (!layer) return std::unexpected(layer.error());
  const auto at = (*layer)->keyframe_at(frame);
  if (!at) return nullptr;
  const auto position = raster_position(at->key->elements);
  if (!position) return nullptr;
  return &std::get<Raw>(at->key->elements[*position]->type);
}

// What becomes of a raster element that a successful edit leaves without tiles.
enum class Emptied : bool { Keep, Remove };

// Runs the pixel edit on the key's raster element, made private first, or on a new element
// with `new_id` that joins the key on top only once the edit succeeds.
template <typename Edit>
auto on_raster_element(ElementList& elements, ElementId new_id, Emptied emptied, Edit edit) {
  if (const auto position = raster_position(elements)) {
    Raw& raw = std::get<Raw>(shared_element_mut(elements[*position]).type);
    auto result = edit(raw.tiles);
    if (result && emptied == Emptied::Remove && raw.tiles.empty()) {
      elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(*position));
    }
    return result;
  }
  Raw raw{new_id, {}};
  auto result = edit(raw.tiles);
  if (result && !(emptied == Emptied::Remove && raw.tiles.empty())) {
    elements.push_back(std::make_shared<Element>(Element{std::move(raw)}));
  }
  return result;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
  if (b > 0 && a > most - b) return most;
  if (b < 0 && a < least - b) return least;
  return a + b;
}

// On the main timeline the stage; inside a symbol the square around the click, grown to hold
// the painted tiles with a margin.
PixelArea fill_area(const Document& doc, TimelineRef tl, std::int64_t x, std::int64_t y,
                    const Raw* raster) {
  if (tl.is_root()) {
    return PixelArea{0, 0, static_cast<std::int64_t>(doc.stage.width),
                     static_cast<std::int64_t>(doc.stage.height)};
  }
  PixelArea area{saturating_add(x, -symbol_fill_reach_px), saturating_add(y, -symbol_fill_reach_px),
                 saturating_add(x, symbol_fill_reach_px), saturating_add(y, symbol_fill_reach_px)};
  if (raster) {
    if (const auto painted = raster_bounds(*raster)) {
      area.x0 = std::min(area.x0, floor_to_i64(painted->x0 - symbol_fill_margin_px));
      area.y0 = std::min(area.y0, floor_to_i64(painted->y0 - symbol_fill_margin_px));
      area.x1 = std::max(area.x1, ceil_to_i64(painted->x1 + symbol_fill_margin_px));
      area.y1 = std::max(area.y1, ceil_to_i64(painted->y1 + symbol_fill_margin_px));
    }
  }
  return area;
}

// "raster.stroke" with the pixels of `paint` over the raster element's tiles.
template <typename Paint>
Result stroke_with(Document& doc, const Command::RasterStroke& k, Paint paint) {
  const auto held = held_raster(doc, k.tl, k.layer, k.frame);
  if (!held) return std::unexpected(held.error());
  const bool creates = *held == nullptr;

  const auto key = keyframe_for_content(doc, k.tl, k.layer, k.frame, true);
  if (!key) return std::unexpected(key.error());
  if (creates && k.brush.erase) return refuse("Nothing to erase on this frame.");

  const auto changed =
      on_raster_element((*key)->elements, ElementId{doc.next_id}, Emptied::Keep, paint);
  if (!changed) return std::unexpected(changed.error());
  if (creates) ++doc.next_id;
  return with_message(std::to_string(*changed) + " tile(s) changed");
}

}  // namespace

Result run(Document& doc, const Command::RasterStroke& k) {
  return stroke_with(doc, k,
                     [&](TileMap& tiles) { return raster_stroke(tiles, k.samples, k.brush); });
}

Result run(Document& doc, const Command::RasterFill& k) {
  if (!std::isfinite(k.at.x) || !std::isfinite(k.at.y))
    return refuse("Fill position must be finite.");
  const std::int64_t x = floor_to_i64(k.at.x);
  const std::int64_t y = floor_to_i64(k.at.y);

  const auto held = held_raster(doc, k.tl, k.layer, k.frame);
  if (!held) return std::unexpected(held.error());
  const PixelArea area = fill_area(doc, k.tl, x, y, *held);
  const bool creates = *held == nullptr;

  const auto key = keyframe_for_content(doc, k.tl, k.layer, k.frame, true);
  if (!key) return std::unexpected(key.error());

  const auto filled = on_raster_element(
      (*key)->elements, ElementId{doc.next_id}, Emptied::Remove,
      [&](TileMap& tiles) { return raster_fill(tiles, x, y, k.color, k.tolerance, area); });
  if (!filled) return std::unexpected(filled.error());
  // The id was taken for the new element even when the fill leaves it without pixels.
  if (creates) ++doc.next_id;
  return with_message("Filled " + std::to_string(*filled) + " pixel(s)");
}

}  // namespace kinu::core::exec

namespace kinu::core {

RasterStrokeRun raster_stroke_run(const Document& doc, const Command::RasterStroke& k) {
  const auto held = exec::held_raster(doc, k.tl, k.layer, k.frame);
  return RasterStrokeRun(held && *held ? (*held)->tiles : TileMap{}, k.brush);
}

std::expected<ApplyOutcome, CoreError> apply_raster_stroke(Document& doc,
                                                           const Command::RasterStroke& k,
                                                           RasterStrokeRun& run) {
  assert(run.brush() == k.brush && "a run paints with the brush it was made for");
  if (const auto fits = exec::check_frame_extent(std::uint64_t{k.frame} + 1); !fits)
    return std::unexpected(fits.error());
  return exec::stroke_with(doc, k, [&](TileMap& tiles) {
    auto painted = run.paint(k.samples);
    if (painted) tiles = run.tiles();
    return painted;
  });
}

}  // namespace kinu::core
