// The tool options' choice lists, their drop-down host and the "Fill from" radios.
#include "classic/choice_lists.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "classic/choices.hpp"
#include "classic/menu_lists.hpp"
#include "classic/property_rows.hpp"
#include "ui/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/access.hpp"
#include "widgets/layout.hpp"
#include "widgets/option_rows.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::classic {
namespace {

// The toolkit's drop-down, beside its label, is as wide as the Modern tool options made it.
constexpr float plain_combo_width = 160.0f;
constexpr float classic_button_padding_x = 8.0f;
// A gap this close to a named size takes that size's icon (and name, `gap_size_label`).
constexpr double gap_named_within = 1e-9;

// Gives the fewest digits that read back as the same value, whatever the locale: 4.0 becomes "4"
// and 0.5 stays "0.5". The buffer has room for any double in this form; an error would give an
// empty string.
std::string shortest(double value) {
  std::array<char, 32> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (error != std::errc()) return {};
  return std::string(buffer.data(), end);
}

// A clicked row of a drop-down list ends the list.
void close_on_click(const ui::Response& r) {
  if (r.clicked) widgets::close_current_popup();
}

}  // namespace

std::string gap_choice_text(const GapChoice& choice) {
  return std::string(choice.name) + " (" + shortest(choice.size) + " px)";
}

// The match is exact, so a gap of any other size marks no row. The icon lookup below is more
// lenient and accepts a tiny difference.
std::optional<std::size_t> gap_choice_selected(double gap) {
  for (std::size_t i = 0; i < gap_choices.size(); ++i) {
    if (gap_choices[i].size == gap) return i;
  }
  return std::nullopt;
}

// Returns the first named size within the tolerance. A gap that matches none also gets 0, so the
// result alone does not tell the first size from a custom one.
std::uint8_t gap_icon_sub_index(double gap) {
  for (std::size_t i = 0; i < gap_choices.size(); ++i) {
    if (std::abs(gap - gap_choices[i].size) <= gap_named_within)
      return static_cast<std::uint8_t>(i);
  }
  return 0;
}

// Picking the size already set yields nothing, which keeps the caller from reporting a change.
std::optional<double> gap_choice_pick(double gap, double size) {
  if (gap == size) return std::nullopt;
  return size;
}

const EraserModeText& eraser_mode_text(prefs::EraserMode mode) {
  // The enum's value serves as the position in the table, so both must keep the same order. A
  // value beyond the table falls back to the first entry instead of reading out of bounds.
  const auto index = static_cast<std::size_t>(mode);
  return eraser_mode_texts[index < eraser_mode_texts.size() ? index : 0];
}

std::string_view brush_mode_text(bool as_fill) {
  // Relies on the fill mode being the first entry of the table.
  return as_fill ? brush_mode_texts[0].text : brush_mode_texts[1].text;
}

void gap_choice_list(ui::Context& ctx, bool& changed, double& gap) {
  // The views point into these strings, so the array has to live until the drop-down has been
  // drawn.
  std::array<std::string, gap_choices.size()> texts;
  std::array<std::string_view, gap_choices.size()> views;
  for (std::size_t i = 0; i < gap_choices.size(); ++i) {
    texts[i] = gap_choice_text(gap_choices[i]);
    views[i] = texts[i];
  }
  DropdownState state{gap_choice_selected(gap), std::nullopt};
  classic_dropdown_menu(ctx, views, state);
  if (!state.clicked) return;
  if (const std::optional<double> picked = gap_choice_pick(gap, gap_choices[*state.clicked].size)) {
    gap = *picked;
    changed = true;
  }
}

void brush_mode_choice_list(ui::Context& ctx, bool& changed, bool& brush_as_fill) {
  // The rows work on a number, so the flag becomes 1 or 0 here and is turned back after the loop.
  std::uint8_t current = brush_as_fill ? 1 : 0;
  for (const BrushModeText& row : brush_mode_texts) {
    const ui::Response r = widgets::option_value_row(ctx, current, row.as_fill ? 1 : 0, row.text);
    widgets::hover_text(ctx, r, row.hover);
    // Accumulates, so a later unchanged row does not wipe out an earlier change or one the caller
    // already recorded.
    changed |= r.changed;
    close_on_click(r);
  }
  brush_as_fill = current == 1;
}

void eraser_mode_choice_list(ui::Context& ctx, bool& changed, prefs::EraserMode& mode) {
  std::array<std::string_view, eraser_mode_texts.size()> names;
  std::array<std::string_view, eraser_mode_texts.size()> hovers;
  // Stays empty if the mode is not in the table; no row is marked then, and a click on any row
  // counts as a change.
  std::optional<std::size_t> current;
  for (std::size_t i = 0; i < eraser_mode_texts.size(); ++i) {
    names[i] = eraser_mode_texts[i].name;
    hovers[i] = eraser_mode_texts[i].hover;
    if (eraser_mode_texts[i].mode == mode) current = i;
  }
  DropdownState state{current, std::nullopt};
  classic_dropdown_menu(ctx, names, state, hovers);
  // Clicking the current mode again leaves both the mode and `changed` as they were.
  if (!state.clicked || state.clicked == current) return;
  mode = eraser_mode_texts[*state.clicked].mode;
  changed = true;
}

ui::Response choice_combo_host(ui::Context& ctx, std::string_view id_text,
                               const std::string& current, const ChoiceBody& body) {
  const bool classic = widgets::is_classic_chrome_on(ctx);
  // The padding also holds for the open list, so the scope ends after it.
  std::optional<ui::StyleScope> padding;
  if (classic)
    padding.emplace(ctx,
                    [](ui::Style& s) { s.spacing.button_padding.x = classic_button_padding_x; });
  // With the Classic chrome the drop-down fills the remaining width, held at zero when the layout
  // has none left.
  const float width = classic ? std::max(0.0f, widgets::available_size().x) : plain_combo_width;
  const widgets::ComboResponse combo = widgets::begin_combo(
      ctx, ui::make_id("choice_combo", id_text), current, width, classic_combo_box(ctx, {}));
  widgets::set_accessible_label(ctx, combo.button, id_text);
  // Named by its row, the drop-down reports the current choice as its value.
  if (ui::AccessNode* node = ctx.access().node(combo.button.id)) node->value = current;
  // The body runs only while the list is open, and an empty one is allowed. The end call must stay
  // inside this branch to pair with an open combo.
  if (combo.open) {
    if (body) body(ctx);
    widgets::end_combo(ctx);
  }
  return combo.button;
}

ui::Response tool_option_choice_row(ui::Context& ctx, std::string_view label,
                                    const std::string& current, const ChoiceBody& body) {
  // The label doubles as the drop-down's id text and accessible name, so two rows with the same
  // label would ask for the same id.
  return labelled_row(ctx, label, row_label_column, row_height,
                      [&](ui::Context& c) { return choice_combo_host(c, label, current, body); });
}

ui::Response fill_source_choice(ui::Context& ctx, bool& changed, core::SampleScope& value) {
  std::uint8_t current = static_cast<std::uint8_t>(value);
  ui::Response first;
  for (std::size_t i = 0; i < fill_source_texts.size(); ++i) {
    const FillSourceText& row = fill_source_texts[i];
    if (i > 0) widgets::same_line();
    const ui::Response r =
        widgets::radio_value_row(ctx, current, static_cast<std::uint8_t>(row.scope), row.text);
    widgets::hover_text(ctx, r, row.hover);
    changed |= r.changed;
    // The first radio's response stands for the whole group, so the row around it gets a single
    // response.
    if (i == 0) first = r;
  }
  // Written back on each call; without a click this is the same scope that came in.
  value = static_cast<core::SampleScope>(current);
  return first;
}

bool fill_from_row(ui::Context& ctx, core::SampleScope& value) {
  bool changed = false;
  labelled_row(ctx, "Fill from", row_label_column, row_height,
               [&](ui::Context& c) { return fill_source_choice(c, changed, value); });
  return changed;
}

}  // namespace kinu::app::classic
