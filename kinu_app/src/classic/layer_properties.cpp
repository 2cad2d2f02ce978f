// The Layer Properties window of the Classic kit and the onion rows.
//
// Sections: the working copy · the grid · the window · the content · the onion rows.
#include "classic/layer_properties.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "classic/choices.hpp"
#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "classic/number_fields.hpp"
#include "ui/access.hpp"
#include "ui/drag_value.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "ui/rich_text.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/dialog_window.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/option_rows.hpp"

namespace kinu::app::classic {

// The working copy

std::string layer_kind_label(core::LayerKind kind, core::LayerRole role,
                             const std::optional<std::string>& mask_name) {
  // These three kinds come first, so a folder reads "Folder" even when it has a mask name or the
  // Mask role.
  switch (kind) {
    case core::LayerKind::Audio: return "Audio";
    case core::LayerKind::Camera: return "Camera";
    case core::LayerKind::Folder: return "Folder";
    default: break;
  }
  // A covering mask outranks the layer's own role: a Guide layer under a mask named "M" reads
  // "Masked by 'M'".
  if (mask_name) return "Masked by '" + *mask_name + "'";
  if (role == core::LayerRole::Mask) return "Mask";
  if (role == core::LayerRole::Guide) return "Guide";
  return kind == core::LayerKind::Raster ? "Paint layer" : "Normal";
}

bool layer_props_role_choosable(const LayerPropsState& state) {
  // When this is false, layer_type_choice shows plain text and returns before
  // layer_props_choose_role, so the role stays as it is.
  if (state.kind != core::LayerKind::Normal && state.kind != core::LayerKind::Raster) return false;
  return !state.masked_by;
}

void layer_props_choose_role(LayerPropsState& state, core::LayerRole role) {
  const core::LayerRole before = state.role;
  state.role = role;
  // layer_type_choice calls this on every draw, changed or not. Without this return, a Lock
  // unticked by hand while Mask is chosen would be ticked again on the next draw.
  if (role == before) return;
  if (role == core::LayerRole::Mask) {
    // A layer that is already a mask keeps its lock, and one already locked needs no tick. In both
    // cases auto_locked stays false, so leaving Mask later does not touch the lock.
    if (state.layer_role != core::LayerRole::Mask && !state.locked) {
      state.locked = true;
      state.auto_locked = true;
    }
  } else if (before == core::LayerRole::Mask && state.auto_locked) {
    // An unlocked layer set to Mask gets locked and auto_locked true; going on to Guide copies
    // layer_locked, here false, and clears the flag. A lock set by hand never comes through here.
    state.locked = state.layer_locked;
    state.auto_locked = false;
  }
}

void layer_props_set_lock(LayerPropsState& state, bool locked) {
  state.locked = locked;
  // Clearing the flag makes the value outlast a change of type: choose Mask, untick Lock, tick it
  // again, then choose Normal, and the layer stays locked.
  state.auto_locked = false;
}

namespace {

// The grid: a label column as wide as its longest label, then the values

constexpr float title_bar_height = 30.4f;
constexpr float title_inset = 16;
constexpr float window_close_width = 36;
constexpr float title_size = 12.5f;
constexpr float body_inset_x = 16;
constexpr float body_inset_y = 12;
constexpr float name_field_width = 200;
constexpr float name_field_height = 22;
constexpr float onion_value_width = 120;

// The label width is fixed before the first row, so the values of all rows start at the same x. It
// holds the context by reference and must not outlive it.
struct Grid {
  ui::Context& ctx;
  float label_width = 0;
  float x = 0;  // the grid's left edge

  // One row: the value drawn by `value` in the second column, then its label in the first,
  // vertically centred on the value's cell. The label's id, for the value's accessible label.
  template <class Value>
  std::optional<ui::Id> row(std::string_view label, Value&& value) {
    // Only y comes from the cursor; x is the grid's own, so a value that leaves the cursor
    // elsewhere cannot shift the next row.
    const ui::Vec2 start{x, widgets::cursor_screen_pos().y};
    widgets::set_cursor_screen_pos({x + label_width + layer_props_column_gap, start.y});
    // The group measures what the value draws. Its height is known only afterwards, which is why
    // the label is placed second.
    widgets::begin_group();
    value();
    const ui::ScreenRect cell = widgets::end_group();
    std::optional<ui::Id> id;
    // An empty label draws nothing and gives no id, but the value still sits in the second column,
    // in line with the others.
    if (!label.empty()) {
      id = label_in_rect(ctx, label, ui::ScreenRect{{x, cell.min.y}, {x + label_width, cell.max.y}})
               .id;
    }
    // The value's cell alone sets the row's height: a cell ending at y 100 puts the next row at
    // 106.
    widgets::set_cursor_screen_pos({x, cell.max.y + layer_props_row_gap});
    return id;
  }
};

// Pass each label the rows will use, since a longer one left out would not fit its column. The
// width is rounded up: a widest label of 71.3 gives 72, and values start 84 to the right of the
// grid's edge.
Grid grid_for(ui::Context& ctx, std::initializer_list<std::string_view> labels) {
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  float widest = 0;
  for (const std::string_view l : labels) widest = std::max(widest, ui::text_width(ctx, l, font));
  return Grid{ctx, std::ceil(widest), widgets::cursor_screen_pos().x};
}

// Show and Lock side by side.
void layer_show_lock_row(ui::Context& ctx, LayerPropsState& state) {
  bool visible = state.visible;
  if (widgets::classic_checkbox(ctx, visible, "Show").changed) state.visible = visible;
  widgets::same_line();
  bool locked = state.locked;
  // Called only on a real click. Calling it on every draw would clear auto_locked right after Mask
  // had set it, and leaving Mask would no longer give the lock back.
  if (widgets::classic_checkbox(ctx, locked, "Lock").changed) layer_props_set_lock(state, locked);
}

// Normal, Guide and Mask top to bottom, or the kind as text for a layer whose type stays.
void layer_type_choice(ui::Context& ctx, LayerPropsState& state) {
  if (!layer_props_role_choosable(state)) {
    const std::string text = layer_kind_label(state.kind, state.role, state.masked_by);
    const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
    const ui::Response r = ui::allocate_exact_size(
        ctx, {ui::text_width(ctx, text, font), ctx.style().spacing.interact_size.y},
        ui::Sense::hover());
    ui::Painter::current(ctx).text({r.rect.min.x, r.rect.center().y}, ui::Align2::left_center(),
                                   text, font, ctx.style().visuals.weak_text_color());
    widgets::widget_info_text_label(ctx, r, text);
    return;
  }
  static constexpr std::pair<core::LayerRole, const char*> roles[] = {
      {core::LayerRole::Normal, "Normal"},
      {core::LayerRole::Guide, "Guide"},
      {core::LayerRole::Mask, "Mask"}};
  // The radio rows write to this copy, so state.role still holds the old role when
  // layer_props_choose_role compares the two. Writing straight into the state would hide the
  // change and skip the lock handling.
  std::uint8_t current = static_cast<std::uint8_t>(state.role);
  for (const auto& [value, text] : roles) {
    const ui::Response r =
        widgets::radio_value_row(ctx, current, static_cast<std::uint8_t>(value), text);
    if (value == core::LayerRole::Mask) widgets::hover_text(ctx, r, layer_props_type_hover);
  }
  // This row is drawn after Show and Lock, so a Lock ticked here by choosing Mask shows in the
  // checkbox from the next draw.
  layer_props_choose_role(state, static_cast<core::LayerRole>(current));
}

// A value named by its row's label, which was drawn after it.
void name_value(ui::Context& ctx, const ui::Response& value, std::string_view label,
                std::optional<ui::Id> label_id) {
  widgets::set_accessible_label(ctx, value, label);
  if (label_id) widgets::set_labelled_by(ctx, value, *label_id);
}

void paint_close_cross(const ui::Painter& pt, ui::Vec2 centre, ui::Color colour) {
  constexpr float arm = 4.5f;
  const ui::Stroke line{1.4f, colour};
  pt.line_segment({centre.x - arm, centre.y - arm}, {centre.x + arm, centre.y + arm}, line);
  pt.line_segment({centre.x - arm, centre.y + arm}, {centre.x + arm, centre.y - arm}, line);
}

}  // namespace

// The window

bool classic_layer_properties_window(ui::Context& ctx, const ClassicWindowSettings& settings,
                                     std::string_view title, float width, float height,
                                     const std::function<void(float item_spacing_y)>& content) {
  // Read before the window begins, so the content is handed the caller's own spacing.
  const float spacing_y = ctx.style().spacing.item_spacing.y;
  widgets::DialogWindow window;
  window.id = settings.id;
  window.title = std::string(title);
  window.anchor = widgets::DialogAnchor::ScreenCentre;
  window.classic_frame = true;
  window.classic_side_margin = 0;
  const bool shown = widgets::begin_dialog_window(ctx, window, nullptr);
  if (shown) {
    const ui::Vec2 at = widgets::cursor_screen_pos();
    const ui::ScreenRect frame = ui::ScreenRect::from_min_size(at, {width, height});
    {
      const widgets::SpacingScope tight({0, 0});
      widgets::reserve_space({width, height});  // the window takes exactly this size
    }
    const ui::Painter pt = ui::Painter::current(ctx);
    pt.rect_filled(frame, ui::Rounding::from_points(6), ctx.style().visuals.panel_fill);
    const TitleGalley galley =
        title_galley(ctx, title, title_size, ctx.style().visuals.text_color());
    // Centres the title in the bar by its measured height: text 14.4 high starts 8 below the top.
    paint_galley(pt,
                 {frame.min.x + title_inset, frame.min.y + (title_bar_height - galley.size.y) / 2},
                 galley, galley.color);
    const ui::ScreenRect close{{frame.max.x - window_close_width, frame.min.y},
                               {frame.max.x, frame.min.y + title_bar_height}};
    const ui::Response x = ui::interact(ctx, close, settings.id.with("close"), ui::Sense::clicks());
    // Painted before the cross so that the cross stays on top; the fill is 3 smaller on each side
    // than the area that takes the click.
    if (x.hovered)
      pt.rect_filled(close.expand(-3), ui::Rounding::same(3),
                     ctx.style().visuals.widgets.hovered.weak_bg_fill);
    paint_close_cross(pt, close.center(), ctx.style().visuals.text_color());
    widgets::widget_info_button_text(ctx, x, "Close");
    // Only the flag changes. The body is still drawn in this frame and the result stays true, so
    // the caller learns of the click from `open`; with a null `open` the click has no effect.
    if (x.clicked && settings.open != nullptr) *settings.open = false;
    pt.rect_filled(ui::ScreenRect{{frame.min.x, frame.min.y + title_bar_height - 1},
                                  {frame.max.x, frame.min.y + title_bar_height}},
                   {}, classic_colours(ctx)[entry::separator_line]);
    // The frame was reserved as one block, so the cursor is put back at the bar's lower edge for
    // the body.
    widgets::set_cursor_screen_pos({frame.min.x, frame.min.y + title_bar_height});
    if (widgets::begin_child(settings.id.with("body"), {width, height - title_bar_height}))
      content(spacing_y);
    // Runs whether or not begin_child returned true, as end_dialog_window does for the window;
    // keep both pairs matched on every path.
    widgets::end_child();
  }
  widgets::end_dialog_window();
  return shown;
}

// The content

void layer_properties_content(ui::Context& ctx, LayerPropsState& state, float item_spacing_y,
                              const ColourPopup& popup) {
  const widgets::SpacingScope restored({ctx.style().spacing.item_spacing.x, item_spacing_y});
  const ui::Id id = ui::make_id("classic_tl_layer_properties");
  const widgets::IdScope scope(id);
  const ui::Vec2 origin = widgets::cursor_screen_pos();
  // Measured before the cursor moves in, so the inset is taken off twice: a room 300 wide leaves
  // 268 for the rows.
  const ui::Vec2 room = widgets::available_size();
  widgets::set_cursor_screen_pos({origin.x + body_inset_x, origin.y + body_inset_y});
  std::optional<std::size_t> clicked;
  if (widgets::begin_child(id.with("rows"),
                           {room.x - 2 * body_inset_x, room.y - 2 * body_inset_y})) {
    Grid grid = grid_for(ctx, {"Name", "Type", "Outline color"});
    ui::Response name_field;
    // The row calls the lambda at once, so name_field is filled by the time name_value uses it.
    const std::optional<ui::Id> name_label = grid.row("Name", [&] {
      name_field = text_field_frame(ctx, state.name, name_field_width, name_field_height,
                                    ui::make_id("classic_tl_layer_name"));
    });
    name_value(ctx, name_field, "Name", name_label);
    grid.row("", [&] { layer_show_lock_row(ctx, state); });
    grid.row("Type", [&] { layer_type_choice(ctx, state); });
    grid.row("Outline color", [&] {
      // The swatch edits a copy, and the state takes it only when the button reports true.
      core::Rgba8 colour = state.color;
      const ui::Vec2 size = ctx.style().spacing.interact_size;
      if (colour_swatch_button(ctx, colour, size.x, size.y, popup)) {
        colour.a = 255;  // outline colours are opaque
        state.color = colour;
      }
    });
    grid.row("", [&] {
      bool outline = state.outline;
      if (widgets::classic_checkbox(ctx, outline, "View layer as outlines").changed)
        state.outline = outline;
    });
    const DialogButton buttons[] = {{"OK", std::nullopt, std::nullopt, 0, true},
                                    {"Cancel", std::nullopt, std::nullopt, 1, true}};
    clicked = dialog_button_row(ctx, buttons);
  }
  widgets::end_child();
  // With no click `clicked` is empty and matches neither number. `apply` is then left as it was;
  // nothing here clears it.
  if (clicked == 0) state.apply = LayerPropsChoice::Apply;
  if (clicked == 1) state.apply = LayerPropsChoice::Cancel;
}

// The onion rows

namespace {

bool onion_count(ui::Context& ctx, std::uint32_t& count, ui::Response& r) {
  double value = count;
  ui::DragValue field(value);
  field.speed = 0.1;
  field.range(0, onion_frames_most);
  field.min_decimals = 0;
  field.max_decimals = 0;
  // The number field asks for the resize pointer while it is hovered or dragged and not typed into.
  r = classic_drag_value(ctx, std::move(field), true, onion_value_width);
  // Rounded and clamped while still a double, because converting a negative or too large double to
  // an unsigned integer is undefined. 3.6 becomes 4 and 12 becomes 10.
  const auto now =
      static_cast<std::uint32_t>(std::clamp(std::round(value), 0.0, onion_frames_most));
  // A drag from 3 to 3.2 still rounds to 3 and counts as no change. An untouched field also leaves
  // a stored count above the range as it is.
  if (!r.changed || now == count) return false;
  count = now;
  return true;
}

}  // namespace

bool onion_grid_body(ui::Context& ctx, ui::Id id, prefs::OnionSettings& onion,
                     std::optional<prefs::OnionColours>& classic_onion, bool classic) {
  // Must come before the opacity reference below, which reads through the optional in the Classic
  // case.
  if (classic && !classic_onion) classic_onion = prefs::OnionColours{};
  const widgets::IdScope scope(id);
  Grid grid = grid_for(ctx, {"Frames before", "Frames after", "Opacity"});
  bool changed = false;
  // Shared by the three rows, so each name_value call must come before the next row overwrites it.
  ui::Response value;
  const std::optional<ui::Id> before_label =
      grid.row("Frames before", [&] { changed |= onion_count(ctx, onion.before, value); });
  name_value(ctx, value, "Frames before", before_label);
  const std::optional<ui::Id> after_label =
      grid.row("Frames after", [&] { changed |= onion_count(ctx, onion.after, value); });
  name_value(ctx, value, "Frames after", after_label);
  // Refers to the chosen setting itself, so the slider's result lands in the right place without a
  // second test of `classic`.
  float& opacity = classic ? classic_onion->opacity : onion.opacity;
  const std::optional<ui::Id> opacity_label = grid.row("Opacity", [&] {
    float v = opacity;
    value = classic_slider(ctx, v, SliderRange{onion_opacity_least, onion_opacity_most},
                           onion_value_width);
    if (value.changed && v != opacity) {
      // The limits are applied again on storing, so 0.02 would be kept as 0.05.
      opacity = std::clamp(v, onion_opacity_least, onion_opacity_most);
      changed = true;
    }
  });
  name_value(ctx, value, "Opacity", opacity_label);
  return changed;
}

}  // namespace kinu::app::classic
