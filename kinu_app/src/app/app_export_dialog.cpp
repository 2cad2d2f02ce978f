// The Export dialog of the six export actions, drawn for the dialog host: the export's file
// chosen, and the export job started on a copy of the document.
#include <optional>
#include <string>

#include "app/app.hpp"
#include "app/background_jobs.hpp"
#include "app/dialog_host.hpp"
#include "app/documents.hpp"
#include "dialogs/export.hpp"
#include "doc/file_name.hpp"
#include "doc/session.hpp"
#include "export/tools.hpp"
#include "file_dialog/file_dialog.hpp"
#include "jobs/export_job.hpp"
#include "model.hpp"

namespace kinu::app {

void App::show_export(ui::Context& ctx, dialogs::ExportState& state, const std::string& title,
                      bool& open, bool& done) {
  if (documents().docs.empty()) {
    done = true;
    return;
  }
  const doc::DocSession& session = active_doc();
  // A copy: the job and the preview read it while the document goes on changing.
  const core::Document copy = session.history.document();
  const dialogs::ExportContext context{.doc = copy,
                                       .revision = session.history.revision(),
                                       .length = dialogs::export_timeline_length(copy),
                                       .current_frame = session.current_frame + 1,
                                       .encoder = io::find_on_path(io::encoder_program),
                                       .job_running = jobs().job.has_value()};
  std::optional<dialogs::ExportChoice> choice;
  dialog_window(ctx, title, open, DialogFrameKind::Titled,
                [&] { choice = dialogs::export_body(ctx, state, context); });
  if (choice == dialogs::ExportChoice::ChooseFile) {
    const auto [type, ext] = dialogs::export_file_type(state);
    const std::string proposed = doc::file_stem_for_document(copy.name) + "." + ext;
    if (auto chosen = file_dialog(
            file_dialog::FileDialogRequest{file_dialog::FileDialogKind::Save, "Choose file",
                                           file_dialog::FileFilter{type, {ext}}, proposed})) {
      state.path = dialogs::with_export_extension(chosen->front(), state);
    }
  }
  if (choice == dialogs::ExportChoice::Export && state.path) {
    jobs().job = jobs::spawn_export_job(title, dialogs::export_job(state, copy, context.encoder));
    done = true;
  }
}

}  // namespace kinu::app
