// Fixed texts that reach stored or shown text: the command id of a tool in the keymap overrides
// and the one-line description of an asset's kind.
#pragma once

#include <string>

#include "model.hpp"
#include "prefs/prefs.hpp"

namespace kinu::app::prefs {

// "Tool." and the tool's name: "Tool.Brush", "Tool.PaintBucket".
std::string tool_command_id(tools::ToolKind tool);

// "Bitmap { width: 640, height: 480 }", "Audio { sample_rate: 48000, channels: 2, frames: 96000 }".
std::string asset_kind_description(const core::AssetKind& kind);

}  // namespace kinu::app::prefs
