// The forms of the Document Settings and New Document dialogs: what the user edits, read by
// Apply and Create.
#pragma once

#include <cstdint>
#include <string>

#include "color.hpp"

namespace kinu::app::dialogs {

struct DocumentSettingsForm {
  std::string fps_text;  // the frame rate as the user edits it: "24" or "30000/1001"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  core::Rgba8 background{255, 255, 255, 255};
  bool scale_spans = false;  // Apply also rescales the spans when the frame rate changes
};

struct NewDocumentForm {
  std::string name;
  std::string fps_text;
  std::uint32_t category = 0;  // into preset_categories (doc/presets.hpp); past the end: the last
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  core::Rgba8 background{255, 255, 255, 255};
};

}  // namespace kinu::app::dialogs
