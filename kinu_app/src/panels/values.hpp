// What the properties panel shows and sends, without the toolkit: the rows' texts, the working
// copies read from the document every frame, and the commands an edit of them makes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "color.hpp"
#include "command.hpp"
#include "doc/object_edits.hpp"
#include "doc/session.hpp"
#include "model.hpp"
#include "tools/tool_kind.hpp"

namespace kinu::app::panels {

// Clip positions, fades and lengths count sample frames at this rate.
inline constexpr std::uint64_t clip_samples_per_sec = 48000;

// The number with exactly `decimals` decimals (0 to 9), rounded as printf rounds.
std::string fixed_text(double value, int decimals);

// The panel's edit context and the elements it edits.

// The selected elements of the active layer's keyframe at the current frame, in drawing order;
// as they stand at the frame (tween applied) while automatic keyframing is on, else as stored.
core::ElementList panel_targets(const doc::DocSession& session, bool auto_keyframe);

// "path", "symbol instance", "bitmap" or "raster".
std::string_view element_kind_word(const core::Element& element);
// "{kind} selected on '{layer}'", or "{n} objects selected on '{layer}'".
std::string selection_header(const core::ElementList& targets, std::string_view layer_name);
// "Document: {w} × {h} px · {fps} fps".
std::string document_line(const core::Document& doc);
// "Keyframe at {k + 1} on '{layer}'" and "Layer '{layer}' has no frame {frame + 1}.".
std::string keyframe_line(std::uint32_t key_frame, std::string_view layer_name);
std::string no_keyframe_line(std::string_view layer_name, std::uint32_t frame);

// Fill and stroke of shapes.

// "{n} point(s)" (with " · pressure-varying width" for a variable stroke), then the pen samples
// line.
std::vector<std::string> shape_info_lines(const core::VectorPath& shape);

struct StrokeFillValues {
  std::vector<core::ElementId> shape_ids;  // the targets that are shapes, in target order
  core::StrokeStyle stroke;                // the shape's stroke, or the default one
  bool has_stroke = false;
  core::Rgba8 stroke_colour;
  bool has_fill = false;
  core::Rgba8 fill_colour;
  bool fill_applies = false;  // the shape has a closed contour
};
// The working copy of the first shape, with the preference colours where it has no paint.
StrokeFillValues stroke_fill_values(const core::ElementList& targets, const core::VectorPath& shape,
                                    core::Rgba8 pref_stroke, core::Rgba8 pref_fill);

using ::kinu::app::doc::EditPlace;
// "element.set_stroke" over the shape ids: the stroke with a solid paint of the colour, or none.
core::Command set_stroke_command(const doc::EditPlace& at, const StrokeFillValues& v);
core::Command set_fill_command(const doc::EditPlace& at, const StrokeFillValues& v);
// "stroke_props_{ids}" and "fill_props_{ids}" over all targets.
std::string stroke_merge_key(const core::ElementList& targets);
std::string fill_merge_key(const core::ElementList& targets);

// Symbol instances and bitmaps.

// "Symbol: {name} ({kind}) · {n} frame(s)".
std::string symbol_line(const core::SymbolDef& symbol);
// "Image: {name} ({kind})" with the kind in its debug form.
std::string image_line(const core::Asset& asset);

struct InstanceValues {
  core::Xform xform;
  double alpha_percent = 100;
  core::Rgba8 tint{0, 0, 0, 255};
  double tint_percent = 0;
  core::LoopMode loop_mode = core::LoopMode::Loop;
  double first_frame = 1;  // shown from 1
  std::string name;
  std::optional<core::SymbolId> swap;
  bool changed = false;
  bool tint_changed = false;
};
InstanceValues instance_values(const core::SymbolInstance& inst);
// "instance.set" for the edited values, the colour effect rebuilt from the tint when it changed.
core::Command instance_set_command(const doc::EditPlace& at, const core::SymbolInstance& inst,
                                   const InstanceValues& v);

// The bitmap with the edited transform and alpha multiplier (clamped to 0 … 1).
core::Command bitmap_replace_command(const doc::EditPlace& at, const core::BitmapElement& bitmap,
                                     const core::Xform& xform, double alpha_percent);

inline constexpr std::array<std::string_view, 5> loop_mode_names{"Loop", "PlayOnce", "SingleFrame",
                                                                 "LoopReverse", "PlayOnceReverse"};

// Tween.

enum class TweenChoice : std::uint8_t { None, Classic, Shape };
inline constexpr std::array<std::string_view, 3> tween_choice_names{"None", "Classic", "Shape"};
// The eases the Ease row offers, in its order (a Bézier ease shows but is not offered).
std::vector<core::Ease> ease_choices();
inline constexpr std::array<std::string_view, 4> rotate_choice_names{"None", "Auto", "CW", "CCW"};

struct TweenValues {
  TweenChoice kind = TweenChoice::None;
  core::Ease ease;
  double ease_percent = 0;  // of a classic ease
  core::RotateMode rotate;
  bool changed = false;
};
TweenValues tween_values(const core::Keyframe& key);
// "tween.set" for the one layer's keyframe; no tween for the choice None.
core::Command tween_set_command(core::TimelineRef tl, core::LayerId layer, std::uint32_t frame,
                                const TweenValues& v);
std::string tween_merge_key(core::LayerId layer, std::uint32_t frame);

// Audio layers.

// "{name}: starts at frame {f} ({s} s), {l} s long".
std::string clip_line(const core::Document& doc, const core::AudioClip& clip);
struct ClipValues {
  double gain_db = 0;
  double fade_in_secs = 0;
  double fade_out_secs = 0;
  bool muted = false;
  // The stored fades, sent as they are while their seconds were not edited (the seconds do not
  // always convert back to the same sample).
  std::uint64_t fade_in_stored = 0;
  std::uint64_t fade_out_stored = 0;
};
ClipValues clip_values(const core::AudioClip& clip);
core::Command set_clip_command(core::LayerId layer, core::ClipId clip, const ClipValues& v);
inline constexpr std::string_view no_clips_text =
    "No clips. Import audio (File \u203a Import to Stage) to place a clip at the current frame.";

// Tools.

// The description the tool options show for a tool without options of its own; empty for the
// others.
std::string_view tool_description(tools::ToolKind tool);

}  // namespace kinu::app::panels
