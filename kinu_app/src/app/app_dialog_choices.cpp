// What the dialogs' choices do once the dialog host has shown them: closing or saving the
// documents of Unsaved Changes, the exit, the Preferences' edits, Document Settings, Convert to
// Symbol and New Symbol, Rename and Move to Folder of a library item, and Delete Diagnostic
// Recordings.
#include <algorithm>
#include <variant>

#include "actions/action_lists.hpp"
#include "app/app.hpp"
#include "app/dialog_state.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "app/visuals.hpp"
#include "app/window_services.hpp"
#include "diag/folder.hpp"
#include "dialogs/document_settings.hpp"
#include "dialogs/symbols.hpp"
#include "dialogs/unsaved.hpp"
#include "feature/outbox.hpp"
#include "library/items.hpp"
#include "prefs/collections.hpp"
#include "text.hpp"
#include "ui/context.hpp"
#include "workspace/frame.hpp"

namespace kinu::app {

// Dialogs keep a session's id because positions shift when documents close. The index returned
// holds only until the list changes.
std::optional<std::size_t> App::session_index(const std::string& session_id) const {
  for (std::size_t i = 0; i < documents().docs.size(); ++i) {
    if (documents().docs[i].session_id == session_id) return i;
  }
  return std::nullopt;
}

void App::unsaved_changes_choice(const dialogs::dialog::UnsavedChanges& d,
                                 dialogs::UnsavedChoice choice, bool& done) {
  done = true;
  const auto index = session_index(d.session_id);
  // Its session is gone (closed meanwhile): no other document is saved or closed in its place.
  if (!index) return;
  switch (choice) {
    case dialogs::UnsavedChoice::Save: {
      // save_document works on the active document, so the dialog's one is made active first. When
      // the save fails or is called off, the former document becomes active again and done goes
      // back to false, which keeps the dialog open. The index is clamped in case the list became
      // shorter: a former index of 2 with two documents left gives 1.
      const std::size_t before = active_index();
      documents().active = *index;
      if (save_document(false)) {
        close_document(*index, true);
        return;
      }
      documents().active = std::min(before, documents().docs.size() - 1);
      done = false;
      return;
    }
    case dialogs::UnsavedChoice::Discard: close_document(*index, true); return;
    case dialogs::UnsavedChoice::Cancel: return;
  }
}

// Leaving done false keeps the dialog open for another try. Discard skips the saving and goes
// straight to the exit.
void App::unsaved_exit_choice(ui::Context& ctx, dialogs::UnsavedChoice choice, bool& done) {
  if (choice == dialogs::UnsavedChoice::Cancel) {
    done = true;
    return;
  }
  if (choice == dialogs::UnsavedChoice::Save) {
    // Cleared first, so that after the loop it speaks only of the saves made here.
    documents().save_warning = false;
    for (const std::size_t i : actions::dirty_session_indexes(documents().docs)) {
      documents().active = i;
      // The first save that does not succeed stops the exit. Documents saved before it stay saved,
      // and the one that failed stays active.
      if (!save_document(false)) return;
    }
    if (documents().save_warning) {
      notice_static(
          notices::NoticeLevel::Info,
          "All documents are saved. Velmora Zizuvora stayed open so that the save's warning "
          "can be read; close it again when you are ready.");
      done = true;
      return;
    }
  }
  services().exiting = true;
  prepare_exit();
  ctx.frame().close();
  done = true;
}

// Applies the edited preferences at once. The pair stored in applied_visuals has to be the theme
// and workspace just given to apply_visuals, so it is set right after that call.
void App::preferences_changed(ui::Context& ctx, bool restored) {
  settings().prefs_dirty = true;
  if (restored) workspace::reset_saved_sizes_flag(ctx);
  apply_visuals(ctx, settings().prefs);
  services().applied_visuals = std::pair{settings().prefs.dark_theme, settings().prefs.workspace};
  rebuild_keymap();
}

void App::delete_recordings(const std::filesystem::path& folder) {
  // A file another program holds is left in place and not counted.
  const std::uint64_t deleted =
      prefs::delete_files_count(diag::list_deletable_recordings(folder), 0);
  notice(notices::NoticeLevel::Done,
         "Deleted " + std::to_string(deleted) + " diagnostic recording(s).");
}

void App::apply_document_settings(const dialogs::DocumentSettingsForm& form, bool& done) {
  if (documents().docs.empty()) return;
  const auto fps = core::parse_fps(form.fps_text);
  // Text that is not a frame rate leaves done false, so the dialog stays open with what was typed.
  if (!fps) return;
  std::vector<core::Command> commands =
      dialogs::document_settings_commands(active_doc().history.document().stage, form, *fps);
  // Nothing to change closes the dialog without applying an empty batch.
  if (commands.empty()) {
    done = true;
    return;
  }
  // One batch carries all the changes as a single command; if it is not applied, the dialog stays.
  if (apply_ui_command(core::Command::Batch{"Document Settings", std::move(commands)})) done = true;
}

// Without a folder the conversion is a single command; with one it becomes a batch that also files
// the new symbol. Returns false, changing nothing, when there is no document or no active layer.
bool App::convert_selection_to_symbol(const std::string& name, core::SymbolKind kind,
                                      core::Registration registration,
                                      std::optional<std::string> folder) {
  if (documents().docs.empty()) return false;
  const doc::DocSession& s = active_doc();
  if (!s.active_layer_id) return false;
  core::Command create = core::Command::SymbolFromSelection{
      s.edit_context, *s.active_layer_id, s.current_frame, s.selection, name, kind, registration};
  bool applied = false;
  if (!folder) {
    applied = apply_ui_command(std::move(create));
  } else {
    // The folder command has to name a symbol that does not exist yet, so its id is worked out in
    // advance, and before create is moved into the list.
    const core::SymbolId symbol{next_created_id(create)};
    std::vector<core::Command> commands{std::move(create)};
    // A blank folder such as two spaces adds no second command, so the batch holds only the
    // conversion.
    if (!core::trim_white_space(*folder).empty())
      commands.emplace_back(core::Command::SymbolSetFolder{symbol, std::move(*folder)});
    applied = apply_ui_command(core::Command::Batch{"Convert to Symbol", std::move(commands)});
  }
  if (applied) select_newest_element();
  return applied;
}

void App::new_symbol_choice(const dialogs::dialog::NewSymbol& d, dialogs::NewSymbolChoice choice,
                            bool& done) {
  if (documents().docs.empty()) return;
  if (choice == dialogs::NewSymbolChoice::ConvertSelection) {
    if (convert_selection_to_symbol(d.name, d.kind, core::Registration::Center, d.folder))
      done = true;
    return;
  }
  // Read before the command is applied: creating the symbol uses up this id, and enter_symbol
  // needs it afterwards.
  const core::SymbolId symbol{active_doc().history.document().next_id};
  if (!apply_ui_command(core::Command::SymbolCreateEmpty{d.name, d.kind, d.folder})) return;
  enter_symbol(symbol);
  done = true;
}

// Does nothing when the item is no longer in the document.
void App::open_library_item_dialog(const feature::effect::NameLibraryItem& item) {
  if (documents().docs.empty()) return;
  const core::Document& doc = active_doc().history.document();
  std::string name;
  std::string folder;
  if (item.symbol) {
    const auto symbol = doc.symbol(core::SymbolId{item.id});
    if (!symbol) return;
    name = (*symbol)->name;
    folder = (*symbol)->folder;
  } else {
    const auto asset = doc.asset(core::AssetId{item.id});
    if (!asset) return;
    name = (*asset)->name;
    folder = (*asset)->folder;
  }
  // Text carried by the request wins; otherwise a move starts from the folder and a rename from
  // the name. An item "ball" in "props" opens with "props" for a move and "ball" for a rename.
  std::string text = item.text ? *item.text : item.move ? folder : name;
  dialogs().dialog = dialogs::dialog::RenameOrMove{
      .symbol = item.symbol, .id = item.id, .text = std::move(text), .move = item.move};
}

void App::select_newest_element() {
  if (documents().docs.empty()) return;
  doc::DocSession& s = active_doc_mut();
  // Cleared before the early returns, so a missing layer or keyframe leaves nothing selected
  // rather than the old selection.
  s.selection.clear();
  const core::Layer* layer = s.active_layer();
  if (layer == nullptr) return;
  const auto key = layer->keyframe_at(s.current_frame);
  if (!key) return;
  const core::SharedElement* newest = nullptr;
  for (const auto& e : key->key->elements) {
    // Newest means the highest id, not the last position: among ids 4, 9 and 7 it picks 9.
    if (newest == nullptr || e->id().value > (*newest)->id().value) newest = &e;
  }
  if (newest == nullptr) return;
  s.selection = {(*newest)->id()};
  // A symbol instance also selects its symbol in the library, so the two selections agree.
  if (const auto* inst = std::get_if<core::SymbolInstance>(&(*newest)->type)) {
    views().library->selection =
        library::LibraryItem{library::LibraryItemKind::Symbol, inst->symbol.value};
  }
}

}  // namespace kinu::app
