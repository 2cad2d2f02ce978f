// The outbox's posting routines, apart from its header: each builds one effect of the variant.
#include "feature/outbox.hpp"

#include <utility>

namespace kinu::app::feature {

// Each routine packs its arguments into one effect struct and appends it to effects_, the single
// list that take() later hands over and empties. Nothing is carried out or checked here, so a call
// has no visible result until the effects are applied. The order of calls is the order of the
// list, which matters when one effect builds on another, such as a stop of playback before an
// edit. Several routines build the same effect type and differ only in the fields they fill.
void Outbox::apply(core::Command command, effect::AppliedFollowUp on_applied) {
  effects_.emplace_back(effect::Apply{std::move(command), std::move(on_applied)});
}

// The id is the third field of Apply, after the follow-up; apply() leaves it empty, which means
// the active session.
void Outbox::apply_to(std::string session_id, core::Command command,
                      effect::AppliedFollowUp on_applied) {
  effects_.emplace_back(
      effect::Apply{std::move(command), std::move(on_applied), std::move(session_id)});
}

void Outbox::apply_direct(core::Command command, effect::AppliedFollowUp on_applied) {
  // The fields are filled by position, so nullopt must stand in for session_id to reach `direct`.
  // Reordering Apply's fields would change what this line sets.
  effects_.emplace_back(
      effect::Apply{std::move(command), std::move(on_applied), std::nullopt, true});
}

// `run` is only stored here and is called after the caller has returned, so it must not capture
// references to the caller's locals.
void Outbox::for_session(std::string session_id,
                         std::function<void(const doc::DocSession*, Outbox&)> run) {
  effects_.emplace_back(effect::ForSession{std::move(session_id), std::move(run)});
}

// Edits of one drag need the same merge_key to join into one undo step. Without outcome_notice, a
// message in the outcome is not shown.
void Outbox::panel_edit(core::Command command, std::string merge_key,
                        std::optional<notices::NoticeLevel> outcome_notice) {
  effects_.emplace_back(
      effect::PanelEdit{std::move(command), std::move(merge_key), outcome_notice});
}

void Outbox::notice(notices::NoticeLevel level, std::string text) {
  effects_.emplace_back(effect::PostNotice{level, std::move(text)});
}

void Outbox::select(std::vector<core::ElementId> ids) {
  effects_.emplace_back(effect::Select{std::move(ids)});
}

void Outbox::select_on_layer(core::LayerId layer, std::vector<core::ElementId> ids) {
  effects_.emplace_back(effect::SelectOnLayer{layer, std::move(ids)});
}

// An empty `node` is still posted, as the request to deselect the point.
void Outbox::select_node(std::optional<std::pair<core::ElementId, std::uint32_t>> node) {
  effects_.emplace_back(effect::SelectNode{node});
}

void Outbox::marquee_select(core::Pt from, core::Pt to, bool additive) {
  effects_.emplace_back(effect::MarqueeSelect{from, to, additive});
}

void Outbox::set_frame(std::uint32_t frame) { effects_.emplace_back(effect::SetFrame{frame}); }

// The view is copied into the effect, so later changes to the caller's object do not reach it.
void Outbox::set_view(const doc::DocView& view) { effects_.emplace_back(effect::SetView{view}); }

void Outbox::shift_views(ui::Vec2 by) { effects_.emplace_back(effect::ShiftViews{by}); }

void Outbox::view_fitted() { effects_.emplace_back(effect::ViewFitted{}); }

void Outbox::run_action(actions::MenuCommand action) {
  effects_.emplace_back(effect::RunAction{action});
}

// Naming the fields skips on_applied, session_id and direct, which keep their defaults: no
// follow-up, the active session, and an ordinary edit. The names must stay in the order in which
// Apply declares them.
void Outbox::apply_then(core::Command command, std::optional<doc::FramePick> then,
                        std::optional<std::string> applied_notice) {
  effects_.emplace_back(effect::Apply{.command = std::move(command),
                                      .then = std::move(then),
                                      .applied_notice = std::move(applied_notice)});
}

void Outbox::select_frames(doc::FramePick pick) {
  effects_.emplace_back(effect::SelectFrames{std::move(pick)});
}

void Outbox::select_layer(core::LayerId layer) {
  effects_.emplace_back(effect::SelectLayer{layer});
}

void Outbox::stop_playback() { effects_.emplace_back(effect::StopPlayback{}); }

void Outbox::scrub_preview(std::uint32_t frame) {
  effects_.emplace_back(effect::ScrubPreview{frame});
}

void Outbox::edit_prefs(std::function<void(prefs::Prefs&)> edit, bool mark_changed) {
  effects_.emplace_back(effect::EditPrefs{std::move(edit), mark_changed});
}

// Only the kind is given, so the layer goes above the active one and stays unselected.
void Outbox::add_layer(core::LayerKind kind) { effects_.emplace_back(effect::AddLayer{kind}); }

// An empty anchor gives the same place as add_layer; `select` alone decides whether the new layer
// becomes the active one.
void Outbox::add_layer_at(std::optional<core::LayerId> anchor, core::LayerKind kind, bool select) {
  effects_.emplace_back(effect::AddLayer{kind, anchor, select});
}

// Passing none still posts an effect, since that is how a rename ends.
void Outbox::set_layer_rename(std::optional<std::pair<core::LayerId, std::string>> rename) {
  effects_.emplace_back(effect::SetLayerRename{std::move(rename)});
}

void Outbox::enter_symbol(core::SymbolId symbol) {
  effects_.emplace_back(effect::EnterSymbol{symbol});
}

void Outbox::edit_in_place(core::LayerId layer, core::ElementId instance) {
  effects_.emplace_back(effect::EditInPlace{layer, instance});
}

void Outbox::relink_asset(core::AssetId asset) {
  effects_.emplace_back(effect::RelinkAsset{asset});
}

// The caller builds the whole struct, and its type alone picks the variant's alternative.
void Outbox::add_recovered(effect::AddRecovered added) { effects_.emplace_back(std::move(added)); }

void Outbox::discard_recovery(std::filesystem::path archive, std::filesystem::path meta) {
  effects_.emplace_back(effect::DiscardRecovery{std::move(archive), std::move(meta)});
}

// `text` left out differs from an empty string: the first opens on the item's current name or
// folder, the second on empty text.
void Outbox::name_library_item(bool symbol, std::uint64_t id, bool move,
                               std::optional<std::string> text) {
  effects_.emplace_back(effect::NameLibraryItem{symbol, id, move, std::move(text)});
}

void Outbox::open_new_symbol(std::string name, std::string folder) {
  effects_.emplace_back(effect::OpenNewSymbol{std::move(name), std::move(folder)});
}

void Outbox::set_tool_options(const prefs::ToolOptions& options) {
  effects_.emplace_back(effect::SetToolOptions{options});
}

// For edits that need fields the other apply routines leave at their defaults, such as
// refusal_prefix, on_refused or the refusal's level and code.
void Outbox::apply_with(effect::Apply posted) { effects_.emplace_back(std::move(posted)); }

// Unlike select(), this ties the ids to one session, so they are not applied to another document
// that has become active meanwhile.
void Outbox::select_in(std::string session_id, std::vector<core::ElementId> ids) {
  effects_.emplace_back(effect::Select{std::move(ids), std::move(session_id)});
}

void Outbox::drop_notices(notices::NoticeLevel level, notices::NoticeCode code) {
  effects_.emplace_back(effect::DropNotices{level, code});
}

void Outbox::pen_path_commit(gestures::PenCommitMode mode) {
  effects_.emplace_back(effect::PenPathCommit{mode});
}

// None is posted too, as the request to cancel a running pick.
void Outbox::set_motion_path_pick(std::optional<tools::MotionPathPick> pick) {
  effects_.emplace_back(effect::SetMotionPathPick{pick});
}

void Outbox::create_document(effect::CreateDocument created) {
  effects_.emplace_back(std::move(created));
}

void Outbox::open_path(std::filesystem::path path) {
  effects_.emplace_back(effect::OpenPath{std::move(path)});
}

void Outbox::leave_home() { effects_.emplace_back(effect::LeaveHome{}); }

}  // namespace kinu::app::feature
