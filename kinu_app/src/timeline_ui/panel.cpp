// The Modern Timeline panel and its layer list.
//
// Sections: metrics and colours · one row · after the rows · the button strip · the panel.
#include "timeline_ui/panel.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "classic/menus.hpp"
#include "doc/layer_ops.hpp"
#include "feature/grid_input.hpp"
#include "doc/timeline_drag.hpp"
#include "doc/timeline_rows.hpp"
#include "feature/outbox.hpp"
#include "icons/layer_icons.hpp"
#include "icons/timeline_icons.hpp"
#include "timeline_ui/grid.hpp"
#include "timeline_ui/menus.hpp"
#include "timeline_ui/transport.hpp"
#include "ui/areas.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "ui/text_edit.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::timeline_ui {
namespace {

// Metrics and colours

constexpr float header_height = 18;
// Has to equal the grid's row height, as the header has to equal its ruler's height (22 and 18):
// list and grid are laid out separately, and their rows line up only through these numbers.
constexpr float row_height = 22;
constexpr float toggle_side = 18;
// Clears the three toggles: the last starts at 4 + 2 * 20 = 44 and is 18 wide, so it ends at 62, 4
// points before the names.
constexpr float name_left = 66;
constexpr float depth_indent = 12;
constexpr float header_text_size = 11;
constexpr float name_text_size = 13;
constexpr ui::Color drop_line = ui::Color::from_rgb(47, 143, 255);
constexpr float drop_line_width = 2;
constexpr float strip_spacing = 3;
constexpr ui::Vec2 delete_button_size{18, 18};

// The pictograph in front of a layer's name, and the icon painted in its place where the fonts
// have no glyph for it (beyond their 16-bit ranges).
struct LayerMark {
  // Null for a folder, which shows its name without a mark.
  const char* text = nullptr;
  std::optional<icons::LayerIcon> icon;
};
LayerMark layer_mark(const doc::TimelineRow& row) {
  // The role is looked at before the kind, so a paint layer used as a mask shows the mask's mark.
  if (row.role == core::LayerRole::Mask) return {"\U0001F3AD", icons::LayerIcon::Mask};
  if (row.role == core::LayerRole::Guide) return {"\U0001F4D0", icons::LayerIcon::Guide};
  switch (row.kind) {
    case core::LayerKind::Normal: return {"\u270F", std::nullopt};
    case core::LayerKind::Raster: return {"\U0001F3A8", icons::LayerIcon::Paint};
    case core::LayerKind::Audio: return {"\U0001F50A", icons::LayerIcon::Sound};
    case core::LayerKind::Camera: return {"\U0001F3A5", icons::LayerIcon::Camera};
    case core::LayerKind::Folder: break;
  }
  return {};
}

// What the rows of one frame decide; carried out after the rows, in the panel's order.
struct ListFrame {
  // Applied last, in the order they were added: those of the rows from top to bottom, then that of
  // a drop.
  std::vector<core::Command> queued;
  std::optional<core::LayerId> clicked;
  // Comes from a double click or from the row menu.
  std::optional<std::pair<core::LayerId, std::string>> start_rename;
  std::optional<core::LayerId> fold_toggle;
  // Stays false when the row being renamed was not drawn, which tells `after_rows` to commit the
  // typed name.
  bool rename_drawn = false;
  bool rename_ended = false;  // the field ended the rename in this frame
  // Set only when the text changed in this frame, so the session can hold it for the next one.
  std::optional<std::pair<core::LayerId, std::string>> rename_typed;
};

// Lives for one call of the panel. It refers to the session's layers and the panel's state, so the
// row functions only note their decisions in `frame`, and `after_rows` carries them out once no
// row is left to draw.
struct List {
  const feature::FeatureContext& fc;
  doc::TimelineState& state;
  ui::ScreenRect L;
  const core::LayerList& layers;
  std::vector<doc::TimelineRow> rows;
  // Index of the topmost drawn row; every y position in the list is counted from it.
  std::size_t first = 0;
  ListFrame frame;
};

// One row

void toggles(List& list, const doc::TimelineRow& row, float y0) {
  ui::Context& ctx = list.fc.ui;
  const ui::Painter p = ui::Painter::current(ctx).with_clip_rect(list.L);
  const core::TimelineRef tl = list.fc.session->edit_context;
  const ui::Color text = ctx.style().visuals.text_color();
  // The order of the entries is tied to `k` below: 0 is visibility, 1 the lock, 2 the outline.
  // Moving an entry means changing the three assignments and the colour test too.
  const struct {
    const char* hover;
    icons::TimelineGlyph glyph;
    bool on;
  } t[] = {
      {"Show/hide layer", row.visible ? icons::TimelineGlyph::Eye : icons::TimelineGlyph::Hidden,
       row.visible},
      {"Lock/unlock layer (locks stage editing; timeline edits stay allowed)",
       row.locked ? icons::TimelineGlyph::Locked : icons::TimelineGlyph::Unlocked, row.locked},
      {"Show layer content as outlines",
       row.outline ? icons::TimelineGlyph::OutlineOn : icons::TimelineGlyph::OutlineOff,
       row.outline},
  };
  for (std::uint64_t k = 0; k < 3; ++k) {
    // The boxes start 4, 24 and 44 points from the list's edge and stand 2 points inside the
    // 22-point row.
    const ui::ScreenRect box = ui::ScreenRect::from_min_size(
        {list.L.min.x + 4 + 20 * static_cast<float>(k), y0 + 2}, {toggle_side, toggle_side});
    // Built from the layer's id, not the row's index, so a press stays with its layer when rows
    // scroll or move.
    const ui::Response r =
        ui::interact(ctx, box, ui::make_id("ltog").with(row.id.value).with(k), ui::Sense::clicks());
    // The outline toggle is shown in the layer's own colour, the other two in the text colour.
    const ui::Color colour =
        k == 2 ? ui::Color::from_rgb(row.color.r, row.color.g, row.color.b) : text;
    icons::paint_timeline_glyph(p, box, t[k].glyph, colour);
    widgets::widget_info_toggle_button(ctx, r, t[k].hover, t[k].on);
    widgets::hover_text(ctx, r, t[k].hover);
    if (!r.clicked) continue;
    // Only the clicked property is filled in; the others stay empty in the command.
    core::Command::LayerSetProps c{tl, row.id, {}, {}, {}, {}, {}, {}};
    if (k == 0) c.visible = !row.visible;
    if (k == 1) c.locked = !row.locked;
    if (k == 2) c.outline = !row.outline;
    list.frame.queued.emplace_back(std::move(c));
  }
}

// Notes the click in `fold_toggle` rather than folding at once, since the rows being drawn were
// collected from the same set of folded folders.
void fold_triangle(List& list, const doc::TimelineRow& row, float x, float y0) {
  ui::Context& ctx = list.fc.ui;
  const ui::ScreenRect box = ui::ScreenRect::from_min_size({x, y0 + 4}, {14, 14});
  const ui::Response r =
      ui::interact(ctx, box, ui::make_id("fold").with(row.id.value), ui::Sense::clicks());
  const bool collapsed = list.state.collapsed_folders.contains(row.id);
  const char* hover = collapsed ? "Expand folder" : "Collapse folder";
  widgets::widget_info_toggle_button(ctx, r, hover, !collapsed);
  widgets::hover_text(ctx, r, hover);
  const ui::Painter p = ui::Painter::current(ctx).with_clip_rect(list.L);
  const ui::Vec2 c = box.center();
  const ui::Color text = ctx.style().visuals.text_color();
  // Points right while folded and down while open.
  if (collapsed) {
    const ui::Vec2 tri[] = {{c.x - 2, c.y - 4}, {c.x + 3, c.y}, {c.x - 2, c.y + 4}};
    p.polygon(tri, text, {});
  } else {
    const ui::Vec2 tri[] = {{c.x - 4, c.y - 2}, {c.x + 4, c.y - 2}, {c.x, c.y + 3}};
    p.polygon(tri, text, {});
  }
  if (r.clicked) list.frame.fold_toggle = row.id;
  // The folder's colour at 80 % opacity: its channels × 0.8 are the premultiplied form.
  const auto chip = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * 0.8)); };
  // 204 is 80 % of 255, in step with the channels: a channel of 200 becomes 160. The chip ends 28
  // points after x, inside the 30 points that `draw_row` sets aside.
  p.rect_filled(
      ui::ScreenRect{{x + 16, y0 + 5}, {x + 28, y0 + 14}}, ui::Rounding::same(1),
      ui::Color::from_premultiplied(chip(row.color.r), chip(row.color.g), chip(row.color.b), 204));
}

// The typed text lives in the session between frames. A copy is edited here, and the frame ends in
// one of four ways: cancelled, committed, changed or as it was.
void rename_field(List& list, const doc::TimelineRow& row, const std::string& typed, float x,
                  float y0, float y1) {
  ui::Context& ctx = list.fc.ui;
  // Set before any return, so a rename that ends in this frame is not also taken for one that left
  // the view.
  list.frame.rename_drawn = true;
  std::string text = typed;
  const ui::Id id = ui::make_id("lrename").with(row.id.value);
  widgets::set_cursor_screen_pos({x + 2, y0 + 2});
  ui::TextEdit edit(text, id);
  // Reaches from 2 points after x to 2 points before the list's right edge, and leaves 2 points
  // above and below: 18 points in a 22-point row.
  edit.min_size = {list.L.max.x - 2 - (x + 2), y1 - 2 - (y0 + 2)};
  edit.desired_width = std::max(1.0f, edit.min_size.x - 8);
  edit.margin = ui::Margin::symmetric(4, 1);
  edit.fill = ctx.style().visuals.extreme_bg_color;
  // Asks for the focus only while the field lacks it, so the field can be typed into as soon as it
  // appears.
  edit.take_focus = !ui::text_edit_focused(id);
  const ui::Response r = ui::add_text_edit(ctx, edit);
  widgets::set_accessible_label(ctx, r, "Layer name");
  // Tested before the lost focus: in a frame with both, Escape must win, or the cancelled name
  // would be committed.
  if (ui::escape_pressed()) {
    list.frame.rename_ended = true;
    return;
  }
  // Leaving the field commits the name. When no command comes back nothing is queued, but the
  // rename ends all the same.
  if (r.lost_focus) {
    if (auto c =
            doc::layer_rename_command(list.layers, list.fc.session->edit_context, row.id, text)) {
      list.frame.queued.push_back(std::move(*c));
    }
    list.frame.rename_ended = true;
    return;
  }
  if (text != typed) list.frame.rename_typed = std::pair{row.id, text};
}

void layer_name(List& list, const doc::TimelineRow& row, std::size_t index, float x, float y0,
                float y1) {
  ui::Context& ctx = list.fc.ui;
  const ui::Painter p = ui::Painter::current(ctx).with_clip_rect(list.L);
  const LayerMark mark = layer_mark(row);
  // Used whole only when the mark is drawn as text; with an icon, the name alone is drawn after
  // it.
  const std::string text =
      mark.text != nullptr ? std::string(mark.text) + " " + row.name : row.name;
  const ui::FontId name_font = ui::FontId::proportional(name_text_size);
  const ui::Color colour = ctx.style().visuals.text_color();
  const ui::Vec2 at{x + 2, (y0 + y1) / 2};
  if (mark.icon) {
    // The icon takes a square of the line's height, the rest of the text follows it.
    const float side = p.text_size("M", name_font).y;
    icons::paint_layer_icon(p, ui::ScreenRect::from_min_size({at.x, at.y - side / 2}, {side, side}),
                            *mark.icon, colour);
    p.text({at.x + side, at.y}, ui::Align2::left_center(), " " + row.name, name_font, colour);
  } else {
    p.text(at, ui::Align2::left_center(), text, name_font, colour);
  }
  // Runs to the list's right edge, so the empty space after a short name also selects, drags and
  // opens the menu.
  const ui::ScreenRect area{{x, y0}, {list.L.max.x, y1}};
  const ui::Response r =
      ui::interact(ctx, area, ui::make_id("lname").with(row.id.value), ui::Sense::click_and_drag());
  // The accessible name stays the layer's name, whatever icon goes in front of it.
  widgets::widget_info_button_text(ctx, r, row.name);
  // A double click is looked at first: in a frame that reports both, the rename starts and no
  // selection is made.
  if (r.double_clicked) {
    list.frame.start_rename = std::pair{row.id, row.name};
  } else if (r.clicked) {
    list.frame.clicked = row.id;
  }
  // The drag begins with the layer's own row as its target, so a release without any movement is a
  // drop onto itself, which `layer_drop` ignores.
  if (r.drag_started && feature::drag_origin_in_rect(ctx, r, area))
    doc::timeline_drag_set(doc::drag::LayerDrag{row.id, index});
  // Stays empty unless an entry is chosen in this frame. The menu writes into it through the
  // reference, so it is read only after the menu call.
  LayerMenuOut menu_out;
  const LayerMenuRow menu_row{row.id, row.name, row.kind, row.role};
  classic::classic_context_menu(
      ctx, r, [&](ui::Context& m) { layer_row_context_menu(list.fc, m, menu_row, menu_out); });
  for (core::Command& c : menu_out.commands) list.frame.queued.push_back(std::move(c));
  // Comes after the click handling, so a rename chosen in the menu replaces one from a double
  // click.
  if (menu_out.rename) list.frame.start_rename = std::move(menu_out.rename);
}

void draw_row(List& list, std::size_t i) {
  const doc::TimelineRow& row = list.rows[i];
  const doc::DocSession& s = *list.fc.session;
  ui::Context& ctx = list.fc.ui;
  // With first row 3, row 5 starts 18 + 2 * 22 = 62 points below the list's top.
  const float y0 = list.L.min.y + header_height + static_cast<float>(i - list.first) * row_height;
  const float y1 = y0 + row_height;
  const ui::Painter p = ui::Painter::current(ctx).with_clip_rect(list.L);
  const ui::Color selection = ctx.style().visuals.selection.bg_fill;
  const bool in_frames = s.frame_selection && std::find(s.frame_selection->layers.begin(),
                                                        s.frame_selection->layers.end(),
                                                        row.id) != s.frame_selection->layers.end();
  // The active layer's stronger tint takes precedence; a layer that is also in the frame selection
  // is not tinted twice.
  if (s.active_layer_id == row.id) {
    p.rect_filled(ui::ScreenRect{{list.L.min.x, y0}, {list.L.max.x, y1}}, {},
                  selection.multiplied(0.6f));
  } else if (in_frames) {
    p.rect_filled(ui::ScreenRect{{list.L.min.x, y0}, {list.L.max.x, y1}}, {},
                  selection.multiplied(0.3f));
  }
  p.line_segment({list.L.min.x, y1}, {list.L.max.x, y1},
                 ui::Stroke{1, ctx.style().visuals.widgets.noninteractive.bg_stroke.color});
  toggles(list, row, y0);
  // Each level of nesting moves the name 12 points: at depth 2 it starts at 66 + 24 = 90.
  float x = list.L.min.x + name_left + depth_indent * static_cast<float>(row.depth);
  if (row.kind == core::LayerKind::Folder) {
    fold_triangle(list, row, x, y0);
    // Room for the folder's triangle and colour chip before its name.
    x += 30;
  }
  // The row being renamed has no name area, so clicks, drags and the row menu do not compete with
  // the text field.
  if (s.pending_rename && s.pending_rename->first == row.id) {
    rename_field(list, row, s.pending_rename->second, x, y0, y1);
  } else {
    layer_name(list, row, i, x, y0, y1);
  }
}

// After the rows

void layer_drop(List& list) {
  const std::optional<doc::TimelineDrag> drag = doc::timeline_drag_get();
  // The drag slot is shared with the grid's clip and frame moves; those are left alone here.
  const auto* d = drag ? std::get_if<doc::drag::LayerDrag>(&*drag) : nullptr;
  ui::Context& ctx = list.fc.ui;
  if (d == nullptr) return;
  const bool released = feature::primary_released_in_frame(ctx);
  const std::optional<ui::Vec2> at = ctx.pointer_pos();
  // The test for no rows also guards the size minus 1 below, which would wrap round on an empty
  // list.
  if (!at || list.rows.empty()) {
    // Released outside the window: the drag ends without a move.
    if (released) doc::timeline_drag_set(std::nullopt);
    return;
  }
  // Rounds down, so a pointer 5 points above the first row gives -1 and not 0. 50 points below the
  // header gives 2.
  const double raw = std::floor((at->y - list.L.min.y - header_height) / row_height);
  const auto last = static_cast<double>(list.rows.size() - 1);
  // Above or below the list the target is held to the first or last row: with first row 3, a raw
  // value of 2 gives row 5, and one of -9 gives row 0.
  const auto target =
      static_cast<std::uint64_t>(std::clamp(static_cast<double>(list.first) + raw, 0.0, last));
  const core::LayerId dragged = d->layer;
  // Stored on every frame of the drag, so the shared drag carries the latest target.
  doc::timeline_drag_set(doc::drag::LayerDrag{dragged, target});
  // Both indexes become floats before the subtraction: the target can lie above the first drawn
  // row, where an unsigned difference would wrap. The line marks the target row's top edge.
  const float y = list.L.min.y + header_height +
                  (static_cast<float>(target) - static_cast<float>(list.first)) * row_height;
  // Filled rather than stroked: the toolkit puts a line's centre half a point below its ends,
  // which suits 1-point lines and would smear this one over three pixel rows.
  ui::Painter::current(ctx).with_clip_rect(list.L).rect_filled(
      ui::ScreenRect{{list.L.min.x, y - drop_line_width / 2},
                     {list.L.max.x, y + drop_line_width / 2}},
      {}, drop_line);
  // Tested after the target is worked out, so the drop uses the pointer's position in the frame of
  // the release.
  if (!released) return;
  // Cleared before the checks below, so the drag ends even when the drop changes nothing.
  doc::timeline_drag_set(std::nullopt);
  const doc::TimelineRow& onto = list.rows[target];
  if (onto.id == dragged) return;
  // The row's kind and role go along with its id, so the drop can depend on what the layer lands
  // on. No command means no move.
  if (auto c = doc::move_layer_command(list.layers, list.fc.session->edit_context, dragged,
                                       doc::LayerDropTarget{onto.id, onto.kind, onto.role})) {
    list.frame.queued.push_back(std::move(*c));
  }
}

// Carries out what the rows noted, in a fixed order: the drop may still queue a command, then come
// the selection, the end or change of a rename, a new rename, the fold and last the queued
// commands.
void after_rows(List& list) {
  feature::Outbox& out = list.fc.out;
  const doc::DocSession& s = *list.fc.session;
  layer_drop(list);
  if (list.frame.clicked) out.select_layer(*list.frame.clicked);
  if (s.pending_rename && !list.frame.rename_drawn) {
    // Its field left the view (scrolled or folded away): the typed name is committed.
    const auto& [id, typed] = *s.pending_rename;
    out.set_layer_rename(std::nullopt);
    if (auto c = doc::layer_rename_command(list.layers, s.edit_context, id, typed)) {
      const core::Layer* l = doc::layer_by_id(list.layers, id);
      out.apply_then(std::move(*c), std::nullopt, doc::rename_out_of_view_notice(l->name, typed));
    }
  } else if (list.frame.rename_ended) {
    out.set_layer_rename(std::nullopt);
  } else if (list.frame.rename_typed) {
    out.set_layer_rename(std::move(list.frame.rename_typed));
  }
  // Has to follow the branches above: when one rename ends in the frame in which another starts,
  // clearing afterwards would drop the new one.
  if (list.frame.start_rename) out.set_layer_rename(std::move(list.frame.start_rename));
  if (list.frame.fold_toggle) {
    auto& folded = list.state.collapsed_folders;
    // `erase` returns how many entries it removed; 0 means the folder was open, so it is folded
    // now. The rows of this frame are already collected, for the list and the grid alike, so both
    // show the change together in the next one.
    if (!folded.erase(*list.frame.fold_toggle)) folded.insert(*list.frame.fold_toggle);
  }
  for (core::Command& c : list.frame.queued) out.apply(std::move(c));
}

// The button strip

void button_strip(const feature::FeatureContext& fc, ui::ScreenRect strip) {
  ui::Context& ctx = fc.ui;
  widgets::set_cursor_screen_pos({strip.min.x + 2, strip.min.y + 2});
  // Compact: the buttons' spacing and padding are 3 points.
  const ui::StyleScope compact(ctx, [](ui::Style& style) {
    // The style holds until the scope ends with this function; the grid drawn after the strip has
    // the normal spacing again.
    style.spacing.item_spacing.x = strip_spacing;
    style.spacing.button_padding.x = strip_spacing;
  });
  const struct {
    const char* label;
    const char* hover;
    actions::ActionId action;
  } buttons[] = {{"+ Layer", "New drawing layer", actions::ActionId::NewLayer},
                 {"+ Paint", "New paint (raster) layer", actions::ActionId::NewPaintLayer},
                 {"+ Audio", "New audio layer (main timeline)", actions::ActionId::NewAudioLayer}};
  for (const auto& b : buttons) {
    const ui::Response r = widgets::classic_dialog_button(ctx, b.label, 1, true, 0);
    widgets::hover_text(ctx, r, b.hover);
    if (r.clicked) fc.out.run_action(b.action);
    widgets::same_line();
  }
  // Kept out of the table because it adds a layer of a given kind directly instead of running an
  // action.
  const ui::Response folder = widgets::classic_dialog_button(ctx, "+ Folder", 1, true, 0);
  widgets::hover_text(ctx, folder, "New layer folder (drag layers onto it)");
  if (folder.clicked) fc.out.add_layer(core::LayerKind::Folder);
  widgets::same_line();
  // The refusal callback may be empty; Delete then counts as allowed.
  const std::optional<std::string> refusal =
      fc.action_refusal ? fc.action_refusal(actions::ActionId::DeleteLayer) : std::nullopt;
  // A small button with the bin icon (its glyph lies outside the fonts' range).
  ui::Response del;
  {
    // Only the button's area is made while disabled; the icon and the hover text follow outside
    // the scope.
    const widgets::DisabledScope disabled(refusal.has_value());
    del = ui::allocate_exact_size(ctx, delete_button_size, ui::Sense::clicks(),
                                  ui::make_id("tl_delete_layer"));
  }
  const ui::Painter bin = ui::Painter::current(ctx);
  // The button is a bare area, so its hover fill and icon are painted by hand, and a refused
  // button shows no hover fill.
  if (del.hovered && !refusal)
    bin.rect_filled(del.rect, ui::Rounding::same(2),
                    ctx.style().visuals.widgets.hovered.weak_bg_fill);
  icons::paint_timeline_icon(
      bin, ui::ScreenRect::from_center_size(del.rect.center(), {14, 14}),
      icons::TimelineIcon::DeleteLayer,
      refusal ? ctx.style().visuals.weak_text_color() : ctx.style().visuals.text_color());
  widgets::widget_info_enabled_button(
      ctx, del, "Delete the selected layer",
      refusal ? std::optional<std::string_view>(*refusal) : std::nullopt);
  if (refusal) {
    std::string text = "Delete the selected layer\n" + *refusal;
    // The reason is the button's description too, so it can be read without hovering.
    ctx.access().apply_hover_text(del.id, text);
    widgets::disabled_hover_text_string(ctx, del, std::move(text));
  } else {
    widgets::hover_text(ctx, del, "Delete the selected layer");
    // Reached only without a refusal, so a click on the greyed button runs nothing.
    if (del.clicked) fc.out.run_action(actions::ActionId::DeleteLayer);
  }
}

}  // namespace

// The panel

void timeline_panel(const feature::FeatureContext& fc, doc::TimelineState& state,
                    ui::ScreenRect region) {
  // The Classic workspace gets nothing from this panel, nor does a missing session.
  if (fc.workspace == prefs::WorkspaceKind::Classic || fc.session == nullptr) return;
  ui::Context& ctx = fc.ui;
  const doc::DocSession& s = *fc.session;

  // The transport bar, then the rest below it.
  widgets::set_cursor_screen_pos(region.min);
  timeline_transport(fc);
  // Read after the transport bar is laid out: the cursor then stands below it, wherever its height
  // ended.
  const float top = widgets::cursor_screen_pos().y;
  const ui::ScreenRect R{{region.min.x, top}, region.max};
  // A region used up by the transport bar leaves no room for the list, the strip or the grid.
  if (!R.is_positive()) return;
  // Stops above the button strip, which takes the last `layer_strip_height` points of the column.
  const ui::ScreenRect L{R.min, {R.min.x + layer_list_width, R.max.y - layer_strip_height}};

  const core::LayerList& layers = s.current_timeline();
  // The rows are collected once per frame; the list, the drop target and the grid all use this one
  // set, so a row index means the same layer in each.
  List list{
      fc,
      state,
      L,
      layers,
      doc::timeline_row_map(doc::collect_timeline_rows(layers, state.collapsed_folders), layers),
      0,
      {}};

  // The list's background and header.
  const ui::Painter p = ui::Painter::current(ctx).with_clip_rect(L);
  p.rect_filled(L, {}, ctx.style().visuals.faint_bg_color);
  p.text({L.min.x + 70, L.min.y + 2}, ui::Align2::left_top(), "Layers",
         ui::FontId::proportional(header_text_size), ctx.style().visuals.weak_text_color());

  // Scrolling by points over the list; rows start at whole rows.
  // Hover only, without an interaction area: the rows' own areas keep the pointer.
  const std::optional<ui::Vec2> pointer = ctx.pointer_pos();
  const std::optional<ui::AreaLayer> over = pointer ? ctx.areas().layer_at(*pointer) : std::nullopt;
  if (pointer && L.contains(*pointer) && (!over || *over == ui::current_layer(ctx))) {
    float dy = 0;
    for (const ui::Event& e : ctx.input().events) {
      if (const auto* d = std::get_if<ui::ScrollEvent>(&e)) dy += d->delta.y;
    }
    if (dy != 0) {
      // Rows start at whole rows, so the scroll goes on to the whole row past what is hidden: the
      // last row then shows in full above the button strip, however little of it was cut.
      const float hidden =
          static_cast<float>(list.rows.size()) * row_height - (L.height() - header_height);
      // Ten rows in a list 160 points high hide 220 - 142 = 78 points; 78 / 22 rounds up to 4
      // rows, a limit of 88. Rows that all fit give 0.
      const float most = hidden > 0 ? std::ceil(hidden / row_height) * row_height : 0.0f;
      state.row_scroll = std::min(most, std::max(0.0f, state.row_scroll - dy));
    }
  }
  // Held to the number of rows, since folding can leave the stored scroll past the end; the loop
  // then draws nothing.
  list.first = std::min(list.rows.size(),
                        static_cast<std::size_t>(std::max(0.0f, state.row_scroll) / row_height));
  for (std::size_t i = list.first; i < list.rows.size(); ++i) {
    const float y1 = L.min.y + header_height + static_cast<float>(i - list.first + 1) * row_height;
    // Stops at the first row that starts below the list's bottom edge. A row cut by that edge is
    // still drawn, and the painters clip it.
    if (y1 > L.max.y + row_height) break;
    draw_row(list, i);
  }
  // Follows the rows so that the drop line is painted over them, and so that their decisions are
  // complete.
  after_rows(list);

  button_strip(fc, ui::ScreenRect{{R.min.x, R.max.y - layer_strip_height},
                                  {R.min.x + layer_list_width, R.max.y}});

  std::vector<const core::Layer*> grid_rows;
  grid_rows.reserve(list.rows.size());
  // Same rows in the same order as the list, looked up again as layers for the grid.
  for (const doc::TimelineRow& row : list.rows)
    grid_rows.push_back(doc::layer_by_id(layers, row.id));
  // Shares `state` with the list, so both derive the same first row from `row_scroll`, and starts
  // at the same top edge.
  frame_grid(fc, state,
             ui::ScreenRect{{R.min.x + layer_list_width + grid_left_gap, R.min.y}, R.max},
             grid_rows);
}

}  // namespace kinu::app::timeline_ui
