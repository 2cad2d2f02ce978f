// The Classic tool column's groups, their memory and the tool names and shortcut texts.
#include "panels_classic/tools_panel_groups.hpp"

#include <algorithm>
#include <vector>

#include "actions/menu_command.hpp"

namespace kinu::app::panels_classic {
namespace {

using enum ToolKind;

constexpr ToolKind group_tools[] = {Selection, Subselection, FreeTransform, Brush, Eraser, Rectangle, Oval,
                                    Polygon,   Line,         Pencil,        Pen,   PaintBucket, Eyedropper, Hand, Zoom};
// Where each group starts in `group_tools`, and one past the last.
constexpr std::size_t group_starts[tool_group_count + 1] = {0, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15};

constexpr double flyout_wake_margin_secs = 0.01;

constexpr std::array<std::string_view, 15> classic_names{
    "Selection", "Subselection", "Free Transform", "Brush", "Pencil",     "Pen",    "Line", "Rectangle",
    "Oval",      "PolyStar",     "Paint Bucket",   "Eyedropper", "Eraser", "Hand", "Zoom"};

std::vector<std::string> distinct_shortcuts(const Keymap& keymap, ToolKind tool) {
  std::vector<std::string> texts;
  for (std::string& t : shortcut_texts_collect(keymap, MenuCommand::tool(tool))) {
    if (std::find(texts.begin(), texts.end(), t) == texts.end()) texts.push_back(std::move(t));
  }
  return texts;
}

}  // namespace

std::span<const ToolKind> tool_group_tools(std::size_t group) {
  if (group >= tool_group_count) return {};
  return std::span<const ToolKind>(group_tools).subspan(group_starts[group], group_starts[group + 1] - group_starts[group]);
}

std::size_t tool_group_of(ToolKind tool) {
  for (std::size_t g = 0; g < tool_group_count; ++g) {
    const auto tools = tool_group_tools(g);
    if (std::find(tools.begin(), tools.end(), tool) != tools.end()) return g;
  }
  return 0;  // every tool has a group; the table's test checks that
}

bool tool_group_separator_after(std::size_t group) { return group == 1 || group == 6 || group == 9; }

void remember_tool(ToolGroupMemory& memory, ToolKind tool) {
  memory.slots[tool_group_of(tool)] = static_cast<std::uint8_t>(tool);
}

ToolKind tool_group_shown(const ToolGroupMemory& memory, std::size_t group) {
  const auto tools = tool_group_tools(group);
  const std::uint8_t slot = memory.slots[group];
  for (ToolKind t : tools) {
    if (static_cast<std::uint8_t>(t) == slot) return t;
  }
  return tools.front();
}

FlyoutHold flyout_hold_step(ToolGroupMemory& memory, std::size_t group, std::optional<double> held_secs) {
  if (!held_secs) return {};
  if (memory.latched && memory.latched_group == group) return {};
  const double held = std::max(0.0, *held_secs);
  if (held >= flyout_hold_secs) {
    memory.latched = true;
    memory.latched_group = static_cast<std::uint8_t>(group);
    return {true, std::nullopt};
  }
  return {false, flyout_hold_secs - held + flyout_wake_margin_secs};
}

bool click_chooses(const ToolGroupMemory& memory, std::size_t group) {
  return !(memory.latched && memory.latched_group == group);
}

void flyout_release(ToolGroupMemory& memory, std::size_t group) {
  if (memory.latched && memory.latched_group == group) memory.latched = false;
}

std::string_view classic_tool_name(ToolKind tool) { return classic_names[static_cast<std::size_t>(tool)]; }

std::string tool_shortcut_list(const Keymap& keymap, ToolKind tool) {
  std::string out;
  for (const std::string& t : distinct_shortcuts(keymap, tool)) {
    if (!out.empty()) out += ", ";
    out += t;
  }
  return out;
}

std::string tool_label_with_shortcuts(const Keymap& keymap, ToolKind tool) {
  std::string label = std::string(classic_tool_name(tool)) + " Tool";
  const std::string shortcuts = tool_shortcut_list(keymap, tool);
  if (!shortcuts.empty()) label += " (" + shortcuts + ")";
  return label;
}

std::string tool_hover_text(const Keymap& keymap, ToolKind tool) {
  const std::string_view name = classic_tool_name(tool);
  std::string text = std::string(name) + " Tool";
  const std::vector<std::string> shortcuts = distinct_shortcuts(keymap, tool);
  if (shortcuts.empty()) return text;
  const std::string first_letter(name.substr(0, 1));
  const auto letter = std::find(shortcuts.begin(), shortcuts.end(), first_letter);
  return text + " (" + (letter != shortcuts.end() ? *letter : shortcuts.front()) + ")";
}

}  // namespace kinu::app::panels_classic
