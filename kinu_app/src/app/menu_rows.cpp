// Menu rows, entry lists and the command rows of the menus drawn directly.
#include "app/menu_rows.hpp"

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>

#include "app/app.hpp"
#include "app/documents.hpp"
#include "app/menu_bars.hpp"
#include "app/settings.hpp"
#include "classic/look.hpp"
#include "classic/menus.hpp"
#include "doc/frame_actions.hpp"
#include "ui/access.hpp"
#include "ui/id.hpp"
#include "widgets/access.hpp"
#include "widgets/classic_styles.hpp"
#include "widgets/hover.hpp"
#include "widgets/layout.hpp"
#include "widgets/menu.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app {
namespace {

constexpr std::string_view layer_folder_hover =
    "A folder for layers; drag layers onto it in the timeline";
// Used by draw_menu_entries for Edit Selected when the general refusal check found no objection
// but no instance is selected.
constexpr std::string_view no_instance_reason = "Select a symbol instance on the stage first.";

// The result points into `text`, so the string must outlive every use of the view. Callers pass a
// named local or a field of the entry being drawn, never a temporary.
std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

}  // namespace

// The view is taken once here and reused for each question until refresh. The app is held by
// reference and must outlive this object.
MenuRefusals::MenuRefusals(const App& app) : app_(app), view_(app.refusal_view()) {}

std::optional<std::string> MenuRefusals::reason(actions::MenuCommand action) {
  // The plan is only worked out when an Align command is asked about, a session exists and no plan
  // is stored yet. A failed check is stored too, as the error side of the expected, so it is not
  // repeated for the next Align row.
  if (action.id == actions::ActionId::Align && view_.session != nullptr && !align_plan_) {
    align_plan_ =
        actions::align_selection_check(*view_.session, view_.align_to_stage, view_.auto_keyframe);
    // The view points into this object's own align_plan_, so the two have to be replaced together,
    // as refresh does.
    view_.align_plan = &*align_plan_;
  }
  return app_.action_refusal_reason(action, view_);
}

void MenuRefusals::refresh() {
  // Taking a new view first drops the pointer to the old plan, then the plan is cleared. The next
  // Align row works it out again from the new state.
  view_ = app_.refusal_view();
  align_plan_.reset();
}

std::optional<std::string> menu_shortcut_of(const keymap::Keymap& keymap,
                                            actions::MenuCommand action) {
  const auto it =
      std::ranges::find_if(keymap, [&](const keymap::KeyBinding& b) { return b.action == action; });
  // An action without a binding yields none, and the row is then drawn without a shortcut.
  if (it == keymap.end()) return std::nullopt;
  return keymap::menu_shortcut_text(it->shortcut);
}

bool menu_entry_row(ui::Context& ctx, std::string_view label,
                    std::optional<std::string_view> shortcut, std::uint8_t check,
                    const std::optional<std::string>& refusal,
                    std::optional<std::string_view> hover, bool closes) {
  ui::Response r;
  {
    // The disabled scope covers only the drawing of the row. It ends before the hover text is
    // attached below.
    const widgets::DisabledScope disabled(refusal.has_value());
    // Only check_on draws a mark, so check_off and check_none look the same here. The difference
    // is carried by the accessible role chosen below.
    r = classic::menu_row(
        ctx, classic::MenuRow{widgets::menu_check_mark(check == check_on), label, shortcut});
  }
  // The name is only put together while the accessibility tree is being built or when the row was
  // clicked, which spares the string work on ordinary frames.
  if (ctx.access().building() || r.clicked) {
    std::string name(label);
    if (shortcut) name += " " + std::string(*shortcut);
    if (check == check_none) {
      widgets::widget_info_menu_item(ctx, r, name, !refusal);
    } else {
      widgets::widget_info_menu_formatted(ctx, r, name, !refusal, check == check_on);
    }
  }
  // A refused row leaves here before the click is looked at, so it can neither return true nor
  // close the menu.
  if (refusal) {
    // The reason is the row's description too, so it can be read without hovering.
    ctx.access().apply_hover_text(r.id, *refusal);
    widgets::disabled_hover_text(ctx, r, *refusal);
    return false;
  }
  if (hover) widgets::hover_text(ctx, r, *hover);
  // Besides a plain click, a primary button release that primary_released_over reports for this
  // row also picks it.
  if (!r.clicked && !classic::primary_released_over(ctx, r)) return false;
  if (closes) widgets::close_current_popup();
  return true;
}

void draw_menu_entries(const App& app, MenuRefusals& refusals, ui::Context& ctx,
                       std::span<const MenuEntry> entries, std::optional<MenuPick>& pick) {
  for (const MenuEntry& e : entries) {
    // `kind` is a const reference, so its type is stripped to K before the comparisons; without
    // that no branch would match. A kind with no branch here would compile and draw nothing.
    std::visit(
        [&](const auto& kind) {
          using K = std::remove_cvref_t<decltype(kind)>;
          if constexpr (std::is_same_v<K, entry::Item>) {
            std::optional<std::string> refusal = refusals.reason(kind.command);
            // Edit Selected has one more condition than the general check: a symbol instance must
            // be selected. It is tested only if nothing else refused the command, and the
            // empty-document test comes first so active_doc() is not asked without a document.
            if (!refusal && kind.command.id == actions::ActionId::EditSelectedSymbol &&
                (app.documents().docs.empty() || !doc::selected_instance(app.active_doc()))) {
              refusal = std::string(no_instance_reason);
            }
            // Kept in a local because view_of hands the row a view into this string.
            const std::optional<std::string> shortcut =
                menu_shortcut_of(app.settings().keymap, kind.command);
            if (menu_entry_row(ctx, kind.label, view_of(shortcut), kind.check, refusal,
                               view_of(kind.hover))) {
              pick = pick::Run{kind.command};
            }
          } else if constexpr (std::is_same_v<K, entry::Submenu>) {
            // This calls back into draw_menu_entries, so submenus nest to any depth and all levels
            // write to the same `pick`.
            entries_submenu(app, refusals, ctx, kind.title, kind.entries, pick);
          } else if constexpr (std::is_same_v<K, entry::Separator>) {
            classic::classic_separator(ctx);
          } else if constexpr (std::is_same_v<K, entry::OpenRecent>) {
            if (classic::begin_submenu_row(ctx, ui::make_id("menu_open_recent"), "Open Recent")) {
              recent_documents_menu(app, ctx, pick);
              classic::end_submenu_row();
            }
          } else if constexpr (std::is_same_v<K, entry::LayerFolder>) {
            if (menu_entry_row(ctx, "Layer Folder", std::nullopt, check_none, std::nullopt,
                               layer_folder_hover)) {
              pick = pick::AddLayerFolder{};
            }
          } else if constexpr (std::is_same_v<K, entry::DarkTheme>) {
            const bool dark = app.settings().prefs.dark_theme;
            if (menu_entry_row(ctx, "Dark Theme", std::nullopt, dark ? check_on : check_off,
                               std::nullopt, std::nullopt)) {
              // The pick carries the wanted value, not a request to flip: with the dark theme on,
              // it records SetDarkTheme{false}.
              pick = pick::SetDarkTheme{!dark};
            }
          } else if constexpr (std::is_same_v<K, entry::OpenDocuments>) {
            const std::size_t active = app.documents().docs.empty() ? 0 : app.active_index();
            for (std::size_t i = 0; i < app.documents().docs.size(); ++i) {
              // Numbers shown to the user start at 1 while the pick keeps the index from 0, so the
              // first document reads "1 " and its title but is recorded as SwitchDocument{0}.
              const std::string label =
                  std::to_string(i + 1) + " " + app.documents().docs[i].title_star();
              const widgets::IdScope scope(ui::make_id("menu_open_document", i));
              if (menu_entry_row(ctx, label, std::nullopt, i == active ? check_on : check_off,
                                 std::nullopt, std::nullopt)) {
                pick = pick::SwitchDocument{i};
              }
            }
          }
        },
        e.kind);
  }
}

void entries_submenu(const App& app, MenuRefusals& refusals, ui::Context& ctx,
                     std::string_view title, std::span<const MenuEntry> entries,
                     std::optional<MenuPick>& pick) {
  // When the submenu is closed, neither its entries nor the closing call run.
  if (!classic::begin_submenu_row(ctx, ui::make_id("menu_entries", title), title)) return;
  draw_menu_entries(app, refusals, ctx, entries, pick);
  classic::end_submenu_row();
}

void recent_documents_menu(const App& app, ui::Context& ctx, std::optional<MenuPick>& pick) {
  if (app.settings().prefs.recent_files.empty()) {
    classic::menu_label_row(ctx, "No recent documents");
    return;
  }
  // The list is read in place, without the copy open_recent_menu makes, because a click here only
  // records a pick and nothing is opened during the loop.
  for (std::size_t i = 0; i < app.settings().prefs.recent_files.size(); ++i) {
    const std::string& path = app.settings().prefs.recent_files[i];
    const widgets::IdScope scope(ui::make_id("menu_recent", i));
    if (menu_entry_row(ctx, path, std::nullopt, check_none, std::nullopt, std::nullopt))
      pick = pick::OpenRecent{path};
  }
}

void described_menu_item(App& app, MenuRefusals& refusals, ui::Context& ctx,
                         actions::MenuCommand action, std::optional<bool> checked,
                         std::string_view description) {
  // Asked once and used three times: to enable the row, to choose the hover text and to stop a
  // click from acting.
  const std::optional<std::string> refusal = refusals.reason(action);
  const std::string label = actions::command_label(action);
  const ui::Response r = widgets::menu_item(
      ctx, ui::make_id("menu_item", label), label,
      keymap::command_shortcut_text(app.settings().keymap, action), checked, !refusal);
  if (refusal) {
    ctx.access().apply_hover_text(r.id, *refusal);
    widgets::disabled_hover_text(ctx, r, *refusal);
    return;
  }
  if (!description.empty()) widgets::hover_text(ctx, r, description);
  if (!r.clicked) return;
  // The action runs while the menu is still being drawn, so the refusals are refreshed at once for
  // the rows that follow.
  app.run_action(action, &ctx);
  refusals.refresh();
}

void menu_command_row(App& app, MenuRefusals& refusals, ui::Context& ctx,
                      actions::MenuCommand action) {
  // No check state and an empty description give a plain row that has hover text only while it is
  // refused.
  described_menu_item(app, refusals, ctx, action, std::nullopt, {});
}

void menu_bar_row(App& app, ui::Context& ctx) {
  // Classic is the only workspace tested for; any other value gets the Modern bar.
  if (app.settings().prefs.workspace == prefs::WorkspaceKind::Classic) {
    classic_menu_bar(app, ctx);
  } else {
    modern_menu_bar(app, ctx);
  }
}

}  // namespace kinu::app
