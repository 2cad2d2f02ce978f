// Camera commands: the view of a camera keyframe, and the repair that gives every camera
// keyframe without a view one of its own.
#include "command_exec.hpp"

#include "eval.hpp"
#include "text.hpp"

#include <string>
#include <utility>
#include <vector>

namespace kinu::core {

namespace exec {

namespace {

std::unexpected<CoreError> refused_locked(const Layer& layer) {
  return std::unexpected(CoreError::locked("Layer " + single_quoted(layer.name) +
                                           " is locked. Unlock it to change it."));
}

}  // namespace

Result run(Document& doc, const Command::CameraSet& k) {
  if (!is_valid(k.state)) {
    return std::unexpected(
        CoreError::invalid("Camera values must be finite and the zoom between 1% and 10000%."));
  }
  // Checks read first, so a refused edit copies no layer.
  const auto found = find_layer(doc.root.layers, k.layer);
  if (!found) return std::unexpected(found.error());
  if ((*found)->locked) return refused_locked(**found);
  if ((*found)->kind != LayerKind::Camera) {
    return std::unexpected(
        CoreError::invalid("Layer " + single_quoted((*found)->name) + " is not the camera layer."));
  }
  Layer& layer = **find_layer_mut(doc.root.layers, k.layer);
  const auto key = held_keyframe_for_edit(layer, k.frame);
  if (!key) return std::unexpected(key.error());
  (*key)->camera = k.state;
  return ApplyOutcome{};
}

Result run(Document& doc, const Command::CameraRepairViews& k) {
  const std::vector<CameraRepairEntry> plan = plan_camera_repair(doc, k.how);
  if (plan.empty()) {
    return std::unexpected(
        CoreError::invalid("No camera keyframe is missing a view: there is nothing to repair."));
  }
  // All or nothing: a locked camera layer anywhere in the plan refuses before any view is set.
  for (const auto& entry : plan) {
    const auto layer = find_layer(doc.root.layers, entry.layer);
    if (!layer) return std::unexpected(layer.error());
    if ((*layer)->locked) return refused_locked(**layer);
  }
  for (const auto& entry : plan) {
    Layer& layer = **find_layer_mut(doc.root.layers, entry.layer);
    const auto key = held_keyframe_for_edit(layer, entry.frame);
    if (!key) return std::unexpected(key.error());
    (*key)->camera = entry.state;
  }
  ApplyOutcome outcome;
  outcome.message = std::to_string(plan.size()) +
                    " camera keyframe(s) now have a view of their own. Undo takes the repair back.";
  return outcome;
}

}  // namespace exec

}  // namespace kinu::core
