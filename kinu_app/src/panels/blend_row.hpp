// The blend row of the properties panels: what it shows for the selection (the blend modes of
// the selected instances and bitmaps, "Mixed" for several, why it cannot be used), its
// drop-down with the list of modes, the "element.set_blend" a choice makes (sent by
// `blend_section`, properties.hpp), and the Close path button of the pen path row.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"
#include "model.hpp"
#include "panels/values.hpp"
#include "ui/context.hpp"
#include "ui/response.hpp"

namespace kinu::app::panels {

// A selected element that can blend: a symbol instance or a bitmap.
struct BlendTarget {
  core::ElementId id;
  core::BlendMode mode = core::BlendMode::Normal;
  bool instance = false;
};

// What the blend row shows for one frame, and the mode chosen in it.
struct BlendRowState {
  std::vector<BlendTarget>
      targets;  // in selection order; shapes and painted pixels are not targets
  std::optional<std::string> reason;                  // why nothing here can blend
  bool mixed = false;                                 // the targets' modes differ
  core::BlendMode current = core::BlendMode::Normal;  // the first target's
  bool all_instances = true;              // every target is a symbol instance (also for none)
  std::optional<core::BlendMode> chosen;  // chosen in this frame
  bool classic = false;                   // the Classic chrome is on

  // At least one target and no reason.
  bool enabled() const { return !targets.empty() && !reason; }
};
BlendRowState blend_row_state(const core::Document& doc, const doc::EditPlace& at,
                              const core::ElementList& targets);

// "element.set_blend" over every target in selection order, once a mode is chosen that differs
// from the current one or the targets are mixed; none otherwise.
std::optional<core::Command> blend_row_command(const doc::EditPlace& at,
                                               const BlendRowState& state);

inline constexpr std::string_view blend_mixed_text = "Mixed";
inline constexpr std::string_view blend_none_reason =
    "Blending applies to symbol instances and bitmaps; this selection has neither. Convert shapes to a symbol (F8) to "
    "blend them.";
inline constexpr std::string_view blend_hover =
    "How the selected instances and bitmaps combine with what is below them. A blended symbol instance is drawn as one "
    "group, with its alpha.";
// "Layer '{name}' is a mask layer: …".
std::string blend_mask_reason(std::string_view layer_name);

// The closed drop-down's text: "Mixed", or the current mode's display name.
std::string_view blend_combo_text(bool mixed, core::BlendMode current);

// The row's hover text and, while it cannot be used, the reason it explains itself by.
struct BlendRowHover {
  std::string_view hover;
  std::optional<std::string_view> disabled_reason;
};
BlendRowHover blend_row_hover(const BlendRowState& state);

// How tall the open list may be below a Classic drop-down whose top is at `top`: to the
// screen's bottom less the control height and 6 points, within 80 … 400.
float blend_list_height(float top, float control_height, float screen_bottom);

// The row's content in a child area of its own; writes `chosen`. The drop-down's response.
ui::Response blend_choice(ui::Context& ctx, BlendRowState& state);
// The drop-down (id "blending") and, while open, its list; a click on an entry writes `chosen`.
ui::Response blend_mode_combo(ui::Context& ctx, bool enabled, bool mixed, core::BlendMode current,
                              bool all_instances, std::optional<core::BlendMode>& chosen);

// The pen path row's button that joins the last point to the first: usable from two points on.
inline constexpr std::size_t close_path_least_points = 2;
bool close_path_enabled(std::size_t points);
ui::Response close_path_button(ui::Context& ctx, bool enabled);

}  // namespace kinu::app::panels
