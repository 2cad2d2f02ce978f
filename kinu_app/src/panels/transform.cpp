// The Transform panel: its target, the scale, Constrain and Reset rules, the edit it posts, and
// its rows with their glyphs.
#include "panels/transform.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "classic/look.hpp"
#include "classic/number_fields.hpp"
#include "classic/property_rows.hpp"
#include "feature/context.hpp"
#include "feature/outbox.hpp"
#include "icons/small_icons.hpp"
#include "panels/align.hpp"
#include "panels/values.hpp"
#include "prefs/prefs.hpp"
#include "ui/context.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::panels {
namespace {

// A scale at or below this magnitude gives no proportion to follow.
constexpr double constrain_min_scale = 1e-9;
// A scale this close to 1 counts as 100 %, so rounding left by the conversion to and from percent
// does not keep Reset available.
constexpr double reset_tolerance = 1e-9;

constexpr float scale_row_height = 22.0f;
constexpr float field_row_height = 17.6f;
constexpr float panel_gap = 6.0f;
constexpr float glyph_stroke = 1.2f;
constexpr float glyph_half = 5.5f;
// Caps the fields, whose rectangles are 70 wide: the width field starts at L + 22 and so ends at L
// + 75 instead of L + 92.
constexpr float field_width = 53.0f;
constexpr float small_button_side = 24.0f;
constexpr float small_icon_size = 14.0f;

// The refusal for an element that is neither an instance nor a bitmap, which transform_target has
// tested before calling. Vector paths have their own text, and whatever else remains gets the
// raster one.
std::string_view element_message(const core::Element& e) {
  if (std::holds_alternative<core::VectorPath>(e.type)) return transform_shape_text;
  return transform_raster_text;
}

// The side is the full width, so 24 reaches 12 to each side of the centre.
ui::ScreenRect square_at(ui::Vec2 centre, float side) {
  const ui::Vec2 half{side / 2, side / 2};
  return {centre - half, centre + half};
}

// The circular arrow of Reset: an open arc turning clockwise on screen, with two strokes from its
// first point, one up and one to the right.
void paint_reset_glyph(const ui::Painter& painter, ui::ScreenRect icon, ui::Color colour) {
  const std::vector<ui::Vec2> arc =
      icons::reset_scale_arrow_points(icon.center(), 0.38f * icon.width(), 0, 16);
  const ui::Stroke stroke{glyph_stroke, colour};
  painter.line(arc, stroke);
  // Both strokes start at the arc's first point, so the list must not be empty. Their length is
  // fixed at 3.4, while the arc scales with the icon's width.
  painter.line_segment(arc[0], arc[0] - ui::Vec2{0, 3.4f}, stroke);
  painter.line_segment(arc[0], arc[0] + ui::Vec2{3.4f, 0}, stroke);
}

// A number field in a child area placed at `rect`, or "-{suffix}" in grey with the refusal as its
// hover text; whether the user changed the value. The area ends where the field does: the rest of
// the rectangle lies under the row's other controls (the height field's under Constrain), and an
// area takes every press inside it.
bool transform_value_field(ui::Context& ctx, ui::ScreenRect rect, ui::Id id, std::string_view name,
                           double& value, std::string_view suffix,
                           std::optional<std::string_view> refusal) {
  // The field is placed by moving the layout cursor, so the cursor is saved here and put back at
  // the end; otherwise the rows that follow would start from the field's position.
  const ui::Vec2 after = widgets::cursor_screen_pos();
  widgets::set_cursor_screen_pos(rect.min);
  bool changed = false;
  if (widgets::begin_child(id.with("area"), {std::min(rect.width(), field_width), rect.height()})) {
    // With a refusal the value is neither shown nor touched and the result stays false. The suffix
    // keeps its own spacing: " %" gives "- %" and the degree sign gives a dash directly before it.
    if (refusal) {
      const std::string text = "-" + std::string(suffix);
      const ui::FontId& font = ctx.style().text_style(ui::TextStyle::Body);
      const ui::Vec2 size = ui::Painter::current(ctx).text_size(text, font);
      // Only as wide as the text, so the refusal shows over the dash and not over the empty rest
      // of the field.
      const ui::Response r =
          ui::allocate_exact_size(ctx, {size.x, rect.height()}, ui::Sense::hover(), id);
      ui::Painter::current(ctx).text({r.rect.min.x, r.rect.center().y}, ui::Align2::left_center(),
                                     text, font,
                                     widgets::by_theme(ctx.dark_theme(), 0x787878, 0x969696));
      widgets::widget_info_text_label(ctx, r, text);
      widgets::hover_text(ctx, r, *refusal);
    } else {
      ui::DragValue field =
          widgets::drag_value_styled_suffix(value, 1.0, widgets::field_text_format(ctx, suffix));
      // The id is set explicitly from the caller's, which is built from the field's name, so it
      // does not hang on where the field is placed.
      field.id = id;
      const ui::Response r = classic::classic_drag_value(ctx, std::move(field), true, field_width);
      widgets::set_accessible_label(ctx, r, name);
      changed = r.changed;
    }
  }
  // Outside the test above, since the child area has to be ended even when begin_child returned
  // false.
  widgets::end_child();
  widgets::set_cursor_screen_pos(after);
  return changed;
}

// The heading row, then the value row with its glyph and field.
bool transform_field_row(ui::Context& ctx, float width, std::string_view heading, double& value,
                         bool rotation, std::optional<std::string_view> refusal, ui::Color line) {
  // Takes two strips of 17.6 each, one for the heading and one for the glyph and field. The value
  // is edited as it stands, in degrees, unlike the scale fields, which work on a percentage copy.
  const ui::ScreenRect head = widgets::reserve_space({width, field_row_height});
  const ui::FontId& font = ctx.style().text_style(ui::TextStyle::Body);
  // The heading is painted by hand, so this hover-only area exists to give it a response that can
  // be named in the accessibility tree.
  const ui::Response label =
      ui::interact(ctx, ui::ScreenRect{{head.min.x + 28, head.min.y}, head.max},
                   ui::make_id("classic_transform_heading", heading), ui::Sense::hover());
  ui::Painter::current(ctx).text({head.min.x + 28, head.center().y}, ui::Align2::left_center(),
                                 heading, font, ctx.style().visuals.text_color());
  widgets::widget_info_text_label(ctx, label, heading);
  const ui::ScreenRect row = widgets::reserve_space({width, field_row_height});
  const float L2 = row.min.x;
  const float Y2 = row.center().y;
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Stroke stroke{glyph_stroke, line};
  // Rotation is drawn as an angle, a base line and a diagonal from the same left corner; skew as a
  // leaning parallelogram. Both fill the same box, 11 by 11 around the row's middle.
  if (rotation) {
    painter.line_segment({L2 + 28.5f, Y2 + 5.5f}, {L2 + 39.5f, Y2 + 5.5f}, stroke);
    painter.line_segment({L2 + 28.5f, Y2 + 5.5f}, {L2 + 39.5f, Y2 - 5.5f}, stroke);
  } else {
    // Bottom and top edges are both 7.15 long, with the top shifted 3.85 to the right. The corners
    // run in order round the outline, as closed_line joins them in sequence.
    const std::array<ui::Vec2, 4> outline{
        ui::Vec2{L2 + 28.5f, Y2 + 5.5f}, ui::Vec2{L2 + 35.65f, Y2 + 5.5f},
        ui::Vec2{L2 + 39.5f, Y2 - 5.5f}, ui::Vec2{L2 + 32.35f, Y2 - 5.5f}};
    painter.closed_line(outline, stroke);
  }
  const ui::Id id = ui::make_id("classic_transform_field", heading);
  return transform_value_field(ctx, ui::ScreenRect{{L2 + 42, row.min.y}, {L2 + 112, row.max.y}}, id,
                               heading, value, "\u00b0", refusal);
}

}  // namespace

// Accepts exactly one element, an instance or a bitmap. The error is the text that the panel's
// fields later show as hover text, so each kind of refusal has its own.
std::expected<TransformTarget, std::string_view> transform_target(
    const core::ElementList& targets) {
  if (targets.empty()) return std::unexpected(transform_nothing_text);
  if (targets.size() > 1) return std::unexpected(transform_several_text);
  const core::SharedElement& e = targets.front();
  // The last member records which alternative was found; transform_edit relies on it to choose the
  // command and to take the bitmap out of the variant.
  if (const auto* inst = std::get_if<core::SymbolInstance>(&e->type))
    return TransformTarget{e, inst->id, inst->xform, false};
  if (const auto* bmp = std::get_if<core::BitmapElement>(&e->type))
    return TransformTarget{e, bmp->id, bmp->xform, true};
  return std::unexpected(element_message(*e));
}

// Sets one scale from a percentage and, when constrained, multiplies the other by the same ratio.
// With sx 0.5 and sy 2, a width of 100 gives sx 1, a ratio of 2 and sy 4. A negative percentage
// makes the ratio negative and so flips the other side too.
void transform_scale_edit(core::Xform& xform, bool width, double percent, bool constrain) {
  double& edited = width ? xform.sx : xform.sy;
  double& other = width ? xform.sy : xform.sx;
  // Read before the assignment, because edited is a reference into xform and the old value would
  // be lost.
  const double old = edited;
  edited = percent / 100.0;
  // An old scale of about zero would divide by next to nothing, so in that case the other side
  // keeps its value.
  if (constrain && std::abs(old) > constrain_min_scale) other *= edited / old;
}

// An empty result means that Reset may run. A missing target is tested first, so its text wins
// even when the scales are at 1.
std::optional<std::string_view> transform_reset_refusal(bool has_target, const core::Xform& xform) {
  if (!has_target) return transform_no_target_text;
  // Both sides must be at 100 %, and rotation and skew are not considered. A mirrored scale of -1
  // differs from 1 by 2, so it can still be reset.
  if (std::abs(xform.sx - 1) < reset_tolerance && std::abs(xform.sy - 1) < reset_tolerance)
    return transform_scale_done_text;
  return std::nullopt;
}

// Builds the command without posting it; without an active layer there is nowhere to address it,
// and the result is empty. An instance needs only its id and the new transform, whereas a bitmap
// is sent as a whole replacement element.
std::optional<TransformEdit> transform_edit(const doc::DocSession& session,
                                            const TransformTarget& target,
                                            const core::Xform& xform) {
  if (!session.active_layer_id) return std::nullopt;
  const std::string id = std::to_string(target.id.value);
  if (!target.bitmap) {
    core::Command::InstanceSet set;
    set.tl = session.edit_context;
    set.layer = *session.active_layer_id;
    set.frame = session.current_frame;
    set.id = target.id;
    set.xform = xform;
    // The merge key depends on the element's kind and id alone, so successive edits of instance 7
    // all carry "classic_instance_7".
    return TransformEdit{core::Command{std::move(set)}, "classic_instance_" + id};
  }
  // Works on a copy, so the element the target points to stays as it is until the command is
  // carried out.
  core::Element element = *target.element;
  // std::get throws if the element holds another type, so target.bitmap must be true only for
  // bitmaps, as transform_target ensures.
  std::get<core::BitmapElement>(element.type).xform = xform;
  core::Command::ElementReplace replace{session.edit_context, *session.active_layer_id,
                                        session.current_frame, std::move(element)};
  return TransformEdit{core::Command{std::move(replace)}, "classic_bitmap_" + id};
}

// Draws the controls on a local copy of the target's transform, gathers the changes of all of
// them, and posts at most one edit at the end. Without a target the layout stays the same, but the
// fields show their refusal.
void transform_panel(const feature::FeatureContext& fc) {
  ui::Context& ctx = fc.ui;
  const bool auto_keyframe = fc.prefs != nullptr && fc.prefs->auto_keyframe;
  const std::expected<TransformTarget, std::string_view> target =
      fc.session != nullptr ? transform_target(panel_targets(*fc.session, auto_keyframe))
                            : std::unexpected(transform_nothing_text);
  const std::optional<std::string_view> message =
      target ? std::nullopt : std::optional<std::string_view>(target.error());
  core::Xform xform = target ? target->xform : core::Xform{};
  const ui::Id constrain_id = ui::make_id(transform_constrain_key);
  // The switch belongs to the interface and not to the document: it is kept in the context's
  // memory between frames and is off until first used.
  bool constrain = ctx.memory().get<bool>(constrain_id).value_or(false);
  const bool dark = ctx.dark_theme();
  const ui::Color line = widgets::by_theme(dark, 0xcdcdcd, 0x505050);

  const float width = widgets::available_size().x;
  // Removes the gaps between items until the function returns, so the reserved strips stack by
  // their own heights.
  ui::StyleScope tight(ctx, [](ui::Style& s) { s.spacing.item_spacing = {0, 0}; });
  widgets::add_vertical_space(panel_gap);

  // The scale row.
  const ui::ScreenRect row = widgets::reserve_space({width, scale_row_height});
  const float L = row.min.x;
  const float Yc = row.center().y;
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Stroke stroke{glyph_stroke, line};
  {
    const float cx = L + 14;
    painter.line_segment({cx - glyph_half, Yc}, {cx + glyph_half, Yc}, stroke);
    // Mirrors the arrowhead strokes, giving one above and one below the line at each end.
    for (const float s : {-1.0f, 1.0f}) {
      painter.line_segment({cx - glyph_half, Yc}, {cx - 2.5f, Yc + s * 2.6f}, stroke);
      painter.line_segment({cx + glyph_half, Yc}, {cx + 2.5f, Yc + s * 2.6f}, stroke);
    }
    const float cy = L + 97;
    painter.line_segment({cy, Yc - glyph_half}, {cy, Yc + glyph_half}, stroke);
    for (const float s : {-1.0f, 1.0f}) {
      painter.line_segment({cy, Yc - glyph_half}, {cy + s * 2.6f, Yc - 2.5f}, stroke);
      painter.line_segment({cy, Yc + glyph_half}, {cy + s * 2.6f, Yc + 2.5f}, stroke);
    }
    // The painted arrows get hover areas 13 on a side (twice 5.5, plus 2), with axis 0 for width
    // and 1 for height.
    for (int axis = 0; axis < 2; ++axis) {
      const ui::Response mark =
          ui::interact(ctx, square_at({axis == 0 ? cx : cy, Yc}, 2 * glyph_half + 2),
                       ui::make_id("classic_transform_mark", static_cast<std::uint64_t>(axis)),
                       ui::Sense::hover());
      widgets::widget_info_transform_panel(ctx, mark, axis);
    }
  }
  bool changed = false;
  double sx_percent = xform.sx * 100;
  // Both percentages are taken before either field runs, so when Constrain carries the height
  // along with a width edit, the height field still shows the old figure this frame.
  double sy_percent = xform.sy * 100;
  if (transform_value_field(ctx, ui::ScreenRect{{L + 22, row.min.y}, {L + 92, row.max.y}},
                            ui::make_id("classic_transform_field", "W %"), "W %", sx_percent, " %",
                            message)) {
    transform_scale_edit(xform, true, sx_percent, constrain);
    changed = true;
  }
  if (transform_value_field(ctx, ui::ScreenRect{{L + 105, row.min.y}, {L + 175, row.max.y}},
                            ui::make_id("classic_transform_field", "H %"), "H %", sy_percent, " %",
                            message)) {
    transform_scale_edit(xform, false, sy_percent, constrain);
    changed = true;
  }
  const std::optional<std::string_view> no_target =
      target ? std::nullopt : std::optional<std::string_view>(transform_no_target_text);
  // The switch's state is both its lock and its link: on, the two links overlap and it is filled.
  const classic::IconButton lock{
      ui::make_id("classic_transform_lock"), "Constrain",
      constrain ? "Width and height change together" : "Keep width and height in proportion",
      no_target, small_icon_size};
  if (classic::transform_lock_checkbox(ctx, square_at({L + 168, Yc}, small_button_side), lock,
                                       constrain, constrain)
          .clicked) {
    constrain = !constrain;
    ctx.memory().insert(constrain_id, constrain);
  }
  // Judged on xform after the two fields have run, so a scale just typed as 100 already counts.
  const classic::IconButton reset{
      ui::make_id("classic_transform_reset"), "Reset scale", "Reset width and height to 100 %",
      transform_reset_refusal(target.has_value(), xform), small_icon_size};
  // A click is accepted only without a disabled reason, whatever the button reports. Reset writes
  // the two scales alone and leaves rotation and skew.
  if (classic::transform_icon_button(ctx, square_at({L + 190, Yc}, small_button_side), reset,
                                     paint_reset_glyph)
          .clicked &&
      !reset.disabled_reason) {
    xform.sx = 1;
    xform.sy = 1;
    changed = true;
  }

  classic::classic_separator_line(ctx);
  // The compound assignment evaluates the call every time; a short-circuiting || would skip
  // drawing these rows once an earlier control had changed.
  changed |= transform_field_row(ctx, width, "Rotate", xform.rot, true, message, line);
  changed |= transform_field_row(ctx, width, "Skew", xform.skx, false, message, line);
  widgets::add_vertical_space(panel_gap);

  // Checking the target and session here lets the code below dereference both.
  if (!changed || !target || fc.session == nullptr) return;
  // One edit carries everything changed this frame; nothing is posted when no layer is active.
  if (auto edit = transform_edit(*fc.session, *target, xform))
    fc.out.panel_edit(std::move(edit->command), std::move(edit->merge_key));
}

}  // namespace kinu::app::panels
