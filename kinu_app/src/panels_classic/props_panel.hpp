// The Classic properties panel: the Tool, Object, Frame and Doc tabs, the tab it chooses by
// itself from what the user does, and under the strip a header naming what is edited with its
// cards and sections. Edits go to the outbox: drags and typing as merged panel edits.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classic/text_fields.hpp"
#include "feature/context.hpp"
#include "model.hpp"
#include "panels_classic/props_values.hpp"
#include "ui/context.hpp"

namespace kinu::app::panels_classic {

// The section bodies the properties panels share, handed in by the shell.
struct SharedSections {
  std::function<void(const feature::FeatureContext&, const ObjectPlace&, const core::ElementList&,
                     const core::VectorPath&)>
      stroke_fill;
  std::function<void(const feature::FeatureContext&, const ObjectPlace&, const core::ElementList&)>
      blend;
  // The lines that describe a shape's points and pen samples.
  std::function<std::vector<std::string>(const core::VectorPath&)> shape_note;
  std::function<void(const feature::FeatureContext&)> tool_options;
  std::function<void(const feature::FeatureContext&, core::LayerId, std::uint32_t)> camera;
  std::function<void(const feature::FeatureContext&, const core::Layer&)> sound;
};

// Draws the whole panel for the active document into the area it is given.
void classic_properties_panel_show(const feature::FeatureContext& fc, const SharedSections& shared);

// The segmented tab strip: one segment per (value, label), `selected` overwritten when the user
// activates one in this frame; a segment whose value is dimmed shows its label dim.
void classic_segment_switch(ui::Context& ctx,
                            std::span<const std::pair<std::uint8_t, std::string_view>> items,
                            std::uint8_t& selected,
                            std::span<const std::pair<std::uint8_t, bool>> dimmed);

}  // namespace kinu::app::panels_classic
