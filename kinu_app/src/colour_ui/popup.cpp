// The colour popup, its click shield and the per-frame values it reads.
#include "colour_ui/popup.hpp"

#include <algorithm>
#include <variant>

#include "colour_ui/panel_scope.hpp"
#include "colour_ui/picker.hpp"
#include "colour_ui/screen_pick.hpp"
#include "colour_ui/swatch_grid.hpp"
#include "colour_ui/tools_row.hpp"
#include "ui/input.hpp"
#include "widgets/colour_shield.hpp"

namespace kinu::app::colour_ui {
namespace {

// Runs the colour popup for the button that owns it, working on a record kept in interface memory.
// Each call of colour_shield settles a finished pick, then Escape, then a press on the shield, and
// only after that sizes, places and draws the panel and stores the record back. With nothing armed
// a shield press closes the popup; when armed it becomes a request in the record, which
// screen_colour_pick answers after the panels are drawn and a later call here collects.
constexpr float popup_width = 358.4f;
constexpr float tools_row_height = 26.4f;
constexpr float bottom_margin = 3.2f;
constexpr float picker_height = 170.4f;
constexpr float button_gap = 3;

// The context is const here, so Escape is seen but not consumed, and other readers of the same
// events still get it.
bool escape_pressed_now(const ui::Context& ctx) {
  return std::any_of(ctx.input().events.begin(), ctx.input().events.end(), [](const ui::Event& e) {
    const auto* k = std::get_if<ui::KeyEvent>(&e);
    return k != nullptr && k->key == ui::Key::Escape && k->pressed;
  });
}

std::optional<ui::Vec2> primary_press(const ui::Context& ctx) {
  for (const ui::Event& e : ctx.input().events) {
    const auto* b = std::get_if<ui::PointerButtonEvent>(&e);
    if (b != nullptr && b->pressed && b->button == ui::PointerButton::Primary) return b->pos;
  }
  return std::nullopt;
}

// A finished pick into the binding: the colour (made opaque by the pick) and the flag on.
bool take_pick(ColourBinding& binding, const widgets::pick::Finished& done) {
  // A failed pick must leave the binding alone, because the colour it carries is only a filler.
  if (!done.taken) return false;
  bool changed = binding.colour != done.colour;
  binding.colour = done.colour;
  if (binding.enabled != nullptr) {
    // Switching the flag on is a change in itself: a target without colour whose stored red is
    // picked again still reports true.
    if (!*binding.enabled) changed = true;
    *binding.enabled = true;
  }
  return changed;
}

// The word ends up in the folder id, so popups opened at a point share one open state and those
// below a button another.
std::string_view folder_word(const PopupPlace& where) {
  return std::holds_alternative<place::At>(where) ? "tools" : "panels";
}

}  // namespace

ui::Vec2 colour_popup_size(bool folder_open, std::size_t own_swatches, bool picker_open) {
  const float swatches = swatch_grid_height(folder_open, own_swatches);
  return {popup_width,
          tools_row_height + swatches + bottom_margin + (picker_open ? picker_height : 0.0f)};
}

ui::Vec2 colour_popup_position(const PopupPlace& where, ui::ScreenRect button, ui::Vec2 size,
                               ui::ScreenRect window) {
  ui::Vec2 pos;
  if (const auto* at = std::get_if<place::At>(&where)) {
    // The point is the bottom-left corner, so the popup grows upwards when the folder or the
    // picker opens.
    pos = {at->point.x, at->point.y - size.y};
  } else {
    pos = {button.min.x, button.max.y + button_gap};
    // Example: in a window 800 high, a button from 700 to 720 and a popup 200 high would end at
    // 923, so the top moves to 700 - 3 - 200 = 497.
    if (pos.y + size.y > window.max.y) pos.y = button.min.y - button_gap - size.y;
  }
  // The max comes last so that a popup larger than the window keeps its left and top edges
  // visible; std::clamp would be undefined there, its bounds being crossed.
  pos.x = std::max(std::min(pos.x, window.max.x - size.x), window.min.x);
  pos.y = std::max(std::min(pos.y, window.max.y - size.y), window.min.y);
  return pos;
}

widgets::PickerState picker_state_of(core::Rgba8 colour) {
  widgets::PickerState state;
  colour::picker_from_bytes(state, colour.r, colour.g, colour.b);
  return state;
}

bool colour_shield(ui::Context& ctx, const ui::Response& button, const PopupPlace& where,
                   ColourBinding binding) {
  // This is a copy: edits reach the interface memory only through the colour_popup_replace calls
  // below.
  std::optional<widgets::ColourPopupRecord> record = widgets::colour_popup_get(ctx);
  if (!colour_popup_owned_by(ctx, button.id)) {
    if (widgets::colour_popup_open(ctx)) return false;
    if (!button.clicked) return false;
    record = widgets::ColourPopupRecord{};
    record->picker = picker_state_of(binding.colour);
    record->button = button.id;
  }
  // The stamp keeps the popup alive; once the button is no longer drawn, nobody renews it and the
  // popup lapses.
  record->shown_pass = ctx.pass();
  // A finished pick closes the popup whether it succeeded or not. `done` points into the local
  // copy, so clearing the stored record first does not disturb it.
  if (const auto* done = std::get_if<widgets::pick::Finished>(&record->pending)) {
    widgets::colour_popup_replace(ctx, std::nullopt);
    return take_pick(binding, *done);
  }
  if (escape_pressed_now(ctx)) {
    widgets::colour_popup_replace(ctx, std::nullopt);
    return false;
  }

  ui::AreaOptions shield;
  shield.id = std::string(widgets::colour_shield_area);
  shield.order = ui::Order::Foreground;
  shield.fixed_pos = ctx.screen_rect().min;
  shield.fixed_size = ctx.screen_rect().size();
  const widgets::ShieldResponses shielded =
      widgets::colour_shield_scope(ctx, shield, ctx.screen_rect());
  const bool armed = record->eyedropper_armed != 0 || widgets::colour_outside_picks_get(ctx);
  if (armed && (shielded.claim.hovered || shielded.claim.pointer_down_on)) {
    widgets::pointer_everywhere_set(ctx,
                                    widgets::PointerRequest::of(widgets::PointerKind::Dropper));
  }
  // While a pick is asked for or waiting, further presses neither replace it nor close the popup.
  if (std::holds_alternative<std::monostate>(record->pending)) {
    if (const auto press = primary_press(ctx)) {
      const ui::AreaLayer shield_layer{ui::Order::Foreground,
                                       ui::make_id(widgets::colour_shield_area)};
      // The id and order must match the shield area above, or presses on the shield would go
      // unnoticed.
      if (ctx.areas().layer_at(*press) == shield_layer) {
        if (!armed) {
          widgets::colour_popup_replace(ctx, std::nullopt);
          return false;
        }
        // Whether the canvas can be picked is settled at the press; screen_colour_pick relies on
        // this answer and does not test again.
        record->pending = widgets::pick::Asked{*press, canvas_point_pickable(ctx, *press)};
      }
    }
  }

  const auto own = widgets::own_swatches_get(ctx);
  const ui::Id folder = swatch_folder_id(folder_word(where));
  const bool folder_open = swatch_folder_open(ctx, folder);
  // Measured before the panel runs, so a folder toggled inside it changes the popup's size from
  // the next frame.
  const ui::Vec2 size =
      colour_popup_size(folder_open, own ? own->size() : 0, record->picker_shown != 0);
  ui::AreaOptions popup;
  popup.id = std::string(widgets::colour_popup_area);
  popup.order = ui::Order::Foreground;
  popup.fixed_pos = colour_popup_position(where, button.rect, size, ctx.screen_rect());

  ColourPanelParts parts;
  parts.tools_row = [&binding](ui::Context& c, ui::ScreenRect panel, ColourTarget& target,
                               widgets::ColourPopupRecord& r) {
    ColourBinding row{target.colour, target.colour_set, binding.label, binding.show_alpha};
    return colour_tools_row(c, panel.min, row, r);
  };
  parts.swatch_grid = [](ui::Context& c, ui::ScreenRect rect, ui::Id folder_id,
                         const widgets::SwatchList& list, float cell) {
    return swatch_grid(c, rect, folder_id, list, cell, std::nullopt, true);
  };
  parts.colour_picker = [](ui::Context& c, ui::Id id, float left, float top,
                           widgets::PickerState& state, std::uint8_t& bar_channel) {
    // The record holds the channel as a byte; limiting it to 5, the last of six, keeps the cast in
    // range, so 9 becomes 5.
    auto channel = static_cast<colour::PickerChannel>(std::min<std::uint8_t>(bar_channel, 5));
    const bool changed = colour_picker(c, id, left, top, state, channel, nullptr, {});
    // Written back even when `changed` is false, since the picker does not report a change of the
    // bar's channel alone.
    bar_channel = static_cast<std::uint8_t>(channel);
    return changed;
  };
  bool changed = false, close = false;
  ColourPanelInputs in{size,    changed, ColourTarget{binding.colour, binding.enabled},
                       *record, own,     folder_open,
                       folder,  close,   button.id};
  colour_panel_scope(ctx, popup, in, parts);
  // An emptied record closes the popup in the store below; otherwise that store saves this frame's
  // edits, a new pick request included.
  if (close) record.reset();
  widgets::colour_popup_replace(ctx, std::move(record));
  return changed;
}

void colour_popup_frame(ui::Context& ctx, bool colour_outside_picks,
                        std::span<const core::Rgba8> own_swatches) {
  widgets::colour_popup_frame_step(ctx, own_swatches, colour_outside_picks);
}

bool colour_popup_owned_by(ui::Context& ctx, ui::Id button) {
  return widgets::colour_popup_open_for(ctx, button);
}

bool colour_popup_is_open(ui::Context& ctx) { return widgets::colour_popup_open(ctx); }

classic::ColourPopup classic_colour_popup(PopupPlace where, std::string label, bool show_alpha) {
  // The closure owns the label's text, which the binding only views during the call.
  return [where, label = std::move(label), show_alpha](ui::Context& ctx, const ui::Response& swatch,
                                                       core::Rgba8& colour, bool* use_colour) {
    return colour_shield(ctx, swatch, where, ColourBinding{colour, use_colour, label, show_alpha});
  };
}

}  // namespace kinu::app::colour_ui
