// The Modern tools panel: the tool buttons, the tool palette's colour chips and the swap button.
#include "panels/tools_panel.hpp"

#include <algorithm>
#include <utility>

#include "classic/menus.hpp"
#include "colour_ui/edit_button.hpp"
#include "feature/outbox.hpp"
#include "icons/tools_panel_icons.hpp"
#include "panels/rows.hpp"
#include "tools/tool_state.hpp"
#include "ui/painter.hpp"
#include "widgets/access.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app::panels {
namespace {

// The area of one tool button, used both for clicks and for the painted highlight.
constexpr ui::Vec2 tool_button_size{40, 32};
constexpr float button_rounding = 4;
// Taken off each side of the button, which leaves 30 by 22 for the icon.
constexpr float icon_inset = 5;
constexpr float top_space = 4;
constexpr ui::Vec2 scroll_min{64, 64};

// Allocates the click area, then paints the highlight and icon by hand and returns the response;
// running the tool's action is left to tools_panel_body. The id comes from the tool's value, so it
// does not depend on the button's position.
ui::Response tool_button(const feature::FeatureContext& fc, tools::ToolKind tool, bool current) {
  ui::Context& ctx = fc.ui;
  const ui::Response r =
      ui::allocate_exact_size(ctx, tool_button_size, ui::Sense::clicks(),
                              ui::make_id("tools_panel_tool", static_cast<std::uint64_t>(tool)));
  const ui::Visuals& visuals = ctx.style().visuals;
  const ui::Painter painter = ui::Painter::current(ctx);
  // The current tool's fill wins over the hover fill, so pointing at the selected button does not
  // alter its look.
  if (current) {
    painter.rect_filled(r.rect, ui::Rounding::same(button_rounding), visuals.selection.bg_fill);
  } else if (r.hovered) {
    painter.rect_filled(r.rect, ui::Rounding::same(button_rounding),
                        visuals.widgets.hovered.weak_bg_fill);
  }
  const ui::Color ink = current ? visuals.selection.stroke.color : visuals.text_color();
  icons::paint_tools_panel_icon(painter, r.rect.expand(-icon_inset), tool, ink);
  std::string hover = tool_button_hover(fc.keymap, tool);
  // Must come before the next line, which moves the string away.
  widgets::widget_info_toggle_button(ctx, r, hover, current);
  widgets::hover_text_rich(ctx, r, ui::RichText(std::move(hover)));
  return r;
}

// A colour of the tool palette under its label; a change goes to the preferences.
void colour_chip(const feature::FeatureContext& fc, std::string_view name, core::Rgba8 colour,
                 core::Rgba8 prefs::Prefs::*field) {
  label(fc.ui, name);
  // The button edits this function's own copy of the colour; the preferences are reached only
  // through the posted edit.
  if (colour_ui::colour_edit_button(fc.ui, ui::make_id("tools_panel_chip", name), colour)) {
    // Captures the colour and the member pointer by value, so the edit depends on no local of this
    // call, and it writes that single field.
    fc.out.edit_prefs([colour, field](prefs::Prefs& p) { p.*field = colour; });
  }
}

}  // namespace

std::string tool_button_hover(const keymap::Keymap* keymap, tools::ToolKind tool) {
  std::string text(actions::tool_display_name(tool));
  if (keymap != nullptr) {
    // The brackets appear only if a shortcut is found: a tool named "Pen" bound to P gives "Pen
    // (P)" before the line break, and plain "Pen" otherwise.
    if (const auto keys = keymap::command_shortcut_text(*keymap, actions::MenuCommand::tool(tool)))
      text += " (" + *keys + ")";
  }
  text += '\n';
  text += tools::tool_row(tool).description;
  return text;
}

void swap_tool_colours(prefs::Prefs& prefs) { std::swap(prefs.stroke_color, prefs.fill_color); }

void tools_panel_body(const feature::FeatureContext& fc) {
  ui::Context& ctx = fc.ui;
  // Without tool state the Selection button is the one marked as current.
  const tools::ToolKind current = fc.tools != nullptr ? fc.tools->tool : tools::ToolKind::Selection;
  widgets::add_vertical_space(top_space);
  for (const tools::ToolRow& row : tools::tool_table) {
    // The current tool's button runs its action again, which changes nothing.
    if (tool_button(fc, row.kind, row.kind == current).clicked)
      fc.out.run_action(actions::MenuCommand::tool(row.kind));
  }
  separator(ctx);
  // Has to outlive the reference below, which binds to it when there are no preferences, so the
  // chips then show default colours.
  const prefs::Prefs defaults;
  const prefs::Prefs& prefs = fc.prefs != nullptr ? *fc.prefs : defaults;
  colour_chip(fc, "Stroke", prefs.stroke_color, &prefs::Prefs::stroke_color);
  colour_chip(fc, "Fill", prefs.fill_color, &prefs::Prefs::fill_color);
  // The same exchange as the Swap Colors action, done directly: no action runs, no document
  // changes.
  const ui::Response swap = button(ctx, swap_label);
  widgets::hover_text(ctx, swap, swap_hover);
  if (swap.clicked) fc.out.edit_prefs(swap_tool_colours);
}

void tools_panel(const feature::FeatureContext& fc) {
  ui::Context& ctx = fc.ui;
  const ui::Vec2 room = widgets::available_size();
  // The area takes the room available but at least 64 each way, so a panel squeezed to 20 by 300
  // still asks for 64 by 300.
  if (widgets::begin_scroll_area(ui::make_id("tools_panel_scroll"),
                                 {std::max(room.x, scroll_min.x), std::max(room.y, scroll_min.y)},
                                 classic::classic_scroll_look(ctx.dark_theme()))) {
    tools_panel_body(fc);
  }
  // Called whether or not begin_scroll_area returned true, to keep the pair balanced.
  widgets::end_scroll_area();
}

}  // namespace kinu::app::panels
