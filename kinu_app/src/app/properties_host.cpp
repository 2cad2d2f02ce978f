// The section bodies the Classic properties panel shares with the Modern one.
#include "app/properties_host.hpp"

#include "panels/properties.hpp"
#include "panels/values.hpp"

namespace kinu::app {

const panels_classic::SharedSections& classic_shared_sections() {
  using Place = panels_classic::ObjectPlace;
  static const panels_classic::SharedSections shared{
      .stroke_fill =
          [](const FeatureContext& fc, const Place& at, const core::ElementList& targets, const core::VectorPath& shape) {
            panels::stroke_fill_section(fc, panels::EditPlace{at.tl, at.layer, at.frame}, targets, shape);
          },
      .blend = [](const FeatureContext& fc, const Place& at,
                  const core::ElementList& targets) { panels::blend_section(fc, {at.tl, at.layer, at.frame}, targets); },
      .shape_note = panels::shape_info_lines,
      .tool_options = panels::tool_options_section,
      .camera = panels::camera_section,
      .sound = panels::audio_layer_section,
  };
  return shared;
}

}  // namespace kinu::app
