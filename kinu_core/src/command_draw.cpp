// The drawing commands: brush strokes, the eraser, part selection, merging shapes down, lines
// turned into fills and the basic shapes. The geometry is the path services'; these check the
// request, put the results into the keyframe and report the ids they made.
#include "command_exec.hpp"

#include "brush.hpp"
#include "erase.hpp"
#include "path.hpp"
#include "region.hpp"
#include "path_merge.hpp"
#include "path_part.hpp"
#include "shape.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace kinu::core::exec {

namespace {

constexpr std::size_t stroke_samples_max = 1'000'000;

ApplyOutcome created_element(ElementId id) {
  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(id));
  return outcome;
}

void raise_next_id(Document& doc, const IdCounter& ids) {
  // The maximum keeps the counter from ever going down, so ids handed out by the local counter are
  // not given again.
  doc.next_id = std::max(doc.next_id, ids.next);
}

// A path with exactly one of a stroke and a fill merged into the shapes of a frame.
ElementList merged(const ElementList& elements, const VectorPath& path, IdCounter& ids) {
  // A path with a fill goes the fill way even if it also has a stroke, so callers must make sure
  // that only one of the two is set.
  return path.fill ? merge_fill_into_frame(elements, path, ids)
                   : merge_stroke_into_frame(elements, path, ids);
}

void merge_into_key(Document& doc, Keyframe& key, const VectorPath& path) {
  // The local counter starts at the document's next id. A caller that has reserved an id for the
  // path itself must raise `doc.next_id` first, or a piece made by the merge could get the same
  // id.
  IdCounter ids{doc.next_id};
  key.elements = merged(key.elements, path, ids);
  raise_next_id(doc, ids);
}

}  // namespace

Result run(Document& doc, const Command::BrushStroke& k) {
  if (k.samples.size() > stroke_samples_max) return refuse("Stroke has too many samples.");
  if (const auto bad = first_bad_sample(k.samples)) {
    return refuse("The stroke's samples must be finite numbers (a " + std::string(*bad) +
                  " is not).");
  }
  // The id is taken once the stroke is sure to go in, so that a refusal leaves the copy as it was.
  const ElementId id{doc.next_id};
  auto path = brush_stroke_path(id, k.samples, k.brush);
  if (!path) return refuse("The stroke had no usable samples.");
  // Finite samples are not enough: the brush settings also enter the path's values, so the
  // finished path is checked again before the keyframe is touched.
  if (const auto name = first_non_finite(*path)) {
    return refuse("The brush settings give the stroke a " + std::string(*name) +
                  " that is not a finite number.");
  }
  const auto key = keyframe_for_content(doc, k.tl, k.layer, k.frame, false);
  if (!key) return std::unexpected(key.error());
  // This has to come before the merge. With a next id of 12 the stroke is 12, and the merge's
  // counter starts at 13.
  ++doc.next_id;
  if (k.brush.merge) {
    merge_into_key(doc, **key, *path);
  } else {
    (*key)->elements.push_back(element_of(std::move(*path)));
  }
  // The stroke's own id even when the merge split or absorbed it.
  return created_element(id);
}

Result run(Document& doc, const Command::Erase& k) {
  if (const auto refusal = erase_request_error(k.points, k.size))
    return refuse(std::string(*refusal));
  // The request gives the full size and the stamp takes half of it: a size of 10 passes 5.
  const EraserStamp stamp = eraser_stamp(k.points, k.size / 2.0);
  const auto key = drawing_key_mut(doc, k.tl, k.layer, k.frame, false);
  if (!key) return std::unexpected(key.error());
  IdCounter ids{doc.next_id};
  // No result means that the list stays as it is and no ids are used up; the command still
  // succeeds.
  if (auto erased = erase_elements((*key)->elements, stamp, k.mode, ids)) {
    (*key)->elements = std::move(*erased);
    raise_next_id(doc, ids);
  }
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::SelectPart& k) {
  if (const auto refusal = select_part_rect_error(k.from, k.to))
    return refuse(std::string(*refusal));
  const auto key = keyframe_for_content(doc, k.tl, k.layer, k.frame, false);
  if (!key) return std::unexpected(key.error());
  IdCounter ids{doc.next_id};
  auto selection = select_part_elements((*key)->elements, k.from, k.to, ids);
  ApplyOutcome outcome;
  // Selecting nothing is a success with no created ids, and the keyframe's elements stay as they
  // were.
  if (!selection) return outcome;
  (*key)->elements = std::move(selection->elements);
  raise_next_id(doc, ids);
  for (const ElementId id : selection->created) outcome.created.push_back(AnyId::of(id));
  return outcome;
}

Result run(Document& doc, const Command::MergeDown& k) {
  const auto key = keyframe_for_content(doc, k.tl, k.layer, k.frame, false);
  if (!key) return std::unexpected(key.error());
  MergeDownSplit split = split_merge_down_elements((*key)->elements, k.ids);
  IdCounter ids{doc.next_id};
  ElementList rest = std::move(split.rest);
  // The pulled paths go in one after another, each into the result of the one before, and share
  // one counter so that their pieces get different ids. Each must hold a `VectorPath`, or
  // `std::get` throws.
  for (const auto& pulled : split.merge)
    rest = merged(rest, std::get<VectorPath>(pulled->type), ids);
  (*key)->elements = std::move(rest);
  raise_next_id(doc, ids);
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::ConvertLinesToFills& k) {
  const auto key = keyframe_for_content(doc, k.tl, k.layer, k.frame, false);
  if (!key) return std::unexpected(key.error());
  IdCounter ids{doc.next_id};
  ElementList converted;
  // Each listed shape adds at most one element, its outline beside its fill, so this room is
  // enough.
  converted.reserve((*key)->elements.size() + k.ids.size());
  bool any = false;
  for (const auto& element : (*key)->elements) {
    const auto* path = std::get_if<VectorPath>(&element->type);
    std::optional<VectorPath> outline;
    // Elements that are not listed, have no line, or give no outline are passed on unchanged and
    // stay shared.
    if (path && path->stroke && listed(k.ids, path->id)) outline = stroke_as_fill(*path);
    if (!outline) {
      converted.push_back(element);
      continue;
    }
    any = true;
    if (path->fill) {
      VectorPath fill_only = path->clone();
      fill_only.stroke.reset();
      fill_only.samples.reset();
      converted.push_back(element_of(std::move(fill_only)));
      outline->id = ids.take();
    } else {
      outline->id = path->id;
    }
    converted.push_back(element_of(std::move(*outline)));
  }
  if (!any)
    return refuse(
        "The selection has no lines to convert (only shapes with a line can be converted to fills).");
  (*key)->elements = std::move(converted);
  raise_next_id(doc, ids);
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::DrawShape& k) {
  const ElementId id{doc.next_id};
  auto path = build_shape_path(id, k.shape, k.stroke, k.fill);
  if (!path) return std::unexpected(path.error());
  if (const auto name = first_non_finite(*path)) {
    return refuse("Shape values must be finite numbers (its " + std::string(*name) + " is not).");
  }
  const auto key = keyframe_for_content(doc, k.tl, k.layer, k.frame, false);
  if (!key) return std::unexpected(key.error());
  ++doc.next_id;
  // Merging takes a shape with just a line or just a fill. A shape with both is added whole even
  // when a merge was asked for.
  if (k.merge && path->stroke.has_value() != path->fill.has_value()) {
    merge_into_key(doc, **key, *path);
  } else {
    (*key)->elements.push_back(element_of(std::move(*path)));
  }
  return created_element(id);
}

}  // namespace kinu::core::exec
