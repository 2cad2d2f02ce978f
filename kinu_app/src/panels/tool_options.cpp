// The current tool's options in the properties panel: the tool preferences, edited on a copy
// that goes to the shell when a control changed it.
#include <string>

#include "classic/choice_lists.hpp"
#include "classic/property_rows.hpp"
#include "classic/text_fields.hpp"
#include "colour_ui/edit_button.hpp"
#include "colour_ui/popup.hpp"
#include "feature/outbox.hpp"
#include "gestures/pen_commit_mode.hpp"
#include "panels/blend_row.hpp"
#include "panels/properties.hpp"
#include "panels/rows.hpp"
#include "prefs/tool_options.hpp"
#include "tools/tool_state.hpp"
#include "tools/tool_texts.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels {
namespace {

// Carries one frame's edits through the section. Each control helper draws a control on a field of
// prefs and ors its result into changed, so a later control that did not change cannot clear an
// earlier change. tool_options_section fills it, hands it by reference to the function for the
// current tool's option set, and afterwards posts the whole of prefs once if changed is true. The
// classic flag decides which rows appear: colour and text test it themselves, while for the other
// rows the tool functions do.
struct Options {
  ui::Context& ctx;
  prefs::ToolOptions prefs;  // the copy the controls edit
  bool classic = false;
  bool changed = false;

  // The slider rows of the property sections, by the type of the value.
  void slider(std::string_view name, double& value, double min, double max, bool logarithmic) {
    changed |= classic::slider_log_row(ctx, name, value, min, max, "", logarithmic).changed;
  }
  // The value binds by non-const reference, so the field's own type picks the overload, whatever
  // literals are given as limits. This one returns the response so that a caller can attach hover
  // text, as the Pressure curve row does.
  ui::Response slider(std::string_view name, float& value, float min, float max, bool logarithmic) {
    const ui::Response r = classic::slider_log_row_b(ctx, name, value, min, max, logarithmic);
    changed |= r.changed;
    return r;
  }
  // Whole-number rows, such as Sides; the limits are unsigned like the field, hence 3u and 32u
  // there.
  void slider(std::string_view name, std::uint32_t& value, std::uint32_t min, std::uint32_t max) {
    changed |= classic::tool_option_slider_b(ctx, name, value, min, max).changed;
  }
  // Returns the checkbox's response after recording the change, so a call can sit directly inside
  // hover_text.
  ui::Response check(bool& value, std::string_view name) {
    const ui::Response r = checkbox(ctx, value, name);
    changed |= r.changed;
    return r;
  }
  // The Classic colour row with its popup, else the label and the toolkit's colour button.
  void colour(std::string_view name, core::Rgba8& value) {
    if (classic) {
      changed |= classic::classic_color_row(
          ctx, name, value, std::nullopt,
          colour_ui::classic_colour_popup(colour_ui::place::BelowButton{}));
      return;
    }
    // The label and the button share a line, and the button's id takes in the name, so two colour
    // rows in one section stay distinct.
    label(ctx, name);
    widgets::same_line();
    changed |= colour_ui::colour_edit_button(ctx, ui::make_id("tool_colour", name), value);
  }
  void text(std::string_view words) {
    // Explanations belong to the Modern look only; callers may pass them without testing classic
    // first.
    if (!classic) wrapped_label(ctx, words);
  }
};

void shape_tool(Options& o, tools::ToolKind tool) {
  // The range runs from 0.1 to 100 on a logarithmic scale, which has no place for zero, so the
  // lower limit has to stay above it.
  o.slider("Stroke width", o.prefs.shape_stroke_width, 0.1, 100.0, true);
  if (!o.classic) {
    o.check(o.prefs.shape_use_stroke, "Stroke");
    // A shape with a fill (not the Line's stroke alone).
    if (tools::tool_row(tool).paint == tools::ToolPaint::Shape) {
      o.check(o.prefs.shape_use_fill, "Fill");
      widgets::hover_text(
          o.ctx, o.check(o.prefs.object_drawing, "Object drawing"),
          "On: stroke and fill stay one object. Off: the fill and the outline are separate objects that "
          "can be selected and edited on their own.");
    }
  }
  // Stands outside the classic test above, so the polygon rows appear in both looks.
  if (tool != tools::ToolKind::Polygon) return;
  o.slider("Sides", o.prefs.polygon_sides, 3u, 32u);
  o.check(o.prefs.polygon_star, "Star");
  // Tests the copy that the Star checkbox has just edited, so the row follows the tick within the
  // same frame.
  if (o.prefs.polygon_star) o.slider("Inner radius", o.prefs.star_ratio, 0.1, 0.95, false);
}

// The path line and its row of buttons while a path is drawn; the button chosen, if any.
std::optional<gestures::PenCommitMode> pen_path_row(ui::Context& ctx, std::size_t points) {
  // Only a count of exactly one takes the singular: 1 gives "1 point.", while 0 and 3 give "0
  // points." and "3 points.".
  label(ctx, "Drawing a path: " + std::to_string(points) + (points == 1 ? " point." : " points."));
  std::optional<gestures::PenCommitMode> chosen;
  if (widgets::hover_text(ctx, button(ctx, "Finish path"), "Add the path as drawn (Enter)")
          .clicked) {
    chosen = gestures::PenCommitMode::Open;
  }
  widgets::same_line();
  const bool closable = close_path_enabled(points);
  // The button is drawn even when the path cannot be closed, so the row keeps its layout and the
  // hover text can say what is lacking.
  const ui::Response close = close_path_button(ctx, closable);
  if (closable) {
    widgets::hover_text(ctx, close, "Join the last point to the first and add the shape");
  } else {
    widgets::disabled_hover_text(ctx, close, "Needs at least two points");
  }
  // The click counts only while closing is allowed, so Closed is never returned for a path that
  // close_path_enabled turned down.
  if (closable && close.clicked) chosen = gestures::PenCommitMode::Closed;
  widgets::same_line();
  if (widgets::hover_text(ctx, button(ctx, "Cancel path"), "Discard the path (Esc)").clicked) {
    chosen = gestures::PenCommitMode::Cancel;
  }
  return chosen;
}

// Returns the user's choice instead of posting it, which lets tool_options_section send changed
// options first. An empty result means that no path is being drawn or that no button was clicked.
std::optional<gestures::PenCommitMode> pen_tool(Options& o,
                                                const std::optional<tools::PenPathDraft>& path) {
  o.slider("Stroke width", o.prefs.shape_stroke_width, 0.1, 100.0, true);
  if (!o.classic) {
    o.check(o.prefs.shape_use_stroke, "Stroke");
    o.check(o.prefs.shape_use_fill, "Fill closed paths");
    widgets::hover_text(
        o.ctx, o.check(o.prefs.object_drawing, "Object drawing"),
        "On: a closed path's stroke and fill stay one object. Off: fill and outline are separate objects.");
    o.text(
        "Shared with the shape tools. Open paths are never filled and always keep a stroke, so they stay visible.");
  }
  // With a draft the path row replaces the tool description, in the Classic look too, since its
  // label and buttons do not go through o.text.
  if (path) return pen_path_row(o.ctx, path->nodes.size());
  o.text(tool_description(tools::ToolKind::Pen));
  return std::nullopt;
}

// The two kinds of layer edit separate settings: raster_brush on a paint layer, brush and
// brush_as_fill elsewhere. Changing Size on one therefore leaves the other's size alone.
void brush_tool(Options& o, bool paint_layer) {
  if (paint_layer) {
    core::RasterBrush& b = o.prefs.raster_brush;
    o.slider("Size", b.size, 1.0, 400.0, true);
    o.slider("Hardness", b.hardness, 0.0f, 1.0f, false);
    // Flow and Opacity stop at 0.01, so these sliders cannot turn the brush fully transparent;
    // Hardness may go down to 0.
    o.slider("Flow", b.flow, 0.01f, 1.0f, false);
    o.slider("Opacity", b.opacity, 0.01f, 1.0f, false);
    o.check(b.pressure_size, "Pressure controls size");
    o.check(b.pressure_flow, "Pressure controls flow");
    o.colour("Color", b.color);
    return;
  }
  // The list gets o.changed and the setting by reference and reports through them, so the row's
  // own result is not needed. The row's text is built before the list runs and shows a new choice
  // from the next frame on.
  classic::tool_option_choice_row(
      o.ctx, "Draw as", std::string(classic::brush_mode_text(o.prefs.brush_as_fill)),
      [&](ui::Context& c) {
        classic::brush_mode_choice_list(c, o.changed, o.prefs.brush_as_fill);
      });
  // Read after the choice row, so it goes by the mode as the list left it.
  if (!o.classic && o.prefs.brush_as_fill) {
    widgets::hover_text(
        o.ctx, o.check(o.prefs.object_drawing, "Object drawing"),
        "Off: a mark covers the lines and fills under it and joins the fills of its colour that it "
        "touches. On: each mark is its own object.");
  }
  core::BrushSettings& b = o.prefs.brush;
  o.slider("Size", b.size, 0.5, 200.0, true);
  o.slider("Smoothing", b.smoothing, 0.0f, 1.0f, false);
  o.check(b.use_pressure, "Pressure controls width");
  o.slider("Min width", b.min_width, 0.0f, 1.0f, false);
  widgets::hover_text(o.ctx, o.slider("Pressure curve", b.pressure_gamma, 0.2f, 4.0f, false),
                      "<1 = softer, >1 = firmer");
  o.slider("Taper start", b.taper_start, 0.0f, 0.5f, false);
  o.slider("Taper end", b.taper_end, 0.0f, 0.5f, false);
  o.text(o.prefs.brush_as_fill ? "Color: the Fill color in the tool palette."
                               : "Color: the Stroke color in the tool palette.");
}

void eraser_tool(Options& o, bool paint_layer) {
  o.slider("Size", o.prefs.eraser_size, 1.0, 400.0, true);
  // Classic keeps the Size row alone, on either kind of layer.
  if (o.classic) return;
  if (paint_layer) {
    o.text("Erases pixels on this paint layer.");
    return;
  }
  classic::tool_option_choice_row(
      o.ctx, "Eraser mode", std::string(classic::eraser_mode_text(o.prefs.eraser_mode).name),
      [&](ui::Context& c) { classic::eraser_mode_choice_list(c, o.changed, o.prefs.eraser_mode); });
  // Looks the mode up again after the list may have changed it, so the explanation can already
  // match the new choice.
  o.text(classic::eraser_mode_text(o.prefs.eraser_mode).hover);
}

void bucket_tool(Options& o, bool paint_layer) {
  if (paint_layer) {
    // The tolerance is a byte, which none of the Options sliders can bind to, so the row is called
    // directly and its change is recorded by hand below. The limits 0 and 255 span the whole type.
    const ui::Response r = classic::tool_option_slider_a(
        o.ctx, "Tolerance", o.prefs.bucket_tolerance, std::uint8_t{0}, std::uint8_t{255});
    widgets::hover_text(o.ctx, r, "How different a colour may be and still be filled");
    o.changed |= r.changed;
    o.text("Fills the connected area of similar colour on this paint layer with the Fill colour.");
    return;
  }
  if (!o.classic) {
    classic::tool_option_choice_row(
        o.ctx, "Gap size", tools::gap_size_label(o.prefs.bucket_gap),
        [&](ui::Context& c) { classic::gap_choice_list(c, o.changed, o.prefs.bucket_gap); });
  }
  o.changed |= classic::fill_from_row(o.ctx, o.prefs.bucket_sample);
  o.text(
      "Click inside an area enclosed by lines; separate strokes are fine. The fill becomes its own shape under the "
      "lines (select it on its own, recolour it by clicking again). An open outline is refused and its gaps are "
      "circled in red.");
}

}  // namespace

void tool_options_section(const feature::FeatureContext& fc) {
  // Without preferences or tool state there is nothing to edit; a missing session is allowed and
  // handled below.
  if (fc.prefs == nullptr || fc.tools == nullptr) return;
  widgets::IdScope scope(ui::make_id("tool_options"));
  Options o{fc.ui, prefs::tool_options_of(*fc.prefs), widgets::is_classic_chrome_on(fc.ui), false};
  const core::Layer* layer = fc.session != nullptr ? fc.session->active_layer() : nullptr;
  // No session or no active layer counts as not a paint layer, so the vector options are shown.
  const bool paint_layer = layer != nullptr && layer->kind == core::LayerKind::Raster;
  const tools::ToolKind tool = fc.tools->tool;
  std::optional<gestures::PenCommitMode> pen_choice;
  // Chosen by the option set in the tool's table row, not by the tool itself, so tools that share
  // a set share their rows.
  switch (tools::tool_row(tool).options) {
    case tools::ToolOptionSet::Shape: shape_tool(o, tool); break;
    case tools::ToolOptionSet::Pen: pen_choice = pen_tool(o, fc.tools->pen_path); break;
    case tools::ToolOptionSet::Brush: brush_tool(o, paint_layer); break;
    case tools::ToolOptionSet::Pencil:
      o.slider("Width", o.prefs.pencil.size, 0.25, 50.0, true);
      o.slider("Smoothing", o.prefs.pencil.smoothing, 0.0f, 1.0f, false);
      break;
    case tools::ToolOptionSet::Eraser: eraser_tool(o, paint_layer); break;
    case tools::ToolOptionSet::Bucket: bucket_tool(o, paint_layer); break;
    case tools::ToolOptionSet::None: o.text(tool_description(tool)); break;
  }
  // Options are posted before the pen choice, so a frame that yields both sends the new settings
  // ahead of the commit.
  if (o.changed) fc.out.set_tool_options(o.prefs);
  if (pen_choice) fc.out.pen_path_commit(*pen_choice);
}

}  // namespace kinu::app::panels
