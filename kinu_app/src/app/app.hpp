// The application object: owns everything the studio keeps for one run and moves it forward
// once per frame. Only the shell changes it; features reach it through their outbox.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/launch.hpp"
#include "canvas/state.hpp"
#include "command.hpp"
#include "doc/session.hpp"
#include "doc/ui_command.hpp"
#include "feature/context.hpp"
#include "notices/notices.hpp"
#include "timeline_ui/state.hpp"
#include "ui/shell.hpp"

namespace kinu::app {

class App final : public ui::AppInterface {
 public:
  App(ui::CreationContext& context, LaunchOptions options);

  void update(ui::Context& ctx, ui::WindowFrame& frame) override;

  // The open documents; the active one is at the smaller of `active` and the last index.
  std::vector<DocSession> docs;
  std::size_t active = 0;
  // Preference: a change at a held frame first makes that frame a keyframe.
  bool auto_keyframe = false;
  // Oldest first, at most `message_list_max`.
  std::vector<Notice> messages;
  // View state of the features that draw documents, by session id.
  std::unordered_map<std::string, canvas::CanvasState> canvas_states;
  std::unordered_map<std::string, timeline_ui::TimelineState> timeline_states;

  std::size_t active_index() const;
  // The list must not be empty.
  const DocSession& active_doc() const;
  DocSession& active_doc_mut();

  void notice(NoticeLevel level, std::string text);

  // prepare_auto_keyframe under this application's preference.
  PreparedCommand prepare_auto_keyframe(const DocSession& session, core::Command command) const;
  // Applies to the active document; a failure is shown as "{label}: {error}". False when it
  // was refused (or no document is open).
  bool apply_ui_command(core::Command command);
  // Applies to the session at `index` and reports automatic keyframes and the outcome's
  // message; the caller reports a failure.
  core::ApplyResult apply_ui_command_to(std::size_t index, core::Command command);

  // What a feature reads while it draws, with `out` for what it changes.
  FeatureContext feature_context(ui::Context& ctx, Outbox& out) const;
  // Carries out a feature's outbox on the active session, in posting order.
  void apply_effects(const ui::Context& ctx, std::vector<Effect> effects);

 private:
  void screenshot_step(ui::WindowFrame& frame);
  void draw_workspace(ui::Context& ctx);

  LaunchOptions options_;
  std::uint64_t frame_count_ = 0;
  bool exiting_ = false;

  std::optional<std::filesystem::path> screenshot_path_;
  std::uint32_t screenshot_frames_left_ = default_screenshot_frames;
  bool screenshot_requested_ = false;
  std::shared_ptr<std::atomic<bool>> screenshot_done_ = std::make_shared<std::atomic<bool>>(false);
  bool exit_after_screenshot_ = false;
};

// A panel edit: continuous edits under one merge key become one undo step, timed by the toolkit
// input's clock. An edit that needs an automatic keyframe goes the ordinary way, unmerged (its
// outcome then comes back empty). None when refused; the refusal is shown as a notice.
std::optional<core::ApplyOutcome> panel_edit_command(App& app, const ui::Context& ctx, core::Command command,
                                                     const std::string& merge_key);

}  // namespace kinu::app
