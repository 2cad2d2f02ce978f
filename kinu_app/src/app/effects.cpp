// The shell's side of the features' outbox: what each effect a feature posted does to the
// application as a whole.
#include "app/effects.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "dialogs/slot.hpp"
#include "prefs/tool_options.hpp"
#include "tools/tool_state.hpp"

namespace kinu::app {

namespace {

// Carries out an effect that acts on the application as a whole; false for one that acts on the
// active document, which this leaves alone.
bool apply_app_effect(App& app, ui::Context& ctx, feature::Effect& posted) {
  // The branch is chosen at compile time by the effect's exact type. Every branch that matches
  // runs on to the `true` at the end, so the last else is the only way to false. An effect type
  // without a branch here is therefore handed on to apply_document_effect.
  return std::visit(
      [&](auto& e) {
        using E = std::remove_cvref_t<decltype(e)>;
        if constexpr (std::is_same_v<E, feature::effect::PostNotice>) {
          app.notice(e.level, std::move(e.text));
        } else if constexpr (std::is_same_v<E, feature::effect::RunAction>) {
          app.run_action(e.action, &ctx);
        } else if constexpr (std::is_same_v<E, feature::effect::CreateDocument>) {
          app.create_document(std::move(e.name), e.width, e.height, e.fps_text, e.background);
        } else if constexpr (std::is_same_v<E, feature::effect::OpenPath>) {
          app.open_path(e.path);
        } else if constexpr (std::is_same_v<E, feature::effect::LeaveHome>) {
          app.dialogs().home_visible = false;
        } else if constexpr (std::is_same_v<E, feature::effect::ShiftViews>) {
          // The shift is added to the pan of every open document, not only the active one, so a
          // document switched to later has moved by the same amount.
          for (doc::DocSession& s : app.documents().docs) s.view.pan += e.by;
        } else if constexpr (std::is_same_v<E, feature::effect::Apply>) {
          apply_posted_command(app, ctx, std::move(e));
        } else if constexpr (std::is_same_v<E, feature::effect::EnterSymbol>) {
          app.enter_symbol(e.symbol);
        } else if constexpr (std::is_same_v<E, feature::effect::EditInPlace>) {
          app.edit_in_place(e.layer, e.instance);
        } else if constexpr (std::is_same_v<E, feature::effect::RelinkAsset>) {
          app.relink_asset(e.asset);
        } else if constexpr (std::is_same_v<E, feature::effect::AddRecovered>) {
          app.add_recovered(std::move(e));
        } else if constexpr (std::is_same_v<E, feature::effect::DiscardRecovery>) {
          std::error_code ignored;
          // With an error code the removals do not throw, and a file that is already gone counts
          // as no error. The second file is tried even when the first could not be removed.
          std::filesystem::remove(e.archive, ignored);
          std::filesystem::remove(e.meta, ignored);
        } else if constexpr (std::is_same_v<E, feature::effect::NameLibraryItem>) {
          app.open_library_item_dialog(e);
        } else if constexpr (std::is_same_v<E, feature::effect::OpenNewSymbol>) {
          app.dialogs().dialog =
              dialogs::dialog::NewSymbol{.name = std::move(e.name), .folder = std::move(e.folder)};
        } else if constexpr (std::is_same_v<E, feature::effect::ForSession>) {
          // The session is looked up by id because its document may have been closed since the
          // effect was posted; `run` then gets null and must cope with it. What `run` posts goes
          // into an outbox of its own and is applied only after it returns, so those effects
          // cannot change the document list while it holds the pointer. They are carried out
          // before the rest of the outer list.
          const auto it =
              std::find_if(app.documents().docs.begin(), app.documents().docs.end(),
                           [&](const doc::DocSession& s) { return s.session_id == e.session_id; });
          feature::Outbox more;
          e.run(it == app.documents().docs.end() ? nullptr : &*it, more);
          apply_effects(app, ctx, more.take());
        } else if constexpr (std::is_same_v<E, feature::effect::SetToolOptions>) {
          prefs::set_tool_options(app.settings().prefs, e.options);
          app.settings().prefs_dirty = true;
        } else if constexpr (std::is_same_v<E, feature::effect::DropNotices>) {
          // Level and code must both match: a notice with the same code at another level stays.
          std::erase_if(app.settings().messages, [&](const notices::Notice& n) {
            return n.level == e.level && n.code == e.code;
          });
        } else if constexpr (std::is_same_v<E, feature::effect::PenPathCommit>) {
          app.pen_path_commit(ctx, e.mode, std::nullopt);
        } else if constexpr (std::is_same_v<E, feature::effect::SetMotionPathPick>) {
          app.views().tool_state.motion_path_pick = e.pick;
        } else {
          return false;
        }
        return true;
      },
      posted);
}

}  // namespace

// The list is taken by value because handlers move names, commands and ids out of the effects, so
// an effect must not be read again once applied.
void apply_effects(App& app, ui::Context& ctx, std::vector<feature::Effect> effects) {
  for (feature::Effect& posted : effects) {
    if (apply_app_effect(app, ctx, posted)) continue;
    // Everything else acts on the active document.
    if (app.documents().docs.empty()) continue;
    // An earlier effect in the list can open or switch documents, so the emptiness test and the
    // active document are looked up afresh for each effect. With no document open, an effect meant
    // for one is dropped without a notice.
    apply_document_effect(app, ctx, app.active_doc_mut(), posted);
  }
}

}  // namespace kinu::app
