// The application object: owns the parts the studio keeps for one run (documents and sessions,
// view states, dialogs, background jobs, pictures and sound, the window and its services,
// settings and messages) and moves them forward once per frame. Only the shell changes it;
// features reach it through their outbox, actions through their action context.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/action_context.hpp"
#include "app/launch.hpp"
#include "notices/notices.hpp"
#include "ui/shell.hpp"

// What the members below name only by reference or in a declaration; each part's header, and the
// headers of the modules a source uses, bring the definitions where they are used.
namespace kinu::core {
template <typename Tag>
struct ObjectId;
using LayerId = ObjectId<struct LayerTag>;
using ElementId = ObjectId<struct ElementTag>;
using SymbolId = ObjectId<struct SymbolTag>;
using AssetId = ObjectId<struct AssetTag>;
struct ApplyOutcome;
struct Command;
struct CoreError;
struct Document;
struct Element;
struct Rgba8;
enum class LayerKind : std::uint8_t;
enum class SymbolKind : std::uint8_t;
enum class Registration : std::uint8_t;
}  // namespace kinu::core
namespace kinu::io {
struct IoError;
struct LoadedProject;
}  // namespace kinu::io
namespace kinu::audio {
class AudioOutput;
struct AudioError;
}  // namespace kinu::audio

namespace kinu::app {

namespace actions {
struct MenuCommand;
struct RefusalView;
}  // namespace actions
namespace doc {
class DocSession;
struct PreparedCommand;
}  // namespace doc
namespace file_dialog {
struct FileDialogRequest;
}
namespace prefs {
struct Layout;
struct Prefs;
struct PrefsLoad;
enum class PanelKind : std::uint8_t;
enum class WorkspaceKind : std::uint8_t;
}  // namespace prefs
namespace gestures {
enum class PenCommitMode : std::uint8_t;
}
namespace feature {
class Outbox;
struct FeatureContext;
namespace effect {
struct AddRecovered;
struct NameLibraryItem;
}  // namespace effect
}  // namespace feature
namespace workspace {
struct StatusInputs;
struct TabRequests;
}  // namespace workspace
namespace dialogs {
struct DocumentSettingsForm;
namespace dialog {
struct ConvertToSymbol;
struct DocumentSettings;
struct ExportBugReport;
struct KeyboardShortcuts;
struct Messages;
struct NewDocument;
struct NewSymbol;
struct RecoverUnsavedWork;
struct RenameOrMove;
struct RepairCamera;
struct UnsavedChanges;
}  // namespace dialog
struct ExportState;
enum class UnsavedChoice : std::uint8_t;
enum class NewSymbolChoice : std::uint8_t;
}  // namespace dialogs

struct BackgroundJobs;
struct DialogState;
struct Documents;
struct EarlyProject;
struct Media;
struct PlaybackAt;
struct Settings;
struct ViewStates;
struct WindowServices;

// Set once at start-up when a GUI script was given; then no native file dialog opens.
bool scripted_run();
void set_scripted_run();

// How long the end of the program waits for worker threads before it removes their temporary
// files and ends anyway.
inline constexpr std::chrono::seconds worker_shutdown_wait{10};

class App final : public ui::AppInterface, public ShellRoutines {
 public:
  // The start-up: preferences, keymap, tool, caches, folders, automated runs, visuals, pen
  // plugin, display, audio, projects of the command line, the first document, recovery scan,
  // start screen and the recovery dialog, in that order.
  App(ui::CreationContext& context, LaunchOptions options,
      std::shared_ptr<EarlyProject> early = nullptr);
  // The application of these preferences (or the defaults) with nothing opened, read or started
  // (no document, window, folders or audio), for tests and benchmarks.
  App();
  explicit App(prefs::Prefs prefs);
  ~App() override;

  void raw_input_hook(ui::Context& ctx, ui::RawInput& input) override;
  void update(ui::Context& ctx, ui::WindowFrame& frame) override;
  // After the window's loop: the preferences once more when they changed, and the bounded wait
  // for worker threads.
  void on_exit() override;

  // The parts, each in its own header (app/documents.hpp, app/view_states.hpp, ...)
  Documents& documents() { return *documents_; }
  const Documents& documents() const { return *documents_; }
  ViewStates& views() { return *views_; }
  const ViewStates& views() const { return *views_; }
  DialogState& dialogs() { return *dialogs_; }
  const DialogState& dialogs() const { return *dialogs_; }
  BackgroundJobs& jobs() { return *jobs_; }
  const BackgroundJobs& jobs() const { return *jobs_; }
  Media& media() { return *media_; }
  const Media& media() const { return *media_; }
  WindowServices& services() { return *services_; }
  const WindowServices& services() const { return *services_; }
  Settings& settings() { return *settings_; }
  const Settings& settings() const { return *settings_; }

  // Sessions
  std::size_t active_index() const;
  // The list must not be empty.
  const doc::DocSession& active_doc() const;
  doc::DocSession& active_doc_mut();
  // Modern: the base unchanged. Classic: "Untitled-{n}", the smallest n no open document is named.
  std::string suggested_document_name(const std::string& base) const;
  // "Untitled 1" (Classic: its numbered name), 1920 × 1080 at 24 fps, through new_document.
  core::Document first_untitled_document() const;
  // Classic: the top layer is named Layer_1.
  core::Document new_document(core::Document document) const;
  // Adds a session and makes it active; the new number of sessions.
  std::size_t add_document(core::Document document);
  // The one open document is the untouched start document: no file, no undo or redo step, no
  // Pen path of two or more points being drawn on it.
  bool only_untouched_document() const;
  // A new document from a name, a size, a frame-rate text (nothing when it does not parse) and a
  // background, in a new tab; while the start screen shows it takes the place of the untouched
  // start document. No name: the next untitled name.
  void create_document(std::optional<std::string> name, std::uint32_t width, std::uint32_t height,
                       std::string_view fps_text, core::Rgba8 background);
  // A saved document closes at once; an unsaved one opens the Unsaved Changes dialog for it.
  void request_close_document(std::size_t index) override;
  // Removes the session (and its recovery copy when asked); the last one is replaced by a fresh
  // untitled document.
  void close_document(std::size_t index, bool delete_recovery);
  // What a document tab strip asked for in this frame: switching (the old session's rename
  // committed and playback stopped first), closing, New Document, leaving the symbol.
  void carry_out_tab_requests(const workspace::TabRequests& requests);
  // What the status bar shows in this frame; the list must not be empty.
  workspace::StatusInputs status_inputs() const;
  // Applies the session's half-typed layer name, if any.
  void commit_layer_rename(std::size_t index);
  // One undo step of "element.add" on the active layer; the added elements become the selection.
  // Nothing without an active layer.
  void add_elements_as_batch(std::string label,
                             const std::vector<std::shared_ptr<core::Element>>& elements);
  // A layer of the kind above the anchor (named the Classic way there); its id when one was made.
  std::optional<core::LayerId> add_layer(std::optional<core::LayerId> anchor, core::LayerKind kind);
  void enter_symbol(core::SymbolId symbol);
  // Appends the recovered copy's session and makes it the active one, with its notice.
  void add_recovered(feature::effect::AddRecovered added);
  // Replaces the asset's media from a file the user picks (no dialog under a GUI script).
  void relink_asset(core::AssetId asset);
  void edit_in_place(core::LayerId layer, core::ElementId element);
  void leave_symbol();
  // Opens a project file, or switches to the tab that shows it; reports as notices.
  // `opened`: the file as read already (an early open), used instead of reading it again.
  void open_path(const std::filesystem::path& path);
  void open_path(const std::filesystem::path& path,
                 std::optional<std::expected<io::LoadedProject, io::IoError>> opened);

  // Files
  // Shows a native file dialog; none when it was cancelled, could not be shown (reported at
  // Error) or the run is scripted (reported at Warn with "{title}: a scripted check never opens a
  // file dialog …").
  std::optional<std::vector<std::filesystem::path>> file_dialog(
      const file_dialog::FileDialogRequest& request) override;
  // File › Open: one project file chosen, then open_path.
  void open_document_dialog() override;
  // Saves the active document to its file; asks for one when `force_dialog` is set (Save As) or
  // it has none yet. True when it was saved.
  bool save_document(bool force_dialog) override;
  // Saves the active document to `path` with a thumbnail; on success it is saved there, its
  // recovery copy is gone and the recent files list it. True when it was saved.
  bool save_document_to(const std::filesystem::path& path);
  // Export SVG Frame: the save dialog, then export_svg_frame.
  void export_svg_frame_dialog() override;
  // The main timeline's frame the active session shows (inside a symbol, the one it was entered
  // at) as a verified SVG file at `path`; reports as notices.
  void export_svg_frame(const std::filesystem::path& path);
  // Import to Library (`place` false) and Import to Stage: the dialog, then import_path for each
  // file.
  void import_files_dialog(bool place) override;
  // By extension: a project opens, an SVG becomes a new layer, anything else a library asset,
  // placed on the stage or an audio layer when `place` is set. Reports as notices.
  void import_path(const std::filesystem::path& path, bool place);
  // Reads the SVG, converts it on the "kinu-svg" reader thread and adds its shapes on a new layer.
  void import_svg_in_thread(const std::filesystem::path& path);

  // Messages
  void notice(notices::NoticeLevel level, std::string text,
              notices::NoticeCode code = notices::NoticeCode::None);
  void notice_static(notices::NoticeLevel level, std::string_view text);

  // Commands from the interface
  // prepare_auto_keyframe under this application's preference.
  doc::PreparedCommand prepare_auto_keyframe(const doc::DocSession& session,
                                             core::Command command) const;
  // The id the command's first new object will get on the active document: after the copies
  // an automatic keyframe would make first.
  std::uint64_t next_created_id(const core::Command& command) const;
  // Applies to the active document; a failure is shown as "{label}: {error}". False when it
  // was refused (or no document is open).
  bool apply_ui_command(core::Command command);
  // Applies to the session at `index` and reports automatic keyframes and the outcome's
  // message; the caller reports a failure.
  std::expected<core::ApplyOutcome, core::CoreError> apply_ui_command_to(std::size_t index,
                                                                         core::Command command);

  // The Pen tool's open path
  // Finishes, closes or cancels it into its own document; a reason goes into the added notice.
  void pen_path_commit(ui::Context& ctx, gestures::PenCommitMode mode,
                       std::optional<std::string> reason);
  // Finishes it open once the tool, the document, the timeline, the layer or the frame left it.
  void pen_path_auto_finish(ui::Context& ctx);

  // Actions
  // Why the action cannot run now, as a sentence; none when it can.
  std::optional<std::string> action_refusal_reason(actions::MenuCommand action) const;
  // The same over a view the caller keeps (the menus of one frame share one).
  std::optional<std::string> action_refusal_reason(actions::MenuCommand action,
                                                   const actions::RefusalView& view) const;
  // What the refusals read: the active session, the clipboards, the open pen path, the align
  // preferences.
  actions::RefusalView refusal_view() const;
  // The one path of every action: start-screen rule, refusal, the action, and the notice of one
  // that changed nothing. `ctx` is the frame's toolkit context when there is one.
  void run_action(actions::MenuCommand action, ui::Context* ctx = nullptr);
  // The parts an action changes, with this application for the routines past them.
  ActionContext action_context(ui::Context* ctx);
  // The keymap of the current workspace from the defaults and the user's overrides.
  void rebuild_keymap();
  // The workspace's layout back to its default, one generation on, so that the frame forgets
  // the sizes the toolkit remembers for it.
  void reset_workspace_layout(prefs::WorkspaceKind workspace);
  // The layout of the workspace in use.
  prefs::Layout& current_layout();
  const prefs::Layout& current_layout() const;
  // Switches the preset: its keymap, the preferences written at once, and a notice. Choosing
  // any preset settles the choice, even the one in use.
  void set_workspace(prefs::WorkspaceKind workspace);
  // Whether the panel shows in the current layout; a panel of a Classic strip only while its
  // flyout is open.
  bool panel_showing(prefs::PanelKind panel) const;

  // Features
  // What a feature reads while it draws, with `out` for what it changes.
  feature::FeatureContext feature_context(ui::Context& ctx, feature::Outbox& out) const;
  // (The outbox is carried out by apply_effects, app/effects.hpp.)

  // Dialogs (app_dialogs.cpp)
  // The dialog host, once per frame after the workspace frame: the job's window, then the open
  // dialog, and what it decided in this frame.
  void show_dialogs(ui::Context& ctx);
  // The index of the open session with that id.
  std::optional<std::size_t> session_index(const std::string& session_id) const;
  // The element with the largest id on the active layer's key at the current frame becomes the
  // selection (its symbol the library's, for an instance); none without one.
  void select_newest_element();
  // Rename or Move to Folder of a library item of the active document, on its name or folder
  // as it is now; nothing for an item the document does not have.
  void open_library_item_dialog(const feature::effect::NameLibraryItem& item);
  // The selection into a new symbol on the active layer, as one undo step ("Convert to Symbol",
  // with the folder filed in it when one is given and not blank); false when nothing applied.
  bool convert_selection_to_symbol(const std::string& name, core::SymbolKind kind,
                                   core::Registration registration,
                                   std::optional<std::string> folder);

  // Running and ending
  // Starts a diagnostics recording in the data folder's diagnostics folder and reports it.
  void start_recording(double pixels_per_point);
  // Help › Diagnostics › Record Diagnostics: stops a running recording, else starts one.
  void toggle_recording(double pixels_per_point) override;
  // Shows the diagnostics folder in the system's file browser (created first when missing).
  void open_diagnostics_folder() override;
  // Writes the bug report to `destination`: the recordings, the environment with the recording
  // names and the open documents, a copy of the active project and a picture of its current
  // frame when asked; reports the outcome as a notice.
  void export_bug_report_to(const std::filesystem::path& destination, double pixels_per_point,
                            bool include_project, bool include_frame);
  // The Export Bug Report dialog's Export… button: asks where, then writes the report there.
  void export_bug_report(double pixels_per_point, bool include_project, bool include_frame);
  // Stops playback where it is, without re-anchoring the frame selection.
  void halt_playback();
  // Opens the audio output with `open` on a worker; the status and the output follow once it
  // has finished (`take_opened_audio`).
  void begin_audio_open(std::function<std::expected<audio::AudioOutput, audio::AudioError>()> open);
  // Takes the output and its status when the worker has finished; with `wait`, waits for it, so
  // that what needs the device (a play, a scrub, the diagnostics) finds it as if opened at start.
  void take_opened_audio(bool wait);
  // Plays the active document from the current frame (from the first at the end), with its
  // sound on the main timeline.
  void start_playback();
  // Stops playback and moves a frame selection that misses the current frame onto it.
  void stop_playback();
  // Whether playback runs.
  bool playing() const;
  // Two frames of the main timeline's sound from the frame, while playback is stopped.
  void audio_scrub_preview(std::uint32_t frame);
  // The orderly end: "exit" into a recording, the recording finished, every open document's
  // recovery copy removed, changed preferences saved.
  void prepare_exit();
  // Removes the session's recovery files; an autosave of it still being written is discarded,
  // so that its copy is deleted as soon as it is written.
  void delete_recovery_copy(const std::string& session_id);
  // Collects autosave results until none is pending or `limit` has passed.
  void wait_for_autosaves(std::chrono::milliseconds limit);

  // The update around the interface: steps 1 to 19, then the drawing, then 20 to 25
  void update_before_interface(ui::Context& ctx, ui::WindowFrame& frame);
  void update_after_interface(ui::Context& ctx, ui::WindowFrame& frame);
  // Steps of the update, each once per frame in this order (public for tests)
  void settle_documents();
  void handle_keys(ui::Context& ctx, const std::vector<ui::Event>& events);
  void advance_playback(ui::WindowFrame& frame);
  // The frame the playback clock gives at `at` (`playback.hpp`); none while nothing plays.
  std::optional<PlaybackAt> playback_at(std::chrono::steady_clock::time_point at) const;
  void schedule_autosaves();
  void collect_autosaves();
  void poll_job();
  void set_title(ui::WindowFrame& frame);
  // Saves changed preferences on every 120th frame, and those no such frame saved within
  // `prefs_save_after_ms` of the frame that first found them changed; else returns how long until
  // that is due, for a frame then, since none may come otherwise. `now` on the frames' clock.
  std::optional<std::chrono::milliseconds> save_prefs_if_due(
      std::chrono::steady_clock::time_point now);
  // The delay until the next frame when nothing asks for one sooner.
  std::chrono::milliseconds idle_repaint_delay() const;
  // The open dialog is the pen diagnostics, the one that leaves the workspace its keys.
  bool only_unblocking_dialog() const;

 private:
  // The start-up after the preferences are read: the part both constructors share, then the rest.
  App(prefs::PrefsLoad loaded, ui::CreationContext& context, LaunchOptions options,
      std::shared_ptr<EarlyProject> early);

  void demo_step_once(ui::Context& ctx, ui::WindowFrame& frame);
  // Steps of the update in sources of their own
  // A long sound being prepared and the audio output being opened (app_media.cpp).
  void ready_sound_and_audio(ui::WindowFrame& frame);
  // One step of the pen self test (app_pen_selftest.cpp).
  void pen_self_test_step(ui::Context& ctx, ui::WindowFrame& frame);
  // The colour popup's screen pick, after the dialogs (app_screen_pick.cpp).
  void screen_pick_step(ui::Context& ctx);
  // The render cache forgets the decodes the first frame's render did not take (app_media.cpp).
  void drop_unused_decodes();
  // While playback runs, the next frame: when the clock comes to the next picture rendered ahead,
  // else at once (app_media.cpp).
  void playback_repaint(ui::WindowFrame& frame) const;
  // Hands the image to the screenshot writer; `waker` repaints once it is written.
  void screenshot_step(ui::WindowFrame& frame, const ui::Waker& waker);
  void draw_workspace(ui::Context& ctx);
  void nudge_selection(double dx, double dy);
  // Each open dialog in its window for this frame, for the dialog host: `open` cleared when it
  // was closed, `done` set when what it decided ends it. The documents' dialogs
  // (app_document_dialogs.cpp):
  void show_recover(ui::Context& ctx, dialogs::dialog::RecoverUnsavedWork& d, bool& open,
                    bool& done);
  void show_unsaved_changes(ui::Context& ctx, const dialogs::dialog::UnsavedChanges& d,
                            const std::string& title, bool& open, bool& done);
  void show_unsaved_on_exit(ui::Context& ctx, const std::string& title, bool& open, bool& done);
  void show_document_settings(ui::Context& ctx, dialogs::dialog::DocumentSettings& d,
                              const std::string& title, bool& open, bool& done);
  void show_new_document(ui::Context& ctx, dialogs::dialog::NewDocument& d,
                         const std::string& title, bool& open, bool& done);
  void show_repair_camera(ui::Context& ctx, dialogs::dialog::RepairCamera& d,
                          const std::string& title, bool& open, bool& done);
  // The symbols' and library items' dialogs (app_symbol_dialogs.cpp):
  void show_convert_to_symbol(ui::Context& ctx, dialogs::dialog::ConvertToSymbol& d,
                              const std::string& title, bool& open, bool& done);
  void show_new_symbol(ui::Context& ctx, dialogs::dialog::NewSymbol& d, const std::string& title,
                       bool& open, bool& done);
  void show_rename_or_move(ui::Context& ctx, dialogs::dialog::RenameOrMove& d,
                           const std::string& title, bool& open, bool& done);
  // The settings' dialogs (app_preference_dialogs.cpp):
  void show_preferences(ui::Context& ctx, const std::string& title, bool& open);
  void show_shortcuts(ui::Context& ctx, dialogs::dialog::KeyboardShortcuts& d, bool& open);
  void show_messages(ui::Context& ctx, dialogs::dialog::Messages& d, bool& open);
  // The help menu's dialogs (app_help_dialogs.cpp):
  void show_about(ui::Context& ctx, const std::string& title, bool& open);
  void show_pen_diagnostics(ui::Context& ctx, const std::string& title, bool& open);
  void show_bug_report(ui::Context& ctx, dialogs::dialog::ExportBugReport& d,
                       const std::string& title, bool& open, bool& done);
  void show_delete_recordings(ui::Context& ctx, const std::string& title, bool& open, bool& done);
  // The Export dialog (app_export_dialog.cpp):
  void show_export(ui::Context& ctx, dialogs::ExportState& state, const std::string& title,
                   bool& open, bool& done);
  // What the dialogs' choices do (app_dialog_choices.cpp):
  void unsaved_changes_choice(const dialogs::dialog::UnsavedChanges& d,
                              dialogs::UnsavedChoice choice, bool& done);
  void unsaved_exit_choice(ui::Context& ctx, dialogs::UnsavedChoice choice, bool& done);
  void apply_document_settings(const dialogs::DocumentSettingsForm& form, bool& done);
  // A Preferences edit of this frame: saved later, the visuals and the keymap at once.
  void preferences_changed(ui::Context& ctx, bool restored);
  // Delete Diagnostic Recordings: every recording but the running one, with the count deleted.
  void delete_recordings(const std::filesystem::path& folder);
  void new_symbol_choice(const dialogs::dialog::NewSymbol& d, dialogs::NewSymbolChoice choice,
                         bool& done);

  void set_playing_flag_off();

  // Declared in this order so that they are destroyed in the reverse: the interface's states
  // before the services, the pictures and sound before the settings and documents they show.
  std::unique_ptr<Documents> documents_;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<DialogState> dialogs_;
  std::unique_ptr<Media> media_;
  std::unique_ptr<BackgroundJobs> jobs_;
  std::unique_ptr<WindowServices> services_;
  std::unique_ptr<ViewStates> views_;
  ui::WindowFrame* frame_ = nullptr;  // the frame being updated
  bool prefs_saved_on_exit_ = false;
};

}  // namespace kinu::app
