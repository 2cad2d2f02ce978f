// The Modern tools panel: its body (one button per tool, whose click runs the tool's Tool
// action, then the stroke and fill colour chips of the tool palette and the button that swaps
// them) in a scroll area. The Classic chrome shows the Classic tools panel instead.
#pragma once

#include <string>
#include <string_view>

#include "feature/context.hpp"
#include "keymap/keymap.hpp"
#include "prefs/prefs.hpp"
#include "tools/tool_kind.hpp"

namespace kinu::app::panels {

// A tool button's hover text, which also names it in the accessibility tree: the tool's name,
// " ({shortcut})" while the keymap binds its Tool action, a line break and what the tool does.
std::string tool_button_hover(const keymap::Keymap* keymap, tools::ToolKind tool);

// What "swap" does: the stroke and fill colours of the tool palette change places.
void swap_tool_colours(prefs::Prefs& prefs);
inline constexpr std::string_view swap_label = "swap";
inline constexpr std::string_view swap_hover = "Swap stroke and fill colors";

// The buttons in tool order, then the "Stroke" and "Fill" chips and "swap"; the chips and swap
// write the preferences, marked for the periodic save.
void tools_panel_body(const feature::FeatureContext& fc);
// The body in the panel's scroll area.
void tools_panel(const feature::FeatureContext& fc);

}  // namespace kinu::app::panels
