// Accessibility descriptions of the program's widgets and direct edits of their nodes.
#include "widgets/access.hpp"

#include <cstdio>

namespace kinu::app::widgets {
namespace {

using ui::Role;

// Passed as the enabled argument by routines whose widget is reported as enabled whatever the
// state around it.
constexpr bool always = true;

// The one operation behind every routine: a lazily built description.
void info(ui::Context& ctx, const ui::Response& r, Role role, std::string_view label, bool enabled,
          std::optional<bool> selected = std::nullopt,
          std::optional<std::string_view> value = std::nullopt) {
  // The lambda captures the parameters by reference, so it is good only during this call. It
  // copies the label and the value into strings that the description owns, so callers may pass
  // views of temporary text.
  ui::describe(ctx.access(), r, [&] {
    ui::WidgetInfo w;
    w.role = role;
    w.enabled = enabled;
    w.label = std::string(label);
    // Without a value, value_text is left unset, which differs from an empty text.
    if (value) w.value_text = std::string(*value);
    w.selected = selected;
    return w;
  });
}

// A description whose label is built from parts, only when the description is wanted.
template <class Label>
void info_built(ui::Context& ctx, const ui::Response& r, Role role, Label&& label, bool enabled,
                std::optional<bool> selected = std::nullopt) {
  // label is called inside the lambda, so a description nobody wants costs no string building. The
  // fields are filled by position: the nullopt is the value text, and the selected state follows
  // it.
  ui::describe(ctx.access(), r, [&] {
    return ui::WidgetInfo{role, enabled, label(), std::nullopt, selected};
  });
}

// The colour is reported as the value text, apart from the label, and there is no selected state.
void colour_info(ui::Context& ctx, const ui::Response& r, std::string_view label, bool enabled,
                 core::Rgba8 colour) {
  ui::describe(ctx.access(), r, [&] {
    return ui::WidgetInfo{Role::ColorWell, enabled, std::string(label), colour_value_text(colour),
                          std::nullopt};
  });
}

}  // namespace

// Red, green, blue, alpha as two lower-case hex digits each: 255, 128, 0, 255 gives "#ff8000ff".
// With channels up to 255 that is nine characters, and the tenth byte of buf holds the terminating
// zero.
std::string colour_value_text(core::Rgba8 c) {
  char buf[10];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
  return buf;
}

void widget_info_close_window(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Button, "Close window", always);
}
void widget_info_text_label(ui::Context& ctx, const ui::Response& r, std::string_view text) {
  info(ctx, r, Role::Label, text, always);
}
// The caller's text becomes the name of the image, since a picture has no text of its own to
// report.
void widget_info_export_preview(ui::Context& ctx, const ui::Response& r, std::string_view text) {
  info(ctx, r, Role::Image, text, always);
}

void widget_info_stage_canvas(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Canvas, "Stage canvas", always);
}
// Both rulers share the Canvas role with the stage, so the label is what tells the three apart.
void widget_info_horizontal_ruler(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Canvas, "Horizontal ruler", always);
}
void widget_info_vertical_ruler(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Canvas, "Vertical ruler", always);
}
void widget_info_rulers_hidden(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Label, "Rulers hidden: the stage area is too small for them", always);
}
void widget_info_canvas_label(ui::Context& ctx, const ui::Response& r, std::string_view text) {
  info(ctx, r, Role::Label, text, always);
}
void widget_info_zoom_presets(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::ComboBox, "Zoom presets", always);
}
void widget_info_scene(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Image, "Scene", always);
}
void widget_info_symbol(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Image, "Symbol", always);
}
// An empty selected makes this a plain button; false makes it a toggle that is off. The two are
// reported differently, so callers should pass nullopt for a button without a state.
void widget_info_edit_bar_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                 bool enabled, std::optional<bool> selected) {
  info(ctx, r, Role::Button, text, enabled, selected);
}
void widget_info_button_text(ui::Context& ctx, const ui::Response& r, std::string_view text) {
  info(ctx, r, Role::Button, text, always);
}
void widget_info_menu_item(ui::Context& ctx, const ui::Response& r, std::string_view text,
                           bool enabled) {
  info(ctx, r, Role::Button, text, enabled);
}
// Unlike widget_info_menu_item, which reports a Button without a state, this one passes checked on
// even when it is false, so an unticked entry still reads as one that can be ticked.
void widget_info_menu_formatted(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                bool enabled, bool checked) {
  info(ctx, r, Role::MenuItemCheckBox, text, enabled, checked);
}

void widget_info_home(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Button, "Home", always);
}
// A missing file is reported twice over: the name "intro" becomes "intro (missing)", and the row
// counts as disabled.
void widget_info_recent_file_row(ui::Context& ctx, const ui::Response& r,
                                 std::string_view display_name, bool missing) {
  info_built(
      ctx, r, Role::Button,
      [&] { return std::string(display_name) + (missing ? " (missing)" : ""); }, !missing);
}
void widget_info_toggle_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                               bool selected) {
  info(ctx, r, Role::Button, text, always, selected);
}

// Described by role and name only: the slider carries no value text, here or for the color bar.
void widget_info_color_field(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Slider, "Color field", always);
}
void widget_info_color_bar(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Slider, "Color bar", always);
}
// The enabled state is read from the surrounding scope at the moment of the call, so the call
// belongs inside the same scope as the widget it describes. The same holds for the other routines
// that use scope_enabled.
void widget_info_with_role(ui::Context& ctx, const ui::Response& r, Role role,
                           std::string_view text, bool selected) {
  info(ctx, r, role, text, ui::scope_enabled(), selected);
}
// The box counts as ticked when there is no colour, so the flag goes in as it is and must not be
// inverted.
void widget_info_no_color_toggle(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                 bool no_colour) {
  info(ctx, r, Role::CheckBox, text, always, no_colour);
}
void widget_info_eyedropper(ui::Context& ctx, const ui::Response& r, bool active) {
  info(ctx, r, Role::CheckBox, "Eyedropper", always, active);
}
void widget_info_color_picker(ui::Context& ctx, const ui::Response& r, bool shown) {
  info(ctx, r, Role::CheckBox, "Color Picker", always, shown);
}
// The selected state carries whether the folder is open; the role stays Button.
void widget_info_default_swatches_folder(ui::Context& ctx, const ui::Response& r, bool open) {
  info(ctx, r, Role::Button, "Default Swatches folder", always, open);
}
void widget_info_default_swatches(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Grid, "Default Swatches", always);
}
// A reason means the button is disabled, and even an empty text counts as one. Only its presence
// matters here: the text itself does not enter the description.
void widget_info_colour_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                               std::optional<std::string_view> reason) {
  info(ctx, r, Role::Button, text, !reason.has_value());
}
// Shares its two names with widget_info_stroke_fill_target. This one is a colour well with the
// colour as its value, the other a radio button that tells which of the two is current.
void widget_info_stroke_fill_well(ui::Context& ctx, const ui::Response& r, bool stroke,
                                  core::Rgba8 colour) {
  colour_info(ctx, r, stroke ? "Stroke" : "Fill", always, colour);
}
void widget_info_stroke_fill_target(ui::Context& ctx, const ui::Response& r, bool stroke,
                                    bool current) {
  info(ctx, r, Role::RadioButton, stroke ? "Stroke" : "Fill", always, current);
}

// Joins the ten readings into one line, in groups parted by semicolons, such as "W 120, H 80, X
// 10, Y 20; R 255, G 128, B 0, A 100; pointer X 5, Y 6". The values are taken as given, so an
// empty one leaves its caption with nothing after it.
std::string info_readout_label(const InfoReadout& x) {
  std::string out;
  auto add = [&](std::string_view caption, std::string_view value) {
    out += caption;
    out += value;
  };
  add("W ", x.width);
  add(", H ", x.height);
  add(", X ", x.x);
  add(", Y ", x.y);
  add("; R ", x.red);
  add(", G ", x.green);
  add(", B ", x.blue);
  add(", A ", x.alpha);
  add("; pointer X ", x.pointer_x);
  add(", Y ", x.pointer_y);
  return out;
}

// Goes through info_built because the label takes many appends, which are skipped while no
// description is wanted.
void widget_info_info_panel(ui::Context& ctx, const ui::Response& r, const InfoReadout& readout) {
  info_built(
      ctx, r, Role::Group, [&] { return info_readout_label(readout); }, always);
}
// Axis 0 is the width; any other number is reported as the height.
void widget_info_transform_panel(ui::Context& ctx, const ui::Response& r, int axis) {
  info(ctx, r, Role::Label, axis == 0 ? "W %" : "H %", always);
}

// The name is the drawn glyph itself, not a word for it. The plus button and the close glyph below
// do the same.
void widget_info_panel_menu_glyph(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Button, "\u2630", always);
}
void widget_info_plus_button(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Button, "+", always);
}
void widget_info_close_glyph(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Button, "\u00d7", always);
}
void widget_info_collapse_to_icons(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Button, "Collapse to Icons", always);
}
void widget_info_expand_collapse_panels(ui::Context& ctx, const ui::Response& r,
                                        std::string_view text, bool available) {
  info(ctx, r, Role::Button, text, available);
}
// An inert entry differs by its role alone: it becomes a Label but is still reported as enabled.
void widget_info_label_or_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                 bool inert) {
  info(ctx, r, inert ? Role::Label : Role::Button, text, always);
}
void widget_info_classic_toggle(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                bool on) {
  info(ctx, r, Role::CheckBox, text, ui::scope_enabled(), on);
}
void widget_info_classic_radio(ui::Context& ctx, const ui::Response& r, std::string_view text,
                               bool current) {
  info(ctx, r, Role::RadioButton, text, ui::scope_enabled(), current);
}
void widget_info_scroll_rail(ui::Context& ctx, const ui::Response& r, std::string_view text) {
  info(ctx, r, Role::ScrollBar, text, always);
}
// The name is fixed and the enabled state follows the scope, whereas widget_info_colour_row takes
// its name from the caller and is reported as enabled throughout.
void widget_info_color(ui::Context& ctx, const ui::Response& r, core::Rgba8 colour) {
  colour_info(ctx, r, "Color", ui::scope_enabled(), colour);
}
void widget_info_colour_row(ui::Context& ctx, const ui::Response& r, std::string_view text,
                            core::Rgba8 colour) {
  colour_info(ctx, r, text, always, colour);
}
void widget_info_enabled_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                std::optional<std::string_view> reason) {
  info(ctx, r, Role::Button, text, !reason.has_value());
}
// Described through widget_info_checkbox_text, so a change to how check boxes are reported reaches
// this one too.
void widget_info_lock_width_height(ui::Context& ctx, const ui::Response& r, bool locked) {
  widget_info_checkbox_text(ctx, r, "Lock width and height together", always, locked);
}
// The suffix keeps a folder apart from an item of the same name: "Props" is read as "Props
// (folder)".
void widget_info_library_folder(ui::Context& ctx, const ui::Response& r, std::string_view name) {
  info_built(
      ctx, r, Role::Button, [&] { return std::string(name) + " (folder)"; }, always);
}
void widget_info_library_item(ui::Context& ctx, const ui::Response& r, std::string_view name,
                              bool selected) {
  info(ctx, r, Role::ListBoxOption, name, always, selected);
}
void widget_info_library_preview(ui::Context& ctx, const ui::Response& r) {
  info(ctx, r, Role::Image, "Library preview", always);
}
// The selected state marks the button whose order the list is sorted by.
void widget_info_library_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                bool sorted_by) {
  info(ctx, r, Role::Button, text, always, sorted_by);
}
// The chosen size goes into the value and the name stays "Gap Size", so a new choice changes the
// value, not the name. The nullopt before it skips the selected state.
void widget_info_gap_size(ui::Context& ctx, const ui::Response& r, std::string_view gap_size) {
  info(ctx, r, Role::ComboBox, "Gap Size", always, std::nullopt, gap_size);
}
void widget_info_object_drawing(ui::Context& ctx, const ui::Response& r, bool on) {
  info(ctx, r, Role::CheckBox, "Object Drawing", always, on);
}

// Gives no selected state, so whether the section is open is not part of this description.
void widget_info_section_header(ui::Context& ctx, const ui::Response& r, std::string_view title) {
  info(ctx, r, Role::DisclosureTriangle, title, ui::scope_enabled());
}
void widget_info_segment_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                bool enabled, bool current) {
  info(ctx, r, Role::Button, text, enabled, current);
}
// The kind decides the role and which extra is filled: a toggle gives a check box with its on
// state, a drop-down gives a combo box with its choice as the value, and the rest are plain
// buttons with neither.
void widget_info_square_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                               bool enabled, const SquareButtonKind& kind) {
  if (const auto* toggle = std::get_if<square::Toggle>(&kind)) {
    info(ctx, r, Role::CheckBox, text, enabled, toggle->on);
  } else if (const auto* drop = std::get_if<square::DropDown>(&kind)) {
    info(ctx, r, Role::ComboBox, text, enabled, std::nullopt, drop->choice);
  } else {
    info(ctx, r, Role::Button, text, enabled);
  }
}
void widget_info_button_formatted(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                  bool selected) {
  info(ctx, r, Role::Button, text, always, selected);
}
void widget_info_color_button_formatted(ui::Context& ctx, const ui::Response& r,
                                        std::string_view text) {
  info(ctx, r, Role::Button, text, always);
}
void widget_info_checkbox_text(ui::Context& ctx, const ui::Response& r, std::string_view text,
                               bool enabled, bool on) {
  info(ctx, r, Role::CheckBox, text, enabled, on);
}
// The text is the name of the combo box; unlike the gap size, no separate value is given.
void widget_info_ease_choice(ui::Context& ctx, const ui::Response& r, std::string_view text) {
  info(ctx, r, Role::ComboBox, text, always);
}

// Replaces the name on the widget's existing node, so it belongs after the node has been made;
// without a node for r.id it does nothing. It returns the r it was given so that calls can be
// chained, and r must therefore outlive the use of the result.
const ui::Response& set_accessible_label(ui::Context& ctx, const ui::Response& r,
                                         std::string_view text) {
  if (ui::AccessNode* n = ctx.access().node(r.id)) n->name = std::string(text);
  return r;
}

// Like set_accessible_label, but takes over the caller's string instead of copying it. Without a
// node the string is not moved from.
const ui::Response& set_accessible_label_string(ui::Context& ctx, const ui::Response& r,
                                                std::string&& text) {
  if (ui::AccessNode* n = ctx.access().node(r.id)) n->name = std::move(text);
  return r;
}

const ui::Response& set_labelled_by(ui::Context& ctx, const ui::Response& r, ui::Id label) {
  ctx.access().set_labelled_by(r.id, label);
  return r;
}

// Edits a node that must already exist; otherwise nothing is set. The bounds are two corners, not
// a corner and a size: a rect from (10, 20) to (110, 60) is stored as 10, 20, 110, 60.
void toast_accessibility_props(ui::Context& ctx, ui::Id node, ui::Live live, ui::ScreenRect rect) {
  ui::AccessNode* n = ctx.access().node(node);
  if (!n) return;
  n->live = live;
  n->bounds = ui::BoundsD{rect.min.x, rect.min.y, rect.max.x, rect.max.y};
}

void hover_text_accessibility(ui::Context& ctx, ui::Id widget, std::string_view hover) {
  ctx.access().apply_hover_text(widget, hover);
}

}  // namespace kinu::app::widgets
