// The Object tab's texts, fields, colour effect and commands.
#include "panels_classic/props_values.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

namespace kinu::app::panels_classic {
namespace {

// Turns the selected elements into the texts, numbers and keys the panel shows, and turns edited
// numbers back into matrices and commands. The functions keep no state, so the caller holds the
// working values between a read and its edit. Sizes go from the bounds through size_fields to
// size_edit_matrix, which needs the same bounds the fields were read from. Colour effects and
// instances make a round trip: shown_colour_fx and instance_edit fill the working values, and
// colour_fx_edited and instance_set_command build the result from them.
constexpr double least_new_side = 0.1;
// This is 2^32, so taking 1 from it gives 4294967295, the highest zero-based frame a std::uint32_t
// can hold.
constexpr double most_first_frame = 4294967296.0;  // first shown, counted from 1

}  // namespace

std::vector<core::ElementId> sorted_unique_ids(const core::ElementList& targets) {
  std::vector<core::ElementId> ids;
  ids.reserve(targets.size());
  for (const auto& e : targets) ids.push_back(e->id());
  // std::unique drops only neighbouring duplicates, so the sort has to come first: ids 7, 3, 7
  // become 3, 7, 7 and then 3, 7.
  std::ranges::sort(ids, {}, &core::ElementId::value);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::string shape_header_title(std::size_t targets) {
  return targets == 1 ? std::string("Shape") : std::to_string(targets) + " Objects";
}

std::string shape_header_hover(std::string_view layer_name,
                               const std::vector<std::string>& note_lines) {
  std::string text = "On layer '" + std::string(layer_name) + "'";
  for (const std::string& line : note_lines) text += "\n" + line;
  return text;
}

std::string no_selection_hint(std::string_view selection_tool_label,
                              std::optional<std::string_view> select_all_shortcut) {
  // The bracketed part brings its own leading space, so an unbound shortcut leaves no double space
  // in the sentence.
  const std::string shortcut =
      select_all_shortcut ? " (" + std::string(*select_all_shortcut) + ")" : std::string();
  return "Nothing is selected on the stage. Click an object with the " +
         std::string(selection_tool_label) + ", or use Select All" + shortcut +
         " for everything on this frame of the current layer.";
}

std::string convert_to_symbol_label(std::optional<std::string_view> shortcut) {
  if (!shortcut) return "Convert to symbol";
  return "Convert to symbol (" + std::string(*shortcut) + ")";
}

bool has_blendable(const core::ElementList& targets) {
  return std::ranges::any_of(targets, [](const core::SharedElement& e) {
    return std::holds_alternative<core::SymbolInstance>(e->type) ||
           std::holds_alternative<core::BitmapElement>(e->type);
  });
}

std::vector<core::ElementId> size_edit_ids(const core::ElementList& targets) {
  std::vector<core::ElementId> ids;
  for (const auto& e : targets) {
    // Order and duplicates are kept, unlike in sorted_unique_ids; a selection of nothing but Raw
    // elements gives an empty list.
    if (!std::holds_alternative<core::Raw>(e->type)) ids.push_back(e->id());
  }
  return ids;
}

std::string size_key_suffix(const core::ElementList& targets) {
  if (targets.empty()) return {};
  const core::Element& first = *targets.front();
  if (std::holds_alternative<core::BitmapElement>(first.type))
    return "_bitmap_" + std::to_string(first.id().value);
  if (std::holds_alternative<core::SymbolInstance>(first.type))
    return "_instance_" + std::to_string(first.id().value);
  std::string suffix;
  // Sorting makes the key independent of the order of selection: shapes 9 and 4 give "_4_9" either
  // way.
  for (const core::ElementId id : sorted_unique_ids(targets))
    suffix += "_" + std::to_string(id.value);
  return suffix;
}

// Field 'w' with the suffix "_4_9" gives "classic_position_w_4_9", so edits of different fields or
// targets get different keys.
std::string position_merge_key(char field, std::string_view suffix) {
  return "classic_position_" + std::string(1, field) + std::string(suffix);
}

bool frame_in_tween(const core::Layer* layer, std::uint32_t frame, bool auto_keyframe) {
  if (auto_keyframe || layer == nullptr) return false;
  const auto key = layer->keyframe_at(frame);
  // The keyframe itself stays editable. When keyframe_at yields a tweened key at 10 and another
  // key follows, frame 10 gives false and frame 15 gives true; without a following key both give
  // false.
  if (!key || key->frame >= frame || !key->key->tween) return false;
  return layer->has_key_after(key->frame);
}

SizeFields size_fields(const core::Rect& bounds) {
  return {bounds.x0, bounds.y0, bounds.x1 - bounds.x0, bounds.y1 - bounds.y0};
}

core::Affine size_edit_matrix(const core::Rect& bounds, const SizeFields& edited, char field,
                              bool locked) {
  const SizeFields old = size_fields(bounds);
  // Both factors stay 1 for 'x' and 'y', which leaves a plain move.
  double sx = 1;
  double sy = 1;
  if (field == 'w') {
    // A side too small to divide by keeps the factor 1. Otherwise a width of 50 edited to 100
    // gives 2, and edited to 0 gives 0.1 / 50 = 0.002, so the matrix never flattens or mirrors the
    // selection.
    sx = old.w > least_editable_side ? std::max(edited.w, least_new_side) / old.w : 1;
    sy = locked ? sx : 1;
  } else if (field == 'h') {
    sy = old.h > least_editable_side ? std::max(edited.h, least_new_side) / old.h : 1;
    sx = locked ? sy : 1;
  }
  // The offsets make up for scaling about the origin: with x0 = 10, sx = 2 and an edited X of 10,
  // the offset is 10 - 20 = -10, and the left edge lands on 2 * 10 - 10 = 10 again.
  return core::Affine{sx, 0, 0, sy, edited.x - sx * bounds.x0, edited.y - sy * bounds.y0};
}

core::Affine move_matrix(core::Pt from, core::Pt to) {
  return core::Affine{1, 0, 0, 1, to.x - from.x, to.y - from.y};
}

ShownColourFx shown_colour_fx(const core::ColorFx& fx) {
  ShownColourFx shown;
  shown.alpha_percent = static_cast<double>(fx.mul[3]) * 100.0;
  // The amount is read from the red multiplier alone: 0.75 shows as a 25 % tint, whatever green
  // and blue hold.
  const double amount = 1.0 - static_cast<double>(fx.mul[0]);
  shown.tint_percent = amount * 100.0;
  shown.tint = doc::tint_colour_of(fx);
  return shown;
}

core::ColorFx colour_fx_edited(const core::ColorFx& stored, const ShownColourFx& shown,
                               bool tint_changed) {
  // Starting from the stored effect lets an alpha edit keep multipliers and offsets that the tint
  // rows can't express, such as unequal colour multipliers.
  core::ColorFx fx = stored;
  const auto alpha = static_cast<float>(std::clamp(shown.alpha_percent / 100.0, 0.0, 1.0));
  fx.mul[3] = alpha;
  if (!tint_changed) return fx;
  // Only the upper end is limited here; zero and negative amounts fall to the branch that removes
  // the tint.
  const double c = std::min(shown.tint_percent, 100.0) / 100.0;
  if (c > 0) {
    const auto m = static_cast<float>(1.0 - c);
    fx.mul = {m, m, m, alpha};
    // A 25 % tint with red 200 gives a multiplier of 0.75 and a red offset of 0.25 * 200 / 255,
    // about 0.196.
    fx.add = {static_cast<float>(c * shown.tint.r / 255.0),
              static_cast<float>(c * shown.tint.g / 255.0),
              static_cast<float>(c * shown.tint.b / 255.0), 0.0f};
  } else {
    fx.mul = {1.0f, 1.0f, 1.0f, alpha};
    fx.add = {0.0f, 0.0f, 0.0f, 0.0f};
  }
  return fx;
}

std::string_view instance_kind_text(const core::SymbolDef* symbol) {
  if (symbol == nullptr) return "Missing Symbol";
  return symbol->kind == core::SymbolKind::MovieClip ? "Movie Clip" : "Graphic";
}

std::string instance_kind_hover(const core::SymbolDef* symbol) {
  std::string text =
      "The type belongs to the symbol: change it in the Library (right-click the symbol \u203a Change Type).";
  if (symbol != nullptr && symbol->kind == core::SymbolKind::MovieClip) {
    text += "\nMovie clips play their own timeline independently.";
  }
  return text;
}

std::string symbol_length_text(std::uint32_t frames) {
  return frames == 1 ? std::string("1 frame") : std::to_string(frames) + " frames";
}

std::string pose_hover(const core::FrameLabel& pose) {
  // Widening before adding 1 keeps the last frame right: 4294967295 shows as 4294967296 and
  // doesn't wrap to 0.
  return "Show frame " + std::to_string(std::uint64_t{pose.frame} + 1) + " ('" + pose.label + "')";
}

InstanceEdit instance_edit(const core::SymbolInstance& inst) {
  InstanceEdit edit;
  edit.colour = inst.color;
  edit.loop_mode = inst.loop_mode;
  edit.first_shown = static_cast<double>(inst.first_frame) + 1.0;
  edit.name = inst.name;
  return edit;
}

core::Command instance_set_command(const ObjectPlace& at, const core::SymbolInstance& inst,
                                   const InstanceEdit& edit) {
  // The value is rounded, made zero-based and limited before the cast, because casting a double
  // outside the target's range is undefined. 3.4 becomes frame 2, and 0 or less becomes frame 0.
  const auto first = static_cast<std::uint32_t>(
      std::clamp(std::round(edit.first_shown) - 1.0, 0.0, most_first_frame - 1.0));
  return doc::instance_settings_command(
      at, inst.id, {inst.xform, edit.colour, edit.loop_mode, first, edit.name, edit.swap});
}

std::string instance_merge_key(core::ElementId id) {
  return "classic_instance_" + std::to_string(id.value);
}

core::Command bitmap_alpha_command(const ObjectPlace& at, const core::BitmapElement& bitmap,
                                   double alpha_percent) {
  return doc::bitmap_settings_command(at, bitmap, bitmap.xform, alpha_percent);
}

std::string bitmap_merge_key(core::ElementId id) {
  return "classic_bitmap_" + std::to_string(id.value);
}

}  // namespace kinu::app::panels_classic
