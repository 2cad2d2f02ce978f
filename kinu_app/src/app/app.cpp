// The application object: sessions, notices, commands from the interface, merged panel edits and
// the symbols entered for editing (the recordings and the orderly end are app_running.cpp).
//
// Sections:
//   Notices ........................ App::notice, App::notice_static
//   Commands from the interface .... prepare_auto_keyframe, apply_ui_command, add_elements_as_batch
//   Sessions ....................... add_document, close_document, enter_symbol, relink_asset
#include "app/app.hpp"

#include <algorithm>
#include <cassert>
#include <variant>

#include "actions/action_lists.hpp"
#include "app/dialog_state.hpp"
#include "app/document_edits.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/media.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "archive/open.hpp"
#include "archive/recovery.hpp"
#include "diag/recorder.hpp"
#include "doc/import_flow.hpp"
#include "doc/layer_ops.hpp"
#include "file_dialog/file_dialog.hpp"
#include "import/asset.hpp"
#include "ui/context.hpp"

namespace kinu::app {
std::size_t App::active_index() const { return documents().active_index(); }
const doc::DocSession& App::active_doc() const { return documents().active_doc(); }
doc::DocSession& App::active_doc_mut() { return documents().active_doc_mut(); }

// Notices

void App::notice(notices::NoticeLevel level, std::string text, notices::NoticeCode code) {
  app::notice(settings(), level, std::move(text), code);
}
void App::notice_static(notices::NoticeLevel level, std::string_view text) {
  notice(level, std::string(text));
}

// Commands from the interface

doc::PreparedCommand prepare_auto_keyframe(const Settings& settings, const doc::DocSession& session,
                                           core::Command command) {
  return doc::prepare_auto_keyframe(session.history.document(), std::move(command),
                                    settings.prefs.auto_keyframe);
}

doc::PreparedCommand App::prepare_auto_keyframe(const doc::DocSession& session,
                                                core::Command command) const {
  return app::prepare_auto_keyframe(settings(), session, std::move(command));
}

std::uint64_t next_created_id(const Documents& documents, const Settings& settings,
                              const core::Command& command) {
  const doc::DocSession& s = documents.active_doc();
  const auto prepared = prepare_auto_keyframe(settings, s, command);
  return s.history.document().next_id +
         (prepared.auto_keyframe ? prepared.auto_keyframe->ids.size() : 0);
}

std::uint64_t App::next_created_id(const core::Command& command) const {
  return app::next_created_id(documents(), settings(), command);
}

bool apply_ui_command(Documents& documents, Settings& settings, core::Command command) {
  if (documents.docs.empty()) return false;
  const std::string label = command.label();
  auto result =
      apply_ui_command_to(documents, settings, documents.active_index(), std::move(command));
  if (!result) {
    notice(settings, notices::NoticeLevel::Error, label + ": " + result.error().display());
    return false;
  }
  return true;
}

bool App::apply_ui_command(core::Command command) {
  return app::apply_ui_command(documents(), settings(), std::move(command));
}

core::ApplyResult apply_ui_command_to(Documents& documents, Settings& settings, std::size_t index,
                                      core::Command command) {
  assert(index < documents.docs.size() && "callers pass an index taken from the session list");
  doc::DocSession& session = documents.docs[index];
  if (const auto element = doc::node_edit_element(command)) {
    if (auto refused = doc::node_edit_refusal(session, *element, settings.prefs.auto_keyframe)) {
      return std::unexpected(core::CoreError::invalid(std::move(*refused)));
    }
  }
  const bool hide_message = doc::outcome_message_hidden(command);
  const std::vector<core::ElementId> selected = session.selection;
  doc::PreparedCommand prepared = prepare_auto_keyframe(settings, session, std::move(command));
  // A selected node carries over to the copy only when its points are the ones shown.
  const auto node = session.node_selection;
  const bool node_carries =
      node && !doc::node_edit_refusal(session, node->first, settings.prefs.auto_keyframe);
  auto result = session.apply_command(std::move(prepared.command));
  if (!result) return result;
  if (prepared.auto_keyframe) {
    const doc::ElementIdMap& ids = prepared.auto_keyframe->ids;
    session.selection = actions::remap_selection_ids(selected, ids);
    session.node_selection.reset();
    if (node_carries) {
      const auto copy = ids.find(node->first);
      session.node_selection =
          std::pair{copy != ids.end() ? copy->second : node->first, node->second};
    }
    session.fix_context();
    notice(settings, notices::NoticeLevel::Done,
           doc::auto_keyframe_notice(prepared.auto_keyframe->frame));
  }
  if (result->message && !hide_message)
    notice(settings, notices::NoticeLevel::Info, *result->message);
  return result;
}

core::ApplyResult App::apply_ui_command_to(std::size_t index, core::Command command) {
  return app::apply_ui_command_to(documents(), settings(), index, std::move(command));
}

std::optional<core::ApplyOutcome> panel_edit_command(Documents& documents, Settings& settings,
                                                     const ui::Context& ctx, core::Command command,
                                                     const std::string& merge_key) {
  if (documents.docs.empty()) return std::nullopt;
  doc::DocSession& session = documents.active_doc_mut();
  if (prepare_auto_keyframe(settings, session, command).auto_keyframe) {
    // Its own step: a merged step must not swallow the keyframe insertion.
    if (!apply_ui_command(documents, settings, std::move(command))) return std::nullopt;
    return core::ApplyOutcome{};
  }
  const std::string label = command.label();
  auto result = session.apply_merged_edit(std::move(command), merge_key, ctx.time());
  if (!result) {
    notice(settings, notices::NoticeLevel::Error, label + ": " + result.error().display());
    return std::nullopt;
  }
  return std::move(*result);
}

void App::add_elements_as_batch(std::string label, const core::ElementList& elements) {
  app::add_elements_as_batch(documents(), settings(), std::move(label), elements);
}

std::optional<core::LayerId> App::add_layer(std::optional<core::LayerId> anchor,
                                            core::LayerKind kind) {
  return app::add_layer(documents(), views(), settings(), anchor, kind);
}

// Sessions

namespace {

bool scripted_flag = false;

bool has_unsaved_changes(const doc::DocSession& s) { return !s.history.is_saved(); }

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
    if (e->id() != element) continue;
    if (const auto* inst = std::get_if<core::SymbolInstance>(&e->type)) return inst->symbol;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool scripted_run() { return scripted_flag; }
void set_scripted_run() { scripted_flag = true; }

std::string suggested_document_name(const Documents& documents, const DialogState& dialogs,
                                    const Settings& settings, const std::string& base) {
  if (settings.prefs.workspace == prefs::WorkspaceKind::Modern) return base;
  if (dialogs.home_visible && documents.docs.size() == 1 && is_untouched(documents.docs.front()))
    return "Untitled-1";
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

std::size_t App::add_document(core::Document document) {
  if (!documents().docs.empty()) commit_layer_rename(active_index());
  documents().docs.emplace_back(std::move(document), std::nullopt);
  documents().docs.back().journal_sink = &diag::recorder_journal();
  documents().active = documents().docs.size() - 1;
  dialogs().home_visible = false;
  return documents().docs.size();
}

bool App::only_untouched_document() const {
  if (documents().docs.size() != 1 || !is_untouched(documents().docs.front())) return false;
  return !(tools::pen_path_being_drawn(views().tool_state) &&
           views().tool_state.pen_path->session == documents().docs.front().session_id);
}

void App::create_document(std::optional<std::string> name, std::uint32_t width,
                          std::uint32_t height, std::string_view fps_text, core::Rgba8 background) {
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
  const std::string id = documents().docs[index].session_id;
  if (delete_recovery) delete_recovery_copy(id);
  views().forget_session(id);
  // The stage picture's kept memory goes with the document; the next one shown makes its own.
  media().render_cache.release_frame_memory();
  documents().docs.erase(documents().docs.begin() + static_cast<std::ptrdiff_t>(index));
  if (documents().active > index || documents().active >= documents().docs.size())
    documents().active = documents().active > 0 ? documents().active - 1 : 0;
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
  auto pending = std::exchange(session.pending_rename, std::nullopt);
  if (!pending) return;
  auto rename = doc::layer_rename_command(session.current_timeline(), session.edit_context,
                                          pending->first, pending->second);
  if (!rename) return;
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
  if (!documents.active_doc().history.document().symbols.contains(symbol)) return;
  commit_layer_rename(documents, settings, documents.active_index());
  doc::DocSession& s = documents.active_doc_mut();
  s.edit_path.push_back(doc::EditPathEntry{
      s.edit_context, s.active_layer_id, false, {}, {}, s.view, s.current_frame});
  s.edit_context = core::TimelineRef::of(symbol);
  s.current_frame = 0;
  s.active_layer_id.reset();
  s.selection.clear();
  s.frame_selection.reset();
  s.node_selection.reset();
  s.fix_context();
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
  const auto symbol = instance_symbol_at(s, layer, element);
  if (!symbol || !s.history.document().symbols.contains(*symbol)) return;
  commit_layer_rename(documents, settings, documents.active_index());
  doc::DocSession& m = documents.active_doc_mut();
  m.edit_path.push_back(doc::EditPathEntry{m.edit_context, m.active_layer_id, true, layer, element,
                                           m.view, m.current_frame});
  m.edit_context = core::TimelineRef::of(*symbol);
  m.current_frame = 0;
  m.active_layer_id.reset();
  m.selection.clear();
  m.frame_selection.reset();
  m.node_selection.reset();
  m.fix_context();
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
    const doc::EditPathEntry entry = s.edit_path.back();
    s.edit_path.pop_back();
    s.edit_context = entry.timeline;
    s.current_frame = entry.frame;
    s.active_layer_id = entry.active_layer;
    if (!entry.in_place) s.view = entry.view;
  } else {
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

void App::add_recovered(feature::effect::AddRecovered added) {
  if (!documents().docs.empty()) commit_layer_rename(active_index());
  doc::DocSession session(std::move(added.document), std::move(added.file_path));
  session.history.set_saved_revision(std::nullopt);
  session.session_id = std::move(added.session_id);
  documents().docs.push_back(std::move(session));
  documents().docs.back().journal_sink = &diag::recorder_journal();
  documents().active = documents().docs.size() - 1;
  dialogs().home_visible = false;
  notice(added.level, std::move(added.notice));
}

void App::relink_asset(core::AssetId asset) {
  if (documents().docs.empty()) return;
  if (scripted_run()) {
    notice(
        notices::NoticeLevel::Warn,
        "Relink: a scripted check never opens a file dialog (it could appear on another monitor and "
        "take the keyboard focus).");
    return;
  }
  auto chosen = file_dialog(
      file_dialog::FileDialogRequest{file_dialog::FileDialogKind::OpenOne, "", std::nullopt, ""});
  if (!chosen || chosen->empty()) return;
  auto replacement = io::import_by_extension(chosen->front());
  if (!replacement) {
    notice(notices::NoticeLevel::Error, "Relink failed: " + io::io_error_text(replacement.error()));
    return;
  }
  apply_ui_command(core::Command::AssetRelink{asset, std::move(*replacement)});
}

void App::open_path(const std::filesystem::path& path) { open_path(path, std::nullopt); }

void App::open_path(const std::filesystem::path& path,
                    std::optional<std::expected<io::LoadedProject, io::IoError>> opened) {
  for (std::size_t i = 0; i < documents().docs.size(); ++i) {
    if (!documents().docs[i].file_path) continue;
    std::error_code ec;
    const bool same = *documents().docs[i].file_path == path ||
                      std::filesystem::equivalent(*documents().docs[i].file_path, path, ec);
    if (!same) continue;
    if (i != active_index()) commit_layer_rename(active_index());
    documents().active = i;
    dialogs().home_visible = false;
    return;
  }
  auto loaded = opened ? std::move(*opened) : io::open_project(path);
  if (!loaded) {
    notice(notices::NoticeLevel::Error,
           "Could not open '" + io::display_text(path) + "': " + io::io_error_text(loaded.error()));
    return;
  }
  if (!documents().docs.empty()) commit_layer_rename(active_index());
  dialogs().home_visible = false;
  if (only_untouched_document()) {
    // The untouched first document gives its place to the opened file.
    views().forget_session(documents().docs.front().session_id);
    documents().docs.clear();
  }
  doc::DocSession session(std::move(loaded->document), path);
  if (loaded->guides_repaired) session.history.set_saved_revision(std::nullopt);
  documents().docs.push_back(std::move(session));
  documents().docs.back().journal_sink = &diag::recorder_journal();
  documents().active = documents().docs.size() - 1;
  prefs::add_recent_file(settings().prefs.recent_files, path);
  settings().prefs_dirty = true;
  const std::string message = "Opened " + io::display_text(path);
  std::vector<std::string> warnings = std::move(loaded->warnings);
  const auto viewless =
      core::camera_keys_without_state(active_doc().history.document().root.layers);
  if (!viewless.empty()) {
    warnings.push_back(doc::camera_keys_warning(
        viewless.size(), settings().prefs.workspace == prefs::WorkspaceKind::Classic,
        actions::command_label(actions::MenuCommand::workspace(prefs::WorkspaceKind::Classic))));
  }
  if (auto warned = actions::message_with_warnings(message, warnings)) {
    notice(notices::NoticeLevel::Warn, std::move(*warned));
  } else {
    notice(notices::NoticeLevel::Done, message);
  }
}

}  // namespace kinu::app
