// The Object tab's section bodies: position and size, the instance card, colour effects, looping.
#include "panels_classic/props_object.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "classic/choices.hpp"
#include "classic/look.hpp"
#include "classic/menu_lists.hpp"
#include "classic/number_fields.hpp"
#include "classic/property_rows.hpp"
#include "classic/symbol_picker.hpp"
#include "doc/stage_clip.hpp"
#include "feature/outbox.hpp"
#include "icons/option_icons.hpp"
#include "icons/small_icons.hpp"
#include "panels_classic/props_square.hpp"
#include "prefs/prefs.hpp"
#include "ui/drag_value.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/drag_field.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"

namespace kinu::app::panels_classic {
namespace {

// Draws the Object tab's sections in immediate mode and reports what the user changed in that
// frame. The size section goes all the way: it reads the selection's bounds or position, lets the
// rows edit local copies, and posts one transform command built from the old and the edited
// values. The instance, colour and looping bodies post nothing; they write into the caller's card,
// colour or loop values and leave the command to the caller. The proportion lock is kept in the UI
// context's memory, under one key, between frames.
constexpr float field_height = 20.0f;
constexpr int size_decimals = 2;
constexpr float wide_label = 28.0f;    // W and H, and X and Y without bounds
constexpr float narrow_label = 24.0f;  // X and Y after the lock
constexpr float lock_width = 27.0f;
constexpr ui::Vec2 lock_sense{20, 43.2f};  // both rows and the gap between them
constexpr float alpha_label = 51.0f;
constexpr float tint_label = 58.0f;
constexpr float tint_row_height = 24.0f;
constexpr ui::Vec2 tint_swatch{40, 24};

ui::Color glyph_grey(ui::Context& ctx) {
  return widgets::by_theme(ctx.dark_theme(), 0xcdcdcd, 0x505050);
}

// "X", "Y", "W" or "H": the label cell and a 53-point field of two decimals, one stage unit per
// point of drag; whether the value changed.
bool size_number_row(ui::Context& ctx, std::string_view label, float label_width, double& value,
                     bool enabled) {
  const ui::Response caption = classic::field_label_cell(ctx, label, label_width);
  widgets::same_line(0);
  // The field edits a copy, and `value` is written only on a change. Until then the caller keeps
  // the unrounded number, although the field shows two decimals.
  double typed = value;
  ui::DragValue field = widgets::drag_value_suffixed(typed, 1.0, "");
  field.max_decimals = size_decimals;
  const ui::Response r =
      classic::classic_drag_value(ctx, std::move(field), enabled, classic::number_row_field_width);
  widgets::set_accessible_label(ctx, r, label);
  widgets::set_labelled_by(ctx, r, caption.id);
  if (r.changed) value = typed;
  return r.changed;
}

// The bracket and padlock between the W and H rows; whether it was toggled.
bool classic_wh_lock(ui::Context& ctx, bool& locked) {
  const ui::Vec2 p = widgets::cursor_screen_pos();
  // Only the W row's cell is reserved, 27 by 20, so the X cell can follow on the same line. The
  // sensed and painted area runs on below it, beside the H row, where the caller must leave an
  // empty cell.
  widgets::reserve_space({lock_width, field_height});
  const ui::ScreenRect area = ui::ScreenRect::from_min_size(p, lock_sense);
  const ui::ScreenRect clip = ui::Painter::current(ctx).clip_rect();
  // The sensed area is cut to the painter's clip rectangle, because it is larger than the reserved
  // cell and would otherwise take clicks where the padlock is scrolled out of view.
  const ui::ScreenRect sensed{{std::max(area.min.x, clip.min.x), std::max(area.min.y, clip.min.y)},
                              {std::min(area.max.x, clip.max.x), std::min(area.max.y, clip.max.y)}};
  const ui::Response r = ui::interact(
      ctx, sensed, ui::make_id("classic_properties").with("classic_wh_lock"), ui::Sense::clicks());
  widgets::widget_info_lock_width_height(ctx, r, locked);
  widgets::hover_text(
      ctx, r,
      locked ? "Width and height stay in proportion" : "Keep width and height in proportion");
  const bool toggled = r.clicked;
  // Toggled before the painting below, so the padlock already shows the new state in the frame of
  // the click. The hover text and the accessible state above still describe the old one.
  if (toggled) locked = !locked;
  // Hovered, the Classic look's active text, which is its accent.
  const ui::Color colour = r.hovered
                               ? classic::classic_colours(ctx.dark_theme())[classic::entry::accent]
                               : glyph_grey(ctx);
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Stroke thin{0.8f, colour};
  // The offsets are fixed to rows 20 high with a gap of 3.2: the upper arm starts at 10, the
  // middle of the W row, and the lower at 20 + 3.2 + 10 = 33.2, the middle of the H row. Changing
  // `field_height` or the row spacing means changing these and `lock_sense` too.
  const ui::Vec2 top[] = {{p.x, p.y + 10}, {p.x + 12, p.y + 10}, {p.x + 12, p.y + 14.5f}};
  const ui::Vec2 bottom[] = {{p.x, p.y + 33.2f}, {p.x + 12, p.y + 33.2f}, {p.x + 12, p.y + 28.7f}};
  painter.line(top, thin);
  painter.line(bottom, thin);
  const ui::ScreenRect body = ui::ScreenRect::from_center_size({p.x + 12.5f, p.y + 23.1f}, {9, 7});
  painter.rect_filled(body, ui::Rounding::same(1), colour);
  const float l = body.min.x;
  const float rr = body.max.x;
  const float t = body.min.y;
  const ui::Stroke shackle{1.3f, colour};
  if (locked) {
    const ui::Vec2 pts[] = {{l + 2, t}, {l + 2, t - 4}, {rr - 2, t - 4}, {rr - 2, t}};
    painter.line(pts, shackle);
  } else {
    // The open shackle is the closed one moved 4 to the right, with its right leg ending 2 above
    // the body: the legs stand at l + 6 and l + 11 instead of l + 2 and l + 7.
    const ui::Vec2 pts[] = {{l + 6, t}, {l + 6, t - 4}, {rr + 2, t - 4}, {rr + 2, t - 2}};
    painter.line(pts, shackle);
  }
  return toggled;
}

// A percent field 53 points wide over 0 … 100.
ui::Response percent_field(ui::Context& ctx, std::string_view name, double& percent) {
  double typed = percent;
  ui::DragValue field =
      widgets::drag_value_styled_suffix(typed, 1.0, widgets::field_text_format(ctx, " %"));
  field.range(0, 100);
  const ui::Response r =
      classic::classic_drag_value(ctx, std::move(field), true, classic::number_row_field_width);
  widgets::set_accessible_label(ctx, r, name);
  if (r.changed) percent = std::clamp(typed, 0.0, 100.0);
  // The whole response is returned, not just the change, because the Tint row hands it on as the
  // response of its labelled row.
  return r;
}

// Shared by instances and bitmaps, so both get the same label width, step and range. The
// percentage is clamped again after a change, so a caller that sees true holds a value within 0 …
// 100.
bool alpha_row(ui::Context& ctx, double& alpha_percent) {
  const classic::NumberRow row{" %", alpha_percent, 1.0, 0.0, 100.0};
  const bool changed =
      classic::properties_row_pair(ctx, "Alpha", alpha_label, field_height, row).changed;
  if (changed) alpha_percent = std::clamp(alpha_percent, 0.0, 100.0);
  return changed;
}

// The five loop modes side by side, 24 points each; the mode clicked when it was not the current
// one.
std::optional<core::LoopMode> loop_mode_strip(ui::Context& ctx, core::LoopMode current) {
  const bool dark = ctx.dark_theme();
  // The row takes the full width that is left, so whatever comes next starts below it, while the
  // strip itself is only 24 points per mode: 120 for five.
  const ui::ScreenRect row =
      widgets::reserve_space({std::max(0.0f, widgets::available_size().x), classic::row_height});
  const ui::ScreenRect strip =
      ui::ScreenRect::from_min_size(row.min, {24.0f * loop_segments.size(), classic::row_height});
  const ui::Painter painter = ui::Painter::current(ctx);
  constexpr std::uint8_t corner = 3;
  painter.rect_filled(strip, ui::Rounding::same(corner),
                      widgets::by_theme(dark, 0x262626, 0xf6f6f6));
  std::optional<core::LoopMode> clicked;
  for (std::size_t i = 0; i < loop_segments.size(); ++i) {
    const LoopSegment& seg = loop_segments[i];
    const ui::ScreenRect square =
        ui::ScreenRect::from_min_size({strip.min.x + 24.0f * i, strip.min.y}, {24, 24});
    // Clicks count 3 points above and below the painted square, which makes a target 30 high.
    // Sideways it is not widened, since the neighbouring squares touch.
    const ui::ScreenRect sense{{square.min.x, square.min.y - 3}, {square.max.x, square.max.y + 3}};
    const ui::Response r =
        ui::interact(ctx, sense, ui::make_id("classic_segment", seg.label), ui::Sense::clicks());
    const bool selected = seg.mode == current;
    widgets::widget_info_toggle_button(ctx, r, seg.label, selected);
    widgets::hover_text(ctx, r, seg.label);
    ui::Rounding rounding;
    // Only the outer corners of the first and last squares are rounded, to match the strip's own
    // corners; the squares between them keep square corners.
    if (i == 0) rounding = ui::Rounding{corner, 0, corner, 0};
    if (i + 1 == loop_segments.size()) rounding = ui::Rounding{0, corner, 0, corner};
    if (selected) {
      painter.rect_filled(square, rounding, widgets::by_theme(dark, 0x575757, 0xcecece));
    } else if (r.hovered) {
      painter.rect_filled(square, rounding, widgets::by_theme(dark, 0x2f2f2f, 0xeeeeee));
    }
    // The Classic look's active text is its accent.
    const ui::Color glyph = selected ? classic::classic_colours(dark)[classic::entry::accent]
                                     : ctx.style().visuals.text_color();
    icons::paint_option_icon(painter, ui::ScreenRect::from_center_size(square.center(), {15, 15}),
                             static_cast<icons::OptionIcon>(seg.glyph), 0, glyph);
    // The divider straddles the left edge of each square but the first. It is painted after this
    // square and the one before it, so neither fill covers half of it; on the right edge, the next
    // square's fill would.
    if (i > 0) {
      painter.rect_filled(
          ui::ScreenRect{{square.min.x - 0.4f, square.min.y}, {square.min.x + 0.4f, square.max.y}},
          {}, widgets::by_theme(dark, 0x6d6d6d, 0xaaaaaa));
    }
    // A click on the current mode is dropped here, so the caller can treat any returned mode as a
    // real change.
    if (r.clicked && !selected) clicked = seg.mode;
  }
  // The outline comes after the loop so that the squares' fills do not paint over it.
  painter.rect_stroke(strip, ui::Rounding::same(corner),
                      ui::Stroke{0.8f, widgets::by_theme(dark, 0x767676, 0x969696)},
                      ui::StrokeKind::Inside);
  return clicked;
}

}  // namespace

// The lock is state of the UI, not of the document, so toggling it makes no command. It reads as
// unlocked until the first toggle stores a value under `wh_locked_key`.
bool wh_locked(ui::Context& ctx) {
  return ctx.memory().get<bool>(ui::make_id(wh_locked_key)).value_or(false);
}

// Shows W, H, X and Y when the selection has bounds, otherwise only the X and Y of a placed
// instance or bitmap, or a hint when there is neither. Inside a tween, as `frame_in_tween` judges
// it with the auto-keyframe preference, all fields are disabled and a hint says so.
void classic_size_section(const feature::FeatureContext& fc, const ObjectPlace& at,
                          const core::ElementList& selected, std::string_view key_suffix) {
  ui::Context& ctx = fc.ui;
  const doc::DocSession& session = *fc.session;
  const std::vector<core::ElementId> ids = size_edit_ids(selected);
  const bool auto_keyframe = fc.prefs != nullptr && fc.prefs->auto_keyframe;
  const bool in_tween =
      frame_in_tween(session.active_layer(), session.current_frame, auto_keyframe);
  // Both layouts below send their edits through here. The merge key is built from the edited
  // field's letter and the caller's suffix, so the letter must name the field that really changed.
  const auto post = [&](const core::Affine& m, char field) {
    fc.out.panel_edit(core::Command::ElementTransform{at.tl, at.layer, at.frame, ids, m},
                      position_merge_key(field, key_suffix));
  };

  if (const std::optional<core::Rect> bounds = doc::active_selection_bounds(session)) {
    // `f` is the editable copy, while `bounds` stays as it was: the matrix is worked out from the
    // two together, so the rows must not write to `bounds`.
    SizeFields f = size_fields(*bounds);
    bool locked = wh_locked(ctx);
    // Holds the letter of the row that changed. At most one command goes out per frame; if two
    // rows report a change in the same frame, the one drawn later gives the letter.
    std::optional<char> key;
    {
      // No space between cells, so label, field, lock and field line up from fixed widths alone;
      // the vertical spacing stays as the style has it.
      widgets::SpacingScope tight({0, ctx.style().spacing.item_spacing.y});
      // A side no longer than `least_editable_side` gets a disabled field, each side for itself: a
      // selection with hardly any height can still be widened and moved.
      if (size_number_row(ctx, "W", wide_label, f.w, f.w > least_editable_side && !in_tween))
        key = 'w';
      widgets::same_line(0);
      // Memory is written only on a toggle. The local `locked` changes at once as well, so an edit
      // posted in this frame already follows the new state.
      if (classic_wh_lock(ctx, locked)) ctx.memory().insert(ui::make_id(wh_locked_key), locked);
      widgets::same_line(0);
      if (size_number_row(ctx, "X", narrow_label, f.x, !in_tween)) key = 'x';
      if (size_number_row(ctx, "H", wide_label, f.h, f.h > least_editable_side && !in_tween))
        key = 'h';
      widgets::same_line(0);
      // An empty cell as wide as the lock puts Y exactly under X and leaves room for the lower
      // half of the bracket, which was painted from the row above.
      widgets::reserve_space({lock_width, field_height});
      widgets::same_line(0);
      if (size_number_row(ctx, "Y", narrow_label, f.y, !in_tween)) key = 'y';
    }
    if (in_tween) classic::classic_wrapped_label(ctx, in_tween_hint);
    if (key) post(size_edit_matrix(*bounds, f, *key, locked), *key);
    return;
  }

  // Nothing drawn: an instance or bitmap of the selection still has a position to show.
  const core::Element* placed = nullptr;
  // Takes the first instance or bitmap of the selection in the keyframe's own order, not in the
  // order of selecting. Other element types are passed over.
  for (const auto& e : session.current_keyframe()) {
    if (std::ranges::find(ids, e->id()) == ids.end()) continue;
    if (std::holds_alternative<core::SymbolInstance>(e->type) ||
        std::holds_alternative<core::BitmapElement>(e->type)) {
      placed = e.get();
      break;
    }
  }
  if (placed == nullptr) {
    classic::classic_wrapped_label(ctx, no_points_hint);
    return;
  }
  // Reading the bitmap in the second branch cannot fail, because the loop stops only at one of
  // these two types.
  const core::Xform& xf = std::holds_alternative<core::SymbolInstance>(placed->type)
                              ? std::get<core::SymbolInstance>(placed->type).xform
                              : std::get<core::BitmapElement>(placed->type).xform;
  // `to` is a copy for the fields to edit, and `xf` keeps the old position. The matrix needs both:
  // with an instance at (100, 50) and X set to 120, it is made from (100, 50) and (120, 50), and
  // is sent for all of `ids`, not just the element shown.
  core::Pt to{xf.x, xf.y};
  std::optional<char> key;
  {
    widgets::SpacingScope tight({0, ctx.style().spacing.item_spacing.y});
    if (size_number_row(ctx, "X", wide_label, to.x, !in_tween)) key = 'x';
    if (size_number_row(ctx, "Y", wide_label, to.y, !in_tween)) key = 'y';
  }
  classic::classic_wrapped_label(ctx, in_tween ? in_tween_hint : no_size_hint);
  if (key) post(move_matrix({xf.x, xf.y}, to), *key);
}

// Draws the card from `card.instance` and records the wishes in `card.edit`: a new name, a request
// to edit the symbol, or a symbol to swap in. `card.symbol` is null when the instance's symbol is
// missing; the card is still drawn then, and Swap stays usable.
void instance_card_body(ui::Context& ctx, InstanceCard& card) {
  const core::SymbolInstance& inst = card.instance;
  const float avail = widgets::available_size().x;
  // Header row: the kind's glyph, then the kind and the name field in a column.
  const ui::ScreenRect cell = widgets::reserve_space({43, 24});
  const icons::SmallIcon glyph =
      card.symbol != nullptr && card.symbol->kind == core::SymbolKind::MovieClip
          ? icons::SmallIcon::MovieClipItem
          : icons::SmallIcon::SymbolItem;
  icons::paint_small_icon(
      ui::Painter::current(ctx),
      ui::ScreenRect::from_min_size({cell.min.x, cell.center().y - 9.5f}, {19, 19}), glyph,
      glyph_grey(ctx));
  widgets::same_line(0);
  widgets::begin_group();
  {
    widgets::SpacingScope column({0, 4});
    classic::classic_readonly_field(ctx, instance_kind_text(card.symbol),
                                    instance_kind_hover(card.symbol));
    // The id carries the instance's id, so text being typed for one instance does not turn up in
    // the field of the next one selected.
    const ui::Id field_id = ui::make_id("instance_name").with(inst.id.value);
    std::string text = classic::hex_field_edit_text(ctx, field_id, inst.name);
    const ui::Response name = classic::text_field_frame(
        ctx, text, std::max(40.0f, widgets::available_size().x), 20, field_id);
    widgets::set_accessible_label(ctx, name, "Instance Name");
    // The grey prompt is painted over the empty field only while it lacks focus, so it never
    // stands behind the caret. It is paint alone and does not enter `text`.
    if (text.empty() && !name.has_focus) {
      ui::Painter::current(ctx).with_clip_rect(name.rect).text(
          {name.rect.min.x + 6, name.rect.center().y}, ui::Align2::left_center(), "Instance Name",
          ctx.style().text_style(ui::TextStyle::Body),
          widgets::by_theme(ctx.dark_theme(), 0x717171, 0x969696));
    }
    // The name reaches the card only when the helper hands back a committed text; while it returns
    // nothing, `card.edit` stays untouched.
    if (auto committed = classic::hex_field_text_buffer(ctx, name, field_id, text, inst.name)) {
      card.edit.name = std::move(*committed);
      card.edit.changed = true;
    }
  }
  widgets::end_group();

  // The "Instance of" row with Edit Symbol and Swap at its right end.
  const ui::ScreenRect row = widgets::reserve_space({avail, 24});
  const float cy = row.center().y;
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  const ui::ScreenRect swap_square =
      ui::ScreenRect::from_center_size({row.max.x - 12, cy}, {24, 24});
  // The centres of the two buttons are 33.6 apart, and their hit areas reach 16.8, half of that,
  // towards each other. They therefore meet without a gap or an overlap, 28.8 from the row's right
  // end.
  const ui::ScreenRect edit_square =
      ui::ScreenRect::from_center_size({row.max.x - 33.6f - 12, cy}, {24, 24});
  const float label_room = std::max(1.0f, edit_square.min.x - 8 - row.min.x);
  const std::string text = card.symbol != nullptr ? "Instance of: " + card.symbol->name
                                                  : std::string("Instance of a missing symbol.");
  const float label_end = row.min.x + std::min(label_room, widgets::text_width(ctx, text));
  // Edit Symbol's hit area stretches left to 6 past the label, but stays 16.8 to 63.2 from the
  // button's centre. In a row from 0 to 220 the centre is at 174.4: a label 120 wide starts the
  // area at 126, one 100 wide at 111.2 instead of 106, and one that fills its room at 157.6.
  const float edit_hit_left =
      std::clamp(label_end + 6, edit_square.center().x - 63.2f, edit_square.center().x - 16.8f);
  const ui::ScreenRect edit_hit{{edit_hit_left, cy - 16},
                                {edit_square.center().x + 16.8f, cy + 16}};
  // The label's hover area ends where Edit Symbol's begins.
  const ui::ScreenRect label_rect{
      row.min,
      {std::max(row.min.x + 1, std::min(row.min.x + label_room, edit_hit_left)), row.max.y}};
  const ui::Response label_r = ui::interact(
      ctx, label_rect, ui::make_id("instance_of").with(inst.id.value), ui::Sense::hover());
  const ui::Color label_colour =
      card.symbol != nullptr ? ctx.style().visuals.text_color() : ui::Color::from_rgb(230, 80, 80);
  widgets::paint_text_in_rect(painter, row.min.x, cy, text, font, label_colour, label_room);
  widgets::widget_info_text_label(ctx, label_r, text);
  // The hover text needs the symbol's length, so a missing symbol gets none; its red label already
  // tells what is wrong.
  if (card.symbol != nullptr)
    widgets::hover_text_owned(ctx, label_r, symbol_length_text(core::symbol_length(*card.symbol)));
  const ui::ScreenRect swap_hit{{swap_square.center().x - 16.8f, cy - 16},
                                {row.max.x + 21, cy + 16}};
  const SquareButton edit_button{
      .kind = SquareKind::Plain,
      .label = "Edit Symbol",
      .hover = card.symbol != nullptr ? "Edit this symbol's timeline" : "This symbol is missing.",
      .enabled = card.symbol != nullptr,
      .icon = icons::OptionIcon::EditSymbol};
  if (square_button_at(ctx, edit_square, edit_hit, edit_button).clicked && card.symbol != nullptr) {
    card.edit.edit_requested = true;
  }
  const SquareButton swap_button{.kind = SquareKind::Popup,
                                 .value_text = "Swap\u2026",
                                 .label = "Swap Symbol",
                                 .hover = "Swap this instance for another symbol",
                                 .icon = icons::OptionIcon::SwapSymbol};
  const ui::Response swap = square_button_at(ctx, swap_square, swap_hit, swap_button);
  // The theme's own popup frame, as the tools' option menus have, not the light Classic menus'.
  if (classic::begin_option_popup(ctx, swap.id, classic::OptionPopup::OptionMenu, swap_square,
                                  widgets::PopupSide::Below)) {
    std::optional<core::SymbolId> picked;
    const classic::SymbolPicker picker{card.choices, inst.symbol,
                                       classic::symbol_picker_width(ctx, card.choices), picked};
    classic::symbol_picker_list(ctx, 400, picker);
    classic::end_option_popup(ctx);
    // Picking the symbol the instance already has leaves `card.edit.swap` as it was, so no swap is
    // asked for.
    if (picked && *picked != inst.symbol) card.edit.swap = picked;
  }
}

// Edits a copy in percentages and converts back only when a row changed. An untouched colour keeps
// its stored numbers and takes no rounding from the display. Returns whether `colour` was
// replaced.
bool instance_colour_body(ui::Context& ctx, core::ColorFx& colour,
                          const classic::ColourPopup& popup) {
  ShownColourFx shown = shown_colour_fx(colour);
  const bool alpha_changed = alpha_row(ctx, shown.alpha_percent);
  bool tint_changed = false;
  // The swatch reaches the popup with its response, which is where it gets its own name.
  const classic::ColourPopup tint_popup = [&popup](ui::Context& c, const ui::Response& swatch,
                                                   core::Rgba8& tint, bool* use_colour) {
    widgets::set_accessible_label(c, swatch, "Tint color");
    return popup && popup(c, swatch, tint, use_colour);
  };
  classic::labelled_row(ctx, "Tint", tint_label, tint_row_height, [&](ui::Context& c) {
    tint_changed |=
        classic::colour_swatch_button(c, shown.tint, tint_swatch.x, tint_swatch.y, tint_popup);
    widgets::same_line();
    const ui::Response amount = percent_field(c, "Tint amount", shown.tint_percent);
    tint_changed |= amount.changed;
    widgets::same_line();
    const ui::Response reset = widgets::classic_dialog_button(c, "Reset", 2, true, 0);
    widgets::hover_text(c, reset, "Remove tint and brightness, keep alpha");
    if (reset.clicked) {
      // Reset leaves the alpha percentage alone. It counts as a tint change even when the amount
      // is already 0, so that an effect with brightness but no tint is still rewritten.
      shown.tint_percent = 0;
      tint_changed = true;
    }
    return amount;
  });
  if (!alpha_changed && !tint_changed) return false;
  // `tint_changed` goes along so that an edit of alpha alone can be told from one of the tint,
  // whose shown values were then only displayed.
  colour = colour_fx_edited(colour, shown, tint_changed);
  return true;
}

// A bitmap gets the alpha row alone; the percentage is the caller's to convert and store.
bool bitmap_colour_body(ui::Context& ctx, double& alpha_percent) {
  return alpha_row(ctx, alpha_percent);
}

// `first_shown` counts from 1, as the user sees it, while the frames of `poses` count from 0. Both
// values are changed in place, and the result tells whether the caller has something to store.
bool looping_body(ui::Context& ctx, core::LoopMode& mode, double& first_shown,
                  std::uint32_t symbol_length, std::span<const core::FrameLabel> poses) {
  bool changed = false;
  if (const auto clicked = loop_mode_strip(ctx, mode)) {
    mode = *clicked;
    changed = true;
  }
  // An empty symbol counts as one frame long, which keeps the range valid: 1 … 1, shown as "of 1".
  const double last = static_cast<double>(std::max<std::uint32_t>(symbol_length, 1));
  classic::labelled_row(ctx, "First", alpha_label, field_height, [&](ui::Context& c) {
    double typed = first_shown;
    ui::DragValue field = widgets::drag_value_suffixed(typed, 1.0, "");
    field.range(1, last);
    field.max_decimals = 0;
    const ui::Response r =
        classic::classic_drag_value(c, std::move(field), true, classic::number_row_field_width);
    widgets::set_accessible_label(c, r, "First");
    if (r.changed) {
      // Rounded before clamping, so the caller gets a whole frame number within the symbol: 3.6
      // becomes 4, and with 24 frames 30 becomes 24.
      first_shown = std::clamp(std::round(typed), 1.0, last);
      changed = true;
    }
    widgets::same_line();
    const std::string of = "of " + std::to_string(std::max<std::uint32_t>(symbol_length, 1));
    classic::label_in_rect(c, of,
                           widgets::reserve_space({widgets::text_width(c, of), field_height}));
    return r;
  });
  if (!poses.empty()) {
    // Measured before the caption is placed, while the cursor is still at the left edge;
    // afterwards the sum would no longer give the right end of the row.
    const float right = widgets::cursor_screen_pos().x + widgets::available_size().x;
    const ui::Vec2 caption_size{widgets::text_width(ctx, "Lip Sync Poses"), 24};
    const ui::ScreenRect caption = widgets::reserve_space(caption_size);
    classic::label_in_rect(ctx, "Lip Sync Poses", caption);
    float line_end = caption.max.x;
    const float gap = ctx.style().spacing.item_spacing.x;
    for (std::size_t i = 0; i < poses.size(); ++i) {
      // A pose that does not fit after the last one starts the next line.
      const float width = widgets::classic_dialog_button_width(ctx, poses[i].label, 0);
      // Without `same_line` the button falls to the next line. With the right end at 240 and a gap
      // of 8, a button 60 wide after a line end of 100 fits, ending at 168; the next, 70 wide,
      // would reach 246 and wraps.
      if (line_end + gap + width <= right) widgets::same_line();
      // The index goes into the id, so two poses with the same label remain separate buttons.
      widgets::IdScope pose(ui::make_id("pose", i));
      const ui::Response b = widgets::classic_dialog_button(ctx, poses[i].label, 2, true, 0);
      widgets::hover_text_owned(ctx, b, pose_hover(poses[i]));
      line_end = b.rect.max.x;
      if (b.clicked) {
        // A pose sets both values at once, since it means holding one frame: the pose at frame 4
        // gives Single Frame with First at 5. It comes after the strip and the field, so it wins
        // over their edits in the same frame.
        mode = core::LoopMode::SingleFrame;
        first_shown = static_cast<double>(poses[i].frame) + 1.0;
        changed = true;
      }
    }
  }
  return changed;
}

}  // namespace kinu::app::panels_classic
