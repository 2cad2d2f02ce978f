// Run Command.
#include "app/run_command.hpp"

#include <utility>
#include <vector>

#include "actions/action_lists.hpp"
#include "app/action_context.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "file_dialog/file_dialog.hpp"
#include "script.hpp"

namespace kinu::app {
namespace {

// Each failing path of run_command_file ends here, so the promise in the text holds only where the
// session is still as it was.
std::string nothing_changed(std::string_view error) {
  return core::finish_sentence(error) + " Nothing was changed.";
}

// A painted stroke and a node insert report their own progress in the message, not a note.
bool message_is_note(const core::Command& command) {
  return !std::holds_alternative<core::Command::RasterStroke>(command.kind) &&
         !std::holds_alternative<core::Command::PathInsertNode>(command.kind);
}

}  // namespace

std::expected<std::string, std::string> run_command_file(doc::DocSession& session,
                                                         const std::filesystem::path& path) {
  // Named as the reader's own messages name it.
  const std::string name = core::script_display_name(path);
  auto commands = core::run_command_script(path);
  if (!commands) return std::unexpected(nothing_changed(commands.error()));

  // The dry run names the first failing step before the session is touched.
  core::Document trial = session.history.document();
  // Taken from the dry run, where each command has an outcome of its own; the batch applied later
  // gives one outcome for the whole script.
  std::vector<std::string> notes;
  for (std::size_t i = 0; i < commands->size(); ++i) {
    const core::Command& command = (*commands)[i];
    // The steps build on each other in the copy, so a step that needs the result of an earlier one
    // is tried under the conditions it will meet in the session.
    auto outcome = trial.apply(command);
    if (!outcome) {
      // Steps are counted from 1 for the user: a failure at index 0 reads "Step 1". Returning here
      // drops the copy and leaves the session alone.
      return std::unexpected(nothing_changed("Step " + std::to_string(i + 1) + " (" +
                                             command.label() + ") of '" + name +
                                             "' failed: " + outcome.error().display()));
    }
    // Only the message is held back for those two kinds; the diagnostics of such a step are still
    // collected.
    const std::optional<std::string> message =
        message_is_note(command) ? outcome->message : std::nullopt;
    for (std::string& note : actions::command_script_lines_collect(message, outcome->diagnostics))
      notes.push_back(std::move(note));
  }

  // Read before the batch takes the commands by move, after which the list can no longer be
  // counted.
  const std::size_t count = commands->size();
  // Kept from before the batch, so that comparing it afterwards tells whether the script changed
  // anything.
  const std::uint64_t revision = session.history.revision();
  auto applied = session.apply_command(
      core::Command::Batch{"Run Command '" + name + "'", std::move(*commands)});
  if (!applied)
    return std::unexpected(nothing_changed("'" + name + "' failed: " + applied.error().display()));

  std::string text = "Ran " + std::to_string(count) + " command(s) from '" + name + "'";
  // An unchanged revision is still a success, but the text must not promise an undo step then.
  text += session.history.revision() != revision ? " as one undo step." : "; they changed nothing.";
  // Repeats are removed before the limit is applied, so one note raised by many steps takes a
  // single place. With 7 distinct notes, 5 are shown and the text ends in "(+2 more)".
  const std::vector<std::string> distinct = actions::distinct_messages(notes);
  for (std::size_t i = 0; i < distinct.size() && i < run_command_notes_shown; ++i)
    text += " " + distinct[i];
  if (distinct.size() > run_command_notes_shown) {
    text += " (+" + std::to_string(distinct.size() - run_command_notes_shown) + " more)";
  }
  return text;
}

void run_command_action(ActionContext& ac) {
  const file_dialog::FileDialogRequest request{
      file_dialog::FileDialogKind::OpenOne,
      "Run Command",
      file_dialog::FileFilter{"Velmora Zizuvora command script", {"json"}},
      {}};
  const auto chosen = ac.shell.file_dialog(request);
  // A cancelled dialog or an empty choice ends quietly, without a notice. The document check must
  // come before active_doc_mut, which is asked for only when a document is open.
  if (!chosen || chosen->empty() || ac.documents.docs.empty()) return;
  auto result = run_command_file(ac.documents.active_doc_mut(), chosen->front());
  if (result) {
    notice(ac.settings, notices::NoticeLevel::Info, std::move(*result));
  } else {
    notice(ac.settings, notices::NoticeLevel::Error, std::move(result.error()));
  }
}

}  // namespace kinu::app
