// The features' outbox: every change a feature makes while it draws, posted as an effect that
// the shell carries out in posting order (app/effects.hpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "actions/menu_command.hpp"
#include "command.hpp"
#include "doc/frame_pick.hpp"
#include "doc/stage_view.hpp"
#include "feature/context.hpp"
#include "gestures/pen_commit_mode.hpp"
#include "model.hpp"
#include "notices/notices.hpp"
#include "prefs/tool_options.hpp"
#include "tools/motion_path_pick.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::feature {

namespace effect {

// A one-shot edit: one undo step; a refusal becomes the notice "{label}: {error}". With
// `session_id`, it goes to that session (dropped when it is no longer open) instead of the
// active one. A `direct` edit goes straight to the session, without an automatic keyframe and
// without the outcome's message as a notice (its follow-up words the result).
struct Apply {
  core::Command command;
  AppliedFollowUp on_applied = nullptr;
  std::optional<std::string> session_id{};
  bool direct = false;
  // When it applied: the timeline selection that follows it, and an Info notice.
  std::optional<doc::FramePick> then{};
  std::optional<std::string> applied_notice{};
  // A refusal's notice with this text before the error instead of "{label}: ", and what the
  // feature does once the edit was refused (with the session as it stayed).
  std::optional<std::string> refusal_prefix{};
  std::function<void(const doc::DocSession&, Outbox&)> on_refused = nullptr;
  notices::NoticeLevel refusal_level = notices::NoticeLevel::Error;
  notices::NoticeCode refusal_code = notices::NoticeCode::None;
};
// A continuous edit (a drag, typing): joins the top step while edits under the same key follow
// within the merge window. With `outcome_notice`, a message in the outcome becomes a notice of
// that level.
struct PanelEdit {
  core::Command command;
  std::string merge_key;
  std::optional<notices::NoticeLevel> outcome_notice;
};
struct PostNotice {
  notices::NoticeLevel level = notices::NoticeLevel::Info;
  std::string text;
};
struct Select {
  std::vector<core::ElementId> ids;
  // Only while this session is the active one; none: whichever is.
  std::optional<std::string> session_id{};
};
// The message list loses the notices of that level and code.
struct DropNotices {
  notices::NoticeLevel level = notices::NoticeLevel::Error;
  notices::NoticeCode code = notices::NoticeCode::None;
};
// The Pen tool's open path finished, closed or cancelled by the shell.
struct PenPathCommit {
  gestures::PenCommitMode mode = gestures::PenCommitMode::Open;
};
// The selection becomes these elements of that layer, which becomes the active one; the frame
// selection is cleared.
struct SelectOnLayer {
  core::LayerId layer;
  std::vector<core::ElementId> ids;
};
// The selected path point: path id and node id, or none.
struct SelectNode {
  std::optional<std::pair<core::ElementId, std::uint32_t>> node;
};
// A marquee from `from` to `to` (stage points of the edited timeline) selects on the active
// layer, cutting the shapes it crosses with a tentative step.
struct MarqueeSelect {
  core::Pt from, to;
  bool additive = false;
};
struct SetFrame {
  std::uint32_t frame = 0;
};
// The active session's view; view actions and the canvas change nothing else with it.
struct SetView {
  doc::DocView view;
};
// Every open session's pan moved by `by` (the canvas keeps the stage still when its rulers come
// and go).
struct ShiftViews {
  ui::Vec2 by;
};
// The active session's first fit is done.
struct ViewFitted {};
// The timeline's frame and layer selection (see FramePick for the order).
struct SelectFrames {
  doc::FramePick pick;
};
// The layer becomes the active one and the only selected layer at the current frame.
struct SelectLayer {
  core::LayerId layer;
};
// Playback stops where it is; the output goes silent and a frame selection moves to the frame.
struct StopPlayback {};
// Two frames of the main timeline's sound at the frame, only while playback is stopped.
struct ScrubPreview {
  std::uint32_t frame = 0;
};
// A preference written directly; `mark_changed` has it saved at the next periodic save.
struct EditPrefs {
  std::function<void(prefs::Prefs&)> edit;
  bool mark_changed = true;
};
// The layer name being typed in the timeline, kept in the session so that leaving the document
// commits it; none ends the rename.
struct SetLayerRename {
  std::optional<std::pair<core::LayerId, std::string>> rename;
};
// A layer of the kind above the active layer (or above `anchor`), left unselected (the timeline's
// "+ Folder") unless `select`: then it becomes the active and only selected layer at the frame.
struct AddLayer {
  core::LayerKind kind = core::LayerKind::Normal;
  std::optional<core::LayerId> anchor{};
  bool select = false;
};
// An action, run through the one path of every action (refusal, handler, unchanged notice).
struct RunAction {
  actions::MenuCommand action;
};
// The symbol's timeline becomes the edit context (the current one is kept to return to).
struct EnterSymbol {
  core::SymbolId symbol;
};
// The placed instance's symbol becomes the edit context where the instance stands: the view stays.
struct EditInPlace {
  core::LayerId layer;
  core::ElementId instance;
};
// The asset's media replaced from a file the user picks.
struct RelinkAsset {
  core::AssetId asset;
};
// A recovery copy opened as a new document that keeps the copy's session id (its later
// autosaves overwrite the copy; saving or closing it deletes the copy), counted as unsaved.
struct AddRecovered {
  core::Document document;
  std::optional<std::filesystem::path> file_path;
  std::string session_id;
  notices::NoticeLevel level = notices::NoticeLevel::Info;
  std::string notice;
};
// A recovery copy's two files removed, silently whatever fails.
struct DiscardRecovery {
  std::filesystem::path archive;
  std::filesystem::path meta;
};
// Rename (`move` off) or Move to Folder of a library item opens on its current name or folder,
// or on `text` when given.
struct NameLibraryItem {
  bool symbol = true;
  std::uint64_t id = 0;
  bool move = false;
  std::optional<std::string> text{};
};
// The New Symbol dialog opens on this name and folder, for a Graphic symbol.
struct OpenNewSymbol {
  std::string name;
  std::string folder;
};
// Work on the open session of that id (null when it was closed meanwhile); what it posts is
// applied right after.
struct ForSession {
  std::string session_id;
  std::function<void(const doc::DocSession*, Outbox&)> run;
};
// The tool options a panel edited; the shell puts them into the preferences, saved later.
struct SetToolOptions {
  prefs::ToolOptions options;
};
// The motion-path pick the canvas's next stage press finishes; none cancels a running one.
struct SetMotionPathPick {
  std::optional<tools::MotionPathPick> pick;
};
// A new document of that size and frame-rate text (nothing when the text does not parse) in a
// new tab, taking the place of an untouched start document; no name: the next untitled name.
struct CreateDocument {
  std::optional<std::string> name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string fps_text;
  core::Rgba8 background{255, 255, 255, 255};
};
// A project file opened (or its tab shown), as Open Recent does.
struct OpenPath {
  std::filesystem::path path;
};
// The start screen closes onto the open documents.
struct LeaveHome {};

}  // namespace effect

using Effect =
    std::variant<effect::Apply, effect::PanelEdit, effect::PostNotice, effect::Select,
                 effect::SelectOnLayer, effect::SelectNode, effect::MarqueeSelect, effect::SetFrame,
                 effect::SetView, effect::ShiftViews, effect::ViewFitted, effect::RunAction,
                 effect::SelectFrames, effect::SelectLayer, effect::StopPlayback,
                 effect::ScrubPreview, effect::EditPrefs, effect::SetLayerRename, effect::AddLayer,
                 effect::EnterSymbol, effect::EditInPlace, effect::RelinkAsset,
                 effect::SetToolOptions, effect::AddRecovered, effect::DiscardRecovery,
                 effect::NameLibraryItem, effect::ForSession, effect::DropNotices,
                 effect::PenPathCommit, effect::SetMotionPathPick, effect::OpenNewSymbol,
                 effect::CreateDocument, effect::OpenPath, effect::LeaveHome>;

class Outbox {
 public:
  void apply(core::Command command, effect::AppliedFollowUp on_applied = nullptr);
  void apply_to(std::string session_id, core::Command command,
                effect::AppliedFollowUp on_applied = nullptr);
  void apply_direct(core::Command command, effect::AppliedFollowUp on_applied);
  void for_session(std::string session_id,
                   std::function<void(const doc::DocSession*, Outbox&)> run);
  void panel_edit(core::Command command, std::string merge_key,
                  std::optional<notices::NoticeLevel> outcome_notice = std::nullopt);
  void notice(notices::NoticeLevel level, std::string text);
  void select(std::vector<core::ElementId> ids);
  void select_on_layer(core::LayerId layer, std::vector<core::ElementId> ids);
  void select_node(std::optional<std::pair<core::ElementId, std::uint32_t>> node);
  void marquee_select(core::Pt from, core::Pt to, bool additive);
  void set_frame(std::uint32_t frame);
  void set_view(const doc::DocView& view);
  void shift_views(ui::Vec2 by);
  void view_fitted();
  void run_action(actions::MenuCommand action);
  void apply_then(core::Command command, std::optional<doc::FramePick> then,
                  std::optional<std::string> applied_notice = {});
  void select_frames(doc::FramePick pick);
  void select_layer(core::LayerId layer);
  void stop_playback();
  void scrub_preview(std::uint32_t frame);
  void edit_prefs(std::function<void(prefs::Prefs&)> edit, bool mark_changed = true);
  void add_layer(core::LayerKind kind);
  void add_layer_at(std::optional<core::LayerId> anchor, core::LayerKind kind, bool select);
  void set_layer_rename(std::optional<std::pair<core::LayerId, std::string>> rename);
  void enter_symbol(core::SymbolId symbol);
  void edit_in_place(core::LayerId layer, core::ElementId instance);
  void relink_asset(core::AssetId asset);
  void add_recovered(effect::AddRecovered added);
  void discard_recovery(std::filesystem::path archive, std::filesystem::path meta);
  void name_library_item(bool symbol, std::uint64_t id, bool move,
                         std::optional<std::string> text = std::nullopt);
  void open_new_symbol(std::string name, std::string folder);
  void set_tool_options(const prefs::ToolOptions& options);
  void apply_with(effect::Apply posted);
  void select_in(std::string session_id, std::vector<core::ElementId> ids);
  void drop_notices(notices::NoticeLevel level, notices::NoticeCode code);
  void pen_path_commit(gestures::PenCommitMode mode);
  void set_motion_path_pick(std::optional<tools::MotionPathPick> pick);
  void create_document(effect::CreateDocument created);
  void open_path(std::filesystem::path path);
  void leave_home();

  bool empty() const { return effects_.empty(); }
  // The effects in posting order; the outbox is empty afterwards.
  std::vector<Effect> take() { return std::exchange(effects_, {}); }

 private:
  std::vector<Effect> effects_;
};

}  // namespace kinu::app::feature
