// The dialogs about documents, drawn for the dialog host: Recover Unsaved Work, the Unsaved
// Changes prompts, Document Settings, New Document and Repair Camera.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "actions/action_lists.hpp"
#include "app/app.hpp"
#include "app/dialog_host.hpp"
#include "app/documents.hpp"
#include "app/effects.hpp"
#include "app/settings.hpp"
#include "command.hpp"
#include "dialogs/document_settings.hpp"
#include "dialogs/new_document.hpp"
#include "dialogs/repair_camera.hpp"
#include "dialogs/slot.hpp"
#include "dialogs/unsaved.hpp"
#include "doc/session.hpp"
#include "feature/context.hpp"
#include "feature/outbox.hpp"
#include "model.hpp"
#include "panels/recovery_rows.hpp"
#include "prefs/prefs.hpp"

namespace kinu::app {

// The functions here draw one dialog each, for the current frame. The body passed to dialog_window
// leaves the user's answer in a local variable, and the function acts on it only once
// dialog_window has returned, so documents and entries do not change while the window is being
// drawn. What must last from frame to frame, such as a form, lives in the dialog state d that the
// caller owns. Setting done tells the caller that the dialog has finished; where a choice needs
// more work first, done is handed on to the function that carries it out.
void App::show_recover(ui::Context& ctx, dialogs::dialog::RecoverUnsavedWork& d, bool& open,
                       bool& done) {
  std::optional<std::size_t> handled;
  feature::Outbox out;
  bool later = false;
  dialog_window(ctx, "Recover Unsaved Work", open, DialogFrameKind::Titled, [&] {
    const feature::FeatureContext fc = feature_context(ctx, out);
    later = dialogs::recover_body(ctx, d.entries.size(), [&](std::size_t i) {
      panels::recovery_row(fc, d.entries[i], i, handled);
    });
  });
  // The erase waits until the rows are drawn, because removing an entry inside the loop would
  // shift the indexes still to come. With three entries and row 1 handled, old entry 2 becomes
  // entry 1 on the next frame.
  if (handled && *handled < d.entries.size())
    d.entries.erase(d.entries.begin() + static_cast<std::ptrdiff_t>(*handled));
  // The rows only put their effects in the outbox; they take hold here, whether or not a row was
  // handled.
  apply_effects(*this, ctx, out.take());
  // Handling the last entry ends the dialog just as putting it off does, so an empty list is not
  // left on screen.
  if (later || d.entries.empty()) done = true;
}

void App::show_unsaved_changes(ui::Context& ctx, const dialogs::dialog::UnsavedChanges& d,
                               const std::string& title, bool& open, bool& done) {
  const bool classic_workspace = settings().prefs.workspace == prefs::WorkspaceKind::Classic;
  // The label follows the session, not the index: the tab may have moved since.
  const auto index = session_index(d.session_id);
  // An empty label stands for a session that is no longer open; the index is dereferenced only
  // when one was found.
  const std::string label = !index              ? std::string()
                            : classic_workspace ? documents().docs[*index].display_name()
                                                : documents().docs[*index].title();
  std::optional<dialogs::UnsavedChoice> choice;
  dialog_window(ctx, title, open, DialogFrameKind::Headed,
                [&] { choice = dialogs::unsaved_changes_body(ctx, label); });
  // Without a choice done stays as it was, and the dialog is drawn again on the next frame.
  if (choice) unsaved_changes_choice(d, *choice, done);
}

void App::show_unsaved_on_exit(ui::Context& ctx, const std::string& title, bool& open, bool& done) {
  const bool classic_workspace = settings().prefs.workspace == prefs::WorkspaceKind::Classic;
  // The names are gathered anew on each draw, so the list follows the documents while the prompt
  // is up.
  const std::vector<std::string> labels =
      actions::unsaved_document_names(documents().docs, classic_workspace);
  std::optional<dialogs::UnsavedChoice> choice;
  dialog_window(ctx, title, open, DialogFrameKind::Headed,
                [&] { choice = dialogs::unsaved_exit_body(ctx, labels); });
  if (choice) unsaved_exit_choice(ctx, *choice, done);
}

void App::show_document_settings(ui::Context& ctx, dialogs::dialog::DocumentSettings& d,
                                 const std::string& title, bool& open, bool& done) {
  bool apply = false;
  dialog_window(ctx, title, open, DialogFrameKind::Titled,
                [&] { apply = dialogs::document_settings_body(ctx, d.form); });
  if (apply) apply_document_settings(d.form, done);
}

void App::show_new_document(ui::Context& ctx, dialogs::dialog::NewDocument& d,
                            const std::string& title, bool& open, bool& done) {
  std::optional<dialogs::NewDocumentChoice> choice;
  dialog_window(ctx, title, open, DialogFrameKind::Titled,
                [&] { choice = dialogs::new_document_body(ctx, d.form); });
  // An empty optional compares unequal to Create, so a frame without a choice creates nothing.
  if (choice == dialogs::NewDocumentChoice::Create) {
    create_document(d.form.name, d.form.width, d.form.height, d.form.fps_text, d.form.background);
  }
  // Whatever the choice, the dialog ends; create_document reports nothing back that could keep it
  // open.
  if (choice) done = true;
}

void App::show_repair_camera(ui::Context& ctx, dialogs::dialog::RepairCamera& d,
                             const std::string& title, bool& open, bool& done) {
  // active_doc below needs an open document, so with none left the dialog ends before anything is
  // drawn.
  if (documents().docs.empty()) {
    done = true;
    return;
  }
  std::optional<dialogs::RepairChoice> choice;
  // A copy held for the whole draw; the repair itself goes through a command afterwards.
  const core::Document doc = active_doc().history.document();
  dialog_window(ctx, title, open, DialogFrameKind::Titled,
                [&] { choice = dialogs::repair_camera_body(ctx, doc, d.how); });
  // d.how is read after the body has run, so the command carries the setting as it stands in the
  // dialog at that moment.
  if (choice == dialogs::RepairChoice::Repair)
    apply_ui_command(core::Command::CameraRepairViews{d.how});
  if (choice) done = true;
}

}  // namespace kinu::app
