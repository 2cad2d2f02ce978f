// The Frame tab's Label and Tweening bodies, their rows and the commands they make.
#include "panels_classic/props_frame.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include "classic/choices.hpp"
#include "classic/look.hpp"
#include "classic/menu_lists.hpp"
#include "classic/number_fields.hpp"
#include "classic/property_rows.hpp"
#include "classic/text_fields.hpp"
#include "feature/outbox.hpp"
#include "notices/notices.hpp"
#include "panels_classic/props_sections.hpp"
#include "tween.hpp"
#include "ui/drag_value.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels_classic {
namespace {

constexpr ui::Color end_note_amber = ui::Color::from_rgb(230, 170, 40);
constexpr float plain_dropdown_width = 60.0f;
constexpr float ease_button_padding = 8.0f;
constexpr float ease_list_row_height = 20.0f;
// The slider's amount is kept to a ten-thousandth of a percent, not the float's binary tail.
constexpr double ease_percent_steps = 10000.0;

// Turns are carried for CW and CCW and dropped for Auto and None. None leaves the switch so that
// the final return also covers a value outside the enumeration.
core::RotateMode rotate_mode(RotationChoice rotation, std::uint32_t turns) {
  switch (rotation) {
    case RotationChoice::Auto: return {core::RotateMode::Auto{}};
    case RotationChoice::Cw: return {core::RotateMode::Cw{turns}};
    case RotationChoice::Ccw: return {core::RotateMode::Ccw{turns}};
    case RotationChoice::None: break;
  }
  return {core::RotateMode::None{}};
}

// Widgets.

// The toolkit's selectable button, as wide as its text, filled while selected.
ui::Response choice_button(ui::Context& ctx, ui::Id id, std::string_view text, bool selected) {
  const ui::Style& style = ctx.style();
  const ui::FontId font = style.text_style(ui::TextStyle::Button);
  // The text is measured with the font it is painted in, because the button's width is reserved
  // before anything is drawn.
  const ui::Vec2 size = ui::Painter::current(ctx).text_size(text, font);
  const ui::Response r = ui::allocate_exact_size(
      ctx, {size.x + 2 * style.spacing.button_padding.x, style.spacing.interact_size.y},
      ui::Sense::clicks(), id);
  const ui::Painter painter = ui::Painter::current(ctx);
  // The backdrop is painted first and also yields the text colour that suits its state.
  const ui::Color colour = widgets::paint_selectable_backdrop(ctx, r, selected);
  painter.text(r.rect.center(), ui::Align2::center_center(), text, font, colour);
  widgets::widget_info_with_role(ctx, r, ui::Role::Button, text, selected);
  return r;
}

// "None", "Classic" and, off camera layers, "Shape".
ui::Response tween_kind_choice(ui::Context& ctx, TweenKindChoice& kind, bool& changed,
                               bool camera_layer) {
  struct Choice {
    TweenKindChoice value;
    std::string_view text;
  };
  constexpr std::array<Choice, 3> choices{{{TweenKindChoice::None, "None"},
                                           {TweenKindChoice::Classic, "Classic"},
                                           {TweenKindChoice::Shape, "Shape"}}};
  // Camera layers show the first two entries, so Shape has to stay last in the array.
  const std::size_t shown = camera_layer ? 2 : 3;
  ui::Response first;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) widgets::same_line();
    const Choice& choice = choices[i];
    const ui::Response r = choice_button(ctx, ui::make_id("classic_tween_kind", choice.text),
                                         choice.text, kind == choice.value);
    if (i == 0) first = r;
    // Clicking the kind already chosen is no change and sends no edit.
    if (r.clicked && kind != choice.value) {
      kind = choice.value;
      changed = true;
      // The first button's response stands for the whole row, so it is marked even when another
      // button was clicked.
      first.mark_changed();
    }
  }
  return first;
}

// The ease list: one 20-point row per entry while the Classic chrome is on.
void ease_choice_list(ui::Context& ctx, bool& changed, core::Ease& ease) {
  // `names` owns the text and `views` points into it, so `names` must stay alive and unchanged
  // until the menu has been drawn.
  std::array<std::string, ease_list_size> names;
  std::array<std::string_view, ease_list_size> views;
  for (std::size_t i = 0; i < ease_list_size; ++i) {
    names[i] = core::display_name(ease_list()[i]);
    views[i] = names[i];
  }
  const bool classic_face = widgets::is_classic_chrome_on(ctx);
  // The scope is a named object so that the taller rows last through the menu call below; a
  // temporary would restore the style at once.
  const ui::StyleScope rows(ctx, [&](ui::Style& s) {
    if (classic_face) s.spacing.interact_size.y = ease_list_row_height;
  });
  classic::DropdownState state{ease_marked(ease), std::nullopt};
  classic::classic_dropdown_menu(ctx, views, state);
  // Picking the entry that is already current does not count as a change.
  if (state.clicked && choose_ease(ease, *state.clicked)) changed = true;
}

// The drop-down "ease": the current ease's name, the list while open.
ui::Response ease_picker(ui::Context& ctx, core::Ease& ease, bool& changed,
                         std::optional<std::string_view> label) {
  const bool classic_face = widgets::is_classic_chrome_on(ctx);
  const ui::StyleScope padding(ctx, [&](ui::Style& s) {
    if (classic_face) s.spacing.button_padding.x = ease_button_padding;
  });
  // The Classic look fills what is left of the row, held at 1 point or more when no room remains.
  const float width =
      classic_face ? std::max(1.0f, widgets::available_size().x) : plain_dropdown_width;
  const widgets::ComboResponse combo =
      widgets::begin_combo(ctx, ui::make_id("ease"), core::display_name(ease), width,
                           classic::classic_combo_box(ctx, {}));
  if (label) widgets::widget_info_ease_choice(ctx, combo.button, *label);
  // The list is drawn and the combo ended just while it is open.
  if (combo.open) {
    ease_choice_list(ctx, changed, ease);
    widgets::end_combo(ctx);
  }
  return combo.button;
}

// The turns of CW and CCW as a whole number, 0 to 100.
ui::Response turns_field(ui::Context& ctx, TweenChoiceState& v, const KeyframeSpan& span) {
  double turns = static_cast<double>(v.turns);
  ui::DragValue field =
      widgets::drag_value_styled_suffix(turns, 0.1, widgets::field_text_format(ctx, " \u00d7"));
  field.range(0, static_cast<double>(max_turns));
  field.max_decimals = 0;
  // The id holds the layer and the keyframe's frame, so an edit under way does not carry over to
  // another keyframe.
  field.id = ui::make_id("classic_turns", span.layer.value).with(span.frame);
  const ui::Response r =
      classic::classic_drag_value(ctx, std::move(field), true, classic::number_row_field_width);
  widgets::set_accessible_label(ctx, r, "Turns");
  if (r.changed) {
    const auto whole = static_cast<std::uint32_t>(
        std::clamp(std::round(turns), 0.0, static_cast<double>(max_turns)));
    // The comparison uses whole turns: from 2, a value of 2.3 rounds back to 2 and sends nothing,
    // while 2.6 becomes 3 and marks the copy changed.
    if (whole != v.turns) {
      v.turns = whole;
      v.changed = true;
    }
  }
  return r;
}

// "None", "Auto", "CW", "CCW", and for the last two the turns field after them when it fits on
// the line; `turns_left` tells the caller to give it a line of its own.
ui::Response rotation_choice(ui::Context& ctx, TweenChoiceState& v, const KeyframeSpan& span,
                             bool& turns_left) {
  struct Choice {
    RotationChoice value;
    std::string_view text;
  };
  constexpr std::array<Choice, 4> choices{{{RotationChoice::None, "None"},
                                           {RotationChoice::Auto, "Auto"},
                                           {RotationChoice::Cw, "CW"},
                                           {RotationChoice::Ccw, "CCW"}}};
  ui::Response first;
  float line_end = 0;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) widgets::same_line();
    const Choice& choice = choices[i];
    const ui::Response r = choice_button(ctx, ui::make_id("classic_rotation", choice.text),
                                         choice.text, v.rotation == choice.value);
    if (i == 0) first = r;
    // After the loop this holds the right edge of the last button, CCW, from which the remaining
    // room is measured.
    line_end = r.rect.max.x;
    if (r.clicked && choose_rotation(v, choice.value)) first.mark_changed();
  }
  turns_left = false;
  // Asked again after the buttons, so a click on CW or CCW brings up the turns field in the same
  // frame.
  if (!tween_rows(v, span).turns) return first;
  // With the content ending at 300, CCW ending at 220 and a spacing of 8, the room is 72 points. A
  // field exactly as wide as the room still fits.
  const float room =
      widgets::content_max_rect().max.x - line_end - ctx.style().spacing.item_spacing.x;
  if (room < classic::number_row_field_width) {
    turns_left = true;
    return first;
  }
  widgets::same_line();
  // The field's response is not needed, since a new number of turns is recorded in `v`.
  turns_field(ctx, v, span);
  return first;
}

// The row "Path": the path's orientation and removal, or the pick of a line or shape on the
// stage that the canvas finishes. Its edits are one step each, whatever the other rows send.
ui::Response motion_path_row(const feature::FeatureContext& fc, ui::Context& ctx,
                             const KeyframeSpan& span) {
  // The span must carry a keyframe here; the pointer is used without a test.
  const core::Keyframe& key = *span.key;
  if (key.motion) {
    // The checkbox flips a copy; the stored path changes through the command.
    bool orient = key.motion->orient;
    const ui::Response check = widgets::classic_checkbox(ctx, orient, "Orient to path");
    if (check.changed) fc.out.apply(orient_path_command(span, *key.motion, orient));
    widgets::same_line();
    const ui::Response remove = text_button(ctx, ui::make_id("classic_path_remove"), "Remove", {});
    widgets::hover_text(ctx, remove, remove_path_hover);
    if (remove.clicked) fc.out.apply(remove_path_command(span));
    return check;
  }
  // Without tool state the row behaves as if no pick were running.
  const std::optional<tools::MotionPathPick> running =
      fc.tools != nullptr ? fc.tools->motion_path_pick : std::nullopt;
  // The entry shows as chosen while the running pick belongs to this very keyframe; a pick for
  // another one leaves it unmarked.
  const ui::Response pick =
      classic::classic_option_entry(ctx, pick_runs_here(running, span), pick_path_text);
  widgets::hover_text(ctx, pick, pick_path_hover);
  if (pick.clicked) {
    const PickClick click = pick_click(running, span);
    // An empty pick ends the running one, so the same entry both starts and cancels. The notice is
    // sent on a start alone.
    fc.out.set_motion_path_pick(click.pick);
    if (click.notice) fc.out.notice(notices::NoticeLevel::Info, std::string(pick_started_notice));
  }
  return pick;
}

// "Remove Tween": the full width in the Classic look, greyed with its reason without a tween.
ui::Response remove_tween_button(ui::Context& ctx, bool enabled) {
  // The scope has to open before the button is made, so that the button takes on the disabled
  // state.
  const widgets::DisabledScope disabled(!enabled);
  const ui::Response r =
      section_command_button(ctx, ui::make_id("classic_remove_tween"), "Remove Tween");
  if (enabled) {
    widgets::hover_text(ctx, r, remove_tween_hover);
  } else {
    widgets::disabled_hover_text(ctx, r, no_tween_reason);
  }
  return r;
}

// The label's text field: the typed text once, in the frame an edit ends without Escape, when it
// differs from the stored label.
std::optional<std::string> frame_label_field(ui::Context& ctx, ui::Id id, std::string_view stored,
                                             float width, ui::Response& field) {
  // Takes the text under edit if there is one, otherwise the stored label, so typing survives from
  // frame to frame.
  std::string text = classic::hex_field_edit_text(ctx, id, stored);
  // The response leaves through `field` because the return value is taken by the committed text,
  // whose optional tells an empty label from no commit.
  field = classic::text_field_frame(ctx, text, width, ctx.style().spacing.interact_size.y, id);
  widgets::set_accessible_label(ctx, field, "Name");
  return classic::hex_field_text_buffer(ctx, field, id, text, stored);
}

}  // namespace

// The span.

std::optional<KeyframeSpan> frame_span(core::TimelineRef tl, const core::Layer& layer,
                                       std::uint32_t current_frame) {
  // Sound and folder layers offer no span, and neither does a frame for which the layer finds no
  // keyframe; callers must handle the empty result.
  if (layer.kind == core::LayerKind::Audio || layer.kind == core::LayerKind::Folder)
    return std::nullopt;
  const std::optional<core::KeyAt> at = layer.keyframe_at(current_frame);
  if (!at) return std::nullopt;
  // The span records the frame of the keyframe found, not the current frame, since the commands
  // address the keyframe. It points at the layer's key, so the document it came from must outlive
  // it.
  return KeyframeSpan{tl,
                      layer.id,
                      at->frame,
                      at->key,
                      layer.has_key_after(at->frame),
                      layer.kind == core::LayerKind::Camera};
}

std::string_view frame_tab_title(const core::Keyframe& key) {
  if (!key.tween) return "Frame";
  return key.tween->kind == core::TweenKind::Shape ? "Shape Tween" : "Classic Tween";
}

// The working copy.

TweenChoiceState tween_choice_state(const core::Keyframe& key) {
  // Without a tween the defaults are returned as they stand. The copy is rebuilt from the document
  // for each pass over the rows and is not kept.
  TweenChoiceState v;
  if (!key.tween) return v;
  v.kind = key.tween->kind == core::TweenKind::Classic ? TweenKindChoice::Classic
                                                       : TweenKindChoice::Shape;
  v.ease = key.tween->ease;
  const core::RotateMode& r = key.tween->rotate;
  // None needs no branch because it is the default, and turns are read just from CW and CCW, the
  // modes that hold them.
  if (std::holds_alternative<core::RotateMode::Auto>(r.mode)) v.rotation = RotationChoice::Auto;
  if (const auto* cw = std::get_if<core::RotateMode::Cw>(&r.mode)) {
    v.rotation = RotationChoice::Cw;
    v.turns = cw->turns;
  }
  if (const auto* ccw = std::get_if<core::RotateMode::Ccw>(&r.mode)) {
    v.rotation = RotationChoice::Ccw;
    v.turns = ccw->turns;
  }
  return v;
}

// Each early return adds a level: no tween leaves just the Shape offer, a shape tween adds the
// ease and the end note, and a classic tween adds rotation and the path.
TweenRows tween_rows(const TweenChoiceState& v, const KeyframeSpan& span) {
  TweenRows rows;
  rows.shape_offered = !span.camera_layer;
  if (v.kind == TweenKindChoice::None) return rows;
  // The note appears when no later key exists for the tween to run towards.
  rows.end_note = !span.has_end_key;
  rows.ease = true;
  // The amount belongs to the Classic ease alone; the slider reads that alternative directly, so
  // this flag guards it.
  rows.ease_amount = std::holds_alternative<core::Ease::Classic>(v.ease.type);
  if (v.kind != TweenKindChoice::Classic) return rows;
  rows.rotate = true;
  rows.turns = v.rotation == RotationChoice::Cw || v.rotation == RotationChoice::Ccw;
  // A path needs the stored tween: the row waits until the classic tween has been applied.
  const bool stored_classic =
      span.key != nullptr && span.key->tween && span.key->tween->kind == core::TweenKind::Classic;
  rows.path = !span.camera_layer && stored_classic;
  return rows;
}

const std::array<core::Ease, ease_list_size>& ease_list() {
  using E = core::Ease;
  // Built on first use and kept, so references to it stay valid. The order is that of the menu,
  // and positions in it are what `ease_marked` returns and `choose_ease` takes.
  static const std::array<core::Ease, ease_list_size> list{
      E{E::Linear{}},     E{E::Classic{1.0f}}, E{E::Classic{-1.0f}}, E{E::QuadIn{}},
      E{E::QuadOut{}},    E{E::QuadInOut{}},   E{E::CubicIn{}},      E{E::CubicOut{}},
      E{E::CubicInOut{}}, E{E::SineInOut{}},   E{E::Hold{}}};
  return list;
}

// A Classic ease of 1.0 gives index 1 and one of -1.0 gives index 2, while 0.5 gives none, so the
// menu then opens without a mark.
std::optional<std::size_t> ease_marked(const core::Ease& current) {
  // Eases compare by tag and parameters, so a Classic entry needs the very same amount.
  const auto& list = ease_list();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == current) return i;
  }
  return std::nullopt;
}

bool choose_ease(core::Ease& ease, std::size_t entry) {
  // The range test comes first, so an entry past the end is refused before the list is indexed.
  if (entry >= ease_list_size || ease_list()[entry] == ease) return false;
  ease = ease_list()[entry];
  return true;
}

// An amount of 0.35 stored as a float reads as about 34.9999994 percent; scaled by 10000, rounded
// and divided again it shows as 35.
double ease_amount_percent(const core::Ease::Classic& ease) {
  return std::round(static_cast<double>(ease.amount) * 100.0 * ease_percent_steps) /
         ease_percent_steps;
}

// The way back from the slider: 35 gives 0.35, and a value beyond the ends, such as 150, is held
// at 1.
core::Ease::Classic ease_of_percent(double percent) {
  return core::Ease::Classic{static_cast<float>(std::clamp(percent, -100.0, 100.0) / 100.0)};
}

// Switching between CW and CCW keeps the turns, so CW with 3 becomes CCW with 3. Going through
// Auto loses them, because the next step to CW starts at 0.
bool choose_rotation(TweenChoiceState& v, RotationChoice chosen) {
  if (v.rotation == chosen) return false;
  // Turns belong to CW and CCW: coming from None or Auto they start at 0.
  if (v.rotation != RotationChoice::Cw && v.rotation != RotationChoice::Ccw) v.turns = 0;
  v.rotation = chosen;
  v.changed = true;
  return true;
}

// The commands.

core::Command tween_set_command(const KeyframeSpan& span, const TweenChoiceState& v) {
  // An empty tween in the command takes the tween away, so choosing "None" makes the same command
  // as "Remove Tween".
  core::Command::TweenSet set{span.tl, {span.layer}, span.frame, std::nullopt};
  if (v.kind != TweenKindChoice::None) {
    // The tween is built afresh from the working copy and replaces the stored one. A setting that
    // `tween_choice_state` does not read back would fall to its default on the next edit of any
    // row.
    core::Tween tween;
    tween.kind =
        v.kind == TweenKindChoice::Classic ? core::TweenKind::Classic : core::TweenKind::Shape;
    tween.ease = v.ease;
    tween.rotate = rotate_mode(v.rotation, v.turns);
    set.tween = tween;
  }
  return set;
}

// Layer 3 and frame 12 give "tween_3_12". The rows of one keyframe share the key, other keyframes
// have their own, and the separator keeps pairs such as 1, 23 and 12, 3 apart.
std::string tween_merge_key(core::LayerId layer, std::uint32_t frame) {
  return "tween_" + std::to_string(layer.value) + "_" + std::to_string(frame);
}

core::Command remove_tween_command(const KeyframeSpan& span) {
  return core::Command::TweenSet{span.tl, {span.layer}, span.frame, std::nullopt};
}

// The command takes a whole path, so the contour is passed along unchanged with the new
// orientation.
core::Command orient_path_command(const KeyframeSpan& span, const core::MotionPath& path,
                                  bool orient) {
  return core::Command::TweenSetMotionPath{span.tl, span.layer, span.frame,
                                           core::MotionPath{path.contour, orient}};
}

core::Command remove_path_command(const KeyframeSpan& span) {
  return core::Command::TweenSetMotionPath{span.tl, span.layer, span.frame, std::nullopt};
}

core::Command frame_label_command(const KeyframeSpan& span, std::string label) {
  return core::Command::SetLabel{span.tl, span.layer, span.frame, std::move(label)};
}

// Layer, frame and timeline must all match: a pick on another keyframe of the same layer does not
// count.
bool pick_runs_here(const std::optional<tools::MotionPathPick>& running, const KeyframeSpan& span) {
  return running && running->tl == span.tl && running->layer == span.layer &&
         running->frame == span.frame;
}

// On the keyframe that is already picking, the result is empty and ends the pick. Elsewhere a new
// pick takes the place of the running one and asks for the notice.
PickClick pick_click(const std::optional<tools::MotionPathPick>& running,
                     const KeyframeSpan& span) {
  if (pick_runs_here(running, span)) return {};
  return {tools::MotionPathPick{span.tl, span.layer, span.frame}, true};
}

// The section bodies.

void frame_label_section_body(const feature::FeatureContext& fc, const KeyframeSpan& span) {
  ui::Context& ctx = fc.ui;
  std::optional<std::string> committed;
  classic::labelled_row(
      ctx, "Name", classic::row_label_column, classic::row_height, [&](ui::Context& c) {
        ui::Response field;
        // Tied to layer and frame, so text typed for one keyframe does not show up in the field of
        // the next.
        const ui::Id id = ui::make_id("classic_frame_label", span.layer.value).with(span.frame);
        committed = frame_label_field(c, id, span.key->label,
                                      std::max(1.0f, widgets::available_size().x), field);
        return field;
      });
  // Sent after the row is drawn, and only in a frame where the field reports a commit.
  if (committed) fc.out.apply(frame_label_command(span, std::move(*committed)));
}

// Reads the keyframe into a working copy, lets the rows change it in turn, and sends the result as
// one command at the end. The path row and the remove button send their own commands and leave the
// copy alone.
void tweening_section_body(const feature::FeatureContext& fc, const KeyframeSpan& span) {
  ui::Context& ctx = fc.ui;
  // Some widget ids below, such as the ease drop-down's, name no keyframe themselves; this scope
  // ties them to the layer and frame.
  const widgets::IdScope scope(ui::make_id("classic_tweening", span.layer.value).with(span.frame));
  const auto row = [&](std::string_view label, const classic::RowContent& content) {
    const widgets::IdScope row_scope(ui::make_id("classic_tween_row", label));
    classic::labelled_row(ctx, label, classic::row_label_column, classic::row_height, content);
  };
  TweenChoiceState v = tween_choice_state(*span.key);
  // What follows a row is read from the working copy as that row left it.
  row("Tween",
      [&](ui::Context& c) { return tween_kind_choice(c, v.kind, v.changed, span.camera_layer); });
  // Computed after the kind row, so choosing a kind shows or hides the following rows in the same
  // frame.
  TweenRows rows = tween_rows(v, span);
  if (rows.end_note) classic::classic_wrapped_label(ctx, end_note_text, end_note_amber);
  if (rows.ease) {
    row("Ease", [&](ui::Context& c) { return ease_picker(c, v.ease, v.changed, "Ease"); });
    // Has to be worked out again after the ease row: going from Classic to Linear would otherwise
    // leave the amount row on, and the `std::get` below would throw.
    rows = tween_rows(v, span);
  }
  if (rows.ease_amount) {
    const widgets::IdScope amount_scope(ui::make_id("classic_ease_amount"));
    double percent = ease_amount_percent(std::get<core::Ease::Classic>(v.ease.type));
    if (classic::slider_log_row(ctx, "in .. out", percent, -100.0, 100.0, " %", false).changed) {
      // Written back only when the slider moves, so merely showing the rounded percentage does not
      // alter the stored amount.
      v.ease = core::Ease{ease_of_percent(percent)};
      v.changed = true;
    }
  }
  if (rows.rotate) {
    bool turns_left = false;
    row("Rotate", [&](ui::Context& c) { return rotation_choice(c, v, span, turns_left); });
    // When the buttons leave too little room, the turns field gets a row with an empty label;
    // otherwise the rotation row has already drawn it.
    if (turns_left) row("", [&](ui::Context& c) { return turns_field(c, v, span); });
    // Nested under the rotation rows because `rows.path` is set for classic tweens alone, which
    // always have them.
    if (rows.path) row("Path", [&](ui::Context& c) { return motion_path_row(fc, c, span); });
  }
  // However many rows changed in this frame, one command carries the whole working copy, and its
  // merge key joins successive edits of the same keyframe, such as the steps of a slider drag.
  if (v.changed)
    fc.out.panel_edit(tween_set_command(span, v), tween_merge_key(span.layer, span.frame),
                      notices::NoticeLevel::Warn);
  // Its own step, never merged with the rows' edits.
  if (remove_tween_button(ctx, span.key->tween.has_value()).clicked)
    fc.out.apply(remove_tween_command(span));
}

}  // namespace kinu::app::panels_classic
