// The Classic Tool tab's option row and its colour and options sections.
#include "panels_classic/props_tool.hpp"

#include "classic/choice_lists.hpp"
#include "classic/menu_lists.hpp"
#include "classic/text_fields.hpp"
#include "colour/colour_apply.hpp"
#include "colour_ui/popup.hpp"
#include "feature/outbox.hpp"
#include "panels_classic/props_sections.hpp"
#include "panels_classic/tools_panel.hpp"
#include "tools/tool_state.hpp"
#include "tools/tool_texts.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels_classic {
namespace {

// The popup a square button opened (under the button's id), below its square, running `body`
// while it shows.
void option_popup(ui::Context& ctx, ui::Id id, ui::ScreenRect square,
                  const std::function<void(ui::Context&)>& body) {
  // The end call belongs inside the condition: it is made only when the popup began, unlike the
  // child areas of the sections.
  if (classic::begin_option_popup(ctx, id, classic::OptionPopup::OptionMenu, square,
                                  widgets::PopupSide::Below)) {
    body(ctx);
    classic::end_option_popup(ctx);
  }
}

// The defaults are static so that the returned reference stays valid after the call. Without prefs
// the tab still draws, with default values.
const prefs::Prefs& prefs_or_defaults(const feature::FeatureContext& fc) {
  static const prefs::Prefs defaults;
  return fc.prefs != nullptr ? *fc.prefs : defaults;
}

// No session or no active layer counts as not being on a paint layer.
bool on_paint_layer(const feature::FeatureContext& fc) {
  const core::Layer* layer = fc.session != nullptr ? fc.session->active_layer() : nullptr;
  return layer != nullptr && layer->kind == core::LayerKind::Raster;
}

}  // namespace

// Copies the current option values out of the prefs, so that the buttons and menus can edit them
// in place; the prefs themselves change only through post_tool_option_changes. The eraser mode and
// the gap size are offered only off paint layers, so a tool with Eraser options shows its mode
// button on other layers and none on a Raster one.
ToolOptionButtons tool_option_buttons_for(tools::ToolKind tool, bool paint_layer,
                                          const prefs::Prefs& prefs) {
  ToolOptionButtons o;
  o.tool = tool;
  const tools::ToolOptionSet options = tools::tool_row(tool).options;
  o.show_object_drawing = tools::object_drawing_applies(tool, paint_layer, prefs.brush_as_fill);
  o.show_eraser_mode = options == tools::ToolOptionSet::Eraser && !paint_layer;
  o.show_gap_size = options == tools::ToolOptionSet::Bucket && !paint_layer;
  o.eraser_mode = prefs.eraser_mode;
  o.bucket_gap = prefs.bucket_gap;
  o.object_drawing = prefs.object_drawing;
  return o;
}

// The switch has no default case: an option set added without a case here gets the empty text at
// the end.
std::string_view object_drawing_hover(tools::ToolKind tool) {
  switch (tools::tool_row(tool).options) {
    case tools::ToolOptionSet::Pen:
      return "On: a closed path's stroke and fill stay one object. Off: fill and outline are separate objects.";
    case tools::ToolOptionSet::Brush:
      return "Off (merge drawing, the usual default of vector animation programs): a mark covers the lines and fills "
             "under it and joins the fills of its colour that it touches. On: each mark is its own object.";
    case tools::ToolOptionSet::None:
    case tools::ToolOptionSet::Shape:
    case tools::ToolOptionSet::Pencil:
    case tools::ToolOptionSet::Eraser:
    case tools::ToolOptionSet::Bucket:
      return "On: stroke and fill stay one object. Off (the usual default of vector animation programs): the fill and "
             "the outline are separate objects that can be selected and edited on their own.";
  }
  return {};
}

// The order of the pushes is the order on screen, and a hidden option takes no slot. When Gap size
// is the only one shown it has index 0 and stands 21 points from the row's left edge.
std::vector<OptionSquare> option_squares(const ToolOptionButtons& o) {
  std::vector<OptionSquare> squares;
  if (o.show_object_drawing) {
    squares.push_back(OptionSquare{.which = OptionButton::ObjectDrawing,
                                   .kind = SquareKind::Toggle,
                                   .selected = o.object_drawing,
                                   .label = "Object drawing",
                                   .hover = std::string(object_drawing_hover(o.tool)),
                                   .icon = icons::OptionIcon::ObjectDrawing});
  }
  if (o.show_eraser_mode) {
    const std::string name(classic::eraser_mode_text(o.eraser_mode).name);
    // The glyph is found by offset, so the eraser icons must follow EraseNormal in the same order
    // as the values of prefs::EraserMode. A mode with value 2 takes the second icon after
    // EraseNormal; reordering either enum alone would show the wrong glyph.
    const auto icon = static_cast<std::size_t>(icons::OptionIcon::EraseNormal) +
                      static_cast<std::size_t>(o.eraser_mode);
    squares.push_back(OptionSquare{.which = OptionButton::EraserMode,
                                   .kind = SquareKind::Popup,
                                   .value_text = name,
                                   .label = "Eraser mode",
                                   .hover = "Eraser mode: " + name,
                                   .icon = static_cast<icons::OptionIcon>(icon)});
  }
  if (o.show_gap_size) {
    const std::string label = tools::gap_size_label(o.bucket_gap);
    squares.push_back(OptionSquare{.which = OptionButton::GapSize,
                                   .kind = SquareKind::Popup,
                                   .value_text = label,
                                   .label = "Gap size",
                                   .hover = "Gap size: " + label,
                                   .icon = icons::OptionIcon::GapSize,
                                   .sub_index = classic::gap_icon_sub_index(o.bucket_gap)});
  }
  return squares;
}

// Draws the row and writes the user's choices back into o, setting changed for the caller to act
// on. The squares are built before any click is handled, so a new value shows on its button when
// the row is next built. With no squares neither the row nor its separator bar takes space.
void tool_option_buttons(ui::Context& ctx, ToolOptionButtons& o) {
  const std::vector<OptionSquare> squares = option_squares(o);
  if (squares.empty()) return;
  const ui::ScreenRect row = square_row(ctx);
  for (std::size_t i = 0; i < squares.size(); ++i) {
    const OptionSquare& sq = squares[i];
    // The button holds string views, so the strings in squares have to outlive it; the vector is
    // const and lasts to the end of the function.
    const SquareButton button{.kind = sq.kind,
                              .selected = sq.selected,
                              .value_text = sq.value_text,
                              .label = sq.label,
                              .hover = sq.hover,
                              .icon = sq.icon,
                              .sub_index = sq.sub_index};
    const ui::ScreenRect square = square_in_row(row, static_cast<int>(i));
    const float x = square.min.x;
    const ui::Response r = classic_square_button(ctx, row, button, x);
    switch (sq.which) {
      case OptionButton::ObjectDrawing:
        // A toggle has no popup, so the click itself is the change. The two popup buttons change
        // their value only through their menus.
        if (r.clicked) {
          o.object_drawing = !o.object_drawing;
          o.changed = true;
        }
        break;
      case OptionButton::EraserMode:
        // Run in every frame, not just on the click: the button opened the popup under r.id, and
        // passing that same id is what ties this menu to it. The |= always runs the menu and keeps
        // a change already noted.
        option_popup(ctx, r.id, square,
                     [&](ui::Context& c) { o.changed |= eraser_mode_menu(c, o.eraser_mode); });
        break;
      case OptionButton::GapSize:
        option_popup(ctx, r.id, square,
                     [&](ui::Context& c) { o.changed |= gap_size_menu(c, o.bucket_gap); });
        break;
    }
  }
  square_row_end(ctx);
}

// The edit holds its own copies of the three values, so it does not depend on o, which is a local
// of tool_tab_body. All three are written even when one changed; the others get back the values
// read for this frame.
void post_tool_option_changes(feature::Outbox& out, const ToolOptionButtons& o) {
  out.edit_prefs([object_drawing = o.object_drawing, mode = o.eraser_mode,
                  gap = o.bucket_gap](prefs::Prefs& p) {
    p.object_drawing = object_drawing;
    p.eraser_mode = mode;
    p.bucket_gap = gap;
  });
}

// Maps the kind of paint a tool uses to the colour rows it shows. StrokeOrFill gives one row at
// most: Fill with brush_as_fill on, Stroke with it off, and neither on a paint layer. shape_tool
// does not depend on the layer and decides whether the rows get an on/off switch.
ToolColourRows tool_colour_rows(tools::ToolKind tool, bool paint_layer, bool brush_as_fill) {
  ToolColourRows rows;
  rows.shape_tool = colour::is_shape_tool(tool);
  switch (tools::tool_row(tool).paint) {
    case tools::ToolPaint::None: break;
    case tools::ToolPaint::Stroke:
    case tools::ToolPaint::Outline: rows.stroke = true; break;
    case tools::ToolPaint::Fill: rows.fill = true; break;
    case tools::ToolPaint::Shape: rows.stroke = rows.fill = true; break;
    // On a paint layer the brush paints pixels in its own colour.
    case tools::ToolPaint::StrokeOrFill:
      rows.stroke = !paint_layer && !brush_as_fill;
      rows.fill = !paint_layer && brush_as_fill;
      break;
  }
  return rows;
}

// Colour rows win over the other sections, whose options then appear below the colours. A tool
// with Brush options and StrokeOrFill paint gets Color and Style on an ordinary layer; on a paint
// layer it has no rows, so it falls through to Brush Options.
ToolSection tool_section(tools::ToolKind tool, bool paint_layer, bool brush_as_fill) {
  const ToolColourRows rows = tool_colour_rows(tool, paint_layer, brush_as_fill);
  if (rows.fill || rows.stroke) return ToolSection::ColorAndStyle;
  const tools::ToolOptionSet options = tools::tool_row(tool).options;
  if (options == tools::ToolOptionSet::Eraser) return ToolSection::EraserOptions;
  if (options == tools::ToolOptionSet::Brush && paint_layer) return ToolSection::BrushOptions;
  return ToolSection::None;
}

// Pen is tested first and so keeps its own wording. No value means the tool has no text for
// switching its fill.
std::optional<std::string_view> fill_switch_text(tools::ToolKind tool) {
  if (tool == tools::ToolKind::Pen) return "Fill closed paths";
  if (colour::is_shape_tool(tool)) return "Fill";
  return std::nullopt;
}

// Captures the whole struct by value, so the edit does not refer to the section body's local. Only
// the two colours and the two shape switches are written; changed just tells the caller whether to
// post.
void post_tool_colour_changes(feature::Outbox& out, const ToolColours& c) {
  out.edit_prefs([c](prefs::Prefs& p) {
    p.fill_color = c.fill;
    p.stroke_color = c.stroke;
    p.shape_use_fill = c.use_fill;
    p.shape_use_stroke = c.use_stroke;
  });
}

// The rows edit a local copy of the colours, and one edit at the end carries the changes of both
// rows to the prefs. The caller passes in the rows it derived from the tool, so this body does not
// decide again which to show. The tool's own options follow in the same section.
void tool_colour_section_body(const feature::FeatureContext& fc, ui::Context& ctx,
                              const ToolColourRows& rows, const ToolOptionsBody& tool_options) {
  SectionBodyStyle style(ctx);
  const prefs::Prefs& prefs = prefs_or_defaults(fc);
  const tools::ToolKind tool = fc.tools != nullptr ? fc.tools->tool : tools::ToolKind::Selection;
  ToolColours c{prefs.fill_color, prefs.stroke_color, prefs.shape_use_fill, prefs.shape_use_stroke,
                false};
  if (rows.fill) {
    const std::optional<std::string_view> switch_text = fill_switch_text(tool);
    std::optional<classic::NoColourSwitch> off;
    // The switch in the row is for shape tools only; other tools pass their text just to the
    // popup. It points into the local copy, so a flipped switch reaches the prefs only when
    // changed is set and the copy is posted.
    if (rows.shape_tool && switch_text) off = classic::NoColourSwitch{&c.use_fill, *switch_text};
    // The |= does not short-circuit: with || in its place, a change in Fill would keep the Stroke
    // row below from being drawn in that frame.
    c.changed |= classic::classic_color_row(
        ctx, "Fill", c.fill, off,
        colour_ui::classic_colour_popup(colour_ui::place::BelowButton{},
                                        std::string(switch_text.value_or(""))));
  }
  if (rows.stroke) {
    std::optional<classic::NoColourSwitch> off;
    if (rows.shape_tool) off = classic::NoColourSwitch{&c.use_stroke, "Stroke"};
    c.changed |= classic::classic_color_row(
        ctx, "Stroke", c.stroke, off,
        colour_ui::classic_colour_popup(colour_ui::place::BelowButton{},
                                        rows.shape_tool ? "Stroke" : ""));
  }
  if (c.changed) post_tool_colour_changes(fc.out, c);
  // The tool's options are optional; an empty one leaves just the colour rows.
  if (tool_options) tool_options(fc);
}

// For sections without colour rows. The style object has to exist before tool_options runs, so
// that the controls get the section's spacing.
void tool_options_section_body(const feature::FeatureContext& fc, ui::Context& ctx,
                               const ToolOptionsBody& tool_options) {
  SectionBodyStyle style(ctx);
  if (tool_options) tool_options(fc);
}

// Draws nothing without a tool state. Tool, layer kind and prefs are read once at the top, so the
// option row and the section below it are chosen from the same facts. The option row comes first
// and posts its own changes, apart from the colour edits made inside the section.
void tool_tab_body(const feature::FeatureContext& fc, const ToolOptionsBody& tool_options) {
  if (fc.tools == nullptr) return;
  ui::Context& ctx = fc.ui;
  const prefs::Prefs& prefs = prefs_or_defaults(fc);
  const tools::ToolKind tool = fc.tools->tool;
  const bool paint_layer = on_paint_layer(fc);
  ToolOptionButtons row = tool_option_buttons_for(tool, paint_layer, prefs);
  if (row.any()) {
    tool_option_buttons(ctx, row);
    if (row.changed) post_tool_option_changes(fc.out, row);
  }
  switch (tool_section(tool, paint_layer, prefs.brush_as_fill)) {
    case ToolSection::ColorAndStyle: {
      // The same inputs as in tool_section, which picks this case only when at least one row is
      // set, so the section is not left without a colour row.
      const ToolColourRows rows = tool_colour_rows(tool, paint_layer, prefs.brush_as_fill);
      // The title is also the id text, so the section's open state is shared by all tools that
      // show it: closed with one tool, it stays closed with the next. The lambda may capture
      // locals by reference because the body runs before the call returns.
      classic_section_show(ctx, "Color and Style", [&](ui::Context& c) {
        tool_colour_section_body(fc, c, rows, tool_options);
      });
      break;
    }
    case ToolSection::EraserOptions:
      classic_section_show(ctx, "Eraser Options",
                           [&](ui::Context& c) { tool_options_section_body(fc, c, tool_options); });
      break;
    case ToolSection::BrushOptions:
      classic_section_show(ctx, "Brush Options",
                           [&](ui::Context& c) { tool_options_section_body(fc, c, tool_options); });
      break;
    case ToolSection::None: break;
  }
}

}  // namespace kinu::app::panels_classic
