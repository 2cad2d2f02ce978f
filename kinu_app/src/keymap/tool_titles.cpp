// The rows of a tool flyout.
#include "keymap/tool_titles.hpp"

#include <algorithm>

namespace kinu::app::keymap {

// Builds the text of a flyout's rows: the name comes from the tool's own row, the keys from the
// keymap as resolved, stripped of repeats and joined.
std::string_view tool_title_name(tools::ToolKind tool) {
  return tools::tool_row(tool).classic_title;
}

std::string tool_shortcut_text(const Keymap& keymap, tools::ToolKind tool) {
  std::vector<std::string> texts;
  for (std::string& text : shortcut_texts_collect(keymap, actions::MenuCommand::tool(tool))) {
    // The first occurrence stays where it is, so keymap order survives, which sorting would lose:
    // B, Shift+B, B gives "B, Shift+B".
    if (std::ranges::find(texts, text) == texts.end()) texts.push_back(std::move(text));
  }
  std::string joined;
  // The separator waits for earlier text, so a tool without keys yields an empty string.
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return joined;
}

std::vector<ToolTitleRow> tool_title_rows(std::span<const tools::ToolKind> tools,
                                          const Keymap& keymap) {
  std::vector<ToolTitleRow> rows;
  rows.reserve(tools.size());
  for (const tools::ToolKind tool : tools) {
    rows.push_back(ToolTitleRow{std::string(tool_title_name(tool)) + " Tool",
                                tool_shortcut_text(keymap, tool)});
  }
  return rows;
}

}  // namespace kinu::app::keymap
