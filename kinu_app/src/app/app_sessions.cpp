// The documents' sessions: new, added and closed ones, their names, the layer rename carried out,
// and the symbols entered and left for editing (documents opened from disk are app_open.cpp).
#include "app/app.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "app/dialog_state.hpp"
#include "app/document_edits.hpp"
#include "app/documents.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "diag/recorder.hpp"
#include "dialogs/slot.hpp"
#include "doc/layer_ops.hpp"
#include "tools/tool_state.hpp"

namespace kinu::app {

namespace {

// Keeps the list of open documents and its active index in step as sessions are added and closed,
// and moves a session in and out of symbol timelines. The free functions take just the state they
// touch, and the App members of the same name pass them the app's own. A pending layer rename is
// committed before a document is added or a timeline is switched, because it is resolved against
// the session's current timeline. Entering a symbol pushes the place left onto edit_path and
// leave_symbol pops it, so nested symbols unwind one level at a time.
bool scripted_flag = false;

bool has_unsaved_changes(const doc::DocSession& s) { return !s.history.is_saved(); }

// An edit that was undone leaves a redo step, so such a document counts as touched even when it
// matches its saved state.
bool is_untouched(const doc::DocSession& s) {
  return !s.file_path && s.history.is_saved() && s.history.undo_steps().empty() &&
         s.history.redo_steps().empty();
}

// The symbol of the instance with that id in the layer's keyframe shown at the current frame.
std::optional<core::SymbolId> instance_symbol_at(const doc::DocSession& s, core::LayerId layer_id,
                                                 core::ElementId element) {
  const auto layer = core::find_layer(s.current_timeline(), layer_id);
  if (!layer) return std::nullopt;
  const auto key = (*layer)->keyframe_at(s.current_frame);
  if (!key) return std::nullopt;
  for (const auto& e : key->key->elements) {
    // The id decides first: a matching element that is not a symbol instance ends the search with
    // no symbol.
    if (e->id() != element) continue;
    if (const auto* inst = std::get_if<core::SymbolInstance>(&e->type)) return inst->symbol;
    return std::nullopt;
  }
  return std::nullopt;
}

// Enters the symbol's timeline at its first frame, remembering where the session was (`from`)
// for the way back, with nothing selected.
void open_symbol_timeline(doc::DocSession& s, core::SymbolId symbol, doc::EditPathEntry from) {
  s.edit_path.push_back(std::move(from));
  s.edit_context = core::TimelineRef::of(symbol);
  s.current_frame = 0;
  // The layer and the selections belong to the timeline being left, so they are cleared before
  // fix_context runs on the new one.
  s.active_layer_id.reset();
  s.selection.clear();
  s.frame_selection.reset();
  s.node_selection.reset();
  s.fix_context();
}

}  // namespace

bool scripted_run() { return scripted_flag; }
// Nothing clears the flag again, so it holds until the process ends.
void set_scripted_run() { scripted_flag = true; }

std::string suggested_document_name(const Documents& documents, const DialogState& dialogs,
                                    const Settings& settings, const std::string& base) {
  // Modern returns the base as it is, even when an open document already has that name.
  if (settings.prefs.workspace == prefs::WorkspaceKind::Modern) return base;
  // create_document can put the new document in the place of this one, and it asks for the name
  // while the old one is still listed. Without this case the only document would be called
  // "Untitled-2".
  if (dialogs.home_visible && documents.docs.size() == 1 && is_untouched(documents.docs.front()))
    return "Untitled-1";
  // Finds the lowest free number: with "Untitled-1" and "Untitled-3" open it gives "Untitled-2".
  for (std::uint64_t n = 1;; ++n) {
    std::string name = "Untitled-" + std::to_string(n);
    const bool taken =
        std::any_of(documents.docs.begin(), documents.docs.end(),
                    [&](const doc::DocSession& s) { return s.history.document().name == name; });
    if (!taken) return name;
  }
}

std::string App::suggested_document_name(const std::string& base) const {
  return app::suggested_document_name(documents(), dialogs(), settings(), base);
}

core::Document App::first_untitled_document() const {
  return new_document(
      core::Document::create(suggested_document_name("Untitled 1"), 1920, 1080, 24, 1));
}

core::Document App::new_document(core::Document document) const {
  if (settings().prefs.workspace == prefs::WorkspaceKind::Classic &&
      !document.root.layers.empty()) {
    core::shared_layer_mut(document.root.layers.front()).name = "Layer_1";
  }
  return document;
}

// Returns the new number of documents, not an index; the added one is last and becomes active.
std::size_t App::add_document(core::Document document) {
  // Must come before the active index moves, as the rename belongs to the document being left.
  if (!documents().docs.empty()) commit_layer_rename(active_index());
  documents().docs.emplace_back(std::move(document), std::nullopt);
  documents().docs.back().journal_sink = &diag::recorder_journal();
  documents().active = documents().docs.size() - 1;
  dialogs().home_visible = false;
  return documents().docs.size();
}

// A pen path still being drawn is checked apart from the history, so a start document with one
// under way is not replaced.
bool App::only_untouched_document() const {
  if (documents().docs.size() != 1 || !is_untouched(documents().docs.front())) return false;
  return !(tools::pen_path_being_drawn(views().tool_state) &&
           views().tool_state.pen_path->session == documents().docs.front().session_id);
}

void App::create_document(std::optional<std::string> name, std::uint32_t width,
                          std::uint32_t height, std::string_view fps_text, core::Rgba8 background) {
  // A frame rate that does not parse ends the call before anything changes, so the start document
  // stays.
  const auto fps = core::parse_fps(fps_text);
  if (!fps) return;
  std::string title =
      name ? std::string(core::trim_white_space(*name)) : suggested_document_name("Untitled 1");
  core::Document document =
      new_document(core::Document::create(std::move(title), width, height, fps->num, fps->den));
  document.stage.background = background;
  if (dialogs().home_visible && only_untouched_document()) {
    // The untouched start document gives its place to the new one.
    views().forget_session(documents().docs.front().session_id);
    documents().docs.clear();
    documents().active = 0;
  }
  add_document(std::move(document));
}

// A saved document closes at once along with its recovery copy; otherwise the dialog gets the
// session id besides the index, since an index alone may mean another document once the list
// changes.
void App::request_close_document(std::size_t index) {
  if (index >= documents().docs.size()) return;
  if (!has_unsaved_changes(documents().docs[index])) {
    close_document(index, true);
    return;
  }
  dialogs().dialog = dialogs::dialog::UnsavedChanges{index, documents().docs[index].session_id};
}

void App::close_document(std::size_t index, bool delete_recovery) {
  if (index >= documents().docs.size()) return;
  // Copied, because the session that owns the id is erased below.
  const std::string id = documents().docs[index].session_id;
  if (delete_recovery) delete_recovery_copy(id);
  views().forget_session(id);
  // The stage picture's kept memory goes with the document; the next one shown makes its own.
  media().render_cache.release_frame_memory();
  documents().docs.erase(documents().docs.begin() + static_cast<std::ptrdiff_t>(index));
  // Keeps the active index on a listed document. Of three with the last active, closing the first
  // moves active from 2 to 1, the same document. Closing the middle one while it is active leaves
  // 1, now the following document.
  if (documents().active > index || documents().active >= documents().docs.size())
    documents().active = documents().active > 0 ? documents().active - 1 : 0;
  // The list is not left empty: closing the last document puts a new untitled one in its place.
  if (documents().docs.empty()) {
    documents().docs.emplace_back(first_untitled_document(), std::nullopt);
    documents().docs.back().journal_sink = &diag::recorder_journal();
    documents().active = 0;
  }
  halt_playback();
  doc::DocSession& now = active_doc_mut();
  now.hold_frame_selection_at(now.current_frame);
}

void commit_layer_rename(Documents& documents, Settings& settings, std::size_t index) {
  if (index >= documents.docs.size()) return;
  doc::DocSession& session = documents.docs[index];
  // Taken out of the session before anything can fail, so a refused rename is not tried again.
  auto pending = std::exchange(session.pending_rename, std::nullopt);
  if (!pending) return;
  auto rename = doc::layer_rename_command(session.current_timeline(), session.edit_context,
                                          pending->first, pending->second);
  if (!rename) return;
  // Read before the command is moved away, for use in the error notice.
  const std::string label = rename->label();
  auto result = apply_ui_command_to(documents, settings, index, std::move(*rename));
  if (!result)
    notice(settings, notices::NoticeLevel::Error, label + ": " + result.error().display());
}

void App::commit_layer_rename(std::size_t index) {
  app::commit_layer_rename(documents(), settings(), index);
}

void halt_playback(Media& media) {
  if (media.audio_output) media.audio_output->stop();
  media.playback.reset();
}

void App::halt_playback() { app::halt_playback(media()); }

void enter_symbol(Documents& documents, Media& media, Settings& settings, core::SymbolId symbol) {
  if (documents.docs.empty()) return;
  // An unknown symbol returns here, before the rename is committed or playback halted.
  if (!documents.active_doc().history.document().symbols.contains(symbol)) return;
  commit_layer_rename(documents, settings, documents.active_index());
  doc::DocSession& s = documents.active_doc_mut();
  // The entry is built from the session before the call changes it, so it holds the old timeline,
  // layer, view and frame. The false marks it as not in place, which makes leave_symbol restore
  // the view.
  open_symbol_timeline(
      s, symbol,
      doc::EditPathEntry{
          s.edit_context, s.active_layer_id, false, {}, {}, s.view, s.current_frame});
  s.view_fitted = false;
  halt_playback(media);
}

void App::enter_symbol(core::SymbolId symbol) {
  app::enter_symbol(documents(), media(), settings(), symbol);
}

void edit_in_place(Documents& documents, Media& media, Settings& settings, core::LayerId layer,
                   core::ElementId element) {
  if (documents.docs.empty()) return;
  const doc::DocSession& s = documents.active_doc();
  // Looked up before the session changes, as the layer and element ids are those of the timeline
  // being left. Unlike enter_symbol, this path keeps the view and view_fitted as they are.
  const auto symbol = instance_symbol_at(s, layer, element);
  if (!symbol || !s.history.document().symbols.contains(*symbol)) return;
  commit_layer_rename(documents, settings, documents.active_index());
  doc::DocSession& m = documents.active_doc_mut();
  open_symbol_timeline(m, *symbol,
                       doc::EditPathEntry{m.edit_context, m.active_layer_id, true, layer, element,
                                          m.view, m.current_frame});
  halt_playback(media);
}

void App::edit_in_place(core::LayerId layer, core::ElementId element) {
  app::edit_in_place(documents(), media(), settings(), layer, element);
}

void leave_symbol(Documents& documents, Media& media, Settings& settings) {
  if (documents.docs.empty()) return;
  commit_layer_rename(documents, settings, documents.active_index());
  doc::DocSession& s = documents.active_doc_mut();
  if (!s.edit_path.empty()) {
    // Copied, since pop_back destroys the entry.
    const doc::EditPathEntry entry = s.edit_path.back();
    s.edit_path.pop_back();
    s.edit_context = entry.timeline;
    s.current_frame = entry.frame;
    s.active_layer_id = entry.active_layer;
    // After editing in place the user keeps the current view, with any zoom or scroll made inside
    // the symbol.
    if (!entry.in_place) s.view = entry.view;
  } else {
    // With no way back recorded, the session goes to the root timeline and its view is marked as
    // not fitted.
    s.edit_context = core::TimelineRef::root();
    s.view_fitted = false;
  }
  s.selection.clear();
  s.frame_selection.reset();
  s.node_selection.reset();
  s.fix_context();
  halt_playback(media);
}

void App::leave_symbol() { app::leave_symbol(documents(), media(), settings()); }

}  // namespace kinu::app
