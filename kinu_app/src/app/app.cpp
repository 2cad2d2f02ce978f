// The application object's notices and the commands from the interface: a command applied with
// its keyframe made on the way, merged panel edits, elements added as one step (the sessions are
// app_sessions.cpp and app_open.cpp, the recordings and the orderly end app_running.cpp).
#include "app/app.hpp"

#include <cassert>

#include "actions/action_lists.hpp"
#include "app/document_edits.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "doc/session.hpp"
#include "doc/ui_command.hpp"
#include "ui/context.hpp"

namespace kinu::app {
std::size_t App::active_index() const { return documents().active_index(); }
const doc::DocSession& App::active_doc() const { return documents().active_doc(); }
doc::DocSession& App::active_doc_mut() { return documents().active_doc_mut(); }

// Notices

void App::notice(notices::NoticeLevel level, std::string text, notices::NoticeCode code) {
  // The app:: prefix is needed because the member's own name hides the free function of the same
  // name.
  app::notice(settings(), level, std::move(text), code);
}
void App::notice_static(notices::NoticeLevel level, std::string_view text) {
  notice(level, std::string(text));
}

// Commands from the interface

doc::PreparedCommand prepare_auto_keyframe(const Settings& settings, const doc::DocSession& session,
                                           core::Command command) {
  // This only builds the command to run, with the keyframe insertion included when one is due; the
  // document is read and not changed until the caller applies the result.
  return doc::prepare_auto_keyframe(session.history.document(), std::move(command),
                                    settings.prefs.auto_keyframe);
}

doc::PreparedCommand App::prepare_auto_keyframe(const doc::DocSession& session,
                                                core::Command command) const {
  return app::prepare_auto_keyframe(settings(), session, std::move(command));
}

// Prepares a copy of the command and throws it away, just to count the copies an automatic
// keyframe would make. With next_id 40 and three copied elements the answer is 43; without a
// keyframe it is 40. It needs an open document, and the answer holds only until the document next
// changes.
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
  // Taken now because the command is moved away below, and a failure message still needs its
  // label.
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
    // Node edits are checked before anything is prepared or applied, so a refused one leaves the
    // session as it was.
    if (auto refused = doc::node_edit_refusal(session, *element, settings.prefs.auto_keyframe)) {
      return std::unexpected(core::CoreError::invalid(std::move(*refused)));
    }
  }
  // Both this flag and the selection are read before the command is moved and applied; the
  // remapping below starts from what was selected beforehand.
  const bool hide_message = doc::outcome_message_hidden(command);
  const std::vector<core::ElementId> selected = session.selection;
  doc::PreparedCommand prepared = prepare_auto_keyframe(settings, session, std::move(command));
  // A selected node carries over to the copy only when its points are the ones shown.
  const auto node = session.node_selection;
  // Decided before the command runs, since afterwards the document may already hold the new
  // keyframe and the question would be asked of a different state.
  const bool node_carries =
      node && !doc::node_edit_refusal(session, node->first, settings.prefs.auto_keyframe);
  auto result = session.apply_command(std::move(prepared.command));
  // A failure returns before the selection is remapped or a notice shown; reporting it is left to
  // the caller.
  if (!result) return result;
  if (prepared.auto_keyframe) {
    const doc::ElementIdMap& ids = prepared.auto_keyframe->ids;
    // The automatic keyframe gives the copied elements new ids, so the selection has to follow
    // them. If element 12 was copied as 40, a selection of 12 becomes 40.
    session.selection = actions::remap_selection_ids(selected, ids);
    session.node_selection.reset();
    if (node_carries) {
      const auto copy = ids.find(node->first);
      // An element missing from the map keeps its own id; the second half of the pair is carried
      // over unchanged.
      session.node_selection =
          std::pair{copy != ids.end() ? copy->second : node->first, node->second};
    }
    // Runs once both selections hold their new ids, so that it works on the final state.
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

// Applies an edit from a panel, where edits sharing a merge key can join into one undo step. An
// empty optional means that nothing was applied, either because no document is open or because the
// edit failed and was reported.
std::optional<core::ApplyOutcome> panel_edit_command(Documents& documents, Settings& settings,
                                                     const ui::Context& ctx, core::Command command,
                                                     const std::string& merge_key) {
  if (documents.docs.empty()) return std::nullopt;
  doc::DocSession& session = documents.active_doc_mut();
  // A trial on a copy of the command: only whether a keyframe would be made matters here, and the
  // command itself stays intact for whichever path follows.
  if (prepare_auto_keyframe(settings, session, command).auto_keyframe) {
    // Its own step: a merged step must not swallow the keyframe insertion.
    if (!apply_ui_command(documents, settings, std::move(command))) return std::nullopt;
    // The outcome is left empty because apply_ui_command has already shown any message and returns
    // only success or failure.
    return core::ApplyOutcome{};
  }
  const std::string label = command.label();
  // The key and the interface's time go to the session, which decides whether this edit joins the
  // previous step.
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

}  // namespace kinu::app
