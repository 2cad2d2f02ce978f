// The element commands: add, delete, transform, align, fill, stroke, blend, arrange and replace
// whole elements of one keyframe.
#include "command_exec.hpp"

#include "align.hpp"
#include "path.hpp"
#include "text.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace kinu::core {

// Gives the sentence for an arrange that would change nothing, or nothing when there is something
// to move. An empty `ids` would also count as already in place, so the caller must refuse an empty
// selection first.
std::optional<std::string> selection_message(const ElementList& elements,
                                             std::span<const ElementId> ids, ArrangeOp to) {
  const auto is_listed = [&](const SharedElement& e) {
    return std::find(ids.begin(), ids.end(), e->id()) != ids.end();
  };
  for (const ElementId id : ids) {
    // An unknown id is not reported here: returning nothing lets `arrange_elements` find it and
    // give its own error.
    if (std::none_of(elements.begin(), elements.end(),
                     [&](const SharedElement& e) { return e->id() == id; })) {
      return std::nullopt;
    }
  }
  // The front is the end of the list (drawn last). Moving to the front, or one step forward,
  // changes nothing exactly when the listed elements already end the list; likewise for the back.
  const bool up = to == ArrangeOp::Front || to == ArrangeOp::Forward;
  bool passed = false;  // an element that must stay before the rest has been passed
  for (const SharedElement& e : elements) {
    // For the front, an unlisted element after a listed one proves that there is room to move; for
    // the back, a listed element after an unlisted one does. In A, B, C with C listed, A and B
    // come before anything is passed, so C is already at the front; with B listed, C follows it
    // and the move goes ahead.
    const bool at_end_side = up ? is_listed(e) : !is_listed(e);
    if (at_end_side) {
      passed = true;
    } else if (passed) {
      return std::nullopt;
    }
  }
  const std::string subject =
      ids.size() == 1 ? "The selected object is" : "The selected objects are";
  return subject + (up ? " already at the front." : " already at the back.");
}

}  // namespace kinu::core

namespace kinu::core::exec {

namespace {

constexpr double stroke_width_max = 10000.0;

// The keyframe of a command that works on listed elements: the edit target, then the selection.
std::expected<Keyframe*, CoreError> selection_target(Document& doc, TimelineRef tl, LayerId layer,
                                                     std::uint32_t frame, const Command::Ids& ids) {
  // The keyframe is looked up before the selection is tested, so a wrong layer or frame is
  // reported ahead of an empty selection.
  const auto key = keyframe_for_edit(doc, tl, layer, frame);
  if (!key) return std::unexpected(key.error());
  if (ids.empty()) return refuse("Nothing is selected.");
  return *key;
}

// The listed element made private for editing.
std::expected<Element*, CoreError> element_mut(ElementList& elements, ElementId id) {
  const auto index = element_index(elements, id);
  if (!index) return std::unexpected(index.error());
  // Elements are held through shared pointers, so they are edited through this private one;
  // writing to a shared element would change it for its other holders too. The pointer is good
  // only while the element stays in the list.
  return &shared_element_mut(elements[*index]);
}

constexpr std::string_view not_finite_reason = "would no longer be finite";

// The new placement is checked before it is written, so a refusal leaves the element as it was.
std::expected<void, CoreError> transform_element(ElementList& elements, ElementId id,
                                                 const Affine& m) {
  const auto element = element_mut(elements, id);
  if (!element) return std::unexpected(element.error());
  auto& type = (*element)->type;
  if (auto* instance = std::get_if<SymbolInstance>(&type)) {
    SymbolInstance moved = *instance;
    // The matrix is applied about the instance's own pivot. The result is tested on a copy, first
    // for finite values and then against the limits, which are also given the instance as it
    // stands. Only the transform is written back.
    moved.xform = transform_xform(instance->xform, instance->pivot, m);
    if (!is_finite(moved.xform)) {
      return refuse("The instance cannot be transformed that far: its transform " +
                    std::string(not_finite_reason) + ".");
    }
    if (auto reason = check_transform_limits(moved, instance)) {
      return refuse("The instance cannot be transformed that far: " + *reason + ".");
    }
    instance->xform = moved.xform;
  } else if (auto* bitmap = std::get_if<BitmapElement>(&type)) {
    const Xform moved = transform_xform(bitmap->xform, bitmap->pivot, m);
    if (!is_finite(moved)) {
      return refuse("The bitmap cannot be transformed that far: its transform " +
                    std::string(not_finite_reason) + ".");
    }
    bitmap->xform = moved;
  } else if (auto* path = std::get_if<VectorPath>(&type)) {
    // A path has no separate transform: the matrix goes into the geometry itself, so the whole
    // path is cloned, changed and checked before it replaces the old one.
    VectorPath moved = path->clone();
    transform(moved, m);
    if (const auto name = first_non_finite(moved)) {
      return refuse("The shape cannot be transformed that far: its " + std::string(*name) + " " +
                    std::string(not_finite_reason) + ".");
    }
    *path = std::move(moved);
  } else {
    // Raster paint is what remains once instances, bitmaps and paths are ruled out.
    return std::unexpected(CoreError::unsupported("Raster paint cannot be transformed yet."));
  }
  return {};
}

bool is_identity(const Affine& m) {
  // The comparison is exact: a move by even a tiny fraction of a unit is not the identity and is
  // carried out.
  return m.a == 1.0 && m.b == 0.0 && m.c == 0.0 && m.d == 1.0 && m.tx == 0.0 && m.ty == 0.0;
}

// The name of a value of the paint that is not finite, as a shape's fill would report it.
std::optional<std::string_view> first_non_finite_fill(const Paint& fill) {
  VectorPath probe;
  probe.fill = fill;
  return first_non_finite(probe);
}

std::expected<void, CoreError> check_stroke(const StrokeStyle& stroke) {
  // The test is written as a negated range so that a width that is not a number is refused too:
  // every comparison with NaN is false. Widths of 0 and 10000 are both allowed.
  if (!(stroke.width >= 0.0 && stroke.width <= stroke_width_max))
    return refuse("Stroke width must be between 0 and 10000.");
  if (stroke.nib && !is_valid(*stroke.nib)) return refuse("The stroke's nib shape is not valid.");
  if (const auto name = first_non_finite(stroke)) {
    return refuse("The stroke's values must be finite numbers (its " + std::string(*name) +
                  " is not).");
  }
  return {};
}

// Each listed element, which must be a shape, made private and handed to `edit`; `property` is
// what the other kinds of element lack.
template <typename K, typename Edit>
Result edit_listed_shapes(Document& doc, const K& k, std::string_view property, const Edit& edit) {
  // The checks that are the same for every shape belong before this call; `edit` sees one path at
  // a time and can refuse it for reasons of its own, which ends the command with that error.
  const auto key = selection_target(doc, k.tl, k.layer, k.frame, k.ids);
  if (!key) return std::unexpected(key.error());
  for (const ElementId id : k.ids) {
    const auto element = element_mut((*key)->elements, id);
    if (!element) return std::unexpected(element.error());
    auto* path = std::get_if<VectorPath>(&(*element)->type);
    if (!path) {
      // The message names the kind that was found and the lacking property, as in "has no fill;
      // select a shape."
      return refuse("A " + std::string(element_kind_name(**element)) + " has no " +
                    std::string(property) + "; select a shape.");
    }
    if (auto done = edit(*path); !done) return std::unexpected(done.error());
  }
  return ApplyOutcome{};
}

bool any_closed(const VectorPath& path) {
  // One closed contour among open ones is enough, and a path without contours has none.
  return std::any_of(path.contours.begin(), path.contours.end(),
                     [](const Contour& c) { return c.closed; });
}

// Reorders the list; every id must name one of its elements.
std::expected<void, CoreError> arrange_elements(ElementList& list, const Command::Ids& ids,
                                                ArrangeOp to) {
  // All ids are looked up before anything moves, so an unknown one leaves the order untouched.
  for (const ElementId id : ids) {
    if (const auto found = element_index(list, id); !found) return std::unexpected(found.error());
  }
  const auto is_listed = [&](const SharedElement& e) { return listed(ids, e->id()); };
  switch (to) {
    case ArrangeOp::Front:
      // The partition must be stable so that listed and unlisted elements each keep their order
      // among themselves. With A and C listed, A, B, C, D becomes B, D, A, C for the front and A,
      // C, B, D for the back.
      std::stable_partition(list.begin(), list.end(),
                            [&](const SharedElement& e) { return !is_listed(e); });
      break;
    case ArrangeOp::Back: std::stable_partition(list.begin(), list.end(), is_listed); break;
    case ArrangeOp::Forward:
      // From the top down, so a listed element directly below another listed one is not passed.
      for (std::size_t i = list.size(); i-- > 1;) {
        // With A and B listed in A, B, C, D, B first swaps with C, then A swaps with C, giving C,
        // A, B, D: each has moved one step. A listed element already at the top stays there, since
        // nothing follows it.
        if (is_listed(list[i - 1]) && !is_listed(list[i])) std::swap(list[i - 1], list[i]);
      }
      break;
    case ArrangeOp::Backward:
      // The mirror case runs from the bottom up for the same reason. With C and D listed, A, B, C,
      // D becomes A, C, B, D and then A, C, D, B.
      for (std::size_t i = 1; i < list.size(); ++i) {
        if (is_listed(list[i]) && !is_listed(list[i - 1])) std::swap(list[i], list[i - 1]);
      }
      break;
  }
  return {};
}

}  // namespace

Result run(Document& doc, const Command::ElementAdd& k) {
  // This copy serves the check alone; the element that goes into the keyframe is made below, once
  // the check has passed.
  if (auto checked = check_new_elements(doc, k.tl, {std::make_shared<Element>(k.element)});
      !checked) {
    return std::unexpected(checked.error());
  }
  // The id is taken once the element is sure to go in, so that a refusal leaves the copy as it was.
  const ElementId id{doc.next_id};
  // The request's own id is replaced, so whatever id the caller filled in has no effect.
  auto element = std::make_shared<Element>(k.element);
  element->set_id(id);
  std::visit(
      [&](auto& e) {
        // Decided at compile time: only element kinds with a `link` member get this code. A link
        // of 0 becomes the element's new id, so element 42 links to 42; any other link is kept.
        if constexpr (requires { e.link; }) {
          if (e.link == 0) e.link = id.value;
        }
      },
      element->type);
  const bool raster = std::holds_alternative<Raw>(element->type);
  const auto key = keyframe_for_content(doc, k.tl, k.layer, k.frame, raster);
  if (!key) return std::unexpected(key.error());
  auto& elements = (*key)->elements;
  // A keyframe holds at most one raster element. The test stands before the counter goes up, so
  // this refusal uses no id.
  if (raster && std::any_of(elements.begin(), elements.end(), [](const SharedElement& e) {
        return std::holds_alternative<Raw>(e->type);
      })) {
    return refuse("This frame already has its painted pixels; a frame holds one set.");
  }
  ++doc.next_id;
  elements.push_back(std::move(element));
  ApplyOutcome outcome;
  outcome.created.push_back(AnyId::of(id));
  return outcome;
}

Result run(Document& doc, const Command::ElementDelete& k) {
  const auto key = selection_target(doc, k.tl, k.layer, k.frame, k.ids);
  if (!key) return std::unexpected(key.error());
  auto& elements = (*key)->elements;
  for (const ElementId id : k.ids) {
    // The index is looked up again for each id because every removal shifts the elements behind
    // it: once the first of A, B, C is gone, B is at 0 and no longer at 1. An id listed twice is
    // missing the second time and ends in an error.
    const auto index = element_index(elements, id);
    if (!index) return std::unexpected(index.error());
    elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(*index));
  }
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::ElementTransform& k) {
  // A matrix without an inverse, such as a scale of zero, would flatten the elements for good,
  // with no later transform able to bring them back.
  if (!is_finite(k.matrix) || !k.matrix.inverse())
    return refuse("The transform is not invertible (zero scale) or not finite.");
  const auto key = selection_target(doc, k.tl, k.layer, k.frame, k.ids);
  if (!key) return std::unexpected(key.error());
  // An id listed twice is transformed twice.
  for (const ElementId id : k.ids) {
    if (auto done = transform_element((*key)->elements, id, k.matrix); !done)
      return std::unexpected(done.error());
  }
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::ElementAlign& k) {
  // All moves are worked out before the first is applied, so moving one element cannot shift the
  // goal of the next.
  const auto moves = apply_align(doc, k.tl, k.layer, k.frame, k.ids, k.op, k.to_stage);
  if (!moves) return std::unexpected(moves.error());
  const auto key = keyframe_for_edit(doc, k.tl, k.layer, k.frame);
  if (!key) return std::unexpected(key.error());
  // Elements already in place stay shared.
  for (const auto& [id, m] : *moves) {
    // Skipping also matters for raster paint, which `transform_element` refuses even when there is
    // nothing to move.
    if (is_identity(m)) continue;
    if (auto done = transform_element((*key)->elements, id, m); !done)
      return std::unexpected(done.error());
  }
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::ElementSetFill& k) {
  // Stop positions are tested ahead of the general check so that they get a sentence of their own.
  if (k.fill && has_non_finite_stop(*k.fill))
    return refuse("Gradient stop positions must be finite numbers.");
  // A gradient whose ends are not numbers would be written out as null and not read back.
  if (k.fill) {
    if (const auto name = first_non_finite_fill(*k.fill)) {
      return refuse("Shape values must be finite numbers (its " + std::string(*name) + " is not).");
    }
  }
  return edit_listed_shapes(doc, k, "fill",
                            [&](VectorPath& path) -> std::expected<void, CoreError> {
                              // The closed contour is needed only to set a fill; a request without
                              // one clears the fill of open shapes too.
                              if (k.fill && !any_closed(path))
                                return refuse("Only closed shapes can be filled.");
                              path.fill = k.fill;
                              return {};
                            });
}

Result run(Document& doc, const Command::ElementSetStroke& k) {
  if (k.stroke) {
    // The style is the same for all listed shapes, so it is checked once, before any of them is
    // made private.
    if (auto checked = check_stroke(*k.stroke); !checked) return std::unexpected(checked.error());
  }
  return edit_listed_shapes(
      doc, k, "stroke", [&](VectorPath& path) -> std::expected<void, CoreError> {
        // A line can go only if a fill stays behind. Setting a stroke needs no such test, whatever
        // the shape has.
        if (!k.stroke && !path.fill)
          return refuse("Removing the stroke would leave the shape invisible (it has no fill).");
        path.stroke = k.stroke;
        return {};
      });
}

Result run(Document& doc, const Command::ElementSetBlend& k) {
  const auto layers = doc.timeline(k.tl);
  if (!layers) return std::unexpected(layers.error());
  const auto layer = find_layer(**layers, k.layer);
  if (!layer) return std::unexpected(layer.error());
  // The role is read before the keyframe is prepared for editing, so a mask layer is refused
  // whatever is selected.
  if ((*layer)->role == LayerRole::Mask) {
    return refuse(
        "Layer " + single_quoted((*layer)->name) +
        " is a mask layer: its content only decides where the layers it masks show, so it never blends. "
        "Blend the masked layers' content instead.");
  }
  const auto key = selection_target(doc, k.tl, k.layer, k.frame, k.ids);
  if (!key) return std::unexpected(key.error());
  auto& elements = (*key)->elements;
  for (const ElementId id : k.ids) {
    const auto index = element_index(elements, id);
    if (!index) return std::unexpected(index.error());
    // Read through a const reference first: an element is made private only when its blend mode
    // really changes, and the others stay shared.
    const Element& element = *elements[*index];
    const bool path = std::holds_alternative<VectorPath>(element.type);
    if (path || std::holds_alternative<Raw>(element.type)) {
      return refuse(
          std::string("A ") + (path ? "path" : "raster") +
          " has no blending: blending applies to symbol instances and bitmaps (convert a shape to a symbol "
          "with F8 first).");
    }
    if (const auto* bitmap = std::get_if<BitmapElement>(&element.type)) {
      if (k.blend == BlendMode::Layer) {
        return refuse(
            "Layer blending applies to symbol instances only: it draws an instance's contents together "
            "before compositing them. A bitmap is a single image, so for a bitmap it is the same as Normal.");
      }
      // The write goes through the reference that `shared_element_mut` returns, not through
      // `bitmap`, which points into the element as it was before it was made private.
      if (bitmap->blend != k.blend)
        std::get<BitmapElement>(shared_element_mut(elements[*index]).type).blend = k.blend;
    } else if (std::get<SymbolInstance>(element.type).blend != k.blend) {
      // Paths, raster paint and bitmaps are dealt with above, so what is left must be a symbol
      // instance. A new element kind would need its own branch, as `std::get` would throw on it.
      std::get<SymbolInstance>(shared_element_mut(elements[*index]).type).blend = k.blend;
    }
  }
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::ElementArrange& k) {
  const auto key = selection_target(doc, k.tl, k.layer, k.frame, k.ids);
  if (!key) return std::unexpected(key.error());
  auto& elements = (*key)->elements;
  // An arrange without effect is refused and not reported as done. The empty selection that would
  // mislead this test has already been turned away by `selection_target`.
  if (auto same = selection_message(elements, k.ids, k.to)) return refuse(std::move(*same));
  if (auto done = arrange_elements(elements, k.ids, k.to); !done)
    return std::unexpected(done.error());
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::ElementReplace& k) {
  // Unlike an added element, the replacement keeps the id it came with: that id picks the element
  // to replace, and no new one is taken.
  auto replacement = std::make_shared<Element>(k.element);
  if (auto checked = check_new_elements(doc, k.tl, {replacement}); !checked)
    return std::unexpected(checked.error());
  const auto key = keyframe_for_edit(doc, k.tl, k.layer, k.frame);
  if (!key) return std::unexpected(key.error());
  auto& elements = (*key)->elements;
  const auto index = element_index(elements, k.element.id());
  if (!index) return std::unexpected(index.error());
  // The variant's index tells the kind, so a bitmap cannot take the place of a path, for example.
  if (elements[*index]->type.index() != replacement->type.index()) {
    return refuse("Replacement must be the same kind of element.");
  }
  // Only the pointer in this slot changes: the element keeps its place in the drawing order, and
  // other holders of the old one are not affected.
  elements[*index] = std::move(replacement);
  return ApplyOutcome{};
}

}  // namespace kinu::core::exec
