// The Classic tool column's groups, their memory and the tool names and shortcut texts.
#include "panels_classic/tools_panel_groups.hpp"

#include <algorithm>
#include <vector>

#include "actions/menu_command.hpp"
#include "keymap/keymap.hpp"

namespace kinu::app::panels_classic {
namespace {

// The tools in column order: by button, then by place in the button's flyout.
constexpr std::array<tools::ToolKind, tools::tool_kind_count> column_tools() {
  std::array<tools::ToolKind, tools::tool_kind_count> tools{};
  std::size_t at = 0;
  // The table's own row order does not matter: for each button the whole table is scanned once per
  // possible place, so tools land sorted by group, then place. Rows that share a group and place
  // are all kept, in table order.
  for (std::size_t g = 0; g < tool_group_count; ++g) {
    for (std::size_t place = 0; place < tools::tool_kind_count; ++place) {
      for (const tools::ToolRow& r : tools::tool_table) {
        if (r.classic_group == g && r.classic_place == place) tools[at++] = r.kind;
      }
    }
  }
  return tools;
}
// Where each group starts in `group_tools`, and one past the last.
constexpr std::array<std::size_t, tool_group_count + 1> column_group_starts() {
  std::array<std::size_t, tool_group_count + 1> starts{};
  // Each count goes one slot to the right, so the running sum below turns counts into starts. With
  // three groups of 1, 3 and 2 tools the array is 0, 1, 3, 2 after counting and 0, 1, 4, 6 after
  // summing.
  for (const tools::ToolRow& r : tools::tool_table) ++starts[r.classic_group + 1u];
  for (std::size_t g = 0; g < tool_group_count; ++g) starts[g + 1] += starts[g];
  return starts;
}
constexpr std::array<tools::ToolKind, tools::tool_kind_count> group_tools = column_tools();
constexpr std::array<std::size_t, tool_group_count + 1> group_starts = column_group_starts();

constexpr double flyout_wake_margin_secs = 0.01;

std::vector<std::string> distinct_shortcuts(const keymap::Keymap& keymap, tools::ToolKind tool) {
  std::vector<std::string> texts;
  for (std::string& t : keymap::shortcut_texts_collect(keymap, actions::MenuCommand::tool(tool))) {
    // Only the first of several equal texts is kept, so the keymap's order survives and `front()`
    // is still the earliest binding.
    if (std::find(texts.begin(), texts.end(), t) == texts.end()) texts.push_back(std::move(t));
  }
  return texts;
}

}  // namespace

std::span<const tools::ToolKind> tool_group_tools(std::size_t group) {
  // A group past the last gives an empty span, so callers that take its first element must check
  // the range themselves.
  if (group >= tool_group_count) return {};
  return std::span<const tools::ToolKind>(group_tools)
      .subspan(group_starts[group], group_starts[group + 1] - group_starts[group]);
}

std::size_t tool_group_of(tools::ToolKind tool) { return tools::tool_row(tool).classic_group; }

bool tool_group_separator_after(std::size_t group) {
  return std::find(tools::classic_lines_after_groups.begin(),
                   tools::classic_lines_after_groups.end(),
                   group) != tools::classic_lines_after_groups.end();
}

void remember_tool(ToolGroupMemory& memory, tools::ToolKind tool) {
  memory.slots[tool_group_of(tool)] = static_cast<std::uint8_t>(tool);
}

tools::ToolKind tool_group_shown(const ToolGroupMemory& memory, std::size_t group) {
  const auto tools = tool_group_tools(group);
  const std::uint8_t slot = memory.slots[group];
  // The byte is matched against this group's tools instead of being cast back, so `no_tool_yet` or
  // a tool of another group falls through to the first tool. The group must be in range and hold
  // at least one tool.
  for (tools::ToolKind t : tools) {
    if (static_cast<std::uint8_t>(t) == slot) return t;
  }
  return tools.front();
}

FlyoutHold flyout_hold_step(ToolGroupMemory& memory, std::size_t group,
                            std::optional<double> held_secs) {
  if (!held_secs) return {};
  // Once latched, a press reports neither an opening nor a wake time, so the flyout opens once per
  // press however long it lasts.
  if (memory.latched && memory.latched_group == group) return {};
  const double held = std::max(0.0, *held_secs);
  if (held >= flyout_hold_secs) {
    // There is a single latch for the whole column, so this replaces one left by another group.
    memory.latched = true;
    memory.latched_group = static_cast<std::uint8_t>(group);
    return {true, std::nullopt};
  }
  // A press held for 0.30 s asks for a repaint in 0.45 - 0.30 + 0.01 = 0.16 s.
  return {false, flyout_hold_secs - held + flyout_wake_margin_secs};
}

bool click_chooses(const ToolGroupMemory& memory, std::size_t group) {
  return !(memory.latched && memory.latched_group == group);
}

void flyout_release(ToolGroupMemory& memory, std::size_t group) {
  // A latch that belongs to another group stays. `latched_group` keeps its old value, which means
  // nothing while `latched` is false.
  if (memory.latched && memory.latched_group == group) memory.latched = false;
}

std::string_view classic_tool_name(tools::ToolKind tool) {
  return tools::tool_row(tool).classic_title;
}

std::string tool_shortcut_list(const keymap::Keymap& keymap, tools::ToolKind tool) {
  std::string out;
  for (const std::string& t : distinct_shortcuts(keymap, tool)) {
    if (!out.empty()) out += ", ";
    out += t;
  }
  return out;
}

std::string tool_label_with_shortcuts(const keymap::Keymap& keymap, tools::ToolKind tool) {
  std::string label = std::string(classic_tool_name(tool)) + " Tool";
  const std::string shortcuts = tool_shortcut_list(keymap, tool);
  if (!shortcuts.empty()) label += " (" + shortcuts + ")";
  return label;
}

std::string tool_hover_text(const keymap::Keymap& keymap, tools::ToolKind tool) {
  const std::string_view name = classic_tool_name(tool);
  std::string text = std::string(name) + " Tool";
  const std::vector<std::string> shortcuts = distinct_shortcuts(keymap, tool);
  if (shortcuts.empty()) return text;
  const std::string first_letter(name.substr(0, 1));
  // The whole text must equal the letter, case included. For a tool titled Brush, "Ctrl+B" and "B"
  // give "Brush Tool (B)", while "Ctrl+B" and "P" give "Brush Tool (Ctrl+B)".
  const auto letter = std::find(shortcuts.begin(), shortcuts.end(), first_letter);
  return text + " (" + (letter != shortcuts.end() ? *letter : shortcuts.front()) + ")";
}

}  // namespace kinu::app::panels_classic
