// The edit bar: breadcrumbs with the back button, and the view controls.
#include "app/edit_bar.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <variant>

#include "actions/view_commands.hpp"
#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/settings.hpp"
#include "canvas/zoom_control.hpp"
#include "icons/small_icons.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "ui/rich_text.hpp"
#include "ui/text_edit.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app {
namespace {

using widgets::by_theme;

// Points from the bar's left edge and between its pieces.
constexpr float scene_glyph_x = 11.8125f;
constexpr float scene_glyph_side = 18.0f;
constexpr float back_button_x = 55.0f;
constexpr float first_crumb_after_back = 107.2f;
// A separator takes three gaps, 45.6 points: blank, icon slot, blank. The slot therefore starts
// two gaps before the crumb that follows it.
constexpr float crumb_gap = 15.2f;  // before and after a separator slot, and its width
constexpr float crumb_slot_icon = 14.0f;
constexpr float crumb_slot_height = 18.0f;
constexpr float crumb_back_margin = 19.2f;  // the background beyond the first and last crumb
constexpr float crumb_back_half_height = 11.6f;
constexpr float crumb_text_classic = 12.093022f;
constexpr float crumb_text_plain = 13.0f;
constexpr float scene_to_crumb = 6.0f;
constexpr float icon_button_side = 26.0f;
constexpr float icon_glyph_side = 16.0f;
constexpr float glyph_stroke = 1.4f;
constexpr float zoom_button_room = 72.0f;
constexpr float zoom_field_width = 65.0f;
constexpr float zoom_field_height = 24.0f;
constexpr float zoom_field_ring = 1.6f;
constexpr float stepper_width = 20.0f;
constexpr float stepper_height = 26.0f;
constexpr float stepper_triangle_width = 9.6f;
constexpr float stepper_triangle_height = 5.0f;
// The sum of the steps view_controls takes along the row plus 4 points left free at the right
// edge: 253.1875 in all. A control added, removed or resized there has to change this sum too,
// since both the row's start and its child area are derived from it.
constexpr float right_part_width = zoom_button_room + 1.59375f + zoom_field_width + stepper_width +
                                   0.59375f + 3 * icon_button_side + 2 * 6.0f + 4.0f;
// Shared by the reset button's enabled state and its hover text, so the button is disabled exactly
// when the text says the stage is not rotated.
constexpr double rotation_epsilon_deg = 1e-6;
constexpr int rotation_arc_steps = 20;
constexpr float rotation_arc_end_deg = 120.0f;  // the arc's last point, where its head sits
constexpr float rotation_head = 0.2f;  // the head's length, as a fraction of the glyph side
constexpr float rotation_head_half_width = 0.7f;  // of its length

// The result is a view into `s`, so it lives only as long as the caller's text. Text of nothing
// but whitespace gives an empty view.
std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(first, last - first + 1);
}

ui::Color hover_fill(bool dark) { return by_theme(dark, 0x3e3e3e, 0xe2e2e2); }

// A 26-point button with a glyph; a toggle shows its state in the selection colours.
ui::Response icon_button(ui::Context& ctx, EditBarIcon glyph, std::string_view label,
                         std::string_view hover, bool enabled, std::optional<bool> toggle) {
  // Declared outside the block so that the disabled scope ends right after the allocation and does
  // not cover the painting below.
  ui::Response r;
  {
    // A disabled button is a disabled widget to the toolkit, which shows the hover texts for
    // disabled widgets on such a one only; it is painted dimmed by hand below, outside the scope.
    const widgets::DisabledScope disabled(!enabled);
    // Callers test `clicked` without looking at `enabled` again, so a disabled button asks for
    // hover sensing only.
    r = ui::allocate_exact_size(ctx, {icon_button_side, icon_button_side},
                                enabled ? ui::Sense::clicks() : ui::Sense::hover());
  }
  widgets::widget_info_edit_bar_button(ctx, r, label, enabled, toggle);
  const ui::Visuals& v = ctx.style().visuals;
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Rounding rounding = ui::Rounding::from_points(2);
  ui::Color glyph_colour = v.text_color();
  // True only for a toggle that is on. A plain button (no value) and a toggle that is off both
  // fall through to the hover fill, and a toggle that is on keeps its state colours under the
  // pointer.
  if (toggle == true) {
    if (widgets::is_classic_chrome_on(ctx)) {
      painter.rect_filled(r.rect, rounding, by_theme(v.dark_mode, 0x555555, 0xcecece));
      glyph_colour = by_theme(v.dark_mode, 0xffffff, 0x0f0f0f);
    } else {
      painter.rect(r.rect, rounding, v.selection.bg_fill, v.selection.stroke);
      glyph_colour = v.selection.stroke.color;
    }
  } else if (enabled && r.hovered) {
    painter.rect_filled(r.rect, rounding, hover_fill(v.dark_mode));
  }
  // Dimmed after the branches above, so the factor applies to whichever glyph colour they chose.
  if (!enabled) glyph_colour = glyph_colour.multiplied(0.45f);
  const ui::Vec2 c = r.rect.center();
  const float h = icon_glyph_side / 2;
  edit_bar_icon(painter, ui::ScreenRect{{c.x - h, c.y - h}, {c.x + h, c.y + h}}, glyph,
                glyph_colour);
  if (enabled) {
    widgets::hover_text(ctx, r, hover);
  } else {
    widgets::disabled_hover_text(ctx, r, hover);
    widgets::hover_text_accessibility(ctx, r.id, hover);
  }
  return r;
}

// The left part; the number of levels to leave once the row is drawn.
void breadcrumbs(App& app, ui::Context& ctx, ui::ScreenRect bar) {
  const doc::DocSession& session = app.active_doc();
  // `names` starts with the scene, which has no entry in `kinds`, so the kind of names[i] is
  // kinds[i - 1]. Both lists have to cover the same timelines in the same order for that index to
  // hold.
  const std::vector<std::string> names = breadcrumb_names(session);
  const std::vector<core::SymbolKind> kinds = breadcrumb_kinds(session);
  const float mid = bar.center().y;
  const ui::Visuals& v = ctx.style().visuals;
  const ui::Painter painter = ui::Painter::current(ctx);

  widgets::set_cursor_screen_pos({bar.min.x + scene_glyph_x, mid - scene_glyph_side / 2});
  const ui::Response scene =
      ui::allocate_exact_size(ctx, {scene_glyph_side, scene_glyph_side}, ui::Sense::hover());
  widgets::widget_info_scene(ctx, scene);
  edit_bar_icon(painter, scene.rect.expand(-1), EditBarIcon::Scene, v.text_color());
  widgets::hover_text(ctx, scene, "This document has one scene");

  // Clicks only record how many levels to go up. Leaving at once would change the session while
  // its crumbs are still being drawn from it.
  std::size_t leave = 0;
  const bool inside = names.size() > 1;
  if (inside) {
    widgets::set_cursor_screen_pos({bar.min.x + back_button_x, mid - icon_button_side / 2});
    const std::string hover = hover_with_shortcut(
        app.settings().keymap, actions::ActionId::ExitSymbol,
        "Back to the parent timeline; double-clicking an empty part of the stage does the same");
    if (icon_button(ctx, EditBarIcon::Back, "Back to the parent timeline", hover, true,
                    std::nullopt)
            .clicked)
      leave = 1;
  }

  const ui::FontId font{widgets::is_classic_fonts_on(ctx) ? crumb_text_classic : crumb_text_plain,
                        ui::FontFamily::proportional()};
  const float crumb_height = font.size + 4;
  // The left edges are measured in a first pass because the background has to be painted beneath
  // the texts, and its right end is known only after the last name is measured.
  std::vector<float> xs;
  float x = inside ? bar.min.x + first_crumb_after_back : scene.rect.max.x + scene_to_crumb;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) x += 3 * crumb_gap;
    xs.push_back(x);
    x += ui::text_width(ctx, names[i], font);
  }
  // At this point `x` is the right end of the last name. On the scene itself there is a single
  // crumb and no background.
  if (inside) {
    painter.rect_filled(
        ui::ScreenRect{{xs.front() - crumb_back_margin, mid - crumb_back_half_height},
                       {x + crumb_back_margin, mid + crumb_back_half_height}},
        ui::Rounding::from_points(2), by_theme(v.dark_mode, 0x2a2a2a, 0xe2e2e2));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Scoped by position and not by name, because two entered symbols may carry the same name and
    // their widgets still need distinct ids.
    const widgets::IdScope scope(ui::make_id("editbar_crumb", i));
    if (i > 0) {
      // The separator slot holds the icon of the symbol that follows it.
      widgets::set_cursor_screen_pos({xs[i] - 2 * crumb_gap, mid - crumb_slot_height / 2});
      const ui::Response slot =
          ui::allocate_exact_size(ctx, {crumb_gap, crumb_slot_height}, ui::Sense::hover());
      widgets::widget_info_symbol(ctx, slot);
      const ui::Vec2 c = slot.rect.center();
      const float h = crumb_slot_icon / 2;
      // The loop reaches this only for i > 0, so kinds[i - 1] starts at the first entered symbol.
      // Kinds other than a movie clip share the general symbol icon.
      icons::paint_small_icon(painter, ui::ScreenRect{{c.x - h, c.y - h}, {c.x + h, c.y + h}},
                              kinds[i - 1] == core::SymbolKind::MovieClip
                                  ? icons::SmallIcon::MovieClipItem
                                  : icons::SmallIcon::SymbolItem,
                              by_theme(v.dark_mode, 0xc3c3c3, 0x505050));
    }
    widgets::set_cursor_screen_pos({xs[i], mid - crumb_height / 2});
    const ui::Response crumb = ui::allocate_exact_size(
        ctx, {ui::text_width(ctx, names[i], font), crumb_height}, ui::Sense::clicks());
    widgets::widget_info_button_text(ctx, crumb, names[i]);
    painter.text({crumb.rect.min.x, mid}, ui::Align2::left_center(), names[i], font,
                 v.text_color());
    const bool last = i + 1 == names.size();
    widgets::hover_text(ctx, crumb,
                        last ? "The timeline you are editing" : "Return to this timeline");
    if (!crumb.clicked) continue;
    if (last) {
      app.notice(notices::NoticeLevel::Info, names[i] + " is the timeline you are editing.");
    } else {
      // The number of crumbs to the right of the clicked one. With "Scene 1", A and B shown, a
      // click on "Scene 1" leaves 2 levels and a click on A leaves 1.
      leave = names.size() - i - 1;
    }
  }
  // Runs after the last use of `session`, `names` and `kinds`, one level per call; the back button
  // arrives here with 1.
  for (std::size_t i = 0; i < leave; ++i) app.leave_symbol();
}

// The field follows the view's zoom until it gets the focus. From then on the typed text is a
// draft kept in the context's memory from frame to frame, and it is applied only when the focus is
// lost together with an Enter press; leaving the field in another way drops the draft.
void zoom_field(App& app, ui::Context& ctx) {
  const ui::Id id = ui::make_id("editbar_zoom_text");
  const std::string shown = actions::zoom_percent_text(app.active_doc().view.zoom);
  // On the first focused frame there may be no draft yet, so editing starts from the current zoom
  // text.
  std::string text =
      ui::text_edit_focused(id) ? ctx.memory().get<std::string>(id).value_or(shown) : shown;
  ui::TextEdit edit(text, id);
  edit.min_size = {zoom_field_width, zoom_field_height};
  edit.desired_width = zoom_field_width - 8;
  edit.margin = ui::Margin::symmetric(4, 2);
  edit.fill = ctx.style().visuals.extreme_bg_color;
  edit.stroke = ctx.style().visuals.widgets.inactive.bg_stroke;
  edit.rounding = ui::Rounding::from_points(2);
  const ui::Response r = ui::add_text_edit(ctx, edit);
  widgets::hover_text(ctx, r, "Zoom percentage");
  if (r.has_focus) {
    // `text` is rebuilt on each call, so what was typed this frame has to be stored or the next
    // frame would show the older draft.
    ctx.memory().insert(id, text);
    ui::Painter::current(ctx).rect_stroke(
        r.rect, ui::Rounding::from_points(2),
        ui::Stroke{zoom_field_ring, by_theme(ctx.style().visuals.dark_mode, 0x54a3f6, 0x005fbe)},
        ui::StrokeKind::Outside);
    return;
  }
  // Without the focus the draft must go, otherwise the next edit would start from stale text.
  // `text` is a separate copy and can still be parsed below.
  ctx.memory().remove<std::string>(id);
  if (!r.lost_focus) return;
  // Losing the focus does not tell why it was lost, so this frame's events are searched for an
  // Enter press.
  const bool enter =
      std::any_of(ctx.input().events.begin(), ctx.input().events.end(), [](const ui::Event& e) {
        const auto* k = std::get_if<ui::KeyEvent>(&e);
        return k != nullptr && k->pressed && k->key == ui::Key::Enter;
      });
  if (!enter) return;
  const auto percent = zoom_field_percent(text);
  // Text that cannot be read leaves the zoom as it was and shows the reason as a notice; the field
  // returns to the current zoom.
  if (!percent) {
    app.notice(notices::NoticeLevel::Warn, percent.error());
    return;
  }
  app.run_action(actions::MenuCommand::zoom_percent(*percent), &ctx);
}

// Two click areas of 20 × 13 points stacked in one 26-point column, the upper one zooming in. Both
// are placed from the cursor position on entry, so the caller sets the cursor to the column's
// top-left corner first.
void zoom_stepper(App& app, ui::Context& ctx) {
  const ui::Vec2 at = widgets::cursor_screen_pos();
  for (const bool up : {true, false}) {
    const float top = at.y + (up ? 0 : stepper_height / 2);
    widgets::set_cursor_screen_pos({at.x, top});
    // Both halves come from the same call in a loop, so each is given its own id.
    const ui::Response half =
        ui::allocate_exact_size(ctx, {stepper_width, stepper_height / 2}, ui::Sense::clicks(),
                                ui::make_id("editbar_zoom_stepper", up ? 0 : 1));
    const actions::MenuCommand action = up ? actions::ActionId::ZoomIn : actions::ActionId::ZoomOut;
    widgets::widget_info_button_text(ctx, half, up ? "Zoom In" : "Zoom Out");
    const ui::Painter painter = ui::Painter::current(ctx);
    if (half.hovered)
      painter.rect_filled(half.rect, ui::Rounding::from_points(2),
                          hover_fill(ctx.style().visuals.dark_mode));
    edit_bar_icon(painter, half.rect, up ? EditBarIcon::Up : EditBarIcon::Down,
                  ctx.style().visuals.text_color());
    widgets::hover_text_owned(
        ctx, half, hover_with_shortcut(app.settings().keymap, action, up ? "Zoom in" : "Zoom out"));
    if (half.clicked) app.run_action(action, &ctx);
  }
  // The loop leaves the cursor at the lower half; this puts it at the column's right edge, level
  // with its top.
  widgets::set_cursor_screen_pos({at.x + stepper_width, at.y});
}

// Places each control by hand from a running `x`, centred on the bar's middle line by its own
// height. The controls run actions as they are drawn, so a later one reads the settings and view
// as the earlier ones left them.
void view_controls(App& app, ui::Context& ctx, ui::ScreenRect bar) {
  const float mid = bar.center().y;
  // The same start as the child area opened in edit_bar; the two have to agree or controls would
  // fall outside that area. On a bar 200 points wide the row starts at the bar's left edge and
  // runs past its right one.
  float x = std::max(bar.min.x, bar.max.x - right_part_width);
  widgets::set_cursor_screen_pos({x, mid - canvas::zoom_button_height / 2});
  {
    // The zoom button reports through `out` instead of changing the app itself. Its effects are
    // applied here, before the zoom field below reads the view's zoom.
    feature::Outbox out;
    const feature::FeatureContext fc = app.feature_context(ctx, out);
    canvas::zoom_percent_button(fc);
    apply_effects(app, ctx, out.take());
  }
  x += zoom_button_room + 1.59375f;
  widgets::set_cursor_screen_pos({x, mid - zoom_field_height / 2});
  zoom_field(app, ctx);
  x += zoom_field_width;
  widgets::set_cursor_screen_pos({x, mid - stepper_height / 2});
  zoom_stepper(app, ctx);
  x += stepper_width + 0.59375f;

  // The preference is kept per workspace, so the button shows and describes the value of the
  // current one.
  const bool clip =
      app.settings().prefs.stage_view.of(app.settings().prefs.workspace).clip_to_stage;
  widgets::set_cursor_screen_pos({x, mid - icon_button_side / 2});
  if (icon_button(
          ctx, EditBarIcon::Clip, "Clip content outside the stage",
          clip
              ? "Clip content outside the stage: on. Artwork on the pasteboard is hidden; click to show it."
              : "Clip content outside the stage: off. Click to hide artwork that lies on the pasteboard.",
          true, clip)
          .clicked) {
    app.run_action(actions::ActionId::ToggleClipToStage, &ctx);
  }
  x += icon_button_side + 6;
  // Read again here because the zoom controls above may already have run an action on the view.
  const double rotation = app.active_doc().view.rotation;
  widgets::set_cursor_screen_pos({x, mid - icon_button_side / 2});
  if (icon_button(ctx, EditBarIcon::Rotation, "Reset stage rotation",
                  rotation_button_hover(rotation), std::abs(rotation) > rotation_epsilon_deg,
                  std::nullopt)
          .clicked) {
    app.run_action(actions::ActionId::ResetViewRotation, &ctx);
  }
  x += icon_button_side + 6;
  widgets::set_cursor_screen_pos({x, mid - icon_button_side / 2});
  if (icon_button(ctx, EditBarIcon::Centre, "Center the Stage",
                  hover_with_shortcut(app.settings().keymap, actions::ActionId::CenterStage,
                                      "Center the Stage"),
                  true, std::nullopt)
          .clicked) {
    app.run_action(actions::ActionId::CenterStage, &ctx);
  }
}

}  // namespace

// Shapes are given as fractions of the square's width and grow with it, while the line width stays
// at 1.4 points. The stepper triangles are the exception: they have a fixed size around the
// centre.
void edit_bar_icon(const ui::Painter& painter, ui::ScreenRect square, EditBarIcon glyph,
                   ui::Color colour) {
  const float s = square.width();
  // Both axes are scaled by the width, so these fractions fit only a true square. In a 16-point
  // square, (0.5, 0.25) lies 8 points right and 4 points down from its corner.
  const auto at = [&](float x, float y) {
    return ui::Vec2{square.min.x + x * s, square.min.y + y * s};
  };
  const ui::Stroke stroke{glyph_stroke, colour};
  switch (glyph) {
    case EditBarIcon::Scene: {
      // A stage frame with the band of a clapperboard along its top.
      painter.rect_stroke(ui::ScreenRect{at(0.1f, 0.2f), at(0.9f, 0.82f)},
                          ui::Rounding::from_points(1), stroke, ui::StrokeKind::Middle);
      painter.line_segment(at(0.1f, 0.38f), at(0.9f, 0.38f), stroke);
      painter.line_segment(at(0.35f, 0.2f), at(0.45f, 0.38f), stroke);
      painter.line_segment(at(0.6f, 0.2f), at(0.7f, 0.38f), stroke);
      return;
    }
    case EditBarIcon::Back:
      painter.line_segment(at(0.82f, 0.5f), at(0.2f, 0.5f), stroke);
      painter.line_segment(at(0.2f, 0.5f), at(0.44f, 0.26f), stroke);
      painter.line_segment(at(0.2f, 0.5f), at(0.44f, 0.74f), stroke);
      return;
    case EditBarIcon::Centre:
      // The ring's top is at 0.5 - 0.24 = 0.26 and the upper tick ends at 0.3, so the ticks cross
      // the ring slightly instead of stopping short of it.
      painter.circle_stroke(at(0.5f, 0.5f), 0.24f * s, stroke);
      painter.line_segment(at(0.5f, 0.06f), at(0.5f, 0.3f), stroke);
      painter.line_segment(at(0.5f, 0.7f), at(0.5f, 0.94f), stroke);
      painter.line_segment(at(0.06f, 0.5f), at(0.3f, 0.5f), stroke);
      painter.line_segment(at(0.7f, 0.5f), at(0.94f, 0.5f), stroke);
      // The dot has a lower limit so that it stays visible at small sizes: at 16 points 0.07 gives
      // 1.12, and 1.2 is used.
      painter.circle_filled(at(0.5f, 0.5f), std::max(0.07f * s, 1.2f), colour);
      return;
    case EditBarIcon::Rotation: {
      // Clockwise on screen from −150° over the top to +120°, the head pointing on at its end.
      const std::vector<ui::Vec2> arc =
          icons::edit_bar_collect(rotation_arc_steps, square, 0, rotation_arc_steps);
      painter.line(arc, stroke);
      // The head is built on the arc's last point, so the arc must not be empty, and its end angle
      // has to match rotation_arc_end_deg or the head would point off the curve.
      const ui::Vec2 end = arc.back();
      const float a = rotation_arc_end_deg * icons::radians_per_degree;
      // With y pointing down, growing angles turn clockwise, so (-sin, cos) is the direction of
      // travel and (cos, sin) points away from the centre. At 120° travel is about (-0.87, -0.5),
      // up and to the left.
      const ui::Vec2 ahead{-std::sin(a), std::cos(a)};
      const ui::Vec2 outward{std::cos(a), std::sin(a)};
      const float k = rotation_head * s;
      // At 16 points `k` is 3.2: the tip lies 3.2 points ahead of the arc's end, and the base
      // reaches 2.24 points to either side of it.
      const ui::Vec2 head[] = {end + k * ahead, end + (rotation_head_half_width * k) * outward,
                               end - (rotation_head_half_width * k) * outward};
      painter.polygon(head, colour, {});
      return;
    }
    case EditBarIcon::Clip: {
      painter.rect_stroke(ui::ScreenRect{at(0.04f, 0.18f), at(0.96f, 0.82f)}, ui::Rounding{},
                          stroke, ui::StrokeKind::Middle);
      constexpr int holes = 5;
      for (int i = 0; i < holes; ++i) {
        // Spreads five marks evenly from 0.14 to 0.86: 0.14, 0.32, 0.5, 0.68 and 0.86. The cast
        // comes before the division, which would otherwise drop the fraction.
        const float x = 0.14f + 0.72f * static_cast<float>(i) / (holes - 1);
        painter.line_segment(at(x, 0.18f), at(x, 0.3f), stroke);
        painter.line_segment(at(x, 0.7f), at(x, 0.82f), stroke);
      }
      return;
    }
    case EditBarIcon::Up:
    case EditBarIcon::Down: {
      // Worked from the centre in points and not through `at`, because the stepper passes its 20 ×
      // 13 half, which is not a square.
      const ui::Vec2 c = square.center();
      const float w = stepper_triangle_width / 2;
      const float h = stepper_triangle_height / 2;
      // Screen y grows downwards, so -1 puts the tip above the centre and the base below it: for
      // Up the tip is at c.y - 2.5 and the base at c.y + 2.5.
      const float dir = glyph == EditBarIcon::Up ? -1.0f : 1.0f;
      const ui::Vec2 points[] = {
          {c.x - w, c.y - dir * h}, {c.x + w, c.y - dir * h}, {c.x, c.y + dir * h}};
      painter.polygon(points, colour, {});
      return;
    }
  }
}

namespace {

// The symbol of every entered timeline after the first entry, then that of the edit context, with
// the document's record of it (null when it was deleted); timelines of the scene are passed over.
template <class F>
void for_each_entered_symbol(const doc::DocSession& session, F&& f) {
  const core::SymbolMap& symbols = session.history.document().symbols;
  const auto visit = [&](const core::TimelineRef& tl) {
    if (!tl.symbol) return;
    // A deleted symbol is still passed on, with a null record, so that the timeline keeps its
    // place in the row; the callback has to handle null.
    const auto it = symbols.find(*tl.symbol);
    f(*tl.symbol, it != symbols.end() ? it->second.get() : nullptr);
  };
  // Starts at 1 because the first entry is where the path began, which the fixed scene crumb
  // stands for. An empty path makes the loop do nothing.
  for (std::size_t i = 1; i < session.edit_path.size(); ++i) visit(session.edit_path[i].timeline);
  // The timeline being edited is not part of the path walked above, so it is visited separately
  // and last, which makes it the rightmost crumb.
  visit(session.edit_context);
}

}  // namespace

// The list is never empty: on the scene it holds "Scene 1" alone, and breadcrumbs takes more than
// one name to mean that a symbol is entered. A deleted symbol with id 7 appears as "symbol 7".
std::vector<std::string> breadcrumb_names(const doc::DocSession& session) {
  std::vector<std::string> names{"Scene 1"};
  for_each_entered_symbol(session, [&](core::SymbolId id, const core::SymbolDef* symbol) {
    names.push_back(symbol != nullptr ? symbol->name : "symbol " + std::to_string(id.value));
  });
  return names;
}

std::vector<core::SymbolKind> breadcrumb_kinds(const doc::DocSession& session) {
  // The same timelines as the names: every entry after the first, then the edit context.
  std::vector<doc::EditPathEntry> entered;
  // The check is needed because begin() + 1 is not valid on an empty path; a path of one entry has
  // nothing to copy either.
  if (session.edit_path.size() > 1)
    entered.assign(session.edit_path.begin() + 1, session.edit_path.end());
  // Only the timeline is filled in; the entry serves to put the edit context at the end of the
  // list, as it is for the names.
  doc::EditPathEntry current;
  current.timeline = session.edit_context;
  entered.push_back(std::move(current));
  return doc::edit_path_symbol_kinds(entered, session.history.document());
}

// Accepts a positive number with optional spaces and percent signs around it, and rounds it to a
// whole percentage within the field's limits. " 150 % " is trimmed to "150 %", loses the sign, is
// trimmed again and gives 150.
std::expected<std::uint16_t, std::string> zoom_field_percent(std::string_view typed) {
  const std::string_view trimmed = trim(typed);
  std::string_view number = trimmed;
  while (number.ends_with('%')) number.remove_suffix(1);
  // A second trim, for the space that may stand between the number and its percent sign.
  number = trim(number);
  double value = 0;
  // Parsing stops at the first character that does not fit, so the end is compared with the text's
  // end: "1,5" stops at the comma and is refused. from_chars also reads "inf" and "nan", which is
  // why the value is tested for being finite.
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (number.empty() || ec != std::errc{} || end != number.data() + number.size() ||
      !std::isfinite(value) || value <= 0) {
    // Quotes the text with its percent sign, as typed apart from the outer spaces.
    std::string text = "'";
    text += trimmed;
    text += "' is not a zoom percentage; type a number such as 150.";
    return std::unexpected(std::move(text));
  }
  // Clamped before rounding, so a huge entry such as 1e300 becomes the upper limit and does not
  // overflow lround.
  return static_cast<std::uint16_t>(
      std::lround(std::clamp(value, zoom_field_min_percent, zoom_field_max_percent)));
}

// Looks the keys up in the keymap on each call, so the text follows a changed shortcut. An action
// without a shortcut gives the text alone, with no empty brackets.
std::string hover_with_shortcut(const keymap::Keymap& keymap, actions::MenuCommand action,
                                std::string_view text) {
  const std::optional<std::string> keys = keymap::command_shortcut_text(keymap, action);
  if (!keys) return std::string(text);
  return std::string(text) + " (" + *keys + ")";
}

std::string rotation_button_hover(double degrees) {
  if (std::abs(degrees) <= rotation_epsilon_deg) {
    return "The stage is not rotated (View \u203a Rotate View rotates it); this resets the rotation.";
  }
  long whole = std::lround(degrees);
  // Shows a turn of more than half a circle as the shorter one the other way: 270 becomes -90 and
  // 350 becomes -10, while 180 stays 180.
  if (whole > 180) whole -= 360;
  return "The stage is rotated " + std::to_string(whole) +
         "\u00b0. Click to set the rotation back to 0\u00b0 (the zoom is kept).";
}

void edit_bar(App& app, ui::Context& ctx) {
  // Both parts of the bar read the active document, which must not be asked for while the list is
  // empty.
  if (app.documents().docs.empty()) return;
  const ui::Vec2 at = widgets::cursor_screen_pos();
  const ui::Vec2 room = widgets::available_size();
  const ui::ScreenRect bar{at, {at.x + room.x, at.y + room.y}};
  breadcrumbs(app, ctx, bar);
  // Checked again because the breadcrumbs may have called into the app, and the view controls need
  // an open document as well.
  if (app.documents().docs.empty()) return;
  // A child area of its own: over a bar narrower than both parts the view controls lie over the
  // crumbs, and the child window above the bar's keeps the pointer there.
  const float x = std::max(bar.min.x, bar.max.x - right_part_width);
  widgets::set_cursor_screen_pos({x, bar.min.y});
  if (widgets::begin_child(ui::make_id("edit_bar_view_controls"), {bar.max.x - x, bar.height()}))
    view_controls(app, ctx, bar);
  // Called whatever begin_child returned; a false result skips only the drawing of the controls.
  widgets::end_child();
}

}  // namespace kinu::app
