// The Classic properties panel's change rule, pending switch, dim flags and Tool tab texts.
#include "panels_classic/props_rules.hpp"

#include <variant>

namespace kinu::app::panels_classic {

// Decides which tab the panel shows, from plain values and without keeping any state. The caller
// takes a snapshot each frame and passes it to tab_by_change_rule with the previous one, then
// passes the result through pending_switch, and must store the snapshot, tab and pending value for
// the next frame. Gestures are reduced to 1 for working on objects, 2 for a marquee that is not
// additive and 0 for the rest, so that the rules can react to the frame in which one begins. The
// remaining functions supply the dim flags and the Tool tab's texts from the tool table.
std::uint8_t gesture_byte(const tools::Gesture& gesture) {
  if (std::holds_alternative<tools::gesture::ObjectPress>(gesture) ||
      std::holds_alternative<tools::gesture::Transform>(gesture) ||
      std::holds_alternative<tools::gesture::NodeEdit>(gesture)) {
    return 1;
  }
  if (const auto* marquee = std::get_if<tools::gesture::Marquee>(&gesture);
      marquee != nullptr && !marquee->additive)
    return 2;
  return 0;
}

PanelContextSnapshot panel_context_snapshot(const doc::DocSession& session,
                                            std::size_t document_index,
                                            const tools::ToolState& tools) {
  PanelContextSnapshot s;
  s.context = session.edit_context;
  s.session_id = session.session_id;
  s.selected = session.selection;
  s.frames = session.frame_selection;
  s.document_index = document_index;
  s.revision = session.history.revision();
  s.gesture = gesture_byte(tools.gesture);
  s.tool = tools.tool;
  return s;
}

PropertiesTab default_tab(const PanelContextSnapshot& now) {
  return now.selected.empty() ? PropertiesTab::Doc : PropertiesTab::Object;
}

// The first rule that matches wins, so their order matters. With nothing to compare against, or
// when no rule matches, the remembered tab stays, which is what keeps a tab the user clicked.
PropertiesTab tab_by_change_rule(std::optional<PropertiesTab> remembered,
                                 const std::optional<PanelContextSnapshot>& last,
                                 const PanelContextSnapshot& now) {
  const PropertiesTab d = default_tab(now);
  const PropertiesTab t = remembered.value_or(d);
  if (!last) return t;
  // Another document, or a symbol entered or left: only the selection and the tab count.
  if (now.document_index != last->document_index || now.session_id != last->session_id ||
      now.context != last->context) {
    if (!now.selected.empty()) return PropertiesTab::Object;
    if (t == PropertiesTab::Object || t == PropertiesTab::Frame) return PropertiesTab::Doc;
    return t;
  }
  // Fires only when the gesture begins. A tab chosen while it is still going on is therefore not
  // overridden in every frame.
  if (!now.selected.empty() && now.gesture == 1 && last->gesture != 1) return PropertiesTab::Object;
  // A selection changed by an edit (the shape a drawing command selects) is not a selection by the
  // user.
  if (now.selected != last->selected && !now.selected.empty() && now.revision == last->revision) {
    return PropertiesTab::Object;
  }
  if (now.tool != last->tool) {
    if (tool_has_options(now.tool)) return PropertiesTab::Tool;
    // A tool without options only ends the Tool tab. From another tab the later rules are still
    // tried.
    if (t == PropertiesTab::Tool) return d;
  }
  if (now.selected.empty() && now.gesture == 2 && last->gesture != 2) return PropertiesTab::Doc;
  // An empty selection whose size has changed means that something was selected a frame ago.
  if (now.selected.size() != last->selected.size() && now.selected.empty() &&
      t == PropertiesTab::Object) {
    return PropertiesTab::Doc;
  }
  if (!now.frames && now.selected.empty() && last->frames && t == PropertiesTab::Frame)
    return PropertiesTab::Doc;
  return t;
}

// Delays the move to the default tab until after a stage press. Pressed and held in frame 1 gives
// AfterRelease, release in frame 5 gives Now, and frame 6 takes the default tab of its own
// snapshot. A press already released in its own frame goes straight to Now.
TabSwitch pending_switch(PropertiesTab tab, PendingSwitch pending, PropertiesTab default_tab,
                         bool stage_press, bool primary_down) {
  TabSwitch out{tab, pending};
  // A due switch is carried out before the new press is looked at, so a press in the same frame
  // can arm the next one without losing this one.
  if (out.pending == PendingSwitch::Now) {
    out.tab = default_tab;
    out.pending = PendingSwitch::Idle;
  }
  if (stage_press) {
    out.pending = primary_down ? PendingSwitch::AfterRelease : PendingSwitch::Now;
  } else if (out.pending == PendingSwitch::AfterRelease && !primary_down) {
    out.pending = PendingSwitch::Now;
  }
  return out;
}

bool selects_on_stage(tools::ToolKind tool) { return tools::tool_row(tool).selects_on_stage; }

bool tool_has_options(tools::ToolKind tool) {
  return tools::tool_row(tool).options != tools::ToolOptionSet::None;
}

std::array<bool, 4> dimmed_tabs(const PanelContextSnapshot& now) {
  // In tab order: Tool, Object, Frame, Doc.
  return {!tool_has_options(now.tool), now.selected.empty(), !now.frames.has_value(), false};
}

std::string_view tool_description(tools::ToolKind tool) {
  return tools::tool_row(tool).description;
}

// An empty result means there is no hint. The others are string literals, so the returned view
// stays valid.
std::string_view tool_hint(tools::ToolKind tool, bool paint_layer, bool brush_as_fill,
                           prefs::EraserMode eraser_mode) {
  // The text that ends the tool's options.
  switch (tools::tool_row(tool).options) {
    case tools::ToolOptionSet::Brush:
      if (paint_layer) return {};
      return brush_as_fill ? "Color: the Fill color in the tool palette."
                           : "Color: the Stroke color in the tool palette.";
    case tools::ToolOptionSet::Pen:
      return "Shared with the shape tools. Open paths are never filled and always keep a stroke, so they stay visible.";
    case tools::ToolOptionSet::Bucket:
      if (paint_layer)
        return "Fills the connected area of similar colour on this paint layer with the Fill colour.";
      return "Click inside an area enclosed by lines; separate strokes are fine. The fill becomes its own shape under the "
             "lines (select it on its own, recolour it by clicking again). An open outline is refused and its gaps are "
             "circled in red.";
    case tools::ToolOptionSet::Eraser:
      if (paint_layer) return "Erases pixels on this paint layer.";
      switch (eraser_mode) {
        case prefs::EraserMode::Normal:
          return "Removes the part of the lines and fills it passes over; the rest stays editable.";
        case prefs::EraserMode::Fills: return "Removes only fills under it; lines stay.";
        case prefs::EraserMode::Lines: return "Removes only lines under it; fills stay.";
        case prefs::EraserMode::WholeObjects:
          return "Deletes every stroke or shape it touches, whole (an object eraser).";
      }
      return {};
    case tools::ToolOptionSet::None:
    case tools::ToolOptionSet::Shape:
    case tools::ToolOptionSet::Pencil: return {};
  }
  return {};
}

}  // namespace kinu::app::panels_classic
