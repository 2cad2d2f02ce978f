// What an action changes: the action context, a handful of references to the parts of the
// application that actions touch and the frame's toolkit context, with the shell's routines that
// reach past those parts (file dialogs and what follows them, closing a tab, the diagnostics
// recording). Handlers (app/action_handlers.hpp) and run_action work through it, never App.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kinu::ui {
class Context;
}

namespace kinu::app {

struct DialogState;
struct Documents;
struct Media;
struct Settings;
struct ViewStates;
namespace actions {
struct MenuCommand;
struct RefusalView;
}  // namespace actions
namespace file_dialog {
struct FileDialogRequest;
}

// The routines an action asks of the shell that orchestrate more than the parts below: App
// carries them out.
class ShellRoutines {
 public:
  // Shows a native file dialog; none when it was cancelled, could not be shown (reported at
  // Error) or the run is scripted (reported at Warn with "{title}: a scripted check never opens a
  // file dialog …").
  virtual std::optional<std::vector<std::filesystem::path>> file_dialog(
      const file_dialog::FileDialogRequest& request) = 0;
  // File › Open: one project file chosen, then open_path.
  virtual void open_document_dialog() = 0;
  // Saves the active document to its file; asks for one when `force_dialog` is set (Save As) or
  // it has none yet. True when it was saved.
  virtual bool save_document(bool force_dialog) = 0;
  // A saved document closes at once; an unsaved one opens the Unsaved Changes dialog for it.
  virtual void request_close_document(std::size_t index) = 0;
  // Import to Library (`place` false) and Import to Stage: the dialog, then import_path for each
  // file.
  virtual void import_files_dialog(bool place) = 0;
  // Export SVG Frame: the save dialog, then export_svg_frame.
  virtual void export_svg_frame_dialog() = 0;
  // Help › Diagnostics › Record Diagnostics: stops a running recording, else starts one.
  virtual void toggle_recording(double pixels_per_point) = 0;
  // Shows the diagnostics folder in the system's file browser (created first when missing).
  virtual void open_diagnostics_folder() = 0;

 protected:
  ~ShellRoutines() = default;
};

struct ActionContext {
  Documents& documents;
  ViewStates& views;
  DialogState& dialogs;
  Media& media;
  Settings& settings;
  ShellRoutines& shell;
  // The frame's toolkit context when there is one.
  ui::Context* ui = nullptr;
};

// What the refusals read: the active session, the clipboards, the open pen path, the align
// preferences.
actions::RefusalView refusal_view(const Documents& documents, const ViewStates& views,
                                  const Settings& settings);
// Why the action cannot run now, as a sentence; none when it can.
std::optional<std::string> action_refusal_reason(actions::MenuCommand action,
                                                 const actions::RefusalView& view);
// The one path of every action: start-screen rule, refusal, the action, and the notice of one
// that changed nothing.
void run_action(ActionContext& ac, actions::MenuCommand action);

}  // namespace kinu::app
