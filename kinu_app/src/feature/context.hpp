// The narrow context every feature draws with (canvas, timelines, panels, dialogs, start
// screen): the toolkit context and the active session to read, and an outbox for every change.
// Features never see the application object; the shell applies the outbox, in posting order,
// to the session that was active while the feature drew, within the same frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "command.hpp"
#include "doc/session.hpp"
#include "model.hpp"
#include "notices/notices.hpp"

namespace kinu::ui {
class Context;
}

namespace kinu::app {

namespace effect {

// A one-shot edit: one undo step; a refusal becomes the notice "{label}: {error}".
struct Apply {
  core::Command command;
};
// A continuous edit (a drag, typing): joins the top step while edits under the same key follow
// within the merge window. With `outcome_notice`, a message in the outcome becomes a notice of
// that level.
struct PanelEdit {
  core::Command command;
  std::string merge_key;
  std::optional<NoticeLevel> outcome_notice;
};
struct PostNotice {
  NoticeLevel level = NoticeLevel::Info;
  std::string text;
};
struct Select {
  std::vector<core::ElementId> ids;
};
struct SetFrame {
  std::uint32_t frame = 0;
};
struct SetView {
  DocView view;
};

}  // namespace effect

using Effect = std::variant<effect::Apply, effect::PanelEdit, effect::PostNotice, effect::Select, effect::SetFrame,
                            effect::SetView>;

class Outbox {
 public:
  void apply(core::Command command) { effects_.emplace_back(effect::Apply{std::move(command)}); }
  void panel_edit(core::Command command, std::string merge_key,
                  std::optional<NoticeLevel> outcome_notice = std::nullopt) {
    effects_.emplace_back(effect::PanelEdit{std::move(command), std::move(merge_key), outcome_notice});
  }
  void notice(NoticeLevel level, std::string text) { effects_.emplace_back(effect::PostNotice{level, std::move(text)}); }
  void select(std::vector<core::ElementId> ids) { effects_.emplace_back(effect::Select{std::move(ids)}); }
  void set_frame(std::uint32_t frame) { effects_.emplace_back(effect::SetFrame{frame}); }
  void set_view(const DocView& view) { effects_.emplace_back(effect::SetView{view}); }

  bool empty() const { return effects_.empty(); }
  // The effects in posting order; the outbox is empty afterwards.
  std::vector<Effect> take() { return std::exchange(effects_, {}); }

 private:
  std::vector<Effect> effects_;
};

struct FeatureContext {
  ui::Context& ui;
  // The active session; null while no document is open.
  const DocSession* session = nullptr;
  Outbox& out;

  const core::Document* document() const { return session ? &session->history.document() : nullptr; }
};

}  // namespace kinu::app
