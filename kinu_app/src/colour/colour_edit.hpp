// A colour picked for the fill or the stroke of the selected shapes, turned into the commands
// that apply it: a fill recolours the filled closed shapes (or fills every closed one when none
// is filled), a stroke recolours each stroked shape (or strokes every one when none has a stroke).
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "color.hpp"
#include "command.hpp"
#include "model.hpp"

namespace kinu::app::colour {

enum class ColourEditTarget : std::uint8_t { Fill, Stroke };

struct ColourEdit {
  ColourEditTarget target = ColourEditTarget::Fill;
  std::optional<core::Rgba8> colour;  // none: no colour
};

struct ColourEditContext {
  core::TimelineRef tl;
  core::LayerId layer;
  std::uint32_t frame = 0;
  std::vector<std::pair<core::ElementId, core::VectorPath>>
      paths;  // the selected paths, in selection order
};

// "element.set_fill", or a "batch" labelled "Stroke" of one "element.set_stroke" per path; none
// when no path is concerned. A new stroke is `stroke_width` wide with round caps and joins.
std::optional<core::Command> colour_edit_command(const ColourEdit& edit,
                                                 const ColourEditContext& at, double stroke_width);
std::optional<core::Command> stroke_recolour_command(const core::ElementId& id,
                                                     const core::VectorPath& path,
                                                     std::optional<core::Rgba8> colour,
                                                     bool any_stroked, const ColourEditContext& at,
                                                     double stroke_width);

}  // namespace kinu::app::colour
