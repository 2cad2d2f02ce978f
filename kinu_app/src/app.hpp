// The application object: owns everything the studio keeps for one run and
// moves it forward once per frame.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.hpp"
#include "doc.hpp"
#include "history.hpp"
#include "launch.hpp"
#include "model.hpp"
#include "ui/shell.hpp"

namespace kinu::app {

// The part of a panel edit's merge key that names the edited elements: "_12_15" for 15 and 12
// (ascending, no repeats), so that one edit of the same elements keeps one key.
std::string merge_ids_text(std::vector<core::ElementId> ids);

// ---------------------------------------------------------------------------------------------
// Notices

enum class NoticeLevel : std::uint8_t { Done = 0, Info = 1, Warn = 2, Error = 3 };
std::string_view display_text(NoticeLevel level);

struct Notice {
  std::string text;
  std::chrono::steady_clock::time_point time;  // when added, or last repeated
  NoticeLevel level = NoticeLevel::Info;
};

inline constexpr std::size_t message_list_max = 200;
// A notice equal to the last one within this many seconds only refreshes it.
inline constexpr double notice_repeat_secs = 2.0;

// ---------------------------------------------------------------------------------------------
// Commands from the interface

// Where a command edits content.
struct EditTarget {
  core::TimelineRef tl;
  core::LayerId layer;
  std::uint32_t frame = 0;
  bool operator==(const EditTarget&) const = default;
};
std::optional<EditTarget> command_edit_target(const core::Command& command);

// Element id -> the id of its copy in a keyframe about to be inserted.
using ElementIdMap = std::map<core::ElementId, core::ElementId>;
// Rewrites the element ids the command names that are keys of the map.
void remap_command_elements(core::Command& command, const ElementIdMap& ids);

struct AutoKeyframe {
  std::uint32_t frame = 0;  // becomes a keyframe
  ElementIdMap ids;          // held keyframe's elements -> their predicted copies
};

struct PreparedCommand {
  core::Command command;
  std::optional<AutoKeyframe> auto_keyframe;  // set when the command was wrapped
};

class App final : public ui::AppInterface {
 public:
  App(ui::CreationContext& context, LaunchOptions options);

  void update(ui::Context& ctx, ui::Frame& frame) override;

  // The open documents; the active one is at the smaller of `active` and the last index.
  std::vector<DocSession> docs;
  std::size_t active = 0;
  // Preference: a change at a held frame first makes that frame a keyframe.
  bool auto_keyframe = false;
  // Oldest first, at most `message_list_max`.
  std::vector<Notice> messages;

  std::size_t active_index() const;
  // The list must not be empty.
  const DocSession& active_doc() const;
  DocSession& active_doc_mut();

  void notice(NoticeLevel level, std::string text);

  // Wraps a change at a held frame, while the preference is on, into a batch that first
  // inserts a keyframe there; the command is returned unchanged otherwise.
  PreparedCommand prepare_auto_keyframe(const DocSession& session, core::Command command) const;
  // Applies to the active document; a failure is shown as "{label}: {error}". False when it
  // was refused (or no document is open).
  bool apply_ui_command(core::Command command);
  // Applies to the session at `index` and reports automatic keyframes and the outcome's
  // message; the caller reports a failure.
  core::ApplyResult apply_ui_command_to(std::size_t index, core::Command command);

 private:
  void screenshot_step(ui::Frame& frame);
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
