// The section bodies the Classic properties panel shares with the Modern one.
#include "app/properties_host.hpp"

#include "panels/properties.hpp"
#include "panels/values.hpp"

namespace kinu::app {

const panels_classic::SharedSections& classic_shared_sections() {
  // Both panels edit at the same place record, so the Modern sections serve as they are.
  static const panels_classic::SharedSections shared{
      .stroke_fill = panels::stroke_fill_section,
      .blend = panels::blend_section,
      .shape_note = panels::shape_info_lines,
      .tool_options = panels::tool_options_section,
      .camera = panels::camera_section,
      .sound = panels::audio_layer_section,
  };
  return shared;
}

}  // namespace kinu::app
