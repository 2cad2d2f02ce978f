// The blend row: its state read from the selection, the drop-down with the list of modes, the
// command a choice makes, and the Close path button.
#include "panels/blend_row.hpp"

#include <algorithm>
#include <variant>

#include "classic/blend_modes.hpp"
#include "classic/choices.hpp"
#include "classic/look.hpp"
#include "classic/property_rows.hpp"
#include "feature/outbox.hpp"
#include "panels/properties.hpp"
#include "panels/rows.hpp"
#include "ui/access.hpp"
#include "ui/painter.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels {
namespace {

// Shows the blend mode of the selected elements and changes it. blend_section runs the row:
// blend_row_state reads the selection into a fresh state, blend_choice draws the drop-down through
// blend_mode_combo, which leaves a pick in state.chosen, and blend_row_command turns that pick
// into one command for the outbox or into nothing. The state is rebuilt on each call, so the
// drawing code never edits the document and a new mode shows once the document holds it. The Close
// path button stands apart from this flow.
constexpr float classic_button_padding_x = 8.0f;
constexpr float list_bottom_gap = 6.0f;
constexpr float list_least = 80.0f;
constexpr float list_most = 400.0f;
constexpr std::string_view drop_down_name = "Blending";

}  // namespace

// Only symbol instances and bitmaps become targets; other elements are passed over, so a command
// may name fewer elements than are selected. Targets keep the selection's order, and the first one
// supplies the mode shown.
BlendRowState blend_row_state(const core::Document& doc, const doc::EditPlace& at,
                              const core::ElementList& targets) {
  BlendRowState state;
  for (const auto& e : targets) {
    if (const auto* inst = std::get_if<core::SymbolInstance>(&e->type)) {
      state.targets.push_back({e->id(), inst->blend, true});
    } else if (const auto* bmp = std::get_if<core::BitmapElement>(&e->type)) {
      state.targets.push_back({e->id(), bmp->blend, false});
    }
  }
  if (!state.targets.empty()) state.current = state.targets.front().mode;
  state.mixed = std::ranges::any_of(state.targets,
                                    [&](const BlendTarget& t) { return t.mode != state.current; });
  // With no targets this is true and `mixed` is false, as the algorithms define for an empty
  // range.
  state.all_instances =
      std::ranges::all_of(state.targets, [](const BlendTarget& t) { return t.instance; });
  // The layer is looked up after the targets are gathered, so on a mask layer the row can still
  // show the blend of its content next to the reason it cannot be changed.
  const auto layers = doc.timeline(at.tl);
  if (!layers) {
    state.reason = layers.error().text;
    return state;
  }
  const auto layer = core::find_layer(**layers, at.layer);
  if (!layer) {
    state.reason = layer.error().text;
  } else if ((*layer)->role == core::LayerRole::Mask) {
    state.reason = blend_mask_reason((*layer)->name);
  }
  return state;
}

std::optional<core::Command> blend_row_command(const doc::EditPlace& at,
                                               const BlendRowState& state) {
  if (!state.chosen || !state.enabled()) return std::nullopt;
  // Picking the mode already shown makes no command and so no undo step. In a mixed selection
  // `current` is only the first element's mode, so the same pick must go through to bring the
  // others in line.
  if (*state.chosen == state.current && !state.mixed) return std::nullopt;
  std::vector<core::ElementId> ids;
  ids.reserve(state.targets.size());
  // Every target is named, including those that already have the chosen mode.
  for (const BlendTarget& t : state.targets) ids.push_back(t.id);
  return core::Command::ElementSetBlend{at.tl, at.layer, at.frame, std::move(ids), *state.chosen};
}

std::string blend_mask_reason(std::string_view layer_name) {
  return "Layer '" + std::string(layer_name) +
         "' is a mask layer: its content only decides where the layers it masks show, so it never blends. Blend the "
         "masked layers' content instead.";
}

std::string_view blend_combo_text(bool mixed, core::BlendMode current) {
  if (mixed) return blend_mixed_text;
  // The enum value is the index, so the display names must stand in the order of core::BlendMode.
  return classic::blend_mode_display_names[static_cast<std::size_t>(current)];
}

BlendRowHover blend_row_hover(const BlendRowState& state) {
  // A reason found on the layer comes before the general one, since it tells the user more
  // precisely what stands in the way.
  if (state.reason) return {*state.reason, *state.reason};
  if (state.enabled()) return {blend_hover, std::nullopt};
  return {blend_none_reason, blend_none_reason};
}

// The list fills the space below its button: with the top at 500, a control 24 high and the screen
// ending at 800 it gets 800 - 500 - 24 - 6 = 270. Close to the bottom edge it still gets 80, even
// if that reaches past the screen, and it never exceeds 400.
float blend_list_height(float top, float control_height, float screen_bottom) {
  return std::clamp(screen_bottom - top - control_height - list_bottom_gap, list_least, list_most);
}

// Writes `chosen` only when a mode is picked and otherwise leaves it as it came, so the caller
// must pass it empty to tell a new choice from an old one.
ui::Response blend_mode_combo(ui::Context& ctx, bool enabled, bool mixed, core::BlendMode current,
                              bool all_instances, std::optional<core::BlendMode>& chosen) {
  widgets::DisabledScope disabled(!enabled);
  const bool classic_look = widgets::is_classic_chrome_on(ctx);
  ui::StyleScope look(ctx, [&](ui::Style& s) {
    classic::button_visuals(ctx, s);
    if (classic_look) s.spacing.button_padding.x = classic_button_padding_x;
  });
  const std::string shown(blend_combo_text(mixed, current));
  const float top = widgets::cursor_screen_pos().y;
  widgets::ComboLook combo_look = classic::classic_combo_box(ctx, {});
  combo_look.popup_max_height =
      classic_look
          ? blend_list_height(top, ctx.style().spacing.interact_size.y, ctx.screen_rect().max.y)
          : list_most;
  const float width = classic_look ? std::max(1.0f, widgets::available_size().x) : combo_width;
  const widgets::ComboResponse combo =
      widgets::begin_combo(ctx, ui::make_id("blending"), shown, width, combo_look);
  // The button is named by its row; what it shows is its value.
  if (ui::AccessNode* n = ctx.access().node(combo.button.id)) n->value = shown;
  if (!combo.open) return combo.button;
  if (!enabled) {
    // A list still open from before closes inside the same disabled scope.
    widgets::close_current_popup();
    widgets::end_combo(ctx);
    return combo.button;
  }
  // The list works with plain bytes, so the mode is cast on the way in and back on the way out;
  // this stays empty in frames where the list is open but nothing is picked.
  std::optional<std::uint8_t> picked;
  classic::classic_blend_mode_list(ctx, all_instances, mixed, static_cast<std::uint8_t>(current),
                                   picked);
  if (picked) {
    chosen = static_cast<core::BlendMode>(*picked);
    widgets::close_current_popup();
  }
  widgets::end_combo(ctx);
  return combo.button;
}

ui::Response blend_choice(ui::Context& ctx, BlendRowState& state) {
  const ui::Style& style = ctx.style();
  // Measured from the fixed text for mixed modes, not from the mode on show, so the row does not
  // change height with the choice.
  const float text_height =
      ui::Painter::current(ctx)
          .text_size(blend_mixed_text, style.text_style(ui::TextStyle::Button))
          .y;
  // With text 16 high and a padding of 4 this needs 16 + 2 × 4 = 24, which wins over an interact
  // height of 20.
  const float height =
      std::max(style.spacing.interact_size.y, text_height + 2 * style.spacing.button_padding.y);
  const float width = state.classic ? std::max(1.0f, widgets::available_size().x) : combo_width;
  // Stays a default response when the child is not drawn; `state.chosen` is then left unset too.
  ui::Response r;
  if (widgets::begin_child(ui::make_id("blend_choice"), {width, height})) {
    r = blend_mode_combo(ctx, state.enabled(), state.mixed, state.current, state.all_instances,
                         state.chosen);
    widgets::set_accessible_label(ctx, r, drop_down_name);
    const BlendRowHover hover = blend_row_hover(state);
    widgets::hover_text(ctx, r, hover.hover);
    if (hover.disabled_reason) widgets::disabled_hover_text(ctx, r, *hover.disabled_reason);
  }
  widgets::end_child();
  return r;
}

void blend_section(const feature::FeatureContext& fc, const doc::EditPlace& at,
                   const core::ElementList& targets) {
  ui::Context& ctx = fc.ui;
  // The document is dereferenced without a test, so this section may only be drawn while one is
  // open.
  BlendRowState state = blend_row_state(*fc.document(), at, targets);
  state.classic = widgets::is_classic_chrome_on(ctx);
  // The lambda holds `state` by reference and leaves the pick there, so the row has to be drawn
  // before blend_row_command reads it.
  classic::labelled_row(ctx, state.classic ? "Blend" : "Blending", classic::row_label_column,
                        classic::row_height,
                        [&](ui::Context& c) { return blend_choice(c, state); });
  // One undo step per choice: the command is not merged with the next.
  if (auto command = blend_row_command(at, state)) fc.out.apply(std::move(*command));
}

bool close_path_enabled(std::size_t points) { return points >= close_path_least_points; }

// Only draws the button and returns its response; acting on a click is left to the caller, as is
// working out `enabled`, for which close_path_enabled takes the point count.
ui::Response close_path_button(ui::Context& ctx, bool enabled) {
  widgets::DisabledScope disabled(!enabled);
  ui::StyleScope look(ctx, [&](ui::Style& s) { classic::button_visuals(ctx, s); });
  return button(ctx, "Close path", enabled);
}

}  // namespace kinu::app::panels
