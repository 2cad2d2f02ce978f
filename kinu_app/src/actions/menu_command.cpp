// The labels, names and catalogue of the actions, read from the action table.
#include "actions/menu_command.hpp"

#include "actions/action_table.hpp"
#include "align.hpp"
#include "prefs/text_rules.hpp"

namespace kinu::app::actions {
namespace {

// Also the panels' names in "Panel.{}".
constexpr const auto& panel_labels = prefs::panel_titles;

// Indexed by the numeric value of AlignOp, so the order here has to follow that enumeration. The
// length also sets how many Align entries the catalogue gets. These words end up in the preference
// names, as in "Align.MatchWidth", so changing one changes the name of a bound action.
constexpr std::array<std::string_view, 17> align_names{"Left",
                                                       "HorizontalCenter",
                                                       "Right",
                                                       "Top",
                                                       "VerticalCenter",
                                                       "Bottom",
                                                       "DistributeLeft",
                                                       "DistributeHorizontalCenter",
                                                       "DistributeRight",
                                                       "DistributeTop",
                                                       "DistributeVerticalCenter",
                                                       "DistributeBottom",
                                                       "MatchWidth",
                                                       "MatchHeight",
                                                       "MatchSize",
                                                       "SpaceHorizontally",
                                                       "SpaceVertically"};

// The catalogue's zoom levels: 100 % is Zoom100's.
constexpr std::array<std::uint16_t, 5> catalogue_zoom_percents{25, 50, 200, 400, 800};

// Expands the table into concrete commands, keeping the row order and placing a payload kind's
// entries together where its row stands.
std::vector<MenuCommand> build_catalogue() {
  std::vector<MenuCommand> list;
  for (const ActionRow& row : action_rows()) {
    if (!row.catalogued) continue;
    switch (row.id) {
      case ActionId::ZoomPercent:
        for (const std::uint16_t p : catalogue_zoom_percents) {
          list.push_back(MenuCommand::zoom_percent(p));
        }
        break;
      case ActionId::Workspace:
        list.push_back(MenuCommand::workspace(prefs::WorkspaceKind::Modern));
        list.push_back(MenuCommand::workspace(prefs::WorkspaceKind::Classic));
        break;
      case ActionId::TogglePanel:
        // Panels are numbered from 0 without gaps, so the loop index serves as the payload.
        for (std::size_t p = 0; p < prefs::panel_kind_count; ++p) {
          list.push_back(MenuCommand::panel(static_cast<prefs::PanelKind>(p)));
        }
        break;
      case ActionId::Tool:
        for (const tools::ToolRow& tool : tools::tool_table)
          list.push_back(MenuCommand::tool(tool.kind));
        break;
      case ActionId::Align:
        for (std::size_t a = 0; a < align_names.size(); ++a) {
          list.push_back(MenuCommand::align(static_cast<core::AlignOp>(a)));
        }
        break;
      // A kind without payload gives one entry. A new payload kind needs a case of its own above,
      // or it would be listed once, with its payload at 0.
      default: list.emplace_back(row.id); break;
    }
  }
  return list;
}

}  // namespace

bool MenuCommand::operator==(const MenuCommand& other) const {
  if (id != other.id) return false;
  switch (action_row(id).facts.payload) {
    case Payload::None: return true;
    case Payload::Arg: return arg == other.arg;
    case Payload::Percent: return percent == other.percent;
  }
  return true;
}

// Tests the range only: 110 passes, 111 (End) and 255 do not.
bool is_action_id(std::uint8_t id) { return id < action_count; }

std::string_view action_name(ActionId id) { return action_row(id).name; }
std::string_view tool_display_name(tools::ToolKind tool) { return tools::tool_row(tool).title; }
std::string_view panel_label(prefs::PanelKind panel) {
  return panel_labels[static_cast<std::size_t>(panel)];
}
std::string_view align_op_label(core::AlignOp op) { return core::label(op); }
std::string_view align_op_name(core::AlignOp op) {
  return align_names[static_cast<std::size_t>(op)];
}

// Payload kinds are handled here because their rows carry an empty label; the default branch would
// return an empty text for them.
std::string command_label(MenuCommand action) {
  switch (action.id) {
    case ActionId::Tool: return std::string(tool_display_name(action.tool_kind())) + " Tool";
    case ActionId::Workspace:
      return action.workspace_kind() == prefs::WorkspaceKind::Modern
                 ? "Velmora Zizuvora Modern"
                 : std::string(classic_preset_label);
    case ActionId::TogglePanel: return std::string(panel_label(action.panel_kind()));
    case ActionId::ZoomPercent: return std::to_string(action.percent) + "%";
    case ActionId::Align: return std::string(align_op_label(action.align_op()));
    default: return std::string(action_row(action.id).label);
  }
}

std::string command_label_plain(MenuCommand action) {
  std::string label = command_label(action);
  constexpr std::string_view ellipsis = "\u2026";
  // Sizes count bytes, and the ellipsis takes three in UTF-8: "Open…" shrinks from 7 bytes to 4.
  // Labels that do not end with it pass unchanged.
  if (label.ends_with(ellipsis)) label.resize(label.size() - ellipsis.size());
  return label;
}

// Differs from command_label in that its result has to stay the same between runs and releases,
// since preferences are matched by it.
std::string command_id_text(MenuCommand action) {
  switch (action.id) {
    case ActionId::Tool: return prefs::tool_command_id(action.tool_kind());
    case ActionId::Workspace:
      return action.workspace_kind() == prefs::WorkspaceKind::Modern ? "Workspace.Modern"
                                                                     : "Workspace.Classic";
    // Uses the panel's visible title, so renaming a panel also changes its preference name. Align
    // avoids this tie by using align_names instead of the label.
    case ActionId::TogglePanel: return "Panel." + std::string(panel_label(action.panel_kind()));
    case ActionId::ZoomPercent: return "ZoomPercent." + std::to_string(action.percent);
    case ActionId::Align: return "Align." + std::string(align_op_name(action.align_op()));
    default: return std::string(action_name(action.id));
  }
}

const std::vector<MenuCommand>& command_catalogue() {
  // Built on the first call and kept until the program ends, so callers can hold the reference;
  // C++ makes this first initialisation happen once even with several threads.
  static const std::vector<MenuCommand> list = build_catalogue();
  return list;
}

// Returns a new list in catalogue order; with `show_all` it equals the whole catalogue, whatever
// the rows' listing says.
std::vector<MenuCommand> shortcut_dialog_commands(bool show_all) {
  std::vector<MenuCommand> list;
  for (const MenuCommand& c : command_catalogue()) {
    bool listed = true;
    switch (action_row(c.id).facts.listing) {
      case ShortcutsListing::Always: break;
      case ShortcutsListing::ShowAllOnly: listed = false; break;
      case ShortcutsListing::BasePanelsOnly: listed = prefs::is_base_panel(c.panel_kind()); break;
    }
    if (show_all || listed) list.push_back(c);
  }
  return list;
}

}  // namespace kinu::app::actions
