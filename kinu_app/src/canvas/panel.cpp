// The canvas panel's pass: layout, view upkeep, pen input, and what the panel paints itself.
#include "canvas/panel.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>

#include "classic/chrome.hpp"
#include "canvas/context_menu.hpp"
#include "canvas/cursors.hpp"
#include "canvas/layout.hpp"
#include "canvas/overlays.hpp"
#include "canvas/pen_input.hpp"
#include "canvas/pointer.hpp"
#include "canvas/stage_image.hpp"
#include "canvas/tool_presses.hpp"
#include "canvas/tool_previews.hpp"
#include "canvas/view_sync.hpp"
#include "feature/outbox.hpp"
#include "ui/context.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::canvas {
namespace {

using widgets::hex;

constexpr ui::Color guide_colour = hex(0x00c4e8);
constexpr ui::Color guide_drag_colour = hex(0x6ce6ff);
constexpr ui::Color pointer_mark_colour = hex(0x2f8fff);
constexpr ui::Color white = ui::Color::white;
constexpr float hint_text_size = 12;
constexpr float label_text_size = 11;
constexpr float rotated_note_size = 10;
constexpr float ruler_number_size = 9;
constexpr float ruler_number_size_classic = 10.348837f;

struct RulerColours {
  ui::Color background, border, ticks;
};
RulerColours ruler_colours(bool dark) {
  return dark ? RulerColours{hex(0x2f2f2f), hex(0x181818), hex(0xb8b8b8)}
              : RulerColours{hex(0xe6e6e6), hex(0xa0a0a0), hex(0x3c3c3c)};
}

// The background of a text at `at`, `pad` points beyond it.
ui::ScreenRect label_back(const ui::Painter& p, ui::Vec2 at, std::string_view text, float size,
                          float pad) {
  const ui::Vec2 extent = p.text_size(text, ui::FontId::proportional(size));
  return ui::ScreenRect::from_min_size(at, extent).expand(pad);
}

// A text on a rounded background `pad` points beyond it; returns the background.
ui::ScreenRect label(const ui::Painter& p, ui::Vec2 at, std::string_view text, float size,
                     ui::Color fill, float pad, float radius) {
  const ui::ScreenRect back = label_back(p, at, text, size, pad);
  p.rect_filled(back, ui::Rounding::from_points(radius), fill);
  p.text(at, ui::Align2::left_top(), text, ui::FontId::proportional(size), white);
  return back;
}

// Step 2: a change of the ruler inset moves every document's pan so that the stage stays put.
void follow_ruler_inset(const feature::FeatureContext& fc, doc::DocView& view, float inset) {
  const ui::Id stored_id = ui::make_id("kinu_canvas_ruler_inset");
  const std::optional<float> stored = fc.ui.memory().get<float>(stored_id);
  fc.ui.memory().insert(stored_id, inset);
  if (!stored || *stored == inset) return;
  const ui::Vec2 by{*stored - inset, *stored - inset};
  fc.out.shift_views(by);
  view.pan += by;
}

void paint_guides(const feature::FeatureContext& fc, const tools::ToolState& tools,
                  const doc::DocView& view, ui::ScreenRect area, const ui::Painter& p, bool show) {
  const doc::DocSession& s = *fc.session;
  if (!s.edit_context.is_root()) return;
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const ui::Vec2 c :
       {area.min, ui::Vec2{area.max.x, area.min.y}, area.max, ui::Vec2{area.min.x, area.max.y}}) {
    const core::Pt q = doc::screen_to_stage(view, area.min, c);
    left = std::min(left, q.x);
    top = std::min(top, q.y);
    right = std::max(right, q.x);
    bottom = std::max(bottom, q.y);
  }
  const auto line = [&](core::GuideAxis axis, double pos, ui::Stroke stroke) {
    const bool across = axis == core::GuideAxis::Horizontal;
    const core::Pt a = across ? core::Pt{left - 1, pos} : core::Pt{pos, top - 1};
    const core::Pt b = across ? core::Pt{right + 1, pos} : core::Pt{pos, bottom + 1};
    p.line_segment(doc::stage_to_screen(view, area.min, a), doc::stage_to_screen(view, area.min, b),
                   stroke);
  };
  const auto* drag = std::get_if<tools::gesture::GuideDrag>(&tools.gesture);
  if (drag != nullptr && drag->session != s.session_id) drag = nullptr;
  const std::vector<core::Guide>& guides = s.history.document().stage.guides;
  if (show) {
    bool hidden_one = false;
    for (const core::Guide& g : guides) {
      // The guide being dragged shows at its new place only.
      if (drag != nullptr && drag->initial && !hidden_one && g.pos == drag->initial->position &&
          g.axis == drag->initial->axis) {
        hidden_one = true;
        continue;
      }
      line(g.axis, g.pos, {1, guide_colour});
    }
  }
  const std::optional<ui::Vec2> pointer = fc.ui.pointer_pos();
  if (drag == nullptr || !pointer || !area.contains(*pointer)) return;
  line(drag->current.axis, drag->current.position, {1.5f, guide_drag_colour});
  char text[64];
  std::snprintf(text, sizeof text, "%s %.0f px",
                drag->current.axis == core::GuideAxis::Horizontal ? "y" : "x",
                drag->current.position);
  label(p, *pointer + ui::Vec2{12, 10}, text, label_text_size, ui::Color::black_alpha(170), 3, 3);
}

void held_frame_hint(const feature::FeatureContext& fc, ui::ScreenRect area, const ui::Painter& p,
                     ui::Id panel) {
  const doc::DocSession& s = *fc.session;
  const bool auto_keyframe = fc.prefs != nullptr && fc.prefs->auto_keyframe;
  const std::optional<std::string> text =
      held_frame_hint_text(s.active_layer(), s.current_frame, fc.playing, auto_keyframe);
  if (!text) return;
  const ui::Color fill = auto_keyframe ? ui::Color::from_premultiplied(17, 76, 51, 215)
                                       : ui::Color::from_premultiplied(25, 25, 29, 215);
  const ui::ScreenRect back =
      label(p, area.min + ui::Vec2{8, 8}, *text, hint_text_size, fill, 4, 4);
  const ui::Response r = ui::interact(fc.ui, back.intersect(p.clip_rect()),
                                      panel.with("held_frame_hint"), ui::Sense::hover());
  widgets::widget_info_canvas_label(fc.ui, r, *text);
}

ui::Vec2 rulers_need_room_at(ui::ScreenRect area) { return area.min + ui::Vec2{6, 4}; }

// The notice lies over the stage, whose widget would keep the pointer from it: it is sensed
// before the stage, since of overlapping widgets the one registered first takes the pointer.
ui::Response rulers_need_room_widget(const feature::FeatureContext& fc, ui::ScreenRect area,
                                     const ui::Painter& p, ui::Id panel) {
  const ui::ScreenRect back =
      label_back(p, rulers_need_room_at(area), rulers_need_room_text, label_text_size, 3);
  const ui::Response r = ui::interact(fc.ui, back.intersect(p.clip_rect()),
                                      panel.with("rulers_need_room"), ui::Sense::hover());
  widgets::widget_info_rulers_hidden(fc.ui, r);
  widgets::hover_text(fc.ui, r, rulers_need_room_hover());
  return r;
}

void rulers_need_room(ui::ScreenRect area, const ui::Painter& p) {
  label(p, rulers_need_room_at(area), rulers_need_room_text, label_text_size,
        ui::Color::black_alpha(170), 3, 3);
}

void paint_rulers(const feature::FeatureContext& fc, const CanvasLayout& l,
                  const doc::DocView& view) {
  const ui::Painter p = ui::Painter::current(fc.ui).with_clip_rect(l.canvas);
  const RulerColours colours = ruler_colours(fc.prefs == nullptr || fc.prefs->dark_theme);
  const ui::ScreenRect& R = l.canvas;
  const float inset = l.inset;
  p.rect_filled({R.min, {R.max.x, R.min.y + inset}}, {}, colours.background);
  p.rect_filled({{R.min.x, R.min.y + inset}, {R.min.x + inset, R.max.y}}, {}, colours.background);
  // Through the centres of the rulers' last pixel row and column: `line` keeps the ends where
  // they are given, where `line_segment` moves them half a pixel onto the stage area.
  const ui::Vec2 across[2] = {{R.min.x, R.min.y + inset - 0.5f}, {R.max.x, R.min.y + inset - 0.5f}};
  const ui::Vec2 down[2] = {{R.min.x + inset - 0.5f, R.min.y}, {R.min.x + inset - 0.5f, R.max.y}};
  p.line(across, {1, colours.border});
  p.line(down, {1, colours.border});
  const core::Affine m = doc::full_view_matrix(view, l.stage.min);
  if (axis_aligned(m)) {
    const ui::FontId number_font = ui::FontId::proportional(
        widgets::is_classic_fonts_on(fc.ui) ? ruler_number_size_classic : ruler_number_size);
    const float bottom = R.min.y + inset;
    for (const RulerTick& t : ruler_ticks(m.a, m.tx, l.stage.min.x, R.max.x)) {
      p.line_segment({t.at, bottom}, {t.at, bottom - t.length * inset}, {1, colours.ticks});
      if (t.number)
        p.text({t.at + 2, R.min.y}, ui::Align2::left_top(), std::to_string(*t.number), number_font,
               colours.ticks);
    }
    const float right = R.min.x + inset;
    for (const RulerTick& t : ruler_ticks(m.d, m.ty, l.stage.min.y, R.max.y)) {
      p.line_segment({right, t.at}, {right - t.length * inset, t.at}, {1, colours.ticks});
      // A quarter turn anticlockwise, reading upwards from just above the tick.
      if (t.number) {
        p.text_rotated({R.min.x, t.at - 2}, std::to_string(*t.number), number_font, colours.ticks,
                       -static_cast<float>(std::numbers::pi / 2));
      }
    }
  } else {
    p.text({l.stage.min.x + 8, R.min.y + inset / 2}, ui::Align2::left_center(), rotated_rulers_text,
           ui::FontId::proportional(rotated_note_size), colours.ticks);
  }
  const std::optional<ui::Vec2> pointer = fc.ui.pointer_pos();
  if (!pointer || !R.contains(*pointer)) return;
  if (pointer->x >= l.stage.min.x)
    p.line_segment({pointer->x, R.min.y}, {pointer->x, R.min.y + inset}, {1, pointer_mark_colour});
  if (pointer->y >= l.stage.min.y)
    p.line_segment({R.min.x, pointer->y}, {R.min.x + inset, pointer->y}, {1, pointer_mark_colour});
}

void classic_rails(const feature::FeatureContext& fc, const CanvasLayout& l, doc::DocView& view) {
  const doc::DocSession& s = *fc.session;
  const core::Stage& stage = s.history.document().stage;
  const std::optional<doc::EditTransform> edit = s.edit_transform();
  const bool around_origin = !s.edit_context.is_root() && !(edit && edit->from_main_timeline);
  const RailSpans spans =
      classic_rail_spans(view, l.stage.size(), stage.width, stage.height, around_origin);
  const ui::ScreenRect& A = l.stage;
  const ui::ScreenRect& R = l.canvas;
  const classic::RailResult across = classic::classic_scroll_rail(
      fc.ui, {{A.min.x, A.max.y}, {A.max.x, R.max.y}}, "Scroll the Stage Across", false,
      spans.across.offset, spans.across.viewport, spans.across.content);
  if (across.changed) view.pan.x -= across.offset - spans.across.offset;
  const classic::RailResult down = classic::classic_scroll_rail(
      fc.ui, {{A.max.x, A.min.y}, {R.max.x, A.max.y}}, "Scroll the Stage Down", true,
      spans.down.offset, spans.down.viewport, spans.down.content);
  if (down.changed) view.pan.y -= down.offset - spans.down.offset;
  ui::Painter::current(fc.ui).rect_filled({A.max, R.max}, {},
                                          fc.ui.dark_theme() ? hex(0x545454) : hex(0xd6d6d6));
}

// Escape during a motion-path pick cancels it; the pick shows the crosshair meanwhile.
void motion_path_pick(const feature::FeatureContext& fc, tools::ToolState& tools) {
  if (!tools.motion_path_pick) return;
  fc.ui.cursors().set_icon(ui::CursorIcon::Crosshair);
  for (const ui::Event& e : fc.ui.input().events) {
    const auto* k = std::get_if<ui::KeyEvent>(&e);
    if (k == nullptr || !k->pressed || k->key != ui::Key::Escape) continue;
    tools.motion_path_pick.reset();
    fc.out.notice(notices::NoticeLevel::Info, "Motion-path pick cancelled.");
    return;
  }
}

}  // namespace

void canvas_show(const feature::FeatureContext& fc, CanvasState& state, tools::ToolState& tools,
                 bool custom_cursor_shown, ui::ScreenRect canvas) {
  if (fc.session == nullptr) return;
  const doc::DocSession& session = *fc.session;
  const prefs::StageView& switches = stage_view_of(fc);
  const bool classic = fc.workspace == prefs::WorkspaceKind::Classic;
  // 1-3. Layout, the inset's shift and the published stage area.
  const CanvasLayout l = canvas_layout(canvas, switches.rulers, classic);
  doc::DocView view = session.view;
  follow_ruler_inset(fc, view, l.inset);
  doc::store_last_canvas_rect(l.stage);
  // 4. The widgets.
  const ui::Id panel = ui::make_id("stage_canvas");
  const ui::Painter stage_painter = ui::Painter::current(fc.ui).with_clip_rect(l.stage);
  const bool need_room_notice = l.inset == 0 && switches.rulers;
  if (need_room_notice) rulers_need_room_widget(fc, l.stage, stage_painter, panel);
  const ui::Response stage_widget =
      ui::interact(fc.ui, l.stage, panel, ui::Sense::click_and_drag());
  widgets::widget_info_stage_canvas(fc.ui, stage_widget);
  std::optional<RulerInput> rulers;
  if (l.inset > 0) rulers = ruler_widgets(fc.ui, panel, l.ruler_top, l.ruler_left);
  // 5. The view in step: the content matrix first, so that a symbol entered in place is fitted
  // where it is shown.
  view.affine = content_matrix(session, fc.camera_preview);
  if (!session.view_fitted && l.stage.width() > first_fit_min_width) {
    first_fit(view, session, l.stage, l.rail);
    fc.out.view_fitted();
  }
  // 6. A pending motion-path pick and its Escape.
  motion_path_pick(fc, tools);
  // 8. The pen, then 11. the pointer: presses, drag updates and releases.
  CanvasScope scope{fc, tools, state, view, l.stage.min};
  tools.pen_claims_press = false;
  if (fc.prefs == nullptr || fc.prefs->use_wm_pointer) pen_input(scope, l.stage);
  // The pointer handler also pulls the guides out of the rulers, then moves and releases them.
  const PointerFrame pointer_frame = read_pointer_frame(fc.ui, stage_widget, l.stage, rulers);
  canvas_pointer_press(scope, pointer_frame);
  // The Classic workspace's own cursor for the tool, the gesture and what lies under the pointer.
  std::optional<CursorKind> canvas_cursor;
  if (const std::optional<CanvasCursorInput> cursor = canvas_cursor_input(scope, pointer_frame)) {
    const ToolCursor choice = canvas_cursor_choice(*cursor);
    canvas_cursor = choice.kind;
    widgets::pointer_asked_set(fc.ui, pack_cursor(choice));
  }
  // 12. The context click and the stage's context menu.
  canvas_context_click(fc, tools, view, l.stage, stage_widget);
  // 13. The stage picture, rendered again when its inputs changed, then painted.
  refresh_stage_image(fc, state, l.stage.size(), view);
  if (state.stage_texture && state.stage_texture->valid()) {
    stage_painter.image(*state.stage_texture,
                        stage_image_rect(l.stage, *state.stage_texture, fc.ui.pixels_per_point()),
                        {{0, 0}, {1, 1}}, white);
  }
  // 14. Ruler guides, under the overlays.
  paint_guides(fc, tools, view, l.stage, stage_painter, switches.show_guides);
  // 15. The overlays of the tools and the selection, with the previews of the gesture in progress
  // between them.
  static const prefs::Prefs default_prefs;
  const prefs::Prefs& prefs = fc.prefs != nullptr ? *fc.prefs : default_prefs;
  const OverlayInput overlay_input{session,
                                   tools,
                                   prefs,
                                   classic,
                                   view,
                                   l.stage,
                                   fc.ui.pixels_per_point(),
                                   state.stage_warnings,
                                   state.kept_frame,
                                   state.stored_pivot,
                                   &state.selection_dots};
  paint_overlays(stage_painter, canvas_overlays(overlay_input));
  paint_tool_previews(
      stage_painter,
      PreviewInputs{session, tools, prefs, view, l.stage, stage_widget.hovered, fc.ui.pointer_pos(),
                    fc.ui.input().modifiers, custom_cursor_shown, canvas_cursor});
  paint_overlays(stage_painter, canvas_overlays_over_previews(overlay_input));
  // 16. Held-frame hint.
  held_frame_hint(fc, l.stage, stage_painter, panel);
  // 17-18. Rulers, or the notice that they need room.
  if (l.inset > 0) {
    paint_rulers(fc, l, view);
  } else if (need_room_notice) {
    rulers_need_room(l.stage, stage_painter);
  }
  // 19. Classic rails.
  if (classic) classic_rails(fc, l, view);
  if (view != session.view) fc.out.set_view(view);
}

}  // namespace kinu::app::canvas
