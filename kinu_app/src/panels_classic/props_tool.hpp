// The Classic properties panel's Tool tab below its header: the row of square option buttons
// (object drawing, the eraser mode and the paint bucket's gap size), and the sections that show
// the tool colours and the tool options. Every change is a preference edit that has the
// preferences saved by the periodic save.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "feature/context.hpp"
#include "icons/option_icons.hpp"
#include "panels_classic/props_square.hpp"
#include "prefs/prefs.hpp"
#include "tools/tool_kind.hpp"
#include "ui/context.hpp"

namespace kinu::app::panels_classic {

// The option row.

// What the row edits and shows, filled by the Tool tab; `changed` is set when a button changed
// an option in this frame.
struct ToolOptionButtons {
  bool show_object_drawing = false;
  bool show_eraser_mode = false;
  bool show_gap_size = false;
  prefs::EraserMode eraser_mode = prefs::EraserMode::Normal;
  double bucket_gap = 0;
  bool object_drawing = false;
  tools::ToolKind tool = tools::ToolKind::Selection;
  bool changed = false;

  bool any() const { return show_object_drawing || show_eraser_mode || show_gap_size; }
};
// Which buttons apply to the tool on this layer, with the preferences' values.
ToolOptionButtons tool_option_buttons_for(tools::ToolKind tool, bool paint_layer,
                                          const prefs::Prefs& prefs);

enum class OptionButton : std::uint8_t { ObjectDrawing, EraserMode, GapSize };
// One button of the row as drawn this frame, with its texts owned.
struct OptionSquare {
  OptionButton which = OptionButton::ObjectDrawing;
  SquareKind kind = SquareKind::Plain;
  bool selected = false;
  std::string value_text;
  std::string label;
  std::string hover;
  icons::OptionIcon icon = icons::OptionIcon::ObjectDrawing;
  std::uint8_t sub_index = 0;
};
// The buttons that apply, in row order.
std::vector<OptionSquare> option_squares(const ToolOptionButtons& options);
// The object-drawing toggle's hover text for the tool.
std::string_view object_drawing_hover(tools::ToolKind tool);

// Draws the row (nothing when no button applies) and the popups its buttons opened.
void tool_option_buttons(ui::Context& ctx, ToolOptionButtons& options);
// The row's values as one preference edit that marks the preferences changed.
void post_tool_option_changes(feature::Outbox& out, const ToolOptionButtons& options);

// The sections under the row.

enum class ToolSection : std::uint8_t { None, ColorAndStyle, EraserOptions, BrushOptions };
// Which colour rows the tool wants and whether it is a shape tool, whose rows offer the switch
// that turns the fill or the stroke off.
struct ToolColourRows {
  bool fill = false;
  bool stroke = false;
  bool shape_tool = false;
};
ToolColourRows tool_colour_rows(tools::ToolKind tool, bool paint_layer, bool brush_as_fill);
// "Color and Style" when a colour row is wanted, else "Eraser Options" for the Eraser and
// "Brush Options" for the Brush on a paint layer.
ToolSection tool_section(tools::ToolKind tool, bool paint_layer, bool brush_as_fill);
// The text of the fill row's switch: "Fill closed paths" for the Pen, "Fill" for the other shape
// tools, none for the rest.
std::optional<std::string_view> fill_switch_text(tools::ToolKind tool);

// The tool's colours after the colour rows drew; `changed` when either row changed its colour
// or switch.
struct ToolColours {
  core::Rgba8 fill;
  core::Rgba8 stroke;
  bool use_fill = true;
  bool use_stroke = true;
  bool changed = false;
};
void post_tool_colour_changes(feature::Outbox& out, const ToolColours& colours);

// The options of the current tool, drawn by the tool options section the panels share.
using ToolOptionsBody = std::function<void(const feature::FeatureContext&)>;
// The "Fill" and "Stroke" colour rows that are wanted, then the tool's options.
void tool_colour_section_body(const feature::FeatureContext& fc, ui::Context& ctx,
                              const ToolColourRows& rows, const ToolOptionsBody& tool_options);
// The tool's options in the section-body style.
void tool_options_section_body(const feature::FeatureContext& fc, ui::Context& ctx,
                               const ToolOptionsBody& tool_options);

// The Tool tab after its header: the option row when a button applies, then its section.
void tool_tab_body(const feature::FeatureContext& fc, const ToolOptionsBody& tool_options);

}  // namespace kinu::app::panels_classic
