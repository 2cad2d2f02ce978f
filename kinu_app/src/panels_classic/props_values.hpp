// What the Classic properties panel's Object tab shows and sends, without the toolkit: the
// headers' texts, the position and size fields with their matrices and merge keys, the colour
// effect as shown and as rebuilt from the tint, the instance's working values and the commands
// an edit of them makes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color.hpp"
#include "command.hpp"
#include "doc/object_edits.hpp"
#include "doc/symbol_choices.hpp"
#include "model.hpp"

namespace kinu::app::panels_classic {

// Where a panel edit goes: the edited timeline, the active layer and the current frame.
using ObjectPlace = doc::EditPlace;

std::vector<core::ElementId> sorted_unique_ids(const core::ElementList& targets);

// Headers.

// "Shape" for one target, else "{n} Objects".
std::string shape_header_title(std::size_t targets);
// "On layer '{name}'" and then the note lines, one per line.
std::string shape_header_hover(std::string_view layer_name,
                               const std::vector<std::string>& note_lines);
// The "No Selection" hint with the Selection tool's label and Select All's shortcut, if bound.
std::string no_selection_hint(std::string_view selection_tool_label,
                              std::optional<std::string_view> select_all_shortcut);
// "Convert to symbol ({shortcut})", or without the brackets when unbound.
std::string convert_to_symbol_label(std::optional<std::string_view> shortcut);
// Some target is a symbol instance or a bitmap (the shapes' and pixels' tabs then blend).
bool has_blendable(const core::ElementList& targets);

// Position and size.

// The ids the transform moves: the targets' in order, painted pixels left out.
std::vector<core::ElementId> size_edit_ids(const core::ElementList& targets);
// Appended to every merge key: "_{id}" for each sorted id of a shape selection, "_bitmap_{id}" or
// "_instance_{id}" by the first target.
std::string size_key_suffix(const core::ElementList& targets);
std::string position_merge_key(char field, std::string_view suffix);
// Edits are refused on a frame inside a tween (after its keyframe, with a later keyframe on the
// layer), unless automatic keyframing inserts a keyframe first.
bool frame_in_tween(const core::Layer* layer, std::uint32_t frame, bool auto_keyframe);

// The four fields over the selection's bounds, and which one was edited.
struct SizeFields {
  double x = 0, y = 0, w = 0, h = 0;
};
SizeFields size_fields(const core::Rect& bounds);
// A width or height above this can be edited.
inline constexpr double least_editable_side = 1e-9;
// Scales about the bounds' top-left corner and puts it at the edited X and Y; `field` is 'x',
// 'y', 'w' or 'h'. New sides below 0.1 are taken as 0.1; the lock scales both sides alike.
core::Affine size_edit_matrix(const core::Rect& bounds, const SizeFields& edited, char field,
                              bool locked);
// Without bounds: the move from the position shown to the edited one.
core::Affine move_matrix(core::Pt from, core::Pt to);

inline constexpr std::string_view in_tween_hint =
    "This frame is in the middle of a tween. Insert a keyframe (F6) to change it here.";
inline constexpr std::string_view no_size_hint =
    "Nothing is drawn on this frame, so there is no size to show.";
inline constexpr std::string_view no_points_hint = "This selection has no points.";

// Colour effects.

// The colour effect as the Color Effects rows show it.
struct ShownColourFx {
  double alpha_percent = 100;
  double tint_percent = 0;
  core::Rgba8 tint{0, 0, 0, 255};
};
// The tint colour is read back as the offsets divided by the tint amount (1 − the red
// multiplier) while that amount is above 0, so that a tint below 100 % keeps its colour.
ShownColourFx shown_colour_fx(const core::ColorFx& fx);
// The alpha multiplier becomes alpha / 100 (0 … 1); with the tint edited all eight numbers are
// rebuilt from the tint colour and amount (none for 0 % or less: no offsets, multipliers 1).
core::ColorFx colour_fx_edited(const core::ColorFx& stored, const ShownColourFx& shown,
                               bool tint_changed);

// Symbol instances.

std::string_view instance_kind_text(const core::SymbolDef* symbol);
std::string instance_kind_hover(const core::SymbolDef* symbol);
// "1 frame" or "{n} frames".
std::string symbol_length_text(std::uint32_t frames);

// The loop modes in the order of the Looping segments, with their hover texts and glyph numbers.
struct LoopSegment {
  core::LoopMode mode;
  std::string_view label;
  std::uint8_t glyph;
};
inline constexpr std::array<LoopSegment, 5> loop_segments{
    {{core::LoopMode::Loop, "Loop", 21},
     {core::LoopMode::PlayOnce, "Play Once", 22},
     {core::LoopMode::SingleFrame, "Single Frame", 23},
     {core::LoopMode::PlayOnceReverse, "Play Reverse Once", 24},
     {core::LoopMode::LoopReverse, "Loop Reverse", 25}}};
// "Show frame {frame + 1} ('{label}')".
std::string pose_hover(const core::FrameLabel& pose);

// The instance's working values for one frame.
struct InstanceEdit {
  core::ColorFx colour;
  core::LoopMode loop_mode = core::LoopMode::Loop;
  double first_shown = 1;  // the first frame counted from 1
  std::string name;
  std::optional<core::SymbolId> swap;
  bool changed = false;
  bool edit_requested = false;
};
InstanceEdit instance_edit(const core::SymbolInstance& inst);
// "instance.set" with every working value, the transform as it is and no pivot.
core::Command instance_set_command(const ObjectPlace& at, const core::SymbolInstance& inst,
                                   const InstanceEdit& edit);
std::string instance_merge_key(core::ElementId id);

// "element.replace" of the bitmap with its alpha multiplier set to alpha / 100 (0 … 1).
core::Command bitmap_alpha_command(const ObjectPlace& at, const core::BitmapElement& bitmap,
                                   double alpha_percent);
std::string bitmap_merge_key(core::ElementId id);

}  // namespace kinu::app::panels_classic
