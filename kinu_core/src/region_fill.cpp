// The paint bucket of drawing layers: the frame's lines become the walls of a grid flood, and the
// area found around the click becomes a fill shape placed among the layer's own fills.
#include "region.hpp"

#include "eval.hpp"
#include "exact.hpp"
#include "path.hpp"
#include "text.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace kinu::core {

std::optional<Polyline> sample_chord(const VectorPath& path, const Affine& affine) {
  if (!path.samples || path.samples->empty()) return std::nullopt;
  const PenSample& first = path.samples->front();
  const PenSample& last = path.samples->back();
  return Polyline{affine.apply({first.x, first.y}), affine.apply({last.x, last.y})};
}

namespace {

constexpr double outline_tolerance = 0.25;    // stage units: walls and the layer's fills
constexpr double least_wall_width = 1.0;      // stage units every line walls the flood with
constexpr double least_half_width = 0.5;      // stage units
constexpr double fill_wall_half_width = 1.0;  // stage units, for a fill that walls the flood
constexpr double recolour_share = 0.9;        // of a fill's cells inside the area
constexpr double cut_tolerance = 0.02;        // stage units, for the exact cut by the fills
constexpr double cut_box_margin = 1.0;        // stage units
constexpr double least_scale = 1e-9;          // of a placement, for the hairline width

// Where a boundary came from.
struct BucketOwner {
  bool direct = false;  // an element of the target layer's key
  ElementId element;
  bool other_layer = false;  // a line of another layer of the timeline
  LayerId layer;
};

// A filled path of the target layer's key, flattened in stage coordinates.
struct LayerFill {
  std::vector<Polyline> polygons;
  ElementId element;
  FillRule fill_rule = FillRule::NonZero;
};

struct Walls {
  std::vector<BucketBoundary> boundaries;
  std::vector<BucketOwner> owners;  // one per boundary
  std::vector<LayerFill> fills;
};

BucketError message(std::string text) {
  return BucketError{BucketError::Kind::Message, std::move(text), 0.0, {}};
}

double linear_scale(const Affine& m) { return std::sqrt(std::abs(m.a * m.d - m.b * m.c)); }

// The largest width factor of a variable stroke, NaN factors passed over; 1 otherwise.
double width_factor(const VectorPath& path) {
  if (!path.stroke->variable) return 1.0;
  double widest = 0.0;
  bool any = false;
  for (const Contour& c : path.contours) {
    for (const PathNode& n : c.nodes) {
      if (std::isnan(n.w)) continue;
      widest = any ? std::max(widest, static_cast<double>(n.w)) : static_cast<double>(n.w);
      any = true;
    }
  }
  return widest;
}

void add_stroke_wall(Walls& walls, const EvalItem& item, const VectorPath& path, LayerId target) {
  const Affine& m = item.xform;
  const double s = linear_scale(m);
  std::vector<Polyline> outline = brush_outline(path, m, outline_tolerance);
  if (outline.empty() || path.stroke->width * s < least_wall_width) {
    // A hairline still walls the flood with one stage unit of width.
    VectorPath thick = path.clone();
    thick.stroke->width = least_wall_width / std::max(s, least_scale);
    thick.stroke->taper_start = 0.0f;
    thick.stroke->taper_end = 0.0f;
    thick.stroke->variable = false;
    outline = brush_outline(thick, m, outline_tolerance);
  }
  const double half = width_factor(path) * path.stroke->width * s * 0.5;
  BucketBoundary wall;
  wall.outline = std::move(outline);
  wall.half_width = half > least_half_width ? half : least_half_width;
  for (const Contour& c : path.contours) {
    if (c.closed || c.nodes.empty()) continue;
    wall.ends.push_back(m.apply(c.nodes.front().p));
    wall.ends.push_back(m.apply(c.nodes.back().p));
  }
  walls.boundaries.push_back(std::move(wall));
  BucketOwner owner;
  if (item.owner) {
    owner.direct = item.owner->layer == target;
    owner.element = item.owner->element;
    owner.other_layer = item.owner->layer != target;
    owner.layer = item.owner->layer;
  }
  walls.owners.push_back(owner);
}

// A fill of the target layer's own key: one the click is not inside walls the flood unless it
// has a stroke, which walls it already.
void add_layer_fill(Walls& walls, const EvalItem& item, const VectorPath& path, Pt at) {
  std::vector<Polyline> polygons = flatten_contours(path.contours, item.xform, outline_tolerance);
  if (polygons.empty()) return;
  if (!path.stroke && !point_in_rings(polygons, path.fill_rule, at.x, at.y)) {
    BucketBoundary wall;
    wall.outline = polygons;
    if (std::optional<Polyline> chord = sample_chord(path, item.xform))
      wall.ends = std::move(*chord);
    wall.half_width = fill_wall_half_width;
    wall.fill_rule = path.fill_rule;
    walls.boundaries.push_back(std::move(wall));
    walls.owners.push_back(BucketOwner{true, path.id, false, {}});
  }
  walls.fills.push_back(LayerFill{std::move(polygons), path.id, path.fill_rule});
}

Walls collect_walls(const EvalScene& scene, LayerId target, Pt at) {
  Walls walls;
  for (const EvalItem& item : scene.items) {
    const auto* path = item.element ? std::get_if<VectorPath>(&item.element->type) : nullptr;
    if (!path) continue;
    if (path->stroke) add_stroke_wall(walls, item, *path, target);
    // Only the key's own fills, not those inside a placed symbol.
    if (path->fill && item.owner && item.owner->layer == target &&
        item.owner->element == path->id) {
      add_layer_fill(walls, item, *path, at);
    }
  }
  return walls;
}

// The fill of the layer under the click, topmost first; none when no fill holds it.
const LayerFill* fill_under(const Walls& walls, Pt at) {
  for (auto it = walls.fills.rbegin(); it != walls.fills.rend(); ++it) {
    if (point_in_rings(it->polygons, it->fill_rule, at.x, at.y)) return &*it;
  }
  return nullptr;
}

BucketError miss_error(const RegionMiss& miss) {
  switch (miss.kind) {
    case RegionMiss::Kind::NothingEncloses:
      return message(
          "Nothing encloses this spot: the paint bucket fills areas surrounded by lines (on this layer, or on all "
          "visible layers if chosen in its options).");
    case RegionMiss::Kind::OnLine:
      return message(
          "That is a line. Click inside the area you want to fill (lines take the stroke colour).");
    case RegionMiss::Kind::Leak: break;
  }
  BucketError leak;
  leak.kind = BucketError::Kind::Leak;
  leak.text = "The lines around this spot are not closed: the fill would leak out through the gap" +
              std::string(miss.marks.size() >= 2 ? "s" : "") +
              "; marked in red. Close the gap, or set Gap size to at least " +
              format_number(miss.suggested_gap) + " px.";
  leak.suggested_gap = miss.suggested_gap;
  leak.marks = miss.marks;
  return leak;
}

BucketError too_small() { return message("The area here is too small to fill."); }

// The new fill's place in the key: above the fills it overlaps, directly beneath the lowest line
// of the layer that touches it.
std::size_t insertion_index(const BucketGrid& grid, const Walls& walls,
                            const std::unordered_map<std::uint64_t, std::size_t>& positions) {
  auto position_of = [&](ElementId id) -> std::optional<std::size_t> {
    const auto it = positions.find(id.value);
    if (it == positions.end()) return std::nullopt;
    return it->second;
  };
  std::optional<std::size_t> lowest_line;
  for (std::size_t k : grid.touching) {
    if (!walls.owners[k].direct) continue;
    if (const auto p = position_of(walls.owners[k].element))
      lowest_line = std::min(lowest_line.value_or(*p), *p);
  }
  std::size_t above_fills = 0;
  for (const LayerFill& fill : walls.fills) {
    const bool is_wall =
        std::any_of(walls.owners.begin(), walls.owners.end(),
                    [&](const BucketOwner& o) { return o.direct && o.element == fill.element; });
    if (is_wall) continue;
    const auto p = position_of(fill.element);
    if (!p || count_polygon_cells(grid, fill.polygons, fill.fill_rule).in_region == 0) continue;
    above_fills = std::max(above_fills, *p + 1);
  }
  return lowest_line ? std::max(above_fills, *lowest_line) : above_fills;
}

// Lets the fill run under the lines drawn in front of it, up to their half width and one cell
// more; returns the half width the hole filling reaches with.
double run_under_front_lines(
    BucketGrid& grid, const Walls& walls, std::size_t index,
    const std::unordered_map<std::uint64_t, std::size_t>& element_positions,
    const std::unordered_map<std::uint64_t, std::size_t>& layer_positions,
    std::size_t target_position) {
  std::vector<bool> in_front(walls.boundaries.size(), false);
  bool any = false;
  double widest = least_half_width;
  for (std::size_t k : grid.touching) {
    const BucketOwner& o = walls.owners[k];
    bool front = false;
    if (o.direct) {
      const auto it = element_positions.find(o.element.value);
      front = it != element_positions.end() && it->second >= index;
    } else if (o.other_layer) {
      const auto it = layer_positions.find(o.layer.value);
      front = it != layer_positions.end() && it->second < target_position;
    }
    if (!front) continue;
    in_front[k] = true;
    any = true;
    const double h = walls.boundaries[k].half_width;
    if (!std::isnan(h)) widest = std::max(widest, h);
  }
  if (!any) return least_half_width;
  extend_under_lines(grid, in_front, widest * grid.scale + 1.0);
  return widest;
}

std::vector<Polyline> all_rings(const std::vector<PolyRegion>& regions) {
  std::vector<Polyline> rings;
  for (const PolyRegion& r : regions) rings.insert(rings.end(), r.begin(), r.end());
  return rings;
}

}  // namespace

std::expected<BucketOutcome, BucketError> fill_bucket(const Document& doc, TimelineRef tl,
                                                      LayerId layer_id, std::uint32_t frame, Pt at,
                                                      double gap, SampleScope scope,
                                                      const Paint& paint) {
  const auto layers = doc.timeline(tl);
  if (!layers) return std::unexpected(message(layers.error().display()));
  const auto layer = find_layer(**layers, layer_id);
  if (!layer) return std::unexpected(message(layer.error().display()));
  const std::optional<KeyAt> key = (*layer)->keyframe_at(frame);
  if (!key) {
    return std::unexpected(message("Layer '" + (*layer)->name + "' has no frame " +
                                   std::to_string(std::uint64_t{frame} + 1) + " to fill."));
  }

  std::unordered_map<std::uint64_t, std::size_t> layer_positions;
  for (std::size_t i = 0; i < (*layers)->size(); ++i)
    layer_positions.emplace((**layers)[i]->id.value, i);
  const std::size_t target_position = layer_positions.at(layer_id.value);
  std::unordered_map<std::uint64_t, std::size_t> element_positions;
  for (std::size_t i = 0; i < key->key->elements.size(); ++i) {
    element_positions.emplace(key->key->elements[i]->id().value, i);
  }

  EvalOptions options;
  if (scope == SampleScope::Layer) {
    options.only_layers = std::vector<LayerId>{layer_id};
    options.include_hidden = true;
  }
  const Walls walls = collect_walls(evaluate(doc, tl, frame, options), layer_id, at);

  auto found = find_bucket_region(walls.boundaries, at, gap);
  if (!found) {
    if (const LayerFill* fill = fill_under(walls, at)) return BucketRecolour{fill->element, 0.0};
    return std::unexpected(miss_error(found.error()));
  }
  BucketGrid& grid = *found;

  if (const LayerFill* fill = fill_under(walls, at)) {
    const CellCount count = count_polygon_cells(grid, fill->polygons, fill->fill_rule);
    if (count.total > 0 &&
        static_cast<double>(count.in_region) >= recolour_share * static_cast<double>(count.total)) {
      return BucketRecolour{fill->element, grid.gap};
    }
  }

  const std::size_t index = insertion_index(grid, walls, element_positions);
  seal_gap_pockets(grid);
  const double reach_half_width = run_under_front_lines(grid, walls, index, element_positions,
                                                        layer_positions, target_position);
  fill_enclosed_holes(grid, reach_half_width);
  grid.outlines = outline_mask(grid.geometry(), grid.region);

  BucketFill out;
  VectorPath& path = out.path;
  const double tolerance = outline_fit_tolerance(grid.scale);
  std::uint32_t next_node = 0;
  for (const Polyline& outline : grid.outlines) {
    std::optional<Contour> contour = fit_outline_contour(outline, tolerance, next_node);
    if (!contour) continue;
    next_node += static_cast<std::uint32_t>(contour->nodes.size());
    path.contours.push_back(std::move(*contour));
  }
  if (path.contours.empty()) return std::unexpected(too_small());
  path.fill_rule = FillRule::EvenOdd;

  // Fills of the key that overlap the new one without holding the click keep their area: the new
  // fill loses it, and they take their exact outline so the two share their edges.
  std::vector<Polyline> polygons = flatten_contours(path.contours, Affine{}, cut_tolerance);
  const std::optional<Rect> new_box = bounds(path);
  bool cut = false;
  for (const SharedElement& element : key->key->elements) {
    const auto* other = std::get_if<VectorPath>(&element->type);
    if (!other || other->stroke || !other->fill) continue;
    const std::optional<Rect> box = bounds(*other);
    if (!box || !new_box || !rects_meet(widened(*box, cut_box_margin), *new_box)) continue;
    const std::vector<Polyline> own = flatten_contours(other->contours, Affine{}, cut_tolerance);
    if (point_in_rings(own, other->fill_rule, at.x, at.y)) continue;
    const std::vector<Polyline> shape = all_rings(exact_fill_shape(own, other->fill_rule));
    const auto rest = exact_clip(polygons, FillRule::EvenOdd, shape, FillRule::NonZero);
    if (!rest) continue;
    polygons = all_rings(*rest);
    std::uint32_t id = 0;
    out.reshaped.emplace_back(other->id, rings_to_contours(shape, id));
    cut = true;
  }
  if (cut) {
    std::uint32_t id = 0;
    path.contours = rings_to_contours(polygons, id);
    if (path.contours.empty()) return std::unexpected(too_small());
  }

  path.fill = paint;
  out.index = index;
  out.gap = grid.gap;
  return out;
}

}  // namespace kinu::core
