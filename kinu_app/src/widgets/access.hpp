// Accessibility descriptions of the program's own widgets, one routine per kind of
// widget (role, name, enabled, selected state, value text), and the direct edits of a
// widget's node: name overrides, the toast's live region, hover texts.
//
// Each routine is called once per frame right after its widget was sensed and before
// its hover text; the description is built only when the tree is built or the widget
// reports an event. "Area" below: enabled as the scope holding the widget is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "color.hpp"
#include "ui/access.hpp"
#include "ui/context.hpp"
#include "ui/response.hpp"

namespace kinu::app::widgets {

// "#" and red, green, blue, alpha as two lower-case hexadecimal digits each: always 9 characters.
std::string colour_value_text(core::Rgba8 colour);

// The reason "No Color" gives when the current target cannot have no colour.
inline constexpr std::string_view no_colour_reason =
    "Only shapes, and the colors of the shape tools, can have no color";

// Dialog windows and title blocks

void widget_info_close_window(ui::Context& ctx, const ui::Response& r);  // button "Close window"
void widget_info_text_label(ui::Context& ctx, const ui::Response& r,
                            std::string_view text);  // text label
void widget_info_export_preview(ui::Context& ctx, const ui::Response& r,
                                std::string_view text);  // image

// Canvas and edit bar

void widget_info_stage_canvas(ui::Context& ctx, const ui::Response& r);  // canvas "Stage canvas"
void widget_info_horizontal_ruler(ui::Context& ctx,
                                  const ui::Response& r);  // canvas "Horizontal ruler"
void widget_info_vertical_ruler(ui::Context& ctx,
                                const ui::Response& r);                   // canvas "Vertical ruler"
void widget_info_rulers_hidden(ui::Context& ctx, const ui::Response& r);  // text label, the notice
void widget_info_canvas_label(ui::Context& ctx, const ui::Response& r,
                              std::string_view text);                    // text label
void widget_info_zoom_presets(ui::Context& ctx, const ui::Response& r);  // combo box "Zoom presets"
void widget_info_scene(ui::Context& ctx, const ui::Response& r);         // image "Scene"
void widget_info_symbol(ui::Context& ctx, const ui::Response& r);        // image "Symbol"
void widget_info_edit_bar_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                 bool enabled,
                                 std::optional<bool> selected);  // button
void widget_info_button_text(ui::Context& ctx, const ui::Response& r,
                             std::string_view text);  // button
void widget_info_menu_item(ui::Context& ctx, const ui::Response& r, std::string_view text,
                           bool enabled);  // button
void widget_info_menu_formatted(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                bool enabled,
                                bool checked);  // menu item with check box

// Start screen

void widget_info_home(ui::Context& ctx, const ui::Response& r);  // button "Home"
// A button named by the file, " (missing)" added and disabled when the file is gone.
void widget_info_recent_file_row(ui::Context& ctx, const ui::Response& r,
                                 std::string_view display_name, bool missing);
void widget_info_toggle_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                               bool selected);

// Colour, swatch, Info and Transform panels

void widget_info_color_field(ui::Context& ctx, const ui::Response& r);  // slider "Color field"
void widget_info_color_bar(ui::Context& ctx, const ui::Response& r);    // slider "Color bar"
// The caller's role (radio button or check box), area-enabled.
void widget_info_with_role(ui::Context& ctx, const ui::Response& r, ui::Role role,
                           std::string_view text, bool selected);
void widget_info_no_color_toggle(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                 bool no_colour);
void widget_info_eyedropper(ui::Context& ctx, const ui::Response& r,
                            bool active);  // check box "Eyedropper"
void widget_info_color_picker(ui::Context& ctx, const ui::Response& r,
                              bool shown);  // check box "Color Picker"
void widget_info_default_swatches_folder(ui::Context& ctx, const ui::Response& r, bool open);
void widget_info_default_swatches(ui::Context& ctx,
                                  const ui::Response& r);  // grid "Default Swatches"
// Disabled when a reason is given.
void widget_info_colour_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                               std::optional<std::string_view> reason);
void widget_info_stroke_fill_well(ui::Context& ctx, const ui::Response& r, bool stroke,
                                  core::Rgba8 colour);
void widget_info_stroke_fill_target(ui::Context& ctx, const ui::Response& r, bool stroke,
                                    bool current);

// The ten texts the Classic Info panel shows.
struct InfoReadout {
  std::string_view width, height, x, y;
  std::string_view red, green, blue, alpha;
  std::string_view pointer_x, pointer_y;
};
// "W …, H …, X …, Y …; R …, G …, B …, A …; pointer X …, Y …"
std::string info_readout_label(const InfoReadout& readout);
void widget_info_info_panel(ui::Context& ctx, const ui::Response& r,
                            const InfoReadout& readout);  // group
void widget_info_transform_panel(ui::Context& ctx, const ui::Response& r,
                                 int axis);  // "W %" (0), "H %" (1)

// Classic chrome and panels

void widget_info_panel_menu_glyph(ui::Context& ctx, const ui::Response& r);  // button "☰"
void widget_info_plus_button(ui::Context& ctx, const ui::Response& r);       // button "+"
void widget_info_close_glyph(ui::Context& ctx, const ui::Response& r);       // button "×"
void widget_info_collapse_to_icons(ui::Context& ctx,
                                   const ui::Response& r);  // button "Collapse to Icons"
void widget_info_expand_collapse_panels(ui::Context& ctx, const ui::Response& r,
                                        std::string_view text, bool available);
void widget_info_label_or_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                 bool inert);
void widget_info_classic_toggle(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                bool on);
void widget_info_classic_radio(ui::Context& ctx, const ui::Response& r, std::string_view text,
                               bool current);
void widget_info_scroll_rail(ui::Context& ctx, const ui::Response& r,
                             std::string_view text);  // scroll bar
void widget_info_color(ui::Context& ctx, const ui::Response& r,
                       core::Rgba8 colour);  // colour well "Color", area
void widget_info_colour_row(ui::Context& ctx, const ui::Response& r, std::string_view text,
                            core::Rgba8 colour);
void widget_info_enabled_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                std::optional<std::string_view> reason);
void widget_info_lock_width_height(ui::Context& ctx, const ui::Response& r, bool locked);
void widget_info_library_folder(ui::Context& ctx, const ui::Response& r,
                                std::string_view name);  // "name (folder)"
void widget_info_library_item(ui::Context& ctx, const ui::Response& r, std::string_view name,
                              bool selected);
void widget_info_library_preview(ui::Context& ctx,
                                 const ui::Response& r);  // image "Library preview"
void widget_info_library_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                bool sorted_by);
void widget_info_gap_size(ui::Context& ctx, const ui::Response& r,
                          std::string_view gap_size);  // combo "Gap Size"
void widget_info_object_drawing(ui::Context& ctx, const ui::Response& r,
                                bool on);  // check box "Object Drawing"

// Classic properties panel

void widget_info_section_header(ui::Context& ctx, const ui::Response& r, std::string_view title);
void widget_info_segment_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                bool enabled, bool current);

// What a Classic square button is: a plain button, a toggle with its state, or a
// drop-down with the text of its current choice.
namespace square {
struct Plain {};
struct Toggle {
  bool on = false;
};
struct DropDown {
  std::string_view choice;
};
}  // namespace square
using SquareButtonKind = std::variant<square::Plain, square::Toggle, square::DropDown>;
void widget_info_square_button(ui::Context& ctx, const ui::Response& r, std::string_view text,
                               bool enabled, const SquareButtonKind& kind);
void widget_info_button_formatted(ui::Context& ctx, const ui::Response& r, std::string_view text,
                                  bool selected);
void widget_info_color_button_formatted(ui::Context& ctx, const ui::Response& r,
                                        std::string_view text);
void widget_info_checkbox_text(ui::Context& ctx, const ui::Response& r, std::string_view text,
                               bool enabled, bool on);
void widget_info_ease_choice(ui::Context& ctx, const ui::Response& r,
                             std::string_view text);  // combo box

// Direct edits of a node (they do nothing while the tree is not being built)

// Replaces the name of the response's node; returns the response for chaining.
const ui::Response& set_accessible_label(ui::Context& ctx, const ui::Response& r,
                                         std::string_view text);
// The same for a text just built; it is dropped when there is no node.
const ui::Response& set_accessible_label_string(ui::Context& ctx, const ui::Response& r,
                                                std::string&& text);
// Marks the response's node as named by another widget's node (a caption drawn beside it).
const ui::Response& set_labelled_by(ui::Context& ctx, const ui::Response& r, ui::Id label);
// The toast: a live region (polite for Done and Info, assertive for Warn and Error) with its
// bounds.
void toast_accessibility_props(ui::Context& ctx, ui::Id node, ui::Live live, ui::ScreenRect rect);
// A hover text: the node's description when it has none; its name when it is no text
// label, nobody names it and its name is empty.
void hover_text_accessibility(ui::Context& ctx, ui::Id widget, std::string_view hover);

}  // namespace kinu::app::widgets
