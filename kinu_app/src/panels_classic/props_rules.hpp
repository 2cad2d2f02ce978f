// The Classic properties panel's choice of tab, without the toolkit: the snapshot of the active
// document it compares between frames, the change rule, the switch after a press on the stage,
// which tabs show dim, and the texts that head the Tool tab.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/session.hpp"
#include "model.hpp"
#include "prefs/prefs.hpp"
#include "tools/tool_kind.hpp"
#include "tools/tool_state.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels_classic {

// In the tab strip's order; the byte is what the panel's memory keeps.
enum class PropertiesTab : std::uint8_t { Tool = 0, Object = 1, Frame = 2, Doc = 3 };
inline constexpr std::array<std::string_view, 4> properties_tab_labels{"Tool", "Object", "Frame",
                                                                       "Doc"};

// 0: nothing pending; 1: a press on the stage was seen and the primary button is still held;
// 2: switch to the default tab at the next frame.
enum class PendingSwitch : std::uint8_t { Idle = 0, AfterRelease = 1, Now = 2 };

// What the panel compares from one frame to the next.
struct PanelContextSnapshot {
  core::TimelineRef context;
  std::string session_id;
  std::vector<core::ElementId> selected;
  std::optional<doc::FrameSelection> frames;
  std::size_t document_index = 0;
  std::uint64_t revision = 0;
  // 1 while an object press, a transform-handle drag or a node edit runs; 2 while a marquee that
  // replaces the selection runs; 0 otherwise.
  std::uint8_t gesture = 0;
  tools::ToolKind tool = tools::ToolKind::Selection;
};

// The panel's memory between frames, kept under `widgets::key::classic_properties_panel`.
using ClassicPropertiesState = widgets::ClassicPropertiesMemory<PanelContextSnapshot>;

std::uint8_t gesture_byte(const tools::Gesture& gesture);
PanelContextSnapshot panel_context_snapshot(const doc::DocSession& session,
                                            std::size_t document_index,
                                            const tools::ToolState& tools);

// Object with something selected, else Doc.
PropertiesTab default_tab(const PanelContextSnapshot& now);
// The tab the panel shows from the remembered one (none: the default) after comparing the
// snapshots; with no last snapshot the remembered tab stands.
PropertiesTab tab_by_change_rule(std::optional<PropertiesTab> remembered,
                                 const std::optional<PanelContextSnapshot>& last,
                                 const PanelContextSnapshot& now);

struct TabSwitch {
  PropertiesTab tab = PropertiesTab::Doc;
  PendingSwitch pending = PendingSwitch::Idle;
  bool operator==(const TabSwitch&) const = default;
};
// After the change rule: a pending `Now` shows the default tab; a press on the stage in this
// frame waits for the release (or switches at the next frame when it came with it).
TabSwitch pending_switch(PropertiesTab tab, PendingSwitch pending, PropertiesTab default_tab,
                         bool stage_press, bool primary_down);

// The tools whose press on the stage selects (a press with them switches the tab after release).
bool selects_on_stage(tools::ToolKind tool);
// The tools with options of their own: choosing one shows the Tool tab.
bool tool_has_options(tools::ToolKind tool);
// Tool, Object, Frame, Doc: whether each tab's label shows dim.
std::array<bool, 4> dimmed_tabs(const PanelContextSnapshot& now);

// The Tool tab's header: the tool's description, and the hint after it (empty for none).
std::string_view tool_description(tools::ToolKind tool);
std::string_view tool_hint(tools::ToolKind tool, bool paint_layer, bool brush_as_fill,
                           prefs::EraserMode eraser_mode);

}  // namespace kinu::app::panels_classic
