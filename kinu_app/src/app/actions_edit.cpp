// The Edit and Modify actions on the stage: undo and redo, selection, delete, the stage
// clipboard, arrange, align, lines to fills, the colour pair and the brush sizes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "actions/action_lists.hpp"
#include "app/action_handlers.hpp"
#include "app/document_edits.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "app/view_states.hpp"
#include "doc/stage_view.hpp"
#include "gestures/pen_tool.hpp"
#include "ui/context.hpp"

namespace kinu::app {

namespace handlers {
namespace {

using core::Command;

// How far Duplicate moves its copies, stage units right and down.
constexpr double duplicate_offset = 10.0;
// Brush sizes step by one up to this size and by a factor above it.
constexpr double brush_step_limit = 10.0;
constexpr double brush_step_factor = 1.2;
constexpr double brush_size_min = 0.5;
constexpr double brush_size_max = 500.0;

constexpr const char* painted_not_copied =
    "Painted pixels cannot be copied yet. Copy the frame instead (Ctrl+Alt+C).";

bool selected(const doc::DocSession& s, core::ElementId id) {
  return std::find(s.selection.begin(), s.selection.end(), id) != s.selection.end();
}

// Copies of the selection as shown at the current frame, for the stage clipboard, without the
// painted elements, which cannot be copied yet; how many of those were left out.
std::pair<core::ElementList, std::size_t> stage_copies(const doc::DocSession& s) {
  std::vector<core::Element> copies =
      actions::copy_selected_elements(s.current_keyframe(), s.selection);
  const std::size_t selected_count = copies.size();
  copies = actions::drop_raster_elements(std::move(copies));
  core::ElementList shared;
  shared.reserve(copies.size());
  for (core::Element& e : copies) shared.push_back(std::make_shared<core::Element>(std::move(e)));
  const std::size_t painted = selected_count - shared.size();
  return {std::move(shared), painted};
}

}  // namespace

void undo(ActionContext& ac, actions::MenuCommand) {
  // While the Pen tool builds a path, Undo takes back its last point instead.
  if (ac.views.tool_state.pen_path) {
    gestures::PenOutcome removed = gestures::pen_path_backspace(ac.views.tool_state);
    for (gestures::PenNotice& n : removed.notices) notice(ac.settings, n.level, std::move(n.text));
    return;
  }
  if (auto label = ac.documents.active_doc_mut().undo())
    notice(ac.settings, notices::NoticeLevel::Done, "Undo " + *label);
}

void redo(ActionContext& ac, actions::MenuCommand) {
  if (auto label = ac.documents.active_doc_mut().redo())
    notice(ac.settings, notices::NoticeLevel::Done, "Redo " + *label);
}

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
    return;
  }
  if (apply_ui_command(ac.documents, ac.settings,
                       Command::ElementDelete{s.edit_context, *s.active_layer_id, s.current_frame,
                                              s.selection})) {
    ac.documents.active_doc_mut().selection.clear();
  }
}

void select_all(ActionContext& ac, actions::MenuCommand) {
  doc::DocSession& s = ac.documents.active_doc_mut();
  const core::Layer* layer = s.active_layer();
  const auto key = layer ? layer->keyframe_at(s.current_frame) : std::nullopt;
  if (!key) return;
  s.selection = actions::key_element_ids(key->key->elements);
  s.node_selection.reset();
}

void invert_selection(ActionContext& ac, actions::MenuCommand) {
  doc::DocSession& s = ac.documents.active_doc_mut();
  const core::Layer* layer = s.active_layer();
  const auto key = layer ? layer->keyframe_at(s.current_frame) : std::nullopt;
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

namespace {

void cut_or_copy(ActionContext& ac, bool cut) {
  const doc::DocSession& s = ac.documents.active_doc();
  auto [elements, painted] = stage_copies(s);
  if (elements.empty()) {
    notice(ac.settings, notices::NoticeLevel::Warn,
           painted > 0 ? painted_not_copied : "Select something on the stage first.");
    return;
  }
  const auto bounds = doc::active_selection_bounds(s);
  if (!bounds) {
    notice(ac.settings, notices::NoticeLevel::Warn,
           std::string("The selected objects draw nothing on this frame, so there is nothing to ") +
               (cut ? "cut." : "copy."));
    return;
  }
  const std::size_t count = elements.size();
  ac.documents.stage_clipboard = doc::StageClipboard{std::move(elements), s.session_id, *bounds};
  if (ac.ui != nullptr) ac.ui->copy_text(std::string(doc::stage_clipboard_marker));
  if (cut) {
    if (!s.active_layer_id) return;
    if (!apply_ui_command(ac.documents, ac.settings,
                          Command::ElementDelete{s.edit_context, *s.active_layer_id,
                                                 s.current_frame, s.selection}))
      return;
    ac.documents.active_doc_mut().selection.clear();
  }
  notice(ac.settings, notices::NoticeLevel::Done, doc::stage_copy_notice(cut, count, painted > 0));
}

}  // namespace

void stage_cut(ActionContext& ac, actions::MenuCommand) { cut_or_copy(ac, true); }
void stage_copy(ActionContext& ac, actions::MenuCommand) { cut_or_copy(ac, false); }

void paste(ActionContext& ac, actions::MenuCommand action) {
  if (!ac.documents.stage_clipboard) return;
  doc::StageClipboard clip = *ac.documents.stage_clipboard;
  const doc::DocSession& s = ac.documents.active_doc();
  // Symbols and bitmaps name library items of their own document.
  if (clip.session_id != s.session_id && doc::holds_instance_or_bitmap(clip.elements)) {
    notice(ac.settings, notices::NoticeLevel::Warn,
           "Symbols and bitmaps can only be pasted into the document they came from, for now.");
    return;
  }
  const std::optional<ui::ScreenRect> area = doc::last_canvas_rect();
  if (action.id == actions::ActionId::PasteInCenter && area) {
    const core::Pt centre = doc::screen_to_stage(s.view, area->min, area->center());
    doc::move_elements(clip.elements, centre.x - (clip.bounds.x0 + clip.bounds.x1) / 2,
                       centre.y - (clip.bounds.y0 + clip.bounds.y1) / 2);
  }
  add_elements_as_batch(ac.documents, ac.settings, actions::command_label(action), clip.elements);
}

void duplicate(ActionContext& ac, actions::MenuCommand) {
  auto [elements, painted] = stage_copies(ac.documents.active_doc());
  if (elements.empty() && painted > 0) {
    notice(ac.settings, notices::NoticeLevel::Warn, painted_not_copied);
    return;
  }
  doc::move_elements(elements, duplicate_offset, duplicate_offset);
  add_elements_as_batch(ac.documents, ac.settings, "Duplicate", elements);
}

void lines_to_fills(ActionContext& ac, actions::MenuCommand) {
  const doc::DocSession& s = ac.documents.active_doc();
  if (!s.active_layer_id) return;
  if (apply_ui_command(ac.documents, ac.settings,
                       Command::ConvertLinesToFills{s.edit_context, *s.active_layer_id,
                                                    s.current_frame, s.selection})) {
    ac.documents.active_doc_mut().node_selection.reset();
  }
}

void arrange(ActionContext& ac, actions::MenuCommand action) {
  const doc::DocSession& s = ac.documents.active_doc();
  if (!s.active_layer_id) return;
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
  if (t.ends_with(".0")) t.resize(t.size() - 2);
  return t;
}

}  // namespace

void brush_size(ActionContext& ac, actions::MenuCommand action) {
  const bool up = action.id == actions::ActionId::BrushSizeUp;
  const core::Layer* layer = ac.documents.active_doc().active_layer();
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
      if (layer != nullptr && layer->kind == core::LayerKind::Raster) {
        size = &ac.settings.prefs.raster_brush.size;
        name = "Paint brush";
      }
      break;
  }
  const double v = *size;
  double next = 0;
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

void add_elements_as_batch(Documents& documents, Settings& settings, std::string label,
                           const core::ElementList& elements) {
  if (documents.docs.empty()) return;
  const doc::DocSession& target = documents.active_doc();
  if (!target.active_layer_id) return;
  std::vector<core::Element> added;
  added.reserve(elements.size());
  for (const auto& e : elements) added.push_back(*e);
  core::Command batch{core::Command::Batch{
      std::move(label),
      actions::element_add_commands(added, target.edit_context, *target.active_layer_id,
                                    target.current_frame)}};
  if (!apply_ui_command(documents, settings, std::move(batch))) return;
  doc::DocSession& s = documents.active_doc_mut();
  s.selection = doc::last_created_ids(s.history.document().next_id, elements.size());
  s.node_selection.reset();
}

}  // namespace kinu::app
