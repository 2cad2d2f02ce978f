// The Classic layer list.
//
// Sections: rows · kind icons · one row · dragging · carrying out the actions · the list.
#include "timeline_classic/layers.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "classic/menus.hpp"
#include "classic/timeline_cells.hpp"
#include "doc/layer_ops.hpp"
#include "doc/timeline_drag.hpp"
#include "doc/timeline_rows.hpp"
#include "feature/grid_input.hpp"
#include "feature/outbox.hpp"
#include "icons/small_icons.hpp"
#include "icons/timeline_icons.hpp"
#include "icons/tool_icons.hpp"
#include "prefs/collections.hpp"
#include "text.hpp"
#include "timeline_classic/layer_actions.hpp"
#include "timeline_classic/layer_props.hpp"
#include "timeline_classic/menus.hpp"
#include "ui/access.hpp"
#include "ui/areas.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "ui/text_edit.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::timeline_classic {
namespace {

// Draws the visible part of the layer list and turns pointer and keyboard input into queued
// actions. Each frame builds a `List` that the row functions share: they paint from it, sense
// their widgets and append to its action queue. Layer dragging is handled after the rows, and the
// queue is carried out last, so the rows of one frame are drawn from the same folds and layers.
// Document changes, selection and rename text go out through the outbox, while folds and scrolling
// are written directly to the timeline state.
constexpr const char* rename_hover = "Layer name (Enter confirms, Esc cancels)";
constexpr const char* outline_hover =
    "View layer as outlines (the bar shows the layer's outline colour)";
constexpr const char* eye_hover = "Show or hide this layer (Alt+click: hide all others)";
constexpr const char* lock_hover =
    "Lock or unlock this layer: locks stage editing, timeline edits stay allowed (Alt+click: lock all others)";
constexpr float name_font_plain = 13;
constexpr float name_font_classic = 11.860465f;
constexpr float icon_side = 11;
constexpr float drop_line_width = 2;

// Rows

struct List {
  const feature::FeatureContext& fc;
  doc::TimelineState& state;
  const ClassicTimelinePalette& pal;
  ui::ScreenRect rect;
  // Refers to the session's current timeline rather than a copy; `rows` holds the entries made
  // from it for display.
  const core::LayerList& layers;
  std::vector<prefs::ClassicLayerEntry> rows;
  float h = 24;
  // Index in `rows` of the entry drawn at the top edge; both row drawing and drag targeting count
  // from it.
  std::size_t first = 0;
  std::vector<core::LayerId> selected;
  // The layer being renamed and the text typed so far, taken from the session at the start of the
  // frame.
  std::optional<std::pair<core::LayerId, std::string>> rename;
  // Set when the field is drawn; if it is still false after the rows, the pending name is
  // committed by the list itself.
  bool rename_drawn = false;
  bool has_folder = false;
  ui::Color icon;
  ui::Color icon_light;
  float icon_stroke = 1.3f;
  // Filled by the rows, their menus and the drag, then run in order of arrival.
  std::vector<LayerListAction> actions;
};

// Kind icons

ui::Vec2 at(ui::Vec2 o, float fx, float fy) { return {o.x + icon_side * fx, o.y + icon_side * fy}; }

// Chooses the picture by kind first, then role, then `mask`, then raster. The order decides mixed
// cases: a folder keeps its folder picture whatever its role, and a raster layer with `mask` set
// gets the outlined page with a dot, not the brush. Coordinates are fractions of the 11-point box,
// so .5 lies 5.5 points from its corner.
void paint_kind_icon(const List& list, const ui::Painter& pt, const prefs::ClassicLayerEntry& row,
                     ui::Vec2 centre) {
  const ui::Vec2 o{centre.x - icon_side / 2, centre.y - icon_side / 2};
  const ui::Stroke line{list.icon_stroke, list.icon};
  const ui::Color fill = list.icon;
  // The page outline with its top right corner cut off, shared by the outlined and the filled
  // page.
  const auto page = [&] {
    return std::vector<ui::Vec2>{at(o, .12f, .02f), at(o, .60f, .02f), at(o, .88f, .30f),
                                 at(o, .88f, .98f), at(o, .12f, .98f)};
  };
  switch (row.kind) {
    case core::LayerKind::Audio: {
      const ui::Vec2 speaker[] = {at(o, .12f, .38f), at(o, .30f, .38f), at(o, .50f, .20f),
                                  at(o, .50f, .80f), at(o, .30f, .62f), at(o, .12f, .62f)};
      pt.closed_line(speaker, line);
      const ui::ScreenRect box = ui::ScreenRect::from_min_size(o, {icon_side, icon_side});
      for (const float r : {.16f, .30f})
        pt.line(icons::classic_layer_icons_collect(box, r, 0, 8), line);
      return;
    }
    case core::LayerKind::Camera: {
      pt.rect_filled(ui::ScreenRect{at(o, .08f, .30f), at(o, .64f, .72f)}, ui::Rounding::same(2),
                     fill);
      const ui::Vec2 lens[] = {at(o, .66f, .51f), at(o, .92f, .33f), at(o, .92f, .69f)};
      pt.polygon(lens, fill, {});
      return;
    }
    case core::LayerKind::Folder: {
      const ui::Vec2 f[] = {at(o, .06f, .24f), at(o, .36f, .24f), at(o, .44f, .34f),
                            at(o, .94f, .34f), at(o, .94f, .84f), at(o, .06f, .84f)};
      pt.polygon(f, fill, {});
      return;
    }
    default: break;
  }
  if (row.role == core::LayerRole::Mask) {
    pt.rect_stroke(ui::ScreenRect{at(o, .12f, .16f), at(o, .88f, .84f)}, ui::Rounding::same(1),
                   line, ui::StrokeKind::Middle);
    std::array<ui::Vec2, 24> ellipse;
    const auto points = doc::row_icon_ellipse_points(o.x, o.y, o.x + icon_side, o.y + icon_side);
    // The loop reads 24 points, so the helper must supply at least that many.
    for (std::size_t k = 0; k < ellipse.size(); ++k) {
      ellipse[k] = {static_cast<float>(points[k].x), static_cast<float>(points[k].y)};
    }
    pt.polygon(ellipse, fill, {});
  } else if (row.role == core::LayerRole::Guide) {
    const ui::Vec2 a[] = {at(o, .16f, .86f), at(o, .16f, .14f), at(o, .86f, .86f)};
    const ui::Vec2 b[] = {at(o, .30f, .74f), at(o, .30f, .50f), at(o, .54f, .74f)};
    pt.closed_line(a, line);
    pt.closed_line(b, line);
  } else if (row.mask) {
    pt.closed_line(page(), line);
    pt.circle_filled(at(o, .5f, .62f), .16f * icon_side, fill);
  } else if (row.kind == core::LayerKind::Raster) {
    icons::paint_tool_picture(pt, ui::ScreenRect::from_min_size(o, {icon_side, icon_side}),
                              tools::ToolPicture::Brush, fill);
  } else {
    pt.polygon(page(), fill, {});
    // The turned-down corner lies inside the page shape along its cut edge, so it has to be
    // painted after the page to show.
    const ui::Vec2 corner[] = {at(o, .60f, .02f), at(o, .88f, .30f), at(o, .60f, .30f)};
    pt.polygon(corner, list.icon_light, {});
  }
}

// One row

bool key_pressed(const ui::Context& ctx, ui::Key key) {
  // Only reads the frame's events and leaves them in place, so the text field and this test can
  // both see the same key press.
  for (const ui::Event& e : ctx.input().events) {
    const auto* k = std::get_if<ui::KeyEvent>(&e);
    if (k != nullptr && k->key == key && k->pressed) return true;
  }
  return false;
}

// Edits a copy of the pending text and ends each frame in one of three ways: Esc drops it, Enter
// or leaving the field finishes it, and otherwise the text is queued for the next frame.
void rename_field(List& list, const prefs::ClassicLayerEntry& row, float name_x, float top,
                  float bottom) {
  ui::Context& ctx = list.fc.ui;
  list.rename_drawn = true;
  std::string text = list.rename->second;
  // The id comes from the layer, not the row index, so the field keeps its identity when rows
  // shift.
  const ui::Id id = ui::make_id("classic_tl_rename").with(row.id.value);
  // In a very narrow column the right edge stops at `name_x`, which keeps the width from going
  // negative.
  const float right = std::max(name_x, list.rect.max.x - name_text_end);
  widgets::set_cursor_screen_pos({name_x, top + 2});
  ui::TextEdit edit(text, id);
  // Two points are left free above and below, so a 24-point row gets a field 20 points high.
  edit.min_size = {right - name_x, bottom - 2 - (top + 2)};
  edit.desired_width = std::max(1.0f, edit.min_size.x - 2 * ctx.style().spacing.button_padding.x);
  // Focus is requested only while the field lacks it, so a newly opened field accepts typing
  // without a further click.
  edit.take_focus = !ui::text_edit_focused(id);
  const ui::Response r = ui::add_text_edit(ctx, edit);
  widgets::set_accessible_label(ctx, r, "Layer name");
  widgets::hover_text(ctx, r, rename_hover);
  // Tested before the lost-focus branch, so Esc discards the text even if the field gives up focus
  // in the same frame.
  if (key_pressed(ctx, ui::Key::Escape)) {
    list.actions.emplace_back(layer_action::EndRename{});
    return;
  }
  if (key_pressed(ctx, ui::Key::Enter) || r.lost_focus) {
    const core::Layer* l = doc::layer_by_id(list.layers, row.id);
    // A blank name, an unchanged one or a vanished layer ends the rename without a command.
    // Trimming serves the blank test only; the command carries the text as typed.
    if (!core::trim_white_space(text).empty() && l != nullptr && text != l->name) {
      list.actions.emplace_back(layer_action::Apply{
          core::Command::LayerRename{list.fc.session->edit_context, row.id, text}});
    }
    list.actions.emplace_back(layer_action::EndRename{});
    return;
  }
  // The field changed the local copy, so the text must be handed back or this frame's typing would
  // be lost.
  list.actions.emplace_back(layer_action::KeepRenameText{row.id, std::move(text)});
}

// Draws the name and makes most of the row one widget for selecting, renaming, dragging and the
// context menu. Except for starting a drag, which is recorded at once, the results are only
// queued.
void name_area(List& list, const prefs::ClassicLayerEntry& row, std::size_t index, float name_x,
               float icon_x, float top, float bottom, ui::Color text_colour) {
  ui::Context& ctx = list.fc.ui;
  const ui::Painter pt = ui::Painter::current(ctx).with_clip_rect(list.rect);
  const float size = widgets::is_classic_fonts_on(ctx) ? name_font_classic : name_font_plain;
  const float room = std::max(0.0f, list.rect.max.x - name_text_end - name_x);
  const bool cut = widgets::paint_text_in_rect(pt, name_x, (top + bottom) / 2, row.name,
                                               ui::FontId::proportional(size), text_colour, room);
  // Starts at the list's left edge, so the indent and the kind icon also select and drag the
  // layer.
  const ui::ScreenRect area{{list.rect.min.x, top}, {list.rect.max.x - name_area_end, bottom}};
  const ui::Response r = ui::interact(ctx, area, ui::make_id("classic_tl_layer").with(row.id.value),
                                      ui::Sense::click_and_drag());
  widgets::widget_info_button_text(ctx, r, row.name);
  // The hover text appears only when the painted name had to be shortened.
  if (cut) widgets::hover_text(ctx, r, row.name);
  const bool selected =
      std::find(list.selected.begin(), list.selected.end(), row.id) != list.selected.end();
  if (r.clicked) list.actions.emplace_back(layer_action::Select{row.id});
  if (r.secondary_or_long()) {
    // With A and B selected, a right-click on B keeps both and makes B active; a right-click on C
    // selects C instead.
    if (selected && list.selected.size() >= 2) {
      list.actions.emplace_back(layer_action::MakeActive{row.id});
    } else {
      list.actions.emplace_back(layer_action::Select{row.id});
    }
  }
  if (r.double_clicked) {
    const std::optional<ui::Vec2> p = r.interact_pointer_pos;
    const float cy = (top + bottom) / 2;
    // Both axes use the same reach, so a square around the kind icon opens the properties. A
    // double-click elsewhere, or one without a known position, starts a rename.
    if (p && std::abs(p->x - icon_x) <= icon_double_click_reach &&
        std::abs(p->y - cy) <= icon_double_click_reach) {
      list.actions.emplace_back(layer_action::OpenLayerProperties{row.id});
    } else {
      list.actions.emplace_back(layer_action::BeginRename{row.id, row.name});
    }
  }
  // The target starts as the row's own index, so releasing without leaving the row counts as a
  // drop onto itself and moves nothing.
  if (r.drag_started && feature::drag_origin_in_rect(ctx, r, area))
    doc::timeline_drag_set(doc::drag::LayerDrag{row.id, index});
  const core::Layer* layer = doc::layer_by_id(list.layers, row.id);
  if (layer == nullptr) return;
  // The menu appends to the same queue as the row, so its choices also wait until the list has
  // been drawn.
  classic::classic_context_menu(ctx, r, [&](ui::Context& menu) {
    const LayerMenuContext context =
        layer_menu_context(list.layers, list.fc.session->edit_context, row.id, list.selected);
    layer_context_menu(menu, layer_menu_row(list.layers, *layer), context, list.actions);
  });
}

// Draws and senses the outline, eye and lock columns, which are placed from the list's right edge
// and so stay aligned whatever the row's depth.
void toggles(List& list, const prefs::ClassicLayerEntry& row, float top, float bottom,
             ui::Color text_colour) {
  ui::Context& ctx = list.fc.ui;
  const ui::Painter pt = ui::Painter::current(ctx).with_clip_rect(list.rect);
  const float X = list.rect.max.x;
  const float cy = (top + bottom) / 2;
  const core::TimelineRef tl = list.fc.session->edit_context;
  const bool alt = ctx.input().modifiers.alt;
  const auto column = [&](float from, const char* id, const std::string& label, const char* hover,
                          bool on) {
    // The click area spans the full row height and column width, larger than the icon painted in
    // it.
    const ui::ScreenRect cell{{X - from, top}, {X - from + column_width, bottom}};
    const ui::Response r =
        ui::interact(ctx, cell, ui::make_id(id).with(row.id.value), ui::Sense::clicks());
    widgets::widget_info_toggle_button(ctx, r, label, on);
    widgets::hover_text(ctx, r, hover);
    return r;
  };

  const ui::Response outline = column(outline_column, "classic_tl_outline", "Outline " + row.name,
                                      outline_hover, row.outline);
  const ui::ScreenRect bar =
      ui::ScreenRect::from_center_size({X - outline_column + column_width / 2, cy}, {6.4f, 12});
  // The entry holds the layer colour premultiplied already.
  const ui::Color colour =
      ui::Color::from_premultiplied(row.color.r, row.color.g, row.color.b, row.color.a);
  // A hollow bar means outline view is on, a filled bar that it is off; both use the layer's own
  // colour.
  if (row.outline) {
    pt.rect_stroke(bar, {}, ui::Stroke{1.5f, colour}, ui::StrokeKind::Inside);
  } else {
    pt.rect_filled(bar, {}, colour);
  }
  if (outline.clicked) {
    // The slots after the id are positional: visible, locked, outline. Only the third is filled
    // here, so the click changes nothing else.
    list.actions.emplace_back(layer_action::Apply{
        core::Command::LayerSetProps{tl, row.id, {}, {}, !row.outline, {}, {}, {}}});
  }

  const ui::Response eye =
      column(eye_column, "classic_tl_eye", "Show " + row.name, eye_hover, row.visible);
  const ui::ScreenRect eye_box =
      ui::ScreenRect::from_center_size({X - eye_column + column_width / 2, cy}, {14, 14});
  // A hidden layer shows a muted, struck-through eye at all times; a visible one shows its eye
  // only under the pointer.
  if (!row.visible) {
    icons::paint_timeline_icon(pt, eye_box, icons::TimelineIcon::Eye, list.pal.muted_text);
    icons::paint_timeline_icon(pt, eye_box, icons::TimelineIcon::Slash, list.pal.warning_mark);
  } else if (eye.hovered) {
    icons::paint_timeline_icon(pt, eye_box, icons::TimelineIcon::Eye, text_colour);
  }
  if (eye.clicked) {
    // With Alt the click goes to the batch that compares the other layers too; without it only
    // this layer flips.
    if (alt) {
      list.actions.emplace_back(layer_action::SetOthers{row.id, OthersMode::HideOthers});
    } else {
      list.actions.emplace_back(layer_action::Apply{
          core::Command::LayerSetProps{tl, row.id, !row.visible, {}, {}, {}, {}, {}}});
    }
  }

  const ui::Response lock =
      column(lock_column, "classic_tl_lock", "Lock " + row.name, lock_hover, row.locked);
  const ui::ScreenRect lock_box =
      ui::ScreenRect::from_center_size({X - lock_column + column_width / 2, cy}, {11, 11});
  // The lock is painted while it is set or hovered, so an unlocked row stays empty until the
  // pointer reaches the column.
  if (row.locked || lock.hovered)
    icons::paint_timeline_icon(pt, lock_box, icons::TimelineIcon::Lock, text_colour);
  if (lock.clicked) {
    if (alt) {
      list.actions.emplace_back(layer_action::SetOthers{row.id, OthersMode::LockOthers});
    } else {
      list.actions.emplace_back(layer_action::Apply{
          core::Command::LayerSetProps{tl, row.id, {}, !row.locked, {}, {}, {}, {}}});
    }
  }
}

// The fold box lies inside the row's name area: it is sensed before it, since of overlapping
// widgets the one registered first takes the pointer.
ui::Response fold_box(List& list, const prefs::ClassicLayerEntry& row, float top, float bottom) {
  // The box sits one step in from the edge plus one per level: at depth 2 it starts three steps
  // from the left.
  const float left = list.rect.min.x + depth_step + depth_step * static_cast<float>(row.depth);
  const ui::ScreenRect box{{left, top}, {left + depth_step, bottom}};
  return ui::interact(list.fc.ui, box, ui::make_id("classic_tl_fold").with(row.id.value),
                      ui::Sense::clicks());
}

// Paints the triangle for a box sensed earlier by `fold_box`, reusing its rectangle. Sensing and
// painting are split because the box must be registered before the name area.
void fold_triangle(List& list, const prefs::ClassicLayerEntry& row, const ui::Response& r,
                   ui::Color text_colour) {
  ui::Context& ctx = list.fc.ui;
  const ui::ScreenRect box = r.rect;
  const bool collapsed = list.state.collapsed_folders.contains(row.id);
  widgets::widget_info_toggle_button(ctx, r, (collapsed ? "Expand " : "Collapse ") + row.name,
                                     !collapsed);
  widgets::hover_text(ctx, r, collapsed ? "Expand folder" : "Collapse folder");
  if (r.hovered)
    widgets::pointer_asked_set(ctx,
                               widgets::PointerRequest::of(widgets::PointerKind::PointingHand));
  const ui::Painter pt = ui::Painter::current(ctx).with_clip_rect(list.rect);
  const ui::Vec2 c = box.center();
  // Collapsed points right (5 wide, 8 high) and expanded points down (8 wide, 5 high), each drawn
  // around the box centre.
  if (collapsed) {
    const ui::Vec2 tri[] = {{c.x - 2, c.y - 4}, {c.x + 3, c.y}, {c.x - 2, c.y + 4}};
    pt.polygon(tri, text_colour, {});
  } else {
    const ui::Vec2 tri[] = {{c.x - 4, c.y - 2}, {c.x + 4, c.y - 2}, {c.x, c.y + 3}};
    pt.polygon(tri, text_colour, {});
  }
  // Queued rather than flipped here, since rows drawn later in this frame still read the same set
  // of folds.
  if (r.clicked) list.actions.emplace_back(layer_action::ToggleFold{row.id});
}

// Paints the background first, then the icon, name, toggles and triangle over it. `i` indexes
// `rows`, while `top` already accounts for scrolling.
void draw_row(List& list, std::size_t i, float top) {
  ui::Context& ctx = list.fc.ui;
  const prefs::ClassicLayerEntry& row = list.rows[i];
  const doc::DocSession& s = *list.fc.session;
  const float bottom = top + list.h;
  const ui::Painter pt = ui::Painter::current(ctx).with_clip_rect(list.rect);
  // The lower bound keeps the division for the separator below from dividing by zero.
  const float ppp = std::max(ctx.pixels_per_point(), 0.01f);
  const bool active = s.active_layer_id == row.id;
  const bool selected =
      std::find(list.selected.begin(), list.selected.end(), row.id) != list.selected.end();
  if (active || selected) {
    // The active layer's colour wins over the selected one when a row is both.
    classic::paint_bevel_cell(pt, list.rect.min.x, list.rect.max.x, top, list.h, ppp,
                              active ? list.pal.list_row_current : list.pal.list_row_selected);
  }
  // One physical pixel high at any scale: at 2 pixels per point it is half a point.
  pt.rect_filled(ui::ScreenRect{{list.rect.min.x, bottom - 1 / ppp}, {list.rect.max.x, bottom}}, {},
                 list.pal.row_separator);
  const float indent = depth_step * static_cast<float>(row.depth);
  const float icon_x = list.rect.min.x + icon_centre_x + indent;
  paint_kind_icon(list, pt, row, {icon_x, (top + bottom) / 2});
  const ui::Color text_colour = active ? list.pal.list_text_current : list.pal.list_text;
  const float name_x = list.rect.min.x + name_start_x + indent;
  std::optional<ui::Response> fold;
  if (row.kind == core::LayerKind::Folder) fold = fold_box(list, row, top, bottom);
  // The field replaces the whole name area, so a row being renamed cannot be selected, dragged or
  // opened for its menu, while its toggles and fold box keep working.
  if (list.rename && list.rename->first == row.id) {
    rename_field(list, row, name_x, top, bottom);
  } else {
    name_area(list, row, i, name_x, icon_x, top, bottom, text_colour);
  }
  toggles(list, row, top, bottom, text_colour);
  if (fold) fold_triangle(list, row, *fold, text_colour);
}

// Dragging

void layer_drag(List& list) {
  // Drags of other kinds share this storage; they are left untouched for whoever handles them.
  const std::optional<doc::TimelineDrag> drag = doc::timeline_drag_get();
  const auto* d = drag ? std::get_if<doc::drag::LayerDrag>(&*drag) : nullptr;
  if (d == nullptr) return;
  ui::Context& ctx = list.fc.ui;
  const core::LayerId dragged = d->layer;
  // Without a pointer position the last stored target stays in force.
  std::uint64_t t = d->target_row;
  if (const std::optional<ui::Vec2> p = ctx.pointer_pos()) {
    // With the list at y 100, rows of 24 and `first` 3, a pointer at y 150 gives floor(50 / 24) =
    // 2 and so row 5. A pointer above the list counts as the top visible row.
    const double step = std::max(std::floor((p->y - list.rect.min.y) / list.h), 0.0f);
    const auto last = static_cast<double>(list.rows.empty() ? 0 : list.rows.size() - 1);
    // Below the last entry the target stops at that entry; an empty list gives 0, which the
    // release check rejects.
    t = static_cast<std::uint64_t>(std::min(static_cast<double>(list.first) + step, last));
    doc::timeline_drag_set(doc::drag::LayerDrag{dragged, t});
    const float y =
        list.rect.min.y + (static_cast<float>(t) - static_cast<float>(list.first)) * list.h;
    const ui::Painter pt = ui::Painter::current(ctx).with_clip_rect(list.rect);
    // A folder or mask other than the dragged layer gets a frame around its row; any other target
    // gets a line along its upper edge.
    const bool into = t < list.rows.size() && list.rows[t].id != dragged &&
                      (list.rows[t].kind == core::LayerKind::Folder ||
                       list.rows[t].role == core::LayerRole::Mask);
    if (into) {
      pt.rect_stroke(ui::ScreenRect{{list.rect.min.x, y}, {list.rect.max.x, y + list.h}}, {},
                     ui::Stroke{drop_line_width, list.pal.list_drop_line}, ui::StrokeKind::Inside);
    } else {
      // Filled rather than stroked: the toolkit puts a line's centre half a point below its
      // ends, which suits 1-point lines and would smear this one over three pixel rows.
      pt.rect_filled(ui::ScreenRect{{list.rect.min.x, y - drop_line_width / 2},
                                    {list.rect.max.x, y + drop_line_width / 2}},
                     {}, list.pal.list_drop_line);
    }
  }
  if (!feature::primary_released_in_frame(ctx)) return;
  // Read again because the stored target may have been updated above, whereas `d` still points
  // into the earlier copy.
  const std::optional<doc::TimelineDrag> now = doc::timeline_drag_get();
  // Cleared before the checks, so a drop that is refused below still ends the drag.
  doc::timeline_drag_set(std::nullopt);
  const auto* last = now ? std::get_if<doc::drag::LayerDrag>(&*now) : nullptr;
  if (last == nullptr || last->target_row >= list.rows.size()) return;
  const auto own = std::find_if(list.rows.begin(), list.rows.end(),
                                [&](const prefs::ClassicLayerEntry& r) { return r.id == dragged; });
  // Dropping a layer on its own row is no move.
  if (own != list.rows.end() &&
      static_cast<std::uint64_t>(own - list.rows.begin()) == last->target_row)
    return;
  const prefs::ClassicLayerEntry& onto = list.rows[last->target_row];
  // The target is recorded by id, kind and role, not by row index, so it does not depend on the
  // row order when the queue runs.
  list.actions.emplace_back(
      layer_action::MoveLayer{dragged, doc::LayerDropTarget{onto.id, onto.kind, onto.role}});
}

// Carrying out the actions

void run_actions(List& list) {
  const feature::FeatureContext& fc = list.fc;
  feature::Outbox& out = fc.out;
  const doc::DocSession& s = *fc.session;
  const core::TimelineRef tl = s.edit_context;
  const core::LayerList& layers = list.layers;
  // Folding is view state: it is changed in place and produces no document command.
  auto& folded = list.state.collapsed_folders;
  // Actions run in the order they were queued, and some are moved from, so the queue can be run
  // only once. The chain has no final branch: a new action type without one of its own would
  // compile and do nothing.
  for (LayerListAction& a : list.actions) {
    std::visit(
        [&](auto& act) {
          using A = std::remove_cvref_t<decltype(act)>;
          using namespace layer_action;
          if constexpr (std::is_same_v<A, Select>) {
            out.select_layer(act.layer);
          } else if constexpr (std::is_same_v<A, MakeActive>) {
            out.select_frames(doc::FramePick{.active_layer = act.layer});
          } else if constexpr (std::is_same_v<A, BeginRename> ||
                               std::is_same_v<A, KeepRenameText>) {
            // Starting and continuing a rename are the same request: the session's pending name
            // becomes this layer and text.
            out.set_layer_rename(std::pair{act.layer, std::move(act.text)});
          } else if constexpr (std::is_same_v<A, EndRename>) {
            out.set_layer_rename(std::nullopt);
          } else if constexpr (std::is_same_v<A, Apply>) {
            out.apply(std::move(act.command));
          } else if constexpr (std::is_same_v<A, ToggleFold>) {
            // `erase` returns how many ids it removed; zero means the folder was open, so it is
            // added as collapsed.
            if (!folded.erase(act.folder)) folded.insert(act.folder);
          } else if constexpr (std::is_same_v<A, SetFoldsCollapsed>) {
            for (const core::LayerId id : act.folders) {
              if (act.collapsed) {
                folded.insert(id);
              } else {
                folded.erase(id);
              }
            }
          } else if constexpr (std::is_same_v<A, SetAllFoldsCollapsed>) {
            // Expanding everything just empties the set, while collapsing has to look up the
            // folders of this timeline.
            if (!act.collapsed) {
              folded.clear();
            } else {
              for (const core::LayerId id : doc::folder_layer_ids(layers)) folded.insert(id);
            }
          } else if constexpr (std::is_same_v<A, SetOthers>) {
            if (auto batch = set_others_batch(layers, tl, act.layer, act.mode))
              out.apply(std::move(*batch));
          } else if constexpr (std::is_same_v<A, MakeMask>) {
            out.apply(mask_layer_batch(s.history.document(), tl, act.layer));
          } else if constexpr (std::is_same_v<A, SetMaskLocked>) {
            out.apply(mask_locked_batch(layers, tl, act.mask, act.locked));
          } else if constexpr (std::is_same_v<A, DeleteLayers>) {
            out.apply(delete_layers_batch(act.layers, tl));
          } else if constexpr (std::is_same_v<A, DuplicateLayers>) {
            out.apply(duplicate_layers_batch(act.layers, tl));
          } else if constexpr (std::is_same_v<A, InsertLayer>) {
            out.add_layer_at(act.anchor, act.kind, true);
          } else if constexpr (std::is_same_v<A, MoveLayer>) {
            // The helper may find no move to make for this target, in which case nothing is
            // applied.
            if (auto c = doc::move_layer_command(layers, tl, act.dragged, act.target))
              out.apply(std::move(*c));
          } else if constexpr (std::is_same_v<A, OpenLayerProperties>) {
            // The action carries only an id, so the layer is looked up now; if it is gone, no
            // window opens.
            if (const core::Layer* l = doc::layer_by_id(layers, act.layer))
              open_layer_properties(fc.ui, s, *l);
          }
        },
        a);
  }
}

}  // namespace

// The list

void classic_timeline_layers(const feature::FeatureContext& fc, doc::TimelineState& state,
                             ui::ScreenRect rect, const ClassicTimelineRows& model,
                             const ClassicTimelinePalette& palette) {
  // The helpers use the session without checking it, so nothing may run past this point without
  // one.
  if (fc.session == nullptr || fc.prefs == nullptr || rect.height() <= 0) return;
  ui::Context& ctx = fc.ui;
  const doc::DocSession& s = *fc.session;
  const core::LayerList& layers = s.current_timeline();
  const ui::Painter pt = ui::Painter::current(ctx).with_clip_rect(rect);
  pt.rect_filled(rect, {}, palette.grid_empty);

  // Only the leading references and the rectangle are set here; the remaining members are filled
  // below and must be ready before the first row is drawn.
  List list{fc, state, palette, rect, layers};
  list.h = classic_row_height(fc.prefs->classic_layer_height);
  prefs::classic_layer_entries(model.rows, layers, list.rows);
  // Scrolling is stored in points but shown in whole rows: 60 points at a height of 24 gives
  // floor(2.5) = 2, and row 2 starts exactly at the top edge. The single-layer view ignores the
  // stored scroll.
  const float first = model.single_layer ? 0.0f : std::floor(state.row_scroll / list.h);
  list.first = first > 0 ? static_cast<std::size_t>(first) : 0;
  // Rounded up so that a partly visible last row counts: a height of 100 with rows of 24 gives 5.
  const auto visible = static_cast<std::size_t>(std::max(0.0f, std::ceil(rect.height() / list.h)));
  if (s.frame_selection) list.selected = s.frame_selection->layers;
  list.rename = s.pending_rename;
  list.has_folder = !doc::folder_layer_ids(layers).empty();
  list.icon = palette.list_outline;
  const bool no_icon = list.icon.r == 0 && list.icon.g == 0 && list.icon.b == 0 && list.icon.a == 0;
  // An icon colour with all four channels zero also gets a stroke width of zero.
  list.icon_stroke = no_icon ? 0.0f : 1.3f;
  // Moves a channel 45% of the way to 255 and rounds: 0 becomes 115, 100 becomes 170, and 255
  // stays 255 through the cap. Alpha goes through the same formula, so premultiplied channels
  // never end up above it.
  const auto light = [](std::uint8_t c) {
    return static_cast<std::uint8_t>(
        std::min(255.0f, static_cast<float>(c) * 0.55f + 114.75f + 0.5f));
  };
  list.icon_light = ui::Color::from_premultiplied(light(list.icon.r), light(list.icon.g),
                                                  light(list.icon.b), light(list.icon.a));

  if (!model.single_layer) {
    const std::optional<ui::Vec2> pointer = ctx.pointer_pos();
    const std::optional<ui::AreaLayer> over =
        pointer ? ctx.areas().layer_at(*pointer) : std::nullopt;
    // The wheel counts only when the pointer is over the list and no other interface layer, such
    // as an open menu, lies on top there.
    if (pointer && rect.contains(*pointer) && (!over || *over == ui::current_layer(ctx))) {
      float dy = 0;
      for (const ui::Event& e : ctx.input().events) {
        if (const auto* d = std::get_if<ui::ScrollEvent>(&e)) dy += d->delta.y;
      }
      if (dy != 0) {
        const float most = classic_row_scroll_limit(list.rows.size(), list.h, rect.height());
        // A positive wheel delta scrolls back towards the first row. `first` was computed earlier,
        // so the new position shows from the next frame: 48 with a delta of -24 becomes 72, if the
        // limit allows it.
        state.row_scroll = std::min(most, std::max(state.row_scroll - dy, 0.0f));
      }
    }
  }

  // Allows one row more than fits; the check on `top` ends the loop once a row would start below
  // the list.
  for (std::size_t i = list.first, n = 0; i < list.rows.size() && n <= visible; ++i, ++n) {
    const float top = rect.min.y + static_cast<float>(i - list.first) * list.h;
    if (top >= rect.max.y) break;
    draw_row(list, i, top);
  }
  // Runs after the rows so that the drop mark is painted over them and a drag begun in this frame
  // is already known.
  layer_drag(list);
  if (list.rename && !list.rename_drawn) {
    // Its field left the view (scrolled, folded or filtered away): the typed name is committed.
    const auto& [id, typed] = *list.rename;
    list.actions.emplace_back(layer_action::EndRename{});
    // Sent to the outbox directly with its notice, ahead of the queued end of the rename, which
    // runs with the other actions.
    if (auto c = doc::layer_rename_command(layers, s.edit_context, id, typed)) {
      const core::Layer* l = doc::layer_by_id(layers, id);
      fc.out.apply_then(std::move(*c), std::nullopt,
                        doc::rename_out_of_view_notice(l->name, typed));
    }
  }
  run_actions(list);
}

}  // namespace kinu::app::timeline_classic
