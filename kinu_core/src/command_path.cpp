// The path node commands: move a node or its handles, split a segment with a new node, and
// remove a node.
#include "command_exec.hpp"

#include "path.hpp"
#include "text.hpp"

#include <cmath>
#include <string>
#include <utility>

namespace kinu::core::exec {

namespace {

// Applies the point edits to one vector shape of a keyframe. Each handler first resolves the
// keyframe and then the path inside it, and passes on a refusal from either step unchanged. It
// then edits the nodes through a pointer into that keyframe's own element list. Adding or removing
// a node drops the recorded pen samples, while moving one keeps them.
constexpr float width_factor_max = 20.0f;

// An absent point counts as finite, so a command that sets just one handle passes.
bool finite(const std::optional<Pt>& p) {
  return !p || (std::isfinite(p->x) && std::isfinite(p->y));
}

std::expected<VectorPath*, CoreError> edited_path(Document& doc, TimelineRef tl, LayerId layer,
                                                  std::uint32_t frame, ElementId element) {
  // Layer and lock refusals come first; the shape is looked up only in a keyframe that may be
  // edited.
  const auto key = keyframe_for_edit(doc, tl, layer, frame);
  if (!key) return std::unexpected(key.error());
  return path_for_point_edit((*key)->elements, element);
}

}  // namespace

Result run(Document& doc, const Command::PathEditNode& k) {
  if (!finite(k.p) || !finite(k.hi) || !finite(k.ho))
    return refuse("Point coordinates must be finite numbers.");
  const auto path = edited_path(doc, k.tl, k.layer, k.frame, k.element);
  if (!path) return std::unexpected(path.error());
  // Gives the contour index and the node index inside it, which the write below uses directly.
  const auto at = find_node(**path, k.node);
  if (!at) {
    return std::unexpected(CoreError::not_found("point " + std::to_string(k.node) + " on shape " +
                                                id_text(IdLetter::Element, k.element.value)));
  }
  // Checked before anything is written; writing the points cannot fail.
  if (k.w && !(*k.w >= 0.0f && *k.w <= width_factor_max))
    return refuse("Width factor must be between 0 and 20.");
  PathNode& node = (*path)->contours[at->contour].nodes[at->node];
  if (k.p) node.p = *k.p;
  if (k.hi) node.hi = *k.hi;
  if (k.ho) node.ho = *k.ho;
  if (k.w) node.w = *k.w;
  // The pen samples still describe the stroke, so they stay.
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::PathInsertNode& k) {
  const auto path = edited_path(doc, k.tl, k.layer, k.frame, k.element);
  if (!path) return std::unexpected(path.error());
  const InsertedNode inserted = insert_node(**path, k.contour, k.segment, k.t);
  if (!inserted.inserted) return refuse("No such path segment.");
  (*path)->samples.reset();
  ApplyOutcome outcome;
  outcome.message = "point " + std::to_string(inserted.id);
  return outcome;
}

Result run(Document& doc, const Command::PathDeleteNode& k) {
  // Resolved here without edited_path because the element list is needed again to erase an emptied
  // shape.
  const auto key = keyframe_for_edit(doc, k.tl, k.layer, k.frame);
  if (!key) return std::unexpected(key.error());
  auto& elements = (*key)->elements;
  const auto path = path_for_point_edit(elements, k.element);
  if (!path) return std::unexpected(path.error());
  if (!delete_node(**path, k.node))
    return std::unexpected(CoreError::not_found("point " + std::to_string(k.node)));
  (*path)->samples.reset();
  if (!(*path)->contours.empty()) return ApplyOutcome{};
  // The index can be dereferenced unchecked: path_for_point_edit found this id in the same list,
  // and nothing has been erased since.
  elements.erase(elements.begin() +
                 static_cast<std::ptrdiff_t>(*element_index(elements, k.element)));
  ApplyOutcome outcome;
  outcome.message = "The shape had no points left and was removed.";
  return outcome;
}

}  // namespace kinu::core::exec
