// Fill commands: recolouring the closed shape under a point, and the paint bucket that fills the
// area the drawn lines enclose.
#include "command_exec.hpp"
#include "erase.hpp"
#include "path.hpp"
#include "region.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace kinu::core::exec {

namespace {

constexpr const char* bad_stops = "Gradient stop positions must be finite numbers.";

// One closed contour among several is enough, and a path without contours gives false. The paint
// bucket uses this to pass over open lines before it tests the point.
bool has_closed_contour(const VectorPath& path) {
  return std::any_of(path.contours.begin(), path.contours.end(),
                     [](const Contour& c) { return c.closed; });
}

// Carries out a fill that yields a new shape: swaps in the reshaped contours of existing elements,
// then inserts the new path and reports its id as created.
Result add_bucket_fill(Document& doc, const Command::FillRegion& k, BucketFill fill) {
  // The target first, so that a refusal leaves even the id counter as it was.
  const auto key = keyframe_for_content(doc, k.tl, k.layer, k.frame, false);
  if (!key) return std::unexpected(key.error());
  const ElementId id{doc.next_id};
  ++doc.next_id;
  ElementList& elements = (*key)->elements;
  // An entry is skipped, not refused, when its element is not in this keyframe, is not a vector
  // path, or has no contours left to give it.
  for (auto& [element, contours] : fill.reshaped) {
    const auto index = element_index(elements, element);
    if (!index || contours.empty() || !std::holds_alternative<VectorPath>(elements[*index]->type))
      continue;
    auto& reshaped = std::get<VectorPath>(shared_element_mut(elements[*index]).type);
    reshaped.contours = std::move(contours);
    reshaped.fill_rule = FillRule::EvenOdd;
    // Has to follow the assignment of the contours, so that the numbering covers the new nodes and
    // not the replaced ones.
    renumber_nodes(reshaped);
  }
  fill.path.id = id;
  // The clamp keeps the insert position within the list: with index 5 and 3 elements the fill goes
  // to position 3, the end.
  const auto at = static_cast<std::ptrdiff_t>(std::min(fill.index, elements.size()));
  elements.insert(elements.begin() + at, std::make_shared<Element>(Element{std::move(fill.path)}));
  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(id));
  return outcome;
}

// Used when the fill only changes an existing shape's paint. The outcome names the shape by id
// alone, so it is looked up again in the keyframe; no id is used up and nothing is reported as
// created.
Result recolour(Document& doc, const Command::FillRegion& k, ElementId element) {
  const auto key = keyframe_for_content(doc, k.tl, k.layer, k.frame, false);
  if (!key) return std::unexpected(key.error());
  ElementList& elements = (*key)->elements;
  const auto index = element_index(elements, element);
  if (!index) return refuse("The shape to recolour is gone.");
  if (!std::holds_alternative<VectorPath>(elements[*index]->type))
    return refuse("Only shapes can be recoloured.");
  std::get<VectorPath>(shared_element_mut(elements[*index]).type).fill = k.paint;
  return ApplyOutcome{};
}

}  // namespace

// Searches the elements from last to first and paints the first match only. If A and then B both
// contain the point, B gets the paint and A keeps its own.
Result run(Document& doc, const Command::PaintBucket& k) {
  if (has_non_finite_stop(k.paint)) return refuse(bad_stops);
  const auto key = keyframe_for_content(doc, k.tl, k.layer, k.frame, false);
  if (!key) return std::unexpected(key.error());
  ElementList& elements = (*key)->elements;
  // A point that is not finite lies inside no shape.
  if (std::isfinite(k.at.x) && std::isfinite(k.at.y)) {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
      const auto* path = std::get_if<VectorPath>(&(*it)->type);
      if (!path || !has_closed_contour(*path) || !contains_by_rule(*path, k.at)) continue;
      std::get<VectorPath>(shared_element_mut(*it).type).fill = k.paint;
      return ApplyOutcome{};
    }
  }
  return refuse(
      "No closed shape under the paint bucket. It fills closed shapes (rectangles, ellipses, closed pen paths); close "
      "the gap or draw a closed shape first.");
}

Result run(Document& doc, const Command::FillRegion& k) {
  if (!std::isfinite(k.at.x) || !std::isfinite(k.at.y))
    return refuse("Fill position must be finite.");
  // Written as a negated condition so that NaN, infinity and negative gaps are all refused, while
  // a gap of exactly 0 passes.
  if (!(std::isfinite(k.gap) && k.gap >= 0.0))
    return refuse("Gap size must be zero or more pixels.");
  if (has_non_finite_stop(k.paint)) return refuse(bad_stops);
  auto outcome = fill_bucket(doc, k.tl, k.layer, k.frame, k.at, k.gap, k.sample, k.paint);
  if (!outcome) return refuse(std::move(outcome.error().text));
  // The outcome is either a new fill or a recolouring; whatever is not a BucketFill is read as a
  // BucketRecolour below.
  if (auto* fill = std::get_if<BucketFill>(&*outcome))
    return add_bucket_fill(doc, k, std::move(*fill));
  return recolour(doc, k, std::get<BucketRecolour>(*outcome).element);
}

}  // namespace kinu::core::exec
