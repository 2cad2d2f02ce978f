// The action table: one row per action kind, with its id, its stable name, its label, the check
// that refuses it, its side facts (start screen, "unchanged" report, payload, listing in the
// Keyboard Shortcuts dialog) and whether the catalogue of bindable actions lists it. The count,
// the name and label lookups, the refusals, the side facts and the catalogue are all read from it.
// The handlers belong to the shell, which keeps them in a table of its own keyed by the same ids
// (app/app_actions.cpp); both tables are checked when they compile to hold one row for every id.
//
// A new action: its id in ActionId, its row here (in action_table.cpp, where it stands in the
// catalogue, with any side fact that differs from ActionFacts' defaults), its handler's row in
// the shell's table, and the handler.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "actions/menu_command.hpp"

namespace kinu::app::doc {
class DocSession;
}

namespace kinu::app::actions {

struct RefusalView;

// Why the action cannot run now (actions/refusal_checks.hpp); none when it may. The session is
// the active one, or an empty one without a document.
using RefusalCheck = std::optional<std::string> (*)(const RefusalView& view,
                                                    const doc::DocSession& session,
                                                    MenuCommand action);

// What the payload of a kind is: none, `MenuCommand::arg`, or `MenuCommand::percent`.
enum class Payload : std::uint8_t { None, Arg, Percent };

// How the Keyboard Shortcuts dialog lists the kind's catalogue entries when it does not show all:
// every one, none, or those of the base panels only.
enum class ShortcutsListing : std::uint8_t { Always, ShowAllOnly, BasePanelsOnly };

struct ActionFacts {
  // Running any other action closes the start screen first, refused or not.
  bool keeps_start_screen = false;
  // It may turn out to change nothing and then tells the user why (actions/run.hpp).
  bool reports_unchanged = false;
  Payload payload = Payload::None;
  ShortcutsListing listing = ShortcutsListing::Always;
};

struct ActionRow {
  ActionId id = ActionId::NewDocument;
  // As the enumeration writes it; also the stable name in the preferences, so it never changes.
  std::string_view name;
  // The menu text; empty for the payload kinds, whose label is made from the payload.
  std::string_view label;
  RefusalCheck refusal = nullptr;  // none: never refused
  ActionFacts facts = {};
  // Listed in the catalogue of bindable actions (a payload kind once for each of its payloads).
  bool catalogued = true;
};

// Every row, in the order of the catalogue.
std::span<const ActionRow> action_rows();
const ActionRow& action_row(ActionId id);

// Whether the rows of a table keyed by action name every id exactly once.
template <class Row, std::size_t N>
constexpr bool one_row_per_action(const std::array<Row, N>& rows) {
  if (N != action_count) return false;
  std::array<bool, action_count> seen{};
  for (const Row& row : rows) {
    const auto id = static_cast<std::size_t>(row.id);
    if (id >= action_count || seen[id]) return false;
    seen[id] = true;
  }
  return true;
}

// The position of each id's row in such a table, by id.
template <class Row>
constexpr std::array<std::uint8_t, action_count> rows_by_id(
    const std::array<Row, action_count>& rows) {
  std::array<std::uint8_t, action_count> at{};
  for (std::size_t i = 0; i < action_count; ++i) {
    at[static_cast<std::size_t>(rows[i].id)] = static_cast<std::uint8_t>(i);
  }
  return at;
}

}  // namespace kinu::app::actions
