// The Frame tab's section bodies: "Label" (the keyframe's name) and "Tweening" (the Tween, Ease,
// Rotate and Path rows, the missing-end note and Remove Tween), with what the rows show and the
// commands their edits make. Row edits of the tween are merged panel edits; the label, the
// motion path and Remove Tween are one step each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "command.hpp"
#include "feature/context.hpp"
#include "model.hpp"
#include "tools/tool_state.hpp"
#include "ui/context.hpp"

namespace kinu::app::panels_classic {

// The span.

// The keyframe span that holds the current frame on the active layer. Read in one frame only:
// `key` points into the document the panel draws.
struct KeyframeSpan {
  core::TimelineRef tl;
  core::LayerId layer;
  std::uint32_t frame = 0;  // the keyframe's frame, not the current one
  const core::Keyframe* key = nullptr;
  bool has_end_key = false;  // another keyframe follows on the layer
  bool camera_layer = false;
};
// None when no keyframe holds the frame (and for audio and folder layers, which have none).
std::optional<KeyframeSpan> frame_span(core::TimelineRef tl, const core::Layer& layer,
                                       std::uint32_t current_frame);

// The Frame tab's title for a span: "Classic Tween", "Shape Tween", or "Frame" without a tween.
std::string_view frame_tab_title(const core::Keyframe& key);

// The tween's working copy.

enum class TweenKindChoice : std::uint8_t { Classic = 0, Shape = 1, None = 2 };
enum class RotationChoice : std::uint8_t { None = 0, Auto = 1, Cw = 2, Ccw = 3 };

// Rebuilt from the keyframe every frame; without a tween it is None with a linear ease and no
// rotation, so that choosing Classic or Shape creates exactly that.
struct TweenChoiceState {
  TweenKindChoice kind = TweenKindChoice::None;
  core::Ease ease;
  RotationChoice rotation = RotationChoice::None;
  std::uint32_t turns = 0;  // of CW and CCW
  bool changed = false;
};
TweenChoiceState tween_choice_state(const core::Keyframe& key);

inline constexpr std::uint32_t max_turns = 100;

// Which rows the Tweening section shows for the working copy as it stands.
struct TweenRows {
  bool shape_offered = true;  // "Shape" in the Tween row (not on a camera layer)
  bool end_note = false;      // "This tween has no end keyframe yet."
  bool ease = false;
  bool ease_amount = false;  // the Classic ease's "in .. out" slider
  bool rotate = false;
  bool turns = false;
  bool path = false;  // only once the stored tween is classic
};
TweenRows tween_rows(const TweenChoiceState& v, const KeyframeSpan& span);

// The Ease list: Linear, Classic +100 and −100, the quad, cubic and sine eases, Hold (Bézier is
// never offered).
inline constexpr std::size_t ease_list_size = 11;
const std::array<core::Ease, ease_list_size>& ease_list();
// The entry marked current: the same tag, and for Classic the same amount exactly.
std::optional<std::size_t> ease_marked(const core::Ease& current);
// Choosing an entry replaces the whole ease unless it is the current one; whether it did.
bool choose_ease(core::Ease& ease, std::size_t entry);
// The Classic ease's amount as the slider shows it (−100 … 100), and the amount a slider value
// gives.
double ease_amount_percent(const core::Ease::Classic& ease);
core::Ease::Classic ease_of_percent(double percent);

// Choosing a rotation button: whether it changed the working copy.
bool choose_rotation(TweenChoiceState& v, RotationChoice chosen);

inline constexpr std::string_view end_note_text = "This tween has no end keyframe yet.";
inline constexpr std::string_view remove_tween_hover = "Make this span a plain held frame span";
inline constexpr std::string_view no_tween_reason = "This span has no tween.";
inline constexpr std::string_view pick_path_text = "Pick a path on stage\u2026";
inline constexpr std::string_view pick_path_hover =
    "Then click a line or shape on another layer; draw it on a guide layer to keep it visible while editing. Esc "
    "cancels.";
inline constexpr std::string_view pick_started_notice =
    "Click the line or shape the tween should follow (Esc cancels).";
inline constexpr std::string_view remove_path_hover = "Move in a straight line again";

// The commands.

// "tween.set" of the working copy on the span's layer; no tween for the choice None.
core::Command tween_set_command(const KeyframeSpan& span, const TweenChoiceState& v);
// "tween_{layer}_{frame}".
std::string tween_merge_key(core::LayerId layer, std::uint32_t frame);
// Remove Tween: "tween.set" without a tween.
core::Command remove_tween_command(const KeyframeSpan& span);
// "tween.set_motion_path" with the same nodes and the new orientation, or without a path.
core::Command orient_path_command(const KeyframeSpan& span, const core::MotionPath& path,
                                  bool orient);
core::Command remove_path_command(const KeyframeSpan& span);
// "timeline.set_label".
core::Command frame_label_command(const KeyframeSpan& span, std::string label);

// The running pick belongs to this span (the same timeline, layer and keyframe).
bool pick_runs_here(const std::optional<tools::MotionPathPick>& running, const KeyframeSpan& span);
// What a click on "Pick a path on stage…" does: the pick that runs after it (none cancels
// silently), and whether the Info notice shows.
struct PickClick {
  std::optional<tools::MotionPathPick> pick;
  bool notice = false;
};
PickClick pick_click(const std::optional<tools::MotionPathPick>& running, const KeyframeSpan& span);

// The section bodies.

void frame_label_section_body(const feature::FeatureContext& fc, const KeyframeSpan& span);
void tweening_section_body(const feature::FeatureContext& fc, const KeyframeSpan& span);

}  // namespace kinu::app::panels_classic
