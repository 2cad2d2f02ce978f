// The Align panel: the seventeen align, distribute, match-size and spacing operations as icon
// buttons in four groups, and "Align to stage". Each button runs the Align action with its
// operation; one that cannot run now is dimmed and says why on hover, in the words the menus and
// keys use (the align plan and the operation's refusal of actions/refusals.hpp).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "command.hpp"  // the align operations
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"

namespace kinu::ui {
class Context;
}

namespace kinu::app::feature {
struct FeatureContext;
}

namespace kinu::app::panels {

inline constexpr float align_panel_height = 186.0f;
inline constexpr float align_button_side = 24.0f;
inline constexpr float align_button_pitch = 28.0f;
inline constexpr float align_icon_size = 16.8f;

// One group of the grid: its label (empty: none) with where it sits, the centre of its first
// button, and its operations from left to right. Offsets from the panel's top-left corner.
struct AlignGroup {
  std::string_view label;
  ui::Vec2 label_at;
  ui::Vec2 first_button;
  std::array<std::optional<core::AlignOp>, 3> ops;
};
const std::array<AlignGroup, 6>& align_groups();

// "{label} ({shortcut})", or the label alone without a shortcut.
std::string align_button_label(core::AlignOp op, const std::optional<std::string>& shortcut);
// The checkbox's hover text, with the shortcut of Align to Stage in parentheses when it has one.
std::string align_to_stage_hover(const std::optional<std::string>& shortcut);

// Draws the panel and posts at most two actions: Align to Stage when the checkbox was clicked,
// then Align with the clicked operation.
void align_panel(const feature::FeatureContext& fc);

}  // namespace kinu::app::panels
