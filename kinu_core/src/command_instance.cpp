// The instance commands: the partial update of a placed symbol instance, and the lip-sync step
// that shows one labelled pose of a mouth symbol from a frame on.
#include "command_exec.hpp"

#include "path.hpp"
#include "text.hpp"
#include "tween.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace kinu::core::exec {

namespace {

// Both coordinates have to be finite, so one NaN or infinity refuses the whole point; run() asks
// this of a new pivot before move_pivot does arithmetic with it.
bool finite(Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A new pivot q keeps the drawing where it is: the position moves to where q landed under the
// transform with the old pivot p, (x, y) + L·(q − p).
void move_pivot(SymbolInstance& instance, Pt q) {
  // Only a, b, c and d of the matrix are used below. It has to be built while instance.pivot is
  // still the old pivot.
  const Affine linear = xform_matrix_about_pivot(instance.xform, instance.pivot);
  const double dx = q.x - instance.pivot.x;
  const double dy = q.y - instance.pivot.y;
  // With a = d = 2, b = c = 0 and a pivot going from (0, 0) to (10, 5), x grows by 20 and y by 10.
  instance.xform.x += linear.a * dx + linear.c * dy;
  instance.xform.y += linear.b * dx + linear.d * dy;
  instance.pivot = q;
}

// Searches in element order and returns null when the keyframe holds no instance. The pointer
// looks into the keyframe's own element, so it must not be used once that keyframe is edited.
const SymbolInstance* first_instance(const Keyframe& key) {
  for (const auto& element : key.elements) {
    if (const auto* instance = std::get_if<SymbolInstance>(&element->type)) return instance;
  }
  return nullptr;
}

// The labels of a symbol's timeline as the refusal lists them.
std::string pose_list(const SymbolDef& symbol) {
  const auto labels = pair_texts(frame_labels(symbol));
  // This return also guards labels.front() below, which needs at least one label.
  if (labels.empty()) return "(none — add frame labels inside the mouth symbol)";
  std::string text = labels.front();
  for (std::size_t i = 1; i < labels.size(); ++i) text += ", " + labels[i];
  return text;
}

}  // namespace

Result run(Document& doc, const Command::InstanceSet& k) {
  if (k.symbol) {
    // Only the choice of symbol is judged here: a neutral instance of it.
    SymbolInstance probe;
    // The probe carries the edited element's id and otherwise default values, so a bad transform
    // or pivot in the command is left to the checks further down, which have their own messages.
    probe.id = k.id;
    probe.symbol = *k.symbol;
    if (auto ok =
            check_new_elements(doc, k.tl, ElementList{std::make_shared<Element>(Element{probe})});
        !ok) {
      return std::unexpected(ok.error());
    }
  }
  if (k.xform && !is_finite(*k.xform)) return refuse("Transform values must be finite.");
  if (k.pivot && !finite(*k.pivot))
    return refuse("The transformation point must be finite numbers.");
  if (k.color && has_non_finite(*k.color))
    return refuse("Colour effect values must be finite numbers.");

  const auto key = keyframe_for_edit(doc, k.tl, k.layer, k.frame);
  if (!key) return std::unexpected(key.error());
  const auto index = element_index((*key)->elements, k.id);
  if (!index) return std::unexpected(index.error());
  // A reference into the keyframe's list: assigning to it at the end swaps the element in place
  // and keeps its position among the others.
  SharedElement& slot = (*key)->elements[*index];
  const auto* before = std::get_if<SymbolInstance>(&slot->type);
  if (!before) return refuse("The selected element is not a symbol instance.");

  // The edits go to a copy, so a refusal below leaves the element as it was, and the old state
  // stays at hand for check_transform_limits.
  SymbolInstance after = *before;
  if (k.xform) after.xform = *k.xform;
  // Runs after the transform is set, because move_pivot works on after.xform. With a new x of 100,
  // a scale of 2 and a pivot moved 10 to the right, x ends at 120, not 100.
  if (k.pivot) move_pivot(after, *k.pivot);
  if (k.color) after.color = *k.color;
  if (k.loop_mode) after.loop_mode = *k.loop_mode;
  if (k.first_frame) after.first_frame = *k.first_frame;
  if (k.name) after.name = std::string(trim_white_space(*k.name));
  if (k.symbol) after.symbol = *k.symbol;

  // Finite input is not enough: the products and sums in move_pivot can still overflow, so the
  // result is tested again.
  if (!is_finite(after.xform)) {
    return refuse(
        "The instance cannot be transformed that far: its transform would no longer be finite.");
  }
  if (auto reason = check_transform_limits(after, before)) {
    return refuse("The instance cannot be transformed that far: " + *reason + ".");
  }
  // A new element replaces the shared one instead of being written through it, so other holders of
  // the old element do not see the change. The pointer before must not be used after this.
  slot = std::make_shared<Element>(Element{std::move(after)});
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::LipSyncPose& k) {
  const std::string label(trim_white_space(k.label));
  const auto layers = doc.timeline(k.tl);
  if (!layers) return std::unexpected(layers.error());
  const auto found = find_layer(**layers, k.layer);
  if (!found) return std::unexpected(found.error());
  const Layer& layer = **found;
  const auto at = layer.keyframe_at(k.frame);
  if (!at) return std::unexpected(missing_frame_error(layer, k.frame));
  const SymbolInstance* mouth = first_instance(*at->key);
  if (!mouth) {
    // Frames count from 0 but are shown from 1. Widening before the addition keeps the largest
    // 32-bit frame from wrapping to 0.
    return refuse("Layer " + single_quoted(layer.name) + " has no mouth symbol instance at frame " +
                  std::to_string(std::uint64_t{k.frame} + 1) + ".");
  }
  // Copied out because the edit below may replace the elements that mouth points into; the loop at
  // the end finds the instance again by this id.
  const SymbolId mouth_symbol = mouth->symbol;
  const auto symbol = doc.symbol(mouth_symbol);
  if (!symbol) return std::unexpected(symbol.error());
  // An empty label is no pose: it would otherwise match every keyframe without a label.
  const auto pose = label.empty() ? std::nullopt : find_label(**symbol, label);
  if (!pose) {
    return refuse("Symbol " + single_quoted((*symbol)->name) + " has no frame labelled " +
                  single_quoted(label) + ". Available poses: " + pose_list(**symbol) + ".");
  }
  // False when the frame is only held by an earlier keyframe. With a keyframe at 10 and a command
  // for 14, a keyframe is first inserted at 14, so the pose is not written into the one at 10.
  const bool keyed = at->frame == k.frame;

  const auto editable = doc.timeline_mut(k.tl);
  if (!editable) return std::unexpected(editable.error());
  const auto target = find_layer_mut(**editable, k.layer);
  if (!target) return std::unexpected(target.error());
  if (!keyed) {
    // The insertion counts on a local copy, so a failed one leaves doc.next_id alone; the max
    // below keeps the counter from ever going back.
    std::uint64_t ids = doc.next_id;
    if (auto done = frames::insert_keyframe(**target, k.frame, false, ids); !done) {
      return refuse(std::move(done.error()));
    }
    doc.next_id = std::max(doc.next_id, ids);
  }
  const auto key = held_keyframe_for_edit(**target, k.frame);
  if (!key) return std::unexpected(key.error());
  for (auto& element : (*key)->elements) {
    const auto* instance = std::get_if<SymbolInstance>(&element->type);
    if (!instance || instance->symbol != mouth_symbol) continue;
    // Gets a writable element through shared_element_mut, since the list holds shared ones. The
    // break below means that only the first instance of the symbol changes.
    auto& shown = std::get<SymbolInstance>(shared_element_mut(element).type);
    shown.first_frame = *pose;
    shown.loop_mode = LoopMode::SingleFrame;
    break;
  }
  return ApplyOutcome{};
}

}  // namespace kinu::core::exec
