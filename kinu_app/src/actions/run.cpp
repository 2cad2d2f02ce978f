// Start-screen rule, unchanged-state notices and refusal texts of actions.
#include "actions/run.hpp"

#include "actions/action_table.hpp"

namespace kinu::app::actions {

// Looks up per-action facts in the action table and builds the sentences for an action that
// changed nothing or was refused. The text functions just return strings, so showing them is left
// to the caller.
bool keeps_start_screen(ActionId id) { return action_row(id).facts.keeps_start_screen; }

bool reports_unchanged(ActionId id) { return action_row(id).facts.reports_unchanged; }

std::string unchanged_notice(MenuCommand action, std::uint32_t current_frame,
                             const std::optional<std::string>& layer_name) {
  // Frames count from 0 in the code and from 1 in the text. Widening to 64 bits before the
  // addition keeps the largest 32-bit frame from wrapping to 0: 4294967295 reads as 4294967296.
  const std::string n = std::to_string(std::uint64_t{current_frame} + 1);
  auto keyframe = [&](const char* which) {
    // This return must come before the sentence below, which dereferences the layer name.
    if (!layer_name) return std::string("Select a layer first: keyframes belong to a layer.");
    return "There is no keyframe " + std::string(which) + " frame " + n + " on " + *layer_name +
           ".";
  };
  switch (action.id) {
    case ActionId::Deselect: return "Nothing is selected.";
    case ActionId::FirstFrame: return "Already at frame 1.";
    case ActionId::PrevFrame: return "Already at frame 1: there is no frame before it.";
    // The current frame can stand for the last one here, because the notice is for a jump to the
    // end that moved nothing.
    case ActionId::LastFrame: return "Already at the last frame (frame " + n + ").";
    case ActionId::NextKeyframe: return keyframe("after");
    case ActionId::PrevKeyframe: return keyframe("before");
    case ActionId::ZoomIn: return "The stage is already at its largest magnification.";
    case ActionId::ZoomOut: return "The stage is already at its smallest magnification.";
    case ActionId::Zoom100: return "The stage is already at 100 %.";
    case ActionId::ZoomFit: return "The stage already fits the window.";
    case ActionId::ZoomPercent:
      return "The stage is already at " + std::to_string(action.percent) + " %.";
    case ActionId::CenterStage: return "The stage is already centered.";
    case ActionId::ShowFrame: return "The whole stage is already in view.";
    case ActionId::ShowAll: return "Everything on this frame is already in view.";
    case ActionId::CenterFrame:
      return "The current frame is already as near the middle of the timeline as it can be.";
    // Ids without a sentence of their own fall back to their label, so a new action gets a usable
    // notice without a case here.
    default: return command_label_plain(action) + ": there is nothing to change.";
  }
}

std::string refusal_notice(MenuCommand action, const std::string& reason) {
  return command_label(action) + ": " + reason;
}

}  // namespace kinu::app::actions
