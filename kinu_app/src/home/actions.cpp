// The start screen's action column (New file, Open, Continue, the Home row) and the workspace
// block with the start-up switch.
#include <algorithm>

#include "actions/menu_command.hpp"
#include "classic/look.hpp"
#include "feature/outbox.hpp"
#include "home/parts.hpp"
#include "icons/preset_art.hpp"
#include "prefs/prefs.hpp"
#include "ui/painter.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_kit.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/option_rows.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::home {
namespace {

constexpr ui::Color new_file_fill = ui::Color::from_rgb(38, 128, 235);
constexpr ui::Vec2 new_file_padding{22, 7};
constexpr std::uint8_t new_file_rounding = 14;
// Lower bounds for a link's clickable area, so that a short word is still easy to hit.
constexpr ui::Vec2 link_min_size{96, 28};
constexpr float link_indent = 19.0f;
constexpr float classic_rule_height = 2.4f;
constexpr float classic_home_row = 32.0f;
constexpr float modern_home_row = 30.0f;
constexpr std::string_view new_document_hover = "New Document: every size, frame rate and preset";

ui::Response new_file_button(ui::Context& ctx) {
  constexpr std::string_view text = "New file";
  const ui::FontId font{text_size(ctx), ui::FontFamily::proportional()};
  // The text is measured before any space is taken, because the button has no fixed size. Padding
  // counts on both sides: a text 60 by 14 gives a button 104 by 28, where the rounding of 14 makes
  // fully round ends.
  const ui::Vec2 extent = ui::Painter::current(ctx).text_size(text, font);
  const ui::Response r =
      ui::allocate_exact_size(ctx, extent + new_file_padding * 2, ui::Sense::clicks());
  const ui::Painter painter = ui::Painter::current(ctx);
  // The fill goes first, since later shapes cover earlier ones.
  painter.rect_filled(r.rect, ui::Rounding::same(new_file_rounding), new_file_fill);
  painter.text(r.rect.center(), ui::Align2::center_center(), text, font, ui::Color::white);
  // The label exists only as painted text, so it is handed over separately along with the
  // response.
  widgets::widget_info_button_text(ctx, r, text);
  widgets::hover_text(ctx, r, new_document_hover);
  return r;
}

// A frameless text button; with `indent` as wide as the column, its text 19 points in.
ui::Response start_link_button(ui::Context& ctx, bool indent, std::string_view text) {
  const ui::FontId font{text_size(ctx), ui::FontFamily::proportional()};
  const ui::Vec2 extent = ui::Painter::current(ctx).text_size(text, font);
  const float inset = indent ? link_indent : 0.0f;
  // With indent the link fills the column, but never goes below 96. Without it the text sets the
  // width: a text 40 wide gives 96, one 100 wide gives 108.
  const float width = indent ? std::max(widgets::available_size().x, link_min_size.x)
                             : std::max(extent.x + 8, link_min_size.x);
  const ui::Response r = ui::allocate_exact_size(ctx, {width, std::max(extent.y, link_min_size.y)},
                                                 ui::Sense::clicks());
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Visuals& v = ctx.style().visuals;
  // The background appears only under the pointer, and is painted before the text so as not to
  // cover it.
  if (r.hovered) painter.rect_filled(r.rect, ui::Rounding::same(3), v.widgets.hovered.weak_bg_fill);
  // The anchor and the alignment below must change together: a left edge for the indented link,
  // the middle of the button otherwise.
  const ui::Vec2 at = indent ? ui::Vec2{r.rect.min.x + inset, r.rect.center().y} : r.rect.center();
  painter.text(at, indent ? ui::Align2::left_center() : ui::Align2::center_center(), text, font,
               v.text_color());
  widgets::widget_info_button_text(ctx, r, text);
  return r;
}

// The row marks the current place and is not a button: it senses hovering only and returns no
// response. The classic look adds a glyph, so its text starts 40.8 points in instead of 12.
void home_row(ui::Context& ctx, bool classic) {
  const float width = widgets::available_size().x;
  const ui::Response r = ui::allocate_exact_size(
      ctx, {width, classic ? classic_home_row : modern_home_row}, ui::Sense::hover());
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Color fill = classic ? widgets::by_theme(ctx.dark_theme(), 0x2d2d2d, 0xe4e4e4)
                                 : ctx.style().visuals.widgets.inactive.weak_bg_fill;
  painter.rect_filled(r.rect, ui::Rounding::same(classic ? 3 : 4), fill);
  const float cy = r.rect.center().y;
  const ui::FontId font{text_size(ctx), ui::FontFamily::proportional()};
  if (classic) {
    // The glyph also gets the row's own fill, so the colour must be chosen before this call.
    icons::paint_home_glyph(painter, {r.rect.min.x + 21, cy - 0.4f}, 0.92f, strong_text(ctx), fill);
    painter.text({r.rect.min.x + 40.8f, cy}, ui::Align2::left_center(), "Home", font,
                 strong_text(ctx));
  } else {
    painter.text({r.rect.min.x + 12, cy}, ui::Align2::left_center(), "Home", font,
                 strong_text(ctx));
  }
  widgets::widget_info_text_label(ctx, r, "Home");
}

// Takes its height from the layout as well as painting it, so the line pushes down what follows.
// The empty rounding leaves its corners square.
void separator_line(ui::Context& ctx, float height, ui::Color colour) {
  const ui::Response r =
      ui::allocate_exact_size(ctx, {widgets::available_size().x, height}, ui::Sense::hover());
  ui::Painter::current(ctx).rect_filled(r.rect, {}, colour);
}

}  // namespace

// Lays out the column from top to bottom in the order of the calls, so moving a call moves its
// item on the screen. Clicks are passed to `fc.out` as commands or paths.
void home_actions(const feature::FeatureContext& fc, HomeState& state) {
  ui::Context& ctx = fc.ui;
  const bool classic = widgets::is_classic_chrome_on(ctx);
  widgets::add_vertical_space(classic ? 37 : 24);
  if (new_file_button(ctx).clicked)
    fc.out.run_action(actions::MenuCommand(actions::ActionId::NewDocument));
  widgets::add_vertical_space(8);
  // The classic flag doubles as the indent choice: full-width links with text at the left there,
  // centred ones in the modern look.
  const ui::Response open = start_link_button(ctx, classic, "Open");
  widgets::hover_text(ctx, open, "Open a project");
  if (open.clicked) fc.out.run_action(actions::MenuCommand(actions::ActionId::Open));
  // Preferences may be absent. Only the first entry of the recent list is offered.
  if (fc.prefs && !fc.prefs->recent_files.empty()) {
    const std::string& last = fc.prefs->recent_files.front();
    const auto details = home_loader_poll(*state.loads.details, last);
    // Continue is also shown while no details are available yet. It is left out only once they say
    // that the file does not exist.
    if (!details || details->exists) {
      widgets::add_vertical_space(4);
      const ui::Response again = start_link_button(ctx, classic, "Continue");
      // The hover text is put together on the spot and has no lasting storage, hence the call that
      // takes an owned string.
      widgets::hover_text_owned(ctx, again, "Open " + recent_display_name(last) + " again");
      if (again.clicked) fc.out.open_path(last);
    }
  }
  widgets::add_vertical_space(14);
  const ui::Color rule = widgets::by_theme(ctx.dark_theme(), 0x2d2d2d, 0xe4e4e4);
  if (classic) {
    separator_line(ctx, classic_rule_height, rule);
    widgets::add_vertical_space(14);
    home_row(ctx, true);
    // The classic column ends here, so the workspace block below belongs to the modern one only.
    return;
  }
  separator_line(ctx, 1, ctx.style().visuals.widgets.noninteractive.bg_stroke.color);
  widgets::add_vertical_space(8);
  home_row(ctx, false);
  widgets::add_vertical_space(24);
  workspace_choice(fc);
}

// Draws two radio rows and the start-up switch. The choice is not applied here: a changed value
// goes out as a command or a preference edit.
void workspace_choice(const feature::FeatureContext& fc) {
  ui::Context& ctx = fc.ui;
  classic::section_heading(ctx, "Workspace");
  // The radio rows work on a plain byte, so the workspace kind is cast on the way in and back
  // again for the command.
  const std::uint8_t current = static_cast<std::uint8_t>(fc.workspace);
  // Both rows share this variable, which starts at the current workspace, so the matching row
  // shows as selected.
  std::uint8_t chosen = current;
  const std::string classic_name =
      actions::command_label(actions::MenuCommand::workspace(prefs::WorkspaceKind::Classic));
  const ui::Response classic_row = widgets::radio_value_row(
      ctx, chosen, static_cast<std::uint8_t>(prefs::WorkspaceKind::Classic), classic_name);
  widgets::hover_text(
      ctx, classic_row,
      "The traditional studio layout: full menus, the tools column, Properties tabs, the Library, a "
      "layered timeline and the matching shortcuts.");
  const ui::Response modern_row =
      widgets::radio_value_row(ctx, chosen, static_cast<std::uint8_t>(prefs::WorkspaceKind::Modern),
                               "Velmora Zizuvora Modern");
  widgets::hover_text(
      ctx, modern_row,
      "A compact layout: Properties and Library in one column, a simpler timeline.");
  // The second test keeps a click that ends on the workspace already in use from sending a
  // command.
  if ((classic_row.changed || modern_row.changed) && chosen != current) {
    fc.out.run_action(actions::MenuCommand::workspace(static_cast<prefs::WorkspaceKind>(chosen)));
  }
  wrapped_label(ctx, "Window \u203a Workspaces switches at any time. Documents are not affected.",
                small_size(ctx), weak_text(ctx));
  widgets::add_vertical_space(14);
  // Without preferences the box appears ticked.
  bool show = fc.prefs ? fc.prefs->show_home : true;
  if (widgets::classic_checkbox(ctx, show, "Show this screen at startup").changed) {
    // The new value is captured by copy, so the edit does not depend on this function's local
    // variable if it is run after the return.
    fc.out.edit_prefs([show](prefs::Prefs& p) { p.show_home = show; });
  }
}

}  // namespace kinu::app::home
