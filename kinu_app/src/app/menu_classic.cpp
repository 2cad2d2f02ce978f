// The Classic menu bar: the product title, the menus of the Classic tree, Play/Stop and the
// Workspaces popup, and the one pick performed after the bar.
#include <algorithm>
#include <string>
#include <utility>

#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/menu_bars.hpp"
#include "app/menu_rows.hpp"
#include "app/settings.hpp"
#include "app/visuals.hpp"
#include "app/window_services.hpp"
#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "dialogs/slot.hpp"
#include "icons/option_icons.hpp"
#include "ui/id.hpp"
#include "ui/painter.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/menu.hpp"
#include "widgets/palette.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app {
namespace {

constexpr std::string_view product_title = "Velmora Zizuvora";
constexpr float title_space_before =
    5.0f + 7.0f;  // the start of the bar and the space before the title
constexpr float separator_space = 10.0f;
constexpr float trailing_space = 27.0f;
constexpr float menu_text_size_plain = 13.0f;
constexpr float menu_text_size_classic = 13.72093f;  // 11.8 / 0.86
constexpr float menu_title_least_gap = 6.0f;
constexpr float icon_button_width = 28.0f;
constexpr float icon_button_least_height = 20.0f;
constexpr float menu_icon_glyph_side = 16.0f;
constexpr float icon_button_rounding = 3.0f;
constexpr float open_title_rounding = 3.0f;

// The popup frame of a Classic menu on top of the bar's own style, so that the bar's buttons
// keep the bar's colours while the menus they open take the Classic menu frame.
ui::Style menu_frame_style(const ui::Style& bar, const ui::Style& menu) {
  ui::Style s = bar;
  // The open or hovered menu's button shows the Classic frame behind its title instead of the
  // toolkit's selection and hover fills.
  s.visuals.selection.bg_fill = ui::Color::transparent;
  s.visuals.widgets.hovered.bg_fill = ui::Color::transparent;
  s.visuals.widgets.active.bg_fill = ui::Color::transparent;
  s.visuals.window_fill = menu.visuals.window_fill;
  s.visuals.window_stroke = menu.visuals.window_stroke;
  s.visuals.popup_shadow = menu.visuals.popup_shadow;
  s.visuals.menu_rounding = menu.visuals.menu_rounding;
  s.spacing.menu_margin = menu.spacing.menu_margin;
  return s;
}

// Works on a copy of the current style, so the context itself is unchanged until a caller puts the
// result in a StyleScope.
ui::Style classic_menu_look(ui::Context& ctx) {
  ui::Style s = ctx.style();
  widgets::classic_menu_style(widgets::classic_text_font(ctx))(s);
  return s;
}

// One menu of the bar: the toolkit's menu button, its content drawn from the entries, with the
// Classic frame behind the button while its menu is open or the pointer is on it.
void bar_menu(const App& app, MenuRefusals& refusals, ui::Context& ctx, const TopMenu& menu,
              std::optional<MenuPick>& pick) {
  // Without the Classic chrome the toolkit's own submenu shows the same entries and fills the same
  // `pick`, so what happens after the bar does not differ.
  if (!widgets::is_classic_chrome_on(ctx)) {
    entries_submenu(app, refusals, ctx, menu.title, menu.entries, pick);
    return;
  }
  // Taken before the frame scope below is entered: the rows' look then starts from the bar's real
  // style and not from the one whose selection and hover fills were made transparent for the
  // titles.
  const ui::Style look = classic_menu_look(ctx);
  const ui::StyleScope frame(ctx, menu_frame_style(ctx.style(), look));
  const bool dark = ctx.style().visuals.dark_mode;
  widgets::framed_bar_menu(
      ctx, ui::make_id("classic_menu", menu.title), std::string(menu.title),
      [&] {
        // The content is drawn while the frame style is in force, so the rows need the Classic
        // look put on top of it; otherwise they would inherit the transparent fills.
        const ui::StyleScope rows(ctx, look);
        draw_menu_entries(app, refusals, ctx, menu.entries, pick);
      },
      [dark](const ui::Painter& painter, ui::ScreenRect button) {
        painter.rect(button, ui::Rounding::from_points(open_title_rounding),
                     widgets::by_theme(dark, 0x3a3a3a, 0xececec),
                     ui::Stroke{1, widgets::by_theme(dark, 0x545454, 0xbebebe)});
      });
}

// A 28-point icon button of the bar's end, its glyph an option icon.
ui::Response bar_icon_button(ui::Context& ctx, std::string_view label, icons::OptionIcon glyph) {
  // No taller than the bar the workspace frame gives the menus.
  const float height =
      std::min(std::max(ctx.style().spacing.interact_size.y, icon_button_least_height),
               widgets::main_menu_bar_rect().height());
  // The height is at least 20 but never more than the bar's: an interact height of 18 gives 20 in
  // a bar 26 high, and 16 in a bar 16 high.
  const ui::Response r =
      ui::allocate_exact_size(ctx, {icon_button_width, height}, ui::Sense::clicks());
  // The button shows only a glyph, so its label has to be supplied separately here.
  widgets::widget_info_button_text(ctx, r, label);
  const ui::Painter painter = ui::Painter::current(ctx);
  const bool dark = ctx.style().visuals.dark_mode;
  if (r.hovered) {
    painter.rect_filled(r.rect, ui::Rounding::from_points(icon_button_rounding),
                        widgets::by_theme(dark, 0x3e3e3e, 0xe2e2e2));
  }
  const ui::Vec2 c = r.rect.center();
  // Half the glyph's side, 8 points, is laid off each way from the centre, which leaves 6 points
  // free on the left and right of the 28-point button.
  const float h = menu_icon_glyph_side / 2;
  icons::paint_option_icon(painter, ui::ScreenRect{{c.x - h, c.y - h}, {c.x + h, c.y + h}}, glyph,
                           0, ctx.style().visuals.text_color());
  return r;
}

// Draws the end of the bar. It changes nothing in the application itself: both controls only fill
// `pick`, and the state of the popup lives in the context's memory.
void play_and_workspaces(const App& app, MenuRefusals& refusals, ui::Context& ctx,
                         const std::vector<MenuEntry>& workspaces, std::optional<MenuPick>& pick) {
  widgets::add_horizontal_space(trailing_space);
  const bool stopped = !app.playing();
  const ui::Response play =
      bar_icon_button(ctx, stopped ? "Play the timeline" : "Stop the timeline",
                      stopped ? icons::OptionIcon::PlayDisc : icons::OptionIcon::StopDisc);
  std::string hover = stopped ? "Play" : "Stop";
  // The shortcut is added only when the keymap has one, so the text is either "Play (keys)" or
  // just "Play".
  if (auto keys = menu_shortcut_of(app.settings().keymap, actions::ActionId::PlayStop))
    hover += " (" + *keys + ")";
  widgets::hover_text_owned(ctx, play, hover);
  // The same command serves both faces of the button. Written after the menus were drawn, it
  // replaces a pick they may have made in this frame.
  if (play.clicked) pick = pick::Run{actions::ActionId::PlayStop};
  widgets::add_horizontal_space(separator_space + 1);
  classic::toolbar_separator(ctx);
  widgets::add_horizontal_space(separator_space + 1);

  const ui::Id popup = ui::make_id("classic_workspaces_popup");
  // The press that closes the open popup must not open it again on its release.
  const ui::Id closed_by_press = popup.with("closed_by_press");
  const bool open_before = widgets::popup_is_open(popup);
  const ui::Response button =
      bar_icon_button(ctx, "Workspaces menu", icons::OptionIcon::WorkspaceLayout);
  widgets::hover_text(ctx, button, "Workspaces");
  // "was_open" was stored at the end of the previous frame, so it still tells that the popup was
  // open even if this very press has closed it already. Pressing the button with the popup open
  // sets the mark, and the release finds it and opens nothing; on the next click "was_open" is
  // false, no mark is set and the popup opens.
  if (button.pointer_down_on && ctx.memory().get<bool>(popup.with("was_open")).value_or(false)) {
    ctx.memory().insert(closed_by_press, true);
  }
  if (button.clicked) {
    // `take` removes the mark as it reads it, so it holds back one click and not the following
    // ones.
    if (ctx.memory().take<bool>(closed_by_press).value_or(false)) {
      // The popup closed at the press.
    } else if (!open_before) {
      widgets::open_popup(popup);
    }
  }
  // The end call belongs inside the condition: it is made only when the begin call reported an
  // open menu.
  if (classic::begin_classic_menu(ctx, popup)) {
    draw_menu_entries(app, refusals, ctx, workspaces, pick);
    classic::end_classic_menu(ctx);
  }
  // This has to come last, after the button and the rows have had their chance to open or close
  // the popup, because the next frame's press test relies on it.
  ctx.memory().insert(popup.with("was_open"), widgets::popup_is_open(popup));
}

void classic_bar_content(const App& app, MenuRefusals& refusals, ui::Context& ctx,
                         std::optional<MenuPick>& pick, const std::vector<TopMenu>& tree,
                         const std::vector<MenuEntry>& workspaces) {
  widgets::add_horizontal_space(title_space_before);
  const bool home = app.dialogs().home_visible;
  const ui::Response title = classic::classic_menu_title(ctx, product_title, !home,
                                                         home && app.dialogs().dialog.has_value());
  widgets::hover_text(ctx, title,
                      home ? std::string_view("Back to your documents") : product_title);
  // The title acts as a button only while the home screen shows; elsewhere a click on it does
  // nothing.
  if (home && title.clicked) pick = pick::LeaveHome{};
  widgets::add_horizontal_space(separator_space);
  classic::toolbar_separator(ctx);
  widgets::add_horizontal_space(separator_space - 1);
  {
    const bool classic_fonts = widgets::is_classic_fonts_on(ctx);
    ui::Style s = ctx.style();
    // Body is set first because Button copies its size on a later line. The enclosing braces limit
    // both sizes and the spacing to the menu titles; the separator and icon buttons after them use
    // the bar's own style again.
    s.text_styles[ui::TextStyle::Body].size =
        classic_fonts ? menu_text_size_classic : menu_text_size_plain;
    s.text_styles[ui::TextStyle::Button].size = s.text_styles[ui::TextStyle::Body].size;
    // The toolkit spaces the bar's menu buttons by the item spacing, not by their padding.
    s.spacing.item_spacing.x = std::max(s.spacing.button_padding.x, menu_title_least_gap);
    // The gap is the button padding but at least 6 points: a padding of 4 gives 6, a padding of 9
    // stays 9.
    const ui::StyleScope titles(ctx, std::move(s));
    for (const TopMenu& menu : tree) bar_menu(app, refusals, ctx, menu, pick);
  }
  widgets::add_horizontal_space(4);
  classic::toolbar_separator(ctx);
  // The home screen has no Play/Stop and no Workspaces popup, so their picks cannot arise there.
  if (!home) play_and_workspaces(app, refusals, ctx, workspaces, pick);
}

}  // namespace

// Drawing only records a pick, the last one written in the frame, and the inner braces end the
// refusals and the style scope before it is performed. An action may open or switch documents or
// restyle the context, which must not happen while entries are still being drawn from that state.
void classic_menu_bar(App& app, ui::Context& ctx) {
  const std::vector<TopMenu> tree = classic_menu_tree(app);
  const std::vector<MenuEntry> workspaces = workspace_entries(app.settings().prefs.workspace);
  std::optional<MenuPick> pick;
  {
    MenuRefusals refusals(app);
    const ui::StyleScope bar(ctx,
                             widgets::menu_bar_button_style(widgets::is_classic_fonts_on(ctx)));
    classic_bar_content(app, refusals, ctx, pick, tree, workspaces);
  }
  if (pick) perform_menu_pick(app, ctx, std::move(*pick));
}

// Acts on one pick, chosen by its exact type. The early returns below leave only the visitor, and
// nothing follows it.
void perform_menu_pick(App& app, ui::Context& ctx, MenuPick pick) {
  std::visit(
      [&](auto& p) {
        using P = std::remove_cvref_t<decltype(p)>;
        if constexpr (std::is_same_v<P, pick::Run>) {
          app.run_action(p.command, &ctx);
        } else if constexpr (std::is_same_v<P, pick::OpenRecent>) {
          app.open_path(p.path);
        } else if constexpr (std::is_same_v<P, pick::SwitchDocument>) {
          // Home is hidden before the checks, so picking the document that is already active still
          // leads back to it.
          app.dialogs().home_visible = false;
          if (app.documents().docs.empty() || p.index >= app.documents().docs.size() ||
              p.index == app.active_index())
            return;
          // Playback is halted and the frame set while the document being left is still the active
          // one; changing the index first would make both act on the new document.
          app.halt_playback();
          doc::DocSession& left = app.active_doc_mut();
          left.set_frame(left.current_frame);
          app.documents().active = p.index;
        } else if constexpr (std::is_same_v<P, pick::AddLayerFolder>) {
          app.dialogs().home_visible = false;
          if (app.documents().docs.empty()) return;
          // The folder is added with the active layer as its anchor. If none could be made, the
          // selection stays as it was.
          const auto folder =
              app.add_layer(app.active_doc().active_layer_id, core::LayerKind::Folder);
          if (!folder) return;
          doc::DocSession& s = app.active_doc_mut();
          s.active_layer_id = *folder;
          s.selection.clear();
          // At frame 12 the range runs from 12 to 13, the end being one past the selected frame.
          // The object selection is cleared and the anchor set to the same layer and frame, so all
          // four fields agree on the new folder.
          s.frame_selection = doc::FrameSelection{{*folder}, s.current_frame, s.current_frame + 1};
          s.range_anchor = std::pair{*folder, s.current_frame};
        } else if constexpr (std::is_same_v<P, pick::SetDarkTheme>) {
          app.settings().prefs.dark_theme = p.on;
          app.settings().prefs_dirty = true;
          // The preference is written first because apply_visuals reads it. The pair stored next
          // records the theme and workspace just applied, which keeps that record in step with the
          // preferences.
          apply_visuals(ctx, app.settings().prefs);
          app.services().applied_visuals =
              std::pair{app.settings().prefs.dark_theme, app.settings().prefs.workspace};
        } else if constexpr (std::is_same_v<P, pick::LeaveHome>) {
          app.dialogs().home_visible = false;
        }
      },
      pick);
}

}  // namespace kinu::app
