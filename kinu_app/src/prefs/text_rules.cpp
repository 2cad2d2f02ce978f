// Fixed texts of tools and asset kinds.
#include "prefs/text_rules.hpp"

#include <variant>

namespace kinu::app::prefs {

// Builds two kinds of fixed text, a tool's command id and an asset kind's description, purely from
// the value passed in.
std::string tool_command_id(tools::ToolKind tool) {
  return "Tool." + std::string(enum_spelling(tools::tool_kind_names, tool));
}

std::string asset_kind_description(const core::AssetKind& kind) {
  if (const auto* bitmap = std::get_if<core::AssetKind::Bitmap>(&kind.type)) {
    return "Bitmap { width: " + std::to_string(bitmap->width) +
           ", height: " + std::to_string(bitmap->height) + " }";
  }
  // std::get throws for an alternative other than Audio, so a new kind needs its own branch above.
  const auto& audio = std::get<core::AssetKind::Audio>(kind.type);
  return "Audio { sample_rate: " + std::to_string(audio.sample_rate) +
         ", channels: " + std::to_string(audio.channels) +
         ", frames: " + std::to_string(audio.frames) + " }";
}

}  // namespace kinu::app::prefs
