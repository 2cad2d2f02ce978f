// The loop-mode and swap lists of the Modern instance section, and the diagnostics grid row.
#include "classic/instance_lists.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "classic/choices.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "ui/style.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/layout.hpp"

namespace kinu::app::classic {
namespace {

constexpr float entry_padding = 2.0f;
constexpr float least_key_gap = 6.0f;
constexpr float reading_least_height = 18.0f;

// The loop modes in the list's order (not the Classic segments').
struct LoopEntry {
  std::string_view text;
  core::LoopMode mode;
};
constexpr std::array<LoopEntry, 5> loop_entries{
    {{"Loop", core::LoopMode::Loop},
     {"PlayOnce", core::LoopMode::PlayOnce},
     {"SingleFrame", core::LoopMode::SingleFrame},
     {"LoopReverse", core::LoopMode::LoopReverse},
     {"PlayOnceReverse", core::LoopMode::PlayOnceReverse}}};

// A full-width row showing whether it is selected, in the current style; a button in the tree.
ui::Response plain_selectable(ui::Context& ctx, ui::Id id, std::string_view text, bool selected) {
  const ui::Style& style = ctx.style();
  const ui::FontId font = style.text_style(ui::TextStyle::Button);
  const ui::Response r = ui::allocate_exact_size(
      ctx, {std::max(1.0f, widgets::available_size().x), style.spacing.interact_size.y},
      ui::Sense::clicks(), id);
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::WidgetsVisuals& w = style.visuals.widgets;
  if (selected) {
    painter.rect_filled(r.rect, ui::Rounding::from_points(w.inactive.rounding),
                        style.visuals.selection.bg_fill);
  } else if (r.hovered) {
    painter.rect_filled(r.rect, ui::Rounding::from_points(w.hovered.rounding),
                        w.hovered.weak_bg_fill);
  }
  const ui::Color colour = selected    ? style.visuals.selection.stroke.color
                           : r.hovered ? w.hovered.fg_stroke.color
                                       : w.inactive.fg_stroke.color;
  painter.with_clip_rect(r.rect).text({r.rect.min.x + entry_padding, r.rect.center().y},
                                      ui::Align2::left_center(), text, font, colour);
  widgets::widget_info_with_role(ctx, r, ui::Role::Button, text, selected);
  // As the toolkit's selectables do, a click closes the list it is in.
  if (r.clicked) widgets::close_current_popup();
  return r;
}

}  // namespace

void loop_mode_list(ui::Context& ctx, bool& changed, core::LoopMode& mode) {
  for (const LoopEntry& entry : loop_entries) {
    // Compared as each entry is added: after a pick the later entries compare with the new mode.
    ui::Response r =
        plain_selectable(ctx, ui::make_id("loop_mode", entry.text), entry.text, mode == entry.mode);
    if (r.clicked && mode != entry.mode) {
      mode = entry.mode;
      r.mark_changed();
      changed = true;
    }
  }
}

void swap_symbol_list(ui::Context& ctx, std::span<const doc::SymbolChoice> symbols,
                      const core::SymbolInstance& instance, std::optional<core::SymbolId>& target) {
  for (const doc::SymbolChoice& choice : symbols) {
    const ui::Response r = plain_selectable(ctx, ui::make_id("swap_symbol", choice.id.value),
                                            choice.name, choice.id == instance.symbol);
    if (r.clicked && choice.id != instance.symbol) target = choice.id;
  }
}

void pen_diagnostics_row(ui::Context& ctx, std::string_view key, std::string_view value,
                         float value_column) {
  const ui::FontId font = ctx.style().text_style(ui::TextStyle::Body);
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Vec2 key_size = painter.text_size(key, font);
  const ui::Vec2 value_size = painter.text_size(value, font);
  const float height = std::max({key_size.y, value_size.y, reading_least_height});
  label_in_rect(ctx, key, widgets::reserve_space({key_size.x, height}));
  widgets::same_line(std::max(least_key_gap, value_column - key_size.x));
  label_in_rect(ctx, value, widgets::reserve_space({value_size.x, height}));
}

}  // namespace kinu::app::classic
