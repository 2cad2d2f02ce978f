// The Classic timeline panel: its regions, the column heads, the rails and the hosted window.
#include "timeline_classic/panel.hpp"

#include <algorithm>

#include "classic/chrome.hpp"
#include "doc/timeline_rows.hpp"
#include "feature/outbox.hpp"
#include "icons/timeline_icons.hpp"
#include "timeline_classic/grid.hpp"
#include "timeline_classic/header.hpp"
#include "timeline_classic/layer_props.hpp"
#include "timeline_classic/layers.hpp"
#include "timeline_classic/metrics.hpp"
#include "timeline_classic/palette.hpp"
#include "ui/access.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"

namespace kinu::app::timeline_classic {
namespace {

// Lays out and runs the whole panel on each pass. classic_timeline computes one layout and one row
// model and hands them to the header, the layer list, the grid and the rails, so that the regions
// agree on edges and rows. Document edits and selection changes go out through fc.out, scroll
// offsets are written to the shared timeline state, and the Single Layer View switch lives in the
// interface's memory. Order matters twice: the column heads run before the rows are chosen, and
// later painting covers earlier painting.
constexpr float head_back = 26.4f;

// The session id is part of the key, so every session keeps its own switch. Reading and writing
// both go through this function and must share the key.
ui::Id single_layer_id(const std::string& session_id) {
  return ui::make_id("classic_tl_single_layer").with(session_id);
}

// Needs a non-null fc.session, which classic_timeline has checked. The view button is placed from
// the strip's left end, the other heads from list_right, so those stay at the column boundary when
// the list's width changes.
void column_heads(const feature::FeatureContext& fc, const ClassicTimelineLayout& L,
                  const ClassicTimelinePalette& pal) {
  ui::Context& ctx = fc.ui;
  const doc::DocSession& s = *fc.session;
  const ui::Painter pt = ui::Painter::current(ctx).with_clip_rect(L.strip);
  const ui::ScreenRect clip = pt.clip_rect();
  const ui::ScreenRect& strip = L.strip;
  pt.rect_filled(strip, {}, pal.ruler_bg);
  pt.rect_filled(ui::ScreenRect{{strip.min.x, strip.max.y - 1.6f}, strip.max}, {}, pal.ruler_line);
  const HeaderButtonLook look = header_button_look(ctx.dark_theme());
  const float x0 = strip.min.x;
  const float lr = L.list_right;
  const float top = strip.min.y;
  const float bottom = strip.max.y;

  // Single Layer View.
  const bool single = single_layer_view(ctx, s.session_id);
  const ui::ScreenRect view_area{{x0 + 4, top + 1}, {x0 + 28, bottom - 1}};
  // Hit areas are cut to the strip's clip, so in a panel too low for the full strip the part that
  // isn't drawn takes no clicks.
  const ui::Response view = ui::interact(ctx, view_area.intersect(clip),
                                         ui::make_id("classic_tl_layer_view"), ui::Sense::clicks());
  const ui::ScreenRect view_back =
      ui::ScreenRect::from_center_size(view_area.center(), {head_back, head_back});
  if (single) {
    pt.rect_filled(view_back, ui::Rounding::same(3), look.on);
  } else if (view.hovered) {
    pt.rect_filled(view_back, ui::Rounding::same(3), look.hover);
  }
  icons::paint_timeline_icon(pt,
                             ui::ScreenRect::from_center_size(view_area.center(), {13.5f, 13.5f}),
                             icons::TimelineIcon::LayerView, single ? look.on_glyph : look.glyph);
  widgets::widget_info_toggle_button(ctx, view, "Single Layer View", single);
  widgets::hover_text(ctx, view, single ? single_layer_on_hover : single_layer_off_hover);
  // The button was painted with the old value, but classic_timeline reads the switch again after
  // this function, so the rows follow the click in the same pass.
  if (view.clicked) ctx.memory().insert(single_layer_id(s.session_id), !single);

  // Highlight Layers: not offered yet, only explained.
  const ui::ScreenRect hl{{lr - 117, top}, {lr - 91, bottom}};
  const ui::Response highlight = ui::interact(
      ctx, hl.intersect(clip), ui::make_id("classic_tl_hdr_highlight"), ui::Sense::hover());
  icons::paint_timeline_icon(pt, ui::ScreenRect::from_center_size(hl.center(), {16, 16}),
                             icons::TimelineIcon::Highlight, ctx.style().visuals.weak_text_color());
  ui::describe(ctx.access(), highlight, [] {
    return ui::WidgetInfo{ui::Role::Button, false, "Highlight Layers", std::nullopt, std::nullopt};
  });
  widgets::hover_text(ctx, highlight, highlight_hover);

  // The three "all layers" heads.
  const core::LayerList& layers = s.current_timeline();
  const AllLayersState all = all_layers_state(layers);
  // The eye's state is the reverse of the other two: it is on when at least one non-audio layer is
  // hidden. column_head_batch works from all_visible itself, so this inversion affects only what
  // is reported for the button.
  const struct {
    ColumnHead head;
    float from;
    const char* name;
    bool state;
  } heads[] = {{ColumnHead::Outlines, 91, "Show All Layers as Outlines", all.all_outlined},
               {ColumnHead::ShowHide, 65, "Show or Hide All Layers", !all.all_visible},
               {ColumnHead::Lock, 39, "Lock or Unlock All Layers", all.all_locked}};
  const ui::Color glyph = look.glyph;
  // k is part of the widget id, so reordering the table changes the ids as well.
  for (std::uint64_t k = 0; k < 3; ++k) {
    const auto& h = heads[k];
    // Each head is 26 wide and the next begins where it ends. With lr at 309 they span 218 to 244,
    // 244 to 270 and 270 to 296.
    const ui::ScreenRect area{{lr - h.from, top}, {lr - h.from + 26, bottom}};
    const ui::Response r = ui::interact(ctx, area.intersect(clip),
                                        ui::make_id("classic_tl_hdr").with(k), ui::Sense::clicks());
    if (r.hovered) {
      pt.rect_filled(ui::ScreenRect::from_center_size(area.center(), {head_back, head_back}),
                     ui::Rounding::same(3), look.hover);
    }
    const ui::ScreenRect icon = ui::ScreenRect::from_center_size(area.center(), {16, 16});
    if (h.head == ColumnHead::Outlines)
      icons::paint_timeline_icon(pt, icon, icons::TimelineIcon::Outline, glyph);
    if (h.head == ColumnHead::ShowHide) {
      icons::paint_timeline_icon(pt, icon, icons::TimelineIcon::Eye, glyph);
      // The slash is drawn in both cases; its colour alone tells that some layer is hidden.
      icons::paint_timeline_icon(pt, icon, icons::TimelineIcon::Slash,
                                 all.all_visible ? glyph : pal.warning_mark);
    }
    if (h.head == ColumnHead::Lock)
      icons::paint_timeline_icon(pt, icon, icons::TimelineIcon::Lock, glyph);
    widgets::widget_info_toggle_button(ctx, r, h.name, h.state);
    widgets::hover_text(ctx, r, h.name);
    if (r.clicked) fc.out.apply(column_head_batch(layers, s.edit_context, h.head));
  }
}

// The horizontal rail works in frames and the vertical one in points, matching the units of
// frame_scroll and row_scroll. Each offset is written back only when its rail reports a change,
// and is kept from going below 0.
void rails(const feature::FeatureContext& fc, doc::TimelineState& state,
           const ClassicTimelineLayout& L, ui::ScreenRect R, const ClassicTimelineRows& rows,
           float strip_bottom) {
  ui::Context& ctx = fc.ui;
  const float fw = classic_frame_width(fc.prefs->classic_frame_width);
  const float visible = (L.content_right - L.list_right) / fw;
  const float total = frame_rail_total(fc.session->current_timeline(), state.frame_scroll, visible);
  const classic::RailResult h = classic::classic_scroll_rail(
      ctx, ui::ScreenRect{{L.list_right, L.content_bottom}, {L.content_right, R.max.y}},
      "Scroll Frames", false, state.frame_scroll, visible, total);
  if (h.changed) state.frame_scroll = std::max(0.0f, h.offset);
  const float row_height = classic_row_height(fc.prefs->classic_layer_height);
  const float rows_height = static_cast<float>(rows.rows.size()) * row_height;
  const float room = L.content_bottom - strip_bottom;
  // When the rows fit, or a single one is shown, the vertical rail is left out and row_scroll
  // stays as it was.
  if (rows_height <= room || rows.single_layer) return;
  // The rail reaches as far as the wheel: to the whole row that shows the last one in full.
  const float content = room + classic_row_scroll_limit(rows.rows.size(), row_height, room);
  const classic::RailResult v = classic::classic_scroll_rail(
      ctx, ui::ScreenRect{{L.content_right, strip_bottom}, {R.max.x, L.content_bottom}},
      "Scroll Layers", true, state.row_scroll, room, content);
  if (v.changed) state.row_scroll = std::max(0.0f, v.offset);
}

}  // namespace

bool single_layer_view(ui::Context& ctx, const std::string& session_id) {
  return ctx.memory().get<bool>(single_layer_id(session_id)).value_or(false);
}

void classic_timeline(const feature::FeatureContext& fc, doc::TimelineState& state,
                      ui::ScreenRect R) {
  // Must come first: the session and the preferences are dereferenced without further checks
  // below, in rails too.
  if (fc.workspace != prefs::WorkspaceKind::Classic || fc.session == nullptr || fc.prefs == nullptr)
    return;
  ui::Context& ctx = fc.ui;
  const doc::DocSession& s = *fc.session;
  const ClassicTimelinePalette& pal = classic_timeline_palette(ctx.dark_theme());
  const ClassicTimelineLayout L = classic_timeline_layout(R, ctx.pixels_per_point());

  // The list width is measured from the snapped edge, the same value the layout used to decide
  // between one and two header rows.
  classic_timeline_header(fc, L.header, L.list_right - R.min.x, pal);
  if (L.has_strip) column_heads(fc, L, pal);

  const ClassicTimelineRows rows =
      classic_timeline_rows(s, state.collapsed_folders, single_layer_view(ctx, s.session_id));
  // Tests rows.single_layer and not the switch: if the current layer wasn't found, the full rows
  // are shown and the selection is left alone.
  if (rows.single_layer && s.frame_selection) {
    const auto kept = pruned_frame_selection(s.frame_selection,
                                             doc::row_layer_ids(rows.rows, s.current_timeline()));
    // A pick is sent only if pruning removed something, otherwise one would go out on every pass.
    // With layers A and B selected and A current, the pick keeps A; once that is applied, the
    // lists are equal and nothing more is sent.
    if (!kept || kept->layers != s.frame_selection->layers) {
      doc::FramePick pick;
      pick.selection = kept;
      // Tells an emptied selection apart from a pick that carries one.
      pick.clear_selection = !kept;
      fc.out.select_frames(std::move(pick));
    }
  }
  classic_timeline_layers(fc, state, L.list, rows, pal);
  const ui::Painter pt = ui::Painter::current(ctx);
  // Painted after the list so that it lies over the list's right edge, and over the full panel
  // height, header included.
  pt.rect_filled(ui::ScreenRect{{L.list_right - 1.6f, R.min.y}, {L.list_right, R.max.y}}, {},
                 pal.ruler_line);

  if (L.has_grid) {
    // Taken from the laid-out strip and not from strip_height, because snapping or a low panel can
    // change it (69 − 36 = 33 at scale 1). The grid's rows thus start level with the list's.
    const float ruler = L.strip.max.y - L.header.max.y;
    classic_timeline_grid(fc, state, L.grid, ruler, rows, pal);
    const float hb = L.header.max.y;
    // The grid ends at content_right and the vertical rail starts below the ruler, so the corner
    // above the rail is filled here, with the ruler's lines carried through to the panel's edge.
    pt.rect_filled(ui::ScreenRect{{L.content_right, hb}, {R.max.x, L.strip.max.y}}, {},
                   pal.ruler_bg);
    pt.rect_filled(ui::ScreenRect{{L.content_right, hb + 13.6f}, {R.max.x, hb + 15.2f}}, {},
                   pal.ruler_line);
    pt.rect_filled(
        ui::ScreenRect{{L.content_right, L.strip.max.y - 1.6f}, {R.max.x, L.strip.max.y}}, {},
        pal.ruler_line);
    // Runs after the list and grid, so an offset dragged here reaches them on the next pass.
    rails(fc, state, L, R, rows, L.strip.max.y);
  }
  // Outside the has_grid block, so the window is still hosted when the panel is too small for a
  // grid.
  host_layer_properties(fc);
}

}  // namespace kinu::app::timeline_classic
