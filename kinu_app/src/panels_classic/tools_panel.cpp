// The Classic tools panel: the tool groups with their flyouts, the colour block and the tool's
// drawing option.
#include "panels_classic/tools_panel.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <span>
#include <string>

#include "classic/choice_lists.hpp"
#include "classic/menu_lists.hpp"
#include "classic/menus.hpp"
#include "classic/text_fields.hpp"
#include "colour/colour_apply.hpp"
#include "colour_ui/popup.hpp"
#include "feature/outbox.hpp"
#include "icons/option_icons.hpp"
#include "icons/tool_icons.hpp"
#include "panels_classic/tools_panel_groups.hpp"
#include "tools/tool_state.hpp"
#include "tools/tool_texts.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app::panels_classic {
namespace {

using ui::Color;
using widgets::by_theme;

// Draws the panel as a single column that is laid out again each frame, and posts what the user
// does to the outbox. classic_tools_panel loads the group memory, brings it in line with the
// current tool, has the body drawn in a scroll area and stores the memory again. Tools and the two
// colour commands go out as actions, while colours and drawing options go out as preference edits.
// The two menus outside the anonymous namespace change a value passed by reference and leave
// posting it to their caller.
constexpr float column_min_width = 22.0f;
constexpr float column_max_width = 36.0f;
constexpr float button_height = 28.0f;
// A fixed size centred on the button, whatever the width of the column.
constexpr ui::Vec2 button_background{32.0f, 25.6f};
constexpr float tool_icon_side = 20.0f;
constexpr float option_icon_side = 17.0f;
constexpr float spacing = 2.0f;
constexpr ui::Vec2 separator_size{32.0f, 4.0f};
constexpr float separator_thickness = 0.8f;
constexpr float colour_row_height = 16.0f;
constexpr float chip_area_max = 32.0f;
// In the full 32 area a chip is round(20.48) = 20 wide, so two chips in opposite corners overlap
// by 8 each way.
constexpr float chip_ratio = 0.64f;
// For a chip of 20 the ring is 6 thick and leaves a hole of 8.
constexpr float ring_ratio = 0.3f;
constexpr float popup_gap = 3.0f;
constexpr float menu_extra_width = 56.0f;
constexpr double gap_match = 1e-9;
// The order has to match classic::gap_choices and the gap icon's sub-indices, because
// gap_size_menu uses one index for all three.
constexpr std::array<double, 4> gap_values{tools::gap_none_px, tools::gap_small_px,
                                           tools::gap_medium_px, tools::gap_large_px};

const keymap::Keymap& keymap_of(const feature::FeatureContext& fc) {
  // Static because a reference to it is returned; a local keymap would be gone by the time the
  // caller used it.
  static const keymap::Keymap none;
  return fc.keymap != nullptr ? *fc.keymap : none;
}

const prefs::Prefs& prefs_of(const feature::FeatureContext& fc) {
  // Default preferences stand in when the context has none, static for the same reason as the
  // empty keymap above.
  static const prefs::Prefs defaults;
  return fc.prefs != nullptr ? *fc.prefs : defaults;
}

tools::ToolKind current_tool(const feature::FeatureContext& fc) {
  return fc.tools != nullptr ? fc.tools->tool : tools::ToolKind::Selection;
}

ui::Response column_area(ui::Context& ctx, float left, ui::Vec2 size, ui::Id id) {
  // Only the horizontal position is set; the vertical one comes from the layout, so areas stack
  // downwards while staying in the column.
  widgets::set_cursor_screen_pos({left, widgets::cursor_screen_pos().y});
  return ui::allocate_exact_size(ctx, size, ui::Sense::clicks(), id);
}

void separator(ui::Context& ctx, float left) {
  widgets::set_cursor_screen_pos({left, widgets::cursor_screen_pos().y});
  const ui::ScreenRect r = widgets::reserve_space(separator_size);
  // The centre is rounded to a multiple of 1/32: 10.02 becomes 10.03125.
  const float y = std::round(r.center().y * 32.0f) / 32.0f;
  ui::Painter::current(ctx).rect_filled(ui::ScreenRect{{r.min.x, y - separator_thickness / 2},
                                                       {r.max.x, y + separator_thickness / 2}},
                                        {}, by_theme(ctx.dark_theme(), 0x2b2b2b, 0xcdcdcd));
}

// The background of a button: filled while on, lighter while hovered; the icon's colour.
Color button_background_paint(ui::Context& ctx, ui::Vec2 centre, bool on, bool hovered) {
  const bool dark = ctx.dark_theme();
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::ScreenRect back = ui::ScreenRect::from_center_size(centre, button_background);
  // Being on wins over being hovered, so an active button looks the same under the pointer. The
  // returned ink has to suit the fill just painted.
  if (on) {
    painter.rect_filled(back, ui::Rounding::same(5), by_theme(dark, 0x555555, 0xcecece));
    return by_theme(dark, 0xffffff, 0x0f0f0f);
  }
  if (hovered) painter.rect_filled(back, ui::Rounding::same(3), by_theme(dark, 0x3e3e3e, 0xe2e2e2));
  return ctx.style().visuals.text_color();
}

void flyout_mark(ui::Context& ctx, ui::Vec2 c) {
  // A small triangle with its right angle at the lower right, 3 inside the right and bottom edges
  // of the button background.
  const ui::Vec2 mark[] = {
      {c.x + 13.0f, c.y + 9.8f}, {c.x + 13.0f, c.y + 6.6f}, {c.x + 9.8f, c.y + 9.8f}};
  ui::Painter::current(ctx).polygon(mark, by_theme(ctx.dark_theme(), 0x969696, 0x6e6e6e), {});
}

void classic_tool_group_button(const feature::FeatureContext& fc, ToolGroupMemory& memory,
                               std::size_t group, float left, float width) {
  ui::Context& ctx = fc.ui;
  const keymap::Keymap& keymap = keymap_of(fc);
  const tools::ToolKind current = current_tool(fc);
  const auto tools = tool_group_tools(group);
  // The button shows the tool the memory holds for this group, which need not be the current tool;
  // the current tool only decides whether the button is active.
  const tools::ToolKind shown = tool_group_shown(memory, group);
  const bool active = tool_group_of(current) == group;
  const bool several = tools.size() > 1;
  const ui::Id id = ui::make_id("classic_tool_group", group);
  const ui::Id flyout = id.with("flyout");
  const ui::Response r = column_area(ctx, left, {width, button_height}, id);
  widgets::widget_info_toggle_button(ctx, r, tool_label_with_shortcuts(keymap, shown), active);
  const ui::Vec2 c = r.rect.center();
  // An open flyout keeps its button highlighted after the pointer has moved into the menu.
  const Color ink = button_background_paint(
      ctx, c, active, r.hovered || (several && widgets::popup_is_open(flyout)));
  icons::paint_ui_icon(ui::Painter::current(ctx),
                       ui::ScreenRect::from_center_size(c, {tool_icon_side, tool_icon_side}), shown,
                       ink);
  if (several) flyout_mark(ctx, c);
  widgets::hover_text_owned(ctx, r, tool_hover_text(keymap, shown));

  if (several) {
    if (r.secondary_or_long()) widgets::open_popup(flyout);
    std::optional<double> held;
    // The time since the press, or no value while the pointer isn't down on this button; the lower
    // limit keeps it from going negative.
    if (r.pointer_down_on) held = std::max(0.0, ctx.time() - ctx.interaction().press_time);
    // The step can ask for the flyout to open now, for another frame later, or for neither.
    const FlyoutHold hold = flyout_hold_step(memory, group, held);
    if (hold.open) widgets::open_popup(flyout);
    if (hold.wake_after_secs) {
      // A pointer held still may bring no new frame, so one is requested for the moment the hold
      // is due. Rounding up, 0.0123 s to 13 ms, keeps that frame from coming too early.
      ctx.request_repaint_after(
          std::chrono::milliseconds(static_cast<long>(std::ceil(*hold.wake_after_secs * 1000.0))));
    }
  }
  // click_chooses decides from the group memory whether this click counts as choosing the tool, so
  // that not every click on the button has to run the action.
  if (r.clicked && click_chooses(memory, group)) {
    remember_tool(memory, shown);
    fc.out.run_action(actions::MenuCommand::tool(shown));
  }
  // This comes after the click test because a click is reported when the pointer goes up:
  // releasing first would change the memory before click_chooses had seen it.
  if (!r.pointer_down_on) flyout_release(memory, group);
  // A group with one tool has no flyout, but it still needs the release above.
  if (!several) return;
  if (classic::begin_option_popup(ctx, flyout, classic::OptionPopup::ToolFlyout, r.rect,
                                  widgets::PopupSide::Right)) {
    std::optional<tools::ToolKind> chosen;
    classic::classic_tool_flyout_menu(ctx, tools, keymap, current, chosen);
    if (chosen) {
      // The memory is updated along with the action, so the group's button takes on the chosen
      // tool.
      remember_tool(memory, *chosen);
      fc.out.run_action(actions::MenuCommand::tool(*chosen));
    }
    // Ends the popup only where begin_option_popup returned true.
    classic::end_option_popup(ctx);
  }
}

// Black and White or Swap Colors: half of the colour row.
void colour_command_button(const feature::FeatureContext& fc, ui::ScreenRect rect,
                           actions::ActionId action, icons::OptionIcon glyph) {
  ui::Context& ctx = fc.ui;
  const actions::MenuCommand command(action);
  // The action's name is part of the id, which keeps the two halves of the row apart.
  const ui::Response r =
      ui::interact(ctx, rect, ui::make_id("classic_color_button", actions::action_name(action)),
                   ui::Sense::clicks());
  const std::string label = classic::command_label_with_shortcut(keymap_of(fc), command);
  widgets::widget_info_color_button_formatted(ctx, r, label);
  const ui::Painter painter = ui::Painter::current(ctx);
  if (r.hovered)
    painter.rect_filled(rect, ui::Rounding::same(3),
                        by_theme(ctx.dark_theme(), 0x3e3e3e, 0xe2e2e2));
  // The icon is a square that fits the shorter side: in a column of 36 each half is 17 by 16 and
  // the icon 14; in one of 22 each half is 10 wide and the icon 8.
  const float side = std::min(rect.width(), rect.height()) - 2;
  icons::paint_option_icon(painter, ui::ScreenRect::from_center_size(rect.center(), {side, side}),
                           glyph, 0, ctx.style().visuals.text_color());
  widgets::hover_text_owned(ctx, r, label);
  if (r.clicked) fc.out.run_action(command);
}

// One chip: the stroke chip a ring, the fill chip a square, crossed out while the shape tools
// draw without that paint; a click opens the colour popup over the tool colour.
ui::Response swatch_chip_area(ui::Context& ctx, ui::ScreenRect chip, bool stroke) {
  return ui::interact(ctx, chip, ui::make_id("classic_swatch", stroke ? 0 : 1),
                      ui::Sense::clicks());
}

// Paints and handles a chip that swatch_chip_area has already sensed. Keeping the two apart lets
// the block sense the chips in one order and paint them in the other.
void classic_swatch_chip(const feature::FeatureContext& fc, const ui::Response& r, bool stroke,
                         colour_ui::PopupPlace anchor) {
  ui::Context& ctx = fc.ui;
  const prefs::Prefs& prefs = prefs_of(fc);
  const tools::ToolKind tool = current_tool(fc);
  const bool dark = ctx.dark_theme();
  const std::string_view name = stroke ? "Stroke Color" : "Fill Color";
  const ui::ScreenRect chip = r.rect;
  // The colour and its switch are local copies for the popup to edit; the preferences change only
  // through the edit posted at the end.
  core::Rgba8 colour = stroke ? prefs.stroke_color : prefs.fill_color;
  bool use = stroke ? prefs.shape_use_stroke : prefs.shape_use_fill;
  widgets::widget_info_colour_row(ctx, r, name, colour);
  const bool shape_tool = colour::is_shape_tool(tool);
  const ui::Painter painter = ui::Painter::current(ctx);
  const Color outline = by_theme(dark, 0xcdcdcd, 0x505050);
  // The cross depends on the tool as well as the switch: a tool that isn't a shape tool shows the
  // plain colour even while the switch is off.
  if (shape_tool && !use) {
    painter.rect_filled(chip, ui::Rounding::same(3), Color::white);
    painter.line_segment({chip.min.x + 2, chip.max.y - 1.5f}, {chip.max.x - 2, chip.min.y + 1.5f},
                         ui::Stroke{1.5f, Color::from_rgb(214, 40, 40)});
  } else {
    painter.rect_filled(chip, {}, classic::premultiplied(colour));
  }
  if (stroke) {
    const float inset = std::round(ring_ratio * chip.width());
    // A negative expansion shrinks the rectangle. Filling the middle with the panel's colour is
    // what turns the square into a ring.
    const ui::ScreenRect inner = chip.expand(-inset);
    painter.rect(inner, {}, ctx.style().visuals.panel_fill, ui::Stroke{1, outline},
                 ui::StrokeKind::Inside);
  }
  painter.rect_stroke(chip, {}, ui::Stroke{1, outline}, ui::StrokeKind::Inside);
  widgets::hover_text(ctx, r, name);
  const std::string_view caption = stroke                         ? "Stroke"
                                   : tool == tools::ToolKind::Pen ? "Fill closed paths"
                                                                  : "Fill";
  // Only shape tools hand over the switch; the other tools pass null in its place.
  const colour_ui::ColourBinding binding{colour, shape_tool ? &use : nullptr, caption, true};
  // No edit is posted in a frame where the popup reports no change.
  if (!colour_ui::colour_shield(ctx, r, anchor, binding)) return;
  // The values are captured by copy, so the edit doesn't depend on this function's locals when it
  // is applied.
  fc.out.edit_prefs([stroke, colour, use, shape_tool](prefs::Prefs& p) {
    (stroke ? p.stroke_color : p.fill_color) = colour;
    // Other tools leave the stored switch alone, since they had none to change.
    if (shape_tool) (stroke ? p.shape_use_stroke : p.shape_use_fill) = use;
  });
}

void classic_tools_colour_block(const feature::FeatureContext& fc, float left, float width,
                                float panel_right) {
  widgets::set_cursor_screen_pos({left, widgets::cursor_screen_pos().y});
  const ui::ScreenRect row = widgets::reserve_space({width, colour_row_height});
  // The row is split at its middle with a gap of 2 between the halves.
  const float mid = row.center().x;
  colour_command_button(fc, {row.min, {mid - 1, row.max.y}}, actions::ActionId::DefaultColors,
                        icons::OptionIcon::BlackAndWhite);
  colour_command_button(fc, {{mid + 1, row.min.y}, row.max}, actions::ActionId::SwapColors,
                        icons::OptionIcon::SwapColours);
  // Both chips share this anchor, just right of the panel and level with the colour row, so the
  // popup opens in the same place for either.
  const colour_ui::PopupPlace anchor = colour_ui::place::At{{panel_right + popup_gap, row.min.y}};
  widgets::add_vertical_space(4);
  // The chip area follows a narrow column and stops growing at 32, after which it is centred: a
  // column of 36 leaves 2 on each side.
  const float side = std::min(width, chip_area_max);
  widgets::set_cursor_screen_pos({left + (width - side) / 2, widgets::cursor_screen_pos().y});
  const ui::ScreenRect area = widgets::reserve_space({side, side});
  const float chip_side = std::round(chip_ratio * side);
  // The fill chip is painted over the stroke chip's corner, so it is sensed first: of overlapping
  // widgets the one registered first takes the pointer.
  const ui::Response fill = swatch_chip_area(
      fc.ui, ui::ScreenRect::from_min_size(area.min, {chip_side, chip_side}), false);
  const ui::Response stroke = swatch_chip_area(
      fc.ui, ui::ScreenRect{{area.max.x - chip_side, area.max.y - chip_side}, area.max}, true);
  classic_swatch_chip(fc, stroke, true, anchor);
  classic_swatch_chip(fc, fill, false, anchor);
}

// Shows at most one button: the object drawing toggle where it applies, otherwise the gap size
// menu for a tool with bucket options off a paint layer. Without a session it shows nothing, as
// the layer's kind can't be known.
void classic_drawing_option(const feature::FeatureContext& fc, float left, float width) {
  if (fc.session == nullptr) return;
  ui::Context& ctx = fc.ui;
  const prefs::Prefs& prefs = prefs_of(fc);
  const tools::ToolKind tool = current_tool(fc);
  const core::Layer* layer = fc.session->active_layer();
  const bool paint_layer = layer != nullptr && layer->kind == core::LayerKind::Raster;
  if (tools::object_drawing_applies(tool, paint_layer, prefs.brush_as_fill)) {
    const ui::Response r =
        column_area(ctx, left, {width, button_height}, ui::make_id("classic_object_drawing"));
    widgets::widget_info_object_drawing(ctx, r, prefs.object_drawing);
    const Color ink =
        button_background_paint(ctx, r.rect.center(), prefs.object_drawing, r.hovered);
    icons::paint_option_icon(
        ui::Painter::current(ctx),
        ui::ScreenRect::from_center_size(r.rect.center(), {option_icon_side, option_icon_side}),
        icons::OptionIcon::ObjectDrawing, 0, ink);
    const std::string_view hover =
        tool == tools::ToolKind::Pen
            ? "On: a closed path's stroke and fill stay one object. Off: fill and outline are separate objects."
        : tool == tools::ToolKind::Brush
            ? "Off: a mark covers the lines and fills under it and joins the touching fills of its colour. On: each mark is "
              "its own object."
            : "On: the stroke and the fill stay one object. Off: the fill and the outline are separate objects that you can "
              "select and edit on their own.";
    widgets::hover_text(ctx, r, hover);
    // The edit flips the value it finds in the preferences it is given, not the one read for
    // drawing.
    if (r.clicked) fc.out.edit_prefs([](prefs::Prefs& p) { p.object_drawing = !p.object_drawing; });
    return;
  }
  if (tools::tool_row(tool).options != tools::ToolOptionSet::Bucket || paint_layer) return;
  const ui::Id id = ui::make_id("classic_gap_size");
  const ui::Id menu = id.with("menu");
  const ui::Response r = column_area(ctx, left, {width, button_height}, id);
  widgets::widget_info_gap_size(ctx, r, tools::gap_size_label(prefs.bucket_gap));
  // This button opens a menu and has no on state, so only the pointer or its open menu highlights
  // it.
  const Color ink = button_background_paint(ctx, r.rect.center(), false,
                                            r.hovered || widgets::popup_is_open(menu));
  icons::paint_option_icon(
      ui::Painter::current(ctx),
      ui::ScreenRect::from_center_size(r.rect.center(), {option_icon_side, option_icon_side}),
      icons::OptionIcon::GapSize, classic::gap_icon_sub_index(prefs.bucket_gap), ink);
  flyout_mark(ctx, r.rect.center());
  widgets::hover_text(ctx, r, "Gap size");
  // The popup is opened before the call below that begins it, since that call draws the menu only
  // while it is open.
  if (r.clicked) widgets::open_popup(menu);
  if (classic::begin_option_popup(ctx, menu, classic::OptionPopup::OptionMenu, r.rect,
                                  widgets::PopupSide::Right)) {
    // The menu edits a copy because the preferences are read-only here; the new gap is posted only
    // when the menu reports a change.
    double gap = prefs.bucket_gap;
    if (gap_size_menu(ctx, gap)) fc.out.edit_prefs([gap](prefs::Prefs& p) { p.bucket_gap = gap; });
    classic::end_option_popup(ctx);
  }
}

// A compact row of the option menus with an option icon.
ui::Response menu_row(ui::Context& ctx, float width, std::string_view name, bool checked,
                      icons::OptionIcon glyph, std::uint8_t sub_index, ui::Id id) {
  return classic::classic_icon_text_button(
      ctx, id,
      classic::IconTextRow{.width = width, .compact = true, .name = name, .checked = checked},
      [glyph, sub_index](const ui::Painter& p, ui::ScreenRect square, ui::Color ink) {
        icons::paint_option_icon(p, square, glyph, sub_index, ink);
      });
}

float menu_width(ui::Context& ctx, std::span<const std::string> names) {
  float width = 0;
  // The widest name sets the width for all rows, so they line up; the fixed extra is added once at
  // the end.
  for (const std::string& n : names) width = std::max(width, widgets::text_width(ctx, n));
  return width + menu_extra_width;
}

}  // namespace

bool eraser_mode_menu(ui::Context& ctx, prefs::EraserMode& mode) {
  const auto& modes = classic::eraser_mode_texts;
  std::array<std::string, classic::eraser_mode_texts.size()> names;
  for (std::size_t i = 0; i < modes.size(); ++i) names[i] = std::string(modes[i].name);
  // All names have to be measured before the first row is drawn.
  const float width = menu_width(ctx, names);
  // Removes the vertical gap between rows; the scope lasts until the function returns.
  const widgets::SpacingScope rows({ctx.style().spacing.item_spacing.x, 0});
  bool changed = false;
  for (std::size_t i = 0; i < modes.size(); ++i) {
    // The icon is found by counting on from EraseNormal, so the erase icons must follow one
    // another in the order of eraser_mode_texts. Reordering either list alone would put wrong
    // icons beside the names.
    const auto glyph = static_cast<icons::OptionIcon>(
        static_cast<std::size_t>(icons::OptionIcon::EraseNormal) + i);
    const ui::Response r = menu_row(ctx, width, names[i], mode == modes[i].mode, glyph, 0,
                                    ui::make_id("classic_eraser_mode", i));
    widgets::hover_text(ctx, r, modes[i].hover);
    if (!r.clicked) continue;
    // Compared before the assignment below, which would make the two equal. Clicking the current
    // mode closes the menu but reports no change.
    changed = mode != modes[i].mode;
    mode = modes[i].mode;
    widgets::close_current_popup();
  }
  return changed;
}

bool gap_size_menu(ui::Context& ctx, double& gap) {
  std::array<std::string, 4> names;
  for (std::size_t i = 0; i < gap_values.size(); ++i) {
    names[i] = classic::gap_choice_text(classic::gap_choices[i]);
  }
  const float width = menu_width(ctx, names);
  const widgets::SpacingScope rows({ctx.style().spacing.item_spacing.x, 0});
  bool changed = false;
  for (std::size_t i = 0; i < gap_values.size(); ++i) {
    // The check mark allows a tiny difference, so a stored gap that is off by a rounding error
    // still shows its row as checked.
    const bool checked = std::abs(gap - gap_values[i]) <= gap_match;
    if (!menu_row(ctx, width, names[i], checked, icons::OptionIcon::GapSize,
                  static_cast<std::uint8_t>(i), ui::make_id("classic_gap_row", i))
             .clicked) {
      continue;
    }
    // This comparison is exact, unlike the check mark: clicking a checked row whose value differs
    // by a rounding error stores the listed value and reports a change.
    changed = gap != gap_values[i];
    gap = gap_values[i];
    widgets::close_current_popup();
  }
  return changed;
}

// The body, top to bottom: the group buttons with their separators, the colour block and the
// drawing option, each centred in the column.
void classic_tools_panel_body(const feature::FeatureContext& fc, ToolGroupMemory& memory,
                              float panel_right) {
  ui::Context& ctx = fc.ui;
  const widgets::SpacingScope spaced({spacing, spacing});
  widgets::add_vertical_space(spacing);
  const float avail = widgets::available_size().x;
  // With 50 available the column is 36 wide and starts 7 in. With 18 available it stays 22 wide
  // and starts at the origin, because the offset can't go below 0.
  const float width = std::clamp(avail, column_min_width, column_max_width);
  const float origin = widgets::cursor_screen_pos().x;
  const float left = origin + std::max(0.0f, (avail - width) / 2);
  // Separators have a fixed width of 32, so they are centred on their own and not aligned with the
  // buttons' left edge.
  const float separator_left = origin + std::max(0.0f, (avail - separator_size.x) / 2);
  for (std::size_t g = 0; g < tool_group_count; ++g) {
    classic_tool_group_button(fc, memory, g, left, width);
    if (tool_group_separator_after(g)) separator(ctx, separator_left);
  }
  widgets::add_vertical_space(8);
  classic_tools_colour_block(fc, left, width, panel_right);
  widgets::add_vertical_space(6);
  classic_drawing_option(fc, left, width);
}

void classic_tools_panel(const feature::FeatureContext& fc) {
  ui::Context& ctx = fc.ui;
  const ui::Id record_id = ui::make_id(widgets::key::classic_tools_panel);
  // This is a working copy, and it starts out empty when no record has been stored yet.
  ToolGroupMemory memory = ctx.memory().get<ToolGroupMemory>(record_id).value_or(ToolGroupMemory{});
  // A tool chosen by its key, a menu or the other workspace shows in its group as well.
  remember_tool(memory, current_tool(fc));
  // The column is as narrow as the panel: a wider scroll area would push its buttons out of it.
  const ui::Vec2 room = widgets::available_size();
  // Taken before the scroll area begins, so it marks the panel's own right edge, where the colour
  // popups are anchored.
  const float panel_right = widgets::cursor_screen_pos().x + room.x;
  // The size is kept at 1 or more each way, even when the panel has no room left.
  if (classic::begin_classic_scroll_area(ctx, ui::make_id("classic_tools"),
                                         {std::max(room.x, 1.0f), std::max(room.y, 1.0f)})) {
    classic_tools_panel_body(fc, memory, panel_right);
  }
  // Called whether or not the area began with true, unlike end_option_popup.
  classic::end_classic_scroll_area();
  // Writing the copy back carries the remembered tools and the state of a hold into the next
  // frame; without it a hold would start afresh each time.
  ctx.memory().insert(record_id, memory);
}

}  // namespace kinu::app::panels_classic
