// The Edit and Modify actions on the stage: undo and redo, selection, delete, arrange, align,
// lines to fills, the colour pair and the brush sizes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/action_lists.hpp"
#include "app/action_handlers.hpp"
#include "app/document_edits.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "gestures/pen_tool.hpp"

namespace kinu::app {

namespace handlers {
namespace {

using core::Command;

// Brush sizes step by one up to this size and by a factor above it.
constexpr double brush_step_limit = 10.0;
constexpr double brush_step_factor = 1.2;
// The range applies after the step: 1 stepped down gives 0 and is raised to 0.5, and 450 stepped
// up gives 540 and is lowered to 500.
constexpr double brush_size_min = 0.5;
constexpr double brush_size_max = 500.0;

// A linear search through the selection, so calling it for each element of a keyframe costs the
// product of both lengths.
bool selected(const doc::DocSession& s, core::ElementId id) {
  return std::find(s.selection.begin(), s.selection.end(), id) != s.selection.end();
}

}  // namespace

void undo(ActionContext& ac, actions::MenuCommand) {
  // While the Pen tool builds a path, Undo takes back its last point instead.
  if (ac.views.tool_state.pen_path) {
    // Only the unfinished path in the tool state changes here; the document's history is not
    // touched until no path is being built. The notices that come back are passed on with their
    // own levels.
    gestures::PenOutcome removed = gestures::pen_path_backspace(ac.views.tool_state);
    for (gestures::PenNotice& n : removed.notices) notice(ac.settings, n.level, std::move(n.text));
    return;
  }
  if (auto label = ac.documents.active_doc_mut().undo())
    notice(ac.settings, notices::NoticeLevel::Done, "Undo " + *label);
}

void redo(ActionContext& ac, actions::MenuCommand) {
  // An empty result means there was nothing to redo, and then no notice appears.
  if (auto label = ac.documents.active_doc_mut().redo())
    notice(ac.settings, notices::NoticeLevel::Done, "Redo " + *label);
}

// Deletes either one path node or the whole selection. The node case needs the Subselection tool,
// a selected node and that node's element still being in the selection; otherwise the selected
// elements go.
void delete_selection(ActionContext& ac, actions::MenuCommand) {
  const doc::DocSession& s = ac.documents.active_doc();
  if (!s.active_layer_id) return;
  const auto node = s.node_selection;
  if (ac.views.tool_state.tool == tools::ToolKind::Subselection && node &&
      selected(s, node->first)) {
    if (apply_ui_command(ac.documents, ac.settings,
                         Command::PathDeleteNode{s.edit_context, *s.active_layer_id,
                                                 s.current_frame, node->first, node->second})) {
      ac.documents.active_doc_mut().node_selection.reset();
    }
    // Returns even when the node delete was refused, so that a failed node edit never turns into
    // deleting the whole element.
    return;
  }
  if (apply_ui_command(ac.documents, ac.settings,
                       Command::ElementDelete{s.edit_context, *s.active_layer_id, s.current_frame,
                                              s.selection})) {
    // The selection is emptied only after a successful delete; a refusal keeps it for another try.
    ac.documents.active_doc_mut().selection.clear();
  }
}

// Covers the active layer only, through the keyframe that holds the current frame. Without such a
// keyframe the existing selection stays as it is.
void select_all(ActionContext& ac, actions::MenuCommand) {
  doc::DocSession& s = ac.documents.active_doc_mut();
  const core::Layer* layer = s.active_layer();
  const auto key = layer ? layer->keyframe_at(s.current_frame) : std::nullopt;
  if (!key) return;
  s.selection = actions::key_element_ids(key->key->elements);
  s.node_selection.reset();
}

// With elements 1, 2 and 3 on the keyframe and 2 selected, the result is 1 and 3. Without a
// keyframe the selection becomes empty, whereas select_all would leave it alone.
void invert_selection(ActionContext& ac, actions::MenuCommand) {
  doc::DocSession& s = ac.documents.active_doc_mut();
  const core::Layer* layer = s.active_layer();
  const auto key = layer ? layer->keyframe_at(s.current_frame) : std::nullopt;
  // Collected in a separate list because the test for each element still reads the old selection.
  std::vector<core::ElementId> inverted;
  if (key) {
    for (const auto& e : key->key->elements) {
      if (!selected(s, e->id())) inverted.push_back(e->id());
    }
  }
  s.selection = std::move(inverted);
  s.node_selection.reset();
}

void deselect(ActionContext& ac, actions::MenuCommand) {
  doc::DocSession& s = ac.documents.active_doc_mut();
  s.selection.clear();
  s.node_selection.reset();
}

void lines_to_fills(ActionContext& ac, actions::MenuCommand) {
  const doc::DocSession& s = ac.documents.active_doc();
  if (!s.active_layer_id) return;
  if (apply_ui_command(ac.documents, ac.settings,
                       Command::ConvertLinesToFills{s.edit_context, *s.active_layer_id,
                                                    s.current_frame, s.selection})) {
    // A node selection names a position within a path, which may no longer fit once the lines have
    // been converted. The element selection is kept.
    ac.documents.active_doc_mut().node_selection.reset();
  }
}

void arrange(ActionContext& ac, actions::MenuCommand action) {
  const doc::DocSession& s = ac.documents.active_doc();
  if (!s.active_layer_id) return;
  // Front is the fallback: the switch names the other three directions, and every id it does not
  // name brings the selection to the front.
  core::ArrangeOp to = core::ArrangeOp::Front;
  switch (action.id) {
    case actions::ActionId::ArrangeForward: to = core::ArrangeOp::Forward; break;
    case actions::ActionId::ArrangeBackward: to = core::ArrangeOp::Backward; break;
    case actions::ActionId::ArrangeBack: to = core::ArrangeOp::Back; break;
    default: break;
  }
  apply_ui_command(ac.documents, ac.settings,
                   Command::ElementArrange{s.edit_context, *s.active_layer_id, s.current_frame,
                                           s.selection, to});
}

// The direction comes from the menu action itself, while the preference switched by
// toggle_align_to_stage is passed along with each command.
void align(ActionContext& ac, actions::MenuCommand action) {
  const doc::DocSession& s = ac.documents.active_doc();
  if (!s.active_layer_id) return;
  apply_ui_command(
      ac.documents, ac.settings,
      Command::ElementAlign{s.edit_context, *s.active_layer_id, s.current_frame, s.selection,
                            action.align_op(), ac.settings.prefs.align_to_stage});
}

void toggle_align_to_stage(ActionContext& ac, actions::MenuCommand) {
  ac.settings.prefs.align_to_stage = !ac.settings.prefs.align_to_stage;
  ac.settings.prefs_dirty = true;
}

void swap_colours(ActionContext& ac, actions::MenuCommand) {
  std::swap(ac.settings.prefs.stroke_color, ac.settings.prefs.fill_color);
  ac.settings.prefs_dirty = true;
}

void default_colours(ActionContext& ac, actions::MenuCommand) {
  ac.settings.prefs.stroke_color = core::Rgba8{0, 0, 0, 255};
  ac.settings.prefs.fill_color = core::Rgba8{255, 255, 255, 255};
  ac.settings.prefs_dirty = true;
}

namespace {

// One decimal at most: "12", "14.4".
std::string size_text(double v) {
  std::array<char, 32> buf{};
  std::snprintf(buf.data(), buf.size(), "%.1f", v);
  std::string t(buf.data());
  // The test runs on the rounded text, so 12.04 is first printed as "12.0" and then shown as "12".
  if (t.ends_with(".0")) t.resize(t.size() - 2);
  return t;
}

}  // namespace

// Picks the stored size that belongs to the current tool, then applies one stepping rule to it
// through a pointer, so every kind of size steps and is limited alike.
void brush_size(ActionContext& ac, actions::MenuCommand action) {
  const bool up = action.id == actions::ActionId::BrushSizeUp;
  const core::Layer* layer = ac.documents.active_doc().active_layer();
  // The Brush is the starting choice; the switch replaces the pointer and the name together, which
  // keeps the notice in line with the value that changed.
  double* size = &ac.settings.prefs.brush.size;
  const char* name = "Brush";
  switch (tools::tool_row(ac.views.tool_state.tool).size) {
    case tools::ToolSize::Pencil:
      size = &ac.settings.prefs.pencil.size;
      name = "Pencil";
      break;
    case tools::ToolSize::StrokeWidth:
      size = &ac.settings.prefs.shape_stroke_width;
      name = "Stroke";
      break;
    case tools::ToolSize::Eraser:
      size = &ac.settings.prefs.eraser_size;
      name = "Eraser";
      break;
    // A tool without a size of its own changes the Brush's.
    case tools::ToolSize::Brush:
    case tools::ToolSize::None:
      // On a raster layer the paint brush keeps a size of its own. The layer can be null when none
      // is active, and then the ordinary Brush size is used.
      if (layer != nullptr && layer->kind == core::LayerKind::Raster) {
        size = &ac.settings.prefs.raster_brush.size;
        name = "Paint brush";
      }
      break;
  }
  const double v = *size;
  double next = 0;
  // The comparisons differ at exactly 10 so that steps around it undo each other: 10 goes up to
  // 12, 12 goes back down to 10, and 10 goes down to 9. A NaN fails both comparisons and stays NaN
  // through the arithmetic, to be caught below.
  if (up) {
    next = v < brush_step_limit ? v + 1 : v * brush_step_factor;
  } else {
    next = v <= brush_step_limit ? v - 1 : v / brush_step_factor;
  }
  // A stored size that is not a number goes back to the smallest.
  *size = std::isnan(next) ? brush_size_min : std::clamp(next, brush_size_min, brush_size_max);
  ac.settings.prefs_dirty = true;
  notice(ac.settings, notices::NoticeLevel::Done, std::string(name) + " size " + size_text(*size));
}

}  // namespace handlers

}  // namespace kinu::app
