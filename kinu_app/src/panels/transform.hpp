// The Transform panel: the scale (width and height as percentages, with Constrain and Reset),
// rotation and horizontal skew of exactly one symbol instance or bitmap. An edit is one
// "instance.set" or "element.replace" posted as a panel edit under the element's merge key, so a
// drag collapses into one undo step; every other selection dims the fields with the reason.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "command.hpp"
#include "doc/session.hpp"
#include "model.hpp"

namespace kinu::app::feature {
struct FeatureContext;
}

namespace kinu::app::panels {

inline constexpr std::string_view transform_nothing_text =
    "Select a symbol instance or a bitmap on the stage.";
inline constexpr std::string_view transform_several_text =
    "Select one symbol instance or bitmap: its scale, rotation and skew show here.";
inline constexpr std::string_view transform_shape_text =
    "Scale, rotation and skew belong to symbol instances and bitmaps: a shape's points are transformed directly. Use "
    "the Free Transform tool (Q), or convert the shape to a symbol (F8).";
inline constexpr std::string_view transform_raster_text =
    "Painted pixels have no scale, rotation or skew of their own.";
inline constexpr std::string_view transform_no_target_text =
    "Select a symbol instance or a bitmap first.";
inline constexpr std::string_view transform_scale_done_text = "The scale is already 100 %.";
// The Constrain switch, one for the whole run, in the toolkit's memory under this id.
inline constexpr std::string_view transform_constrain_key = "classic_transform_constrain";

// The one element the panel edits: a symbol instance or a bitmap.
struct TransformTarget {
  core::SharedElement element;
  core::ElementId id;
  core::Xform xform;
  bool bitmap = false;
};
// The editable target among the panel's targets, or the message saying why there is none.
std::expected<TransformTarget, std::string_view> transform_target(const core::ElementList& targets);

// An edited scale (`width` or height) from its field's percentage; with Constrain on the other
// scale follows in proportion unless the old value was (nearly) zero.
void transform_scale_edit(core::Xform& xform, bool width, double percent, bool constrain);
// Why Reset cannot run: no target, or the scale is already 1 × 1.
std::optional<std::string_view> transform_reset_refusal(bool has_target, const core::Xform& xform);

struct TransformEdit {
  core::Command command;
  std::string merge_key;
};
// "instance.set" with only the transform for an instance ("classic_instance_{id}"), or
// "element.replace" with the whole bitmap carrying the transform ("classic_bitmap_{id}"); none
// without a current layer.
std::optional<TransformEdit> transform_edit(const doc::DocSession& session,
                                            const TransformTarget& target,
                                            const core::Xform& xform);

// Draws the panel and posts at most one panel edit.
void transform_panel(const feature::FeatureContext& fc);

}  // namespace kinu::app::panels
