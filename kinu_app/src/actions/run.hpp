// The rules of running an action that do not depend on the interface: which actions leave the
// start screen up, which ones say so when they changed nothing (and what they say), and the
// texts of a refused or unavailable action.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actions/menu_command.hpp"
#include "doc/session.hpp"

namespace kinu::app::actions {

// The row's facts (actions/action_table.hpp): running any other action closes the start screen
// first, refused or not; an action that reports "unchanged" may turn out to change nothing and
// then tells the user why.
bool keeps_start_screen(ActionId id);
bool reports_unchanged(ActionId id);

// What "nothing changed" compares before and after such an action.
struct ActionSnapshot {
  std::vector<core::ElementId> selection;
  std::optional<std::pair<core::ElementId, std::uint32_t>> node;
  std::uint32_t frame = 0;
  doc::DocView view;
  float timeline_scroll = 0;
  bool playing = false;
  bool operator==(const ActionSnapshot&) const = default;
};

// The Info notice of an action that changed nothing. `layer_name` is the active layer's, if any.
std::string unchanged_notice(MenuCommand action, std::uint32_t current_frame,
                             const std::optional<std::string>& layer_name);

// "{label}: {reason}", the Warn notice of a refused action.
std::string refusal_notice(MenuCommand action, const std::string& reason);
// The reason of an action whose handler this version does not have yet.
inline constexpr const char* not_available_reason = "this is not available in this version yet.";

}  // namespace kinu::app::actions
