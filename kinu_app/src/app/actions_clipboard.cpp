// The stage clipboard's actions: cut, copy, paste and duplicate, the copies added as one undo
// step.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/action_lists.hpp"
#include "app/action_handlers.hpp"
#include "app/document_edits.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "command.hpp"
#include "doc/stage_clip.hpp"
#include "doc/stage_view.hpp"
#include "prefs/collections.hpp"
#include "ui/context.hpp"

namespace kinu::app {

namespace handlers {
namespace {

using core::Command;

// How far Duplicate moves its copies, stage units right and down.
constexpr double duplicate_offset = 10.0;
// The same text serves copy, cut and duplicate. It is shown only when painted elements were
// selected and nothing else remained to copy.
constexpr const char* painted_not_copied =
    "Painted pixels cannot be copied yet. Copy the frame instead (Ctrl+Alt+C).";

// Copies of the selection as shown at the current frame, for the stage clipboard, without the
// painted elements, which cannot be copied yet; how many of those were left out.
std::pair<core::ElementList, std::size_t> stage_copies(const doc::DocSession& s) {
  std::vector<core::Element> copies =
      actions::copy_selected_elements(s.current_keyframe(), s.selection);
  // The count has to be taken before the painted elements are dropped, because the difference
  // tells how many were left out: 5 selected elements of which 3 remain give 2 painted ones.
  const std::size_t selected_count = copies.size();
  copies = actions::drop_raster_elements(std::move(copies));
  core::ElementList shared;
  shared.reserve(copies.size());
  for (core::Element& e : copies) shared.push_back(std::make_shared<core::Element>(std::move(e)));
  const std::size_t painted = selected_count - shared.size();
  return {std::move(shared), painted};
}

// Cut is a copy followed by a delete. The clipboard is filled first, so a refused delete leaves
// the copy in place, the selection as it was and no Done notice.
void cut_or_copy(ActionContext& ac, bool cut) {
  const doc::DocSession& s = ac.documents.active_doc();
  auto [elements, painted] = stage_copies(s);
  if (elements.empty()) {
    notice(ac.settings, notices::NoticeLevel::Warn,
           painted > 0 ? painted_not_copied : "Select something on the stage first.");
    return;
  }
  // The bounds travel with the copies because Paste in Center needs them later to find the middle
  // of what was copied. A selection without bounds therefore never reaches the clipboard.
  const auto bounds = doc::active_selection_bounds(s);
  if (!bounds) {
    notice(ac.settings, notices::NoticeLevel::Warn,
           std::string("The selected objects draw nothing on this frame, so there is nothing to ") +
               (cut ? "cut." : "copy."));
    return;
  }
  // Read before the list is moved into the clipboard, since the notice at the end still needs the
  // number.
  const std::size_t count = elements.size();
  // The session id lets paste recognise a clip that came from another document.
  ac.documents.stage_clipboard = doc::StageClipboard{std::move(elements), s.session_id, *bounds};
  // Only a marker text goes out through the UI; the elements themselves stay in the documents
  // object.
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
  // Without a known canvas rectangle, Paste in Center behaves like a plain paste and keeps the
  // copied positions.
  if (action.id == actions::ActionId::PasteInCenter && area) {
    // The middle of the canvas is converted to stage units, and the clip moves by the distance
    // between the two centres: bounds from 100 to 300 have their centre at 200, so a view centred
    // on 500 moves the elements by 300.
    const core::Pt centre = doc::screen_to_stage(s.view, area->min, area->center());
    doc::move_elements(clip.elements, centre.x - (clip.bounds.x0 + clip.bounds.x1) / 2,
                       centre.y - (clip.bounds.y0 + clip.bounds.y1) / 2);
  }
  add_elements_as_batch(ac.documents, ac.settings, actions::command_label(action), clip.elements);
}

// Works directly from the selection and leaves the stage clipboard untouched, so an earlier copy
// can still be pasted afterwards.
void duplicate(ActionContext& ac, actions::MenuCommand) {
  auto [elements, painted] = stage_copies(ac.documents.active_doc());
  if (elements.empty() && painted > 0) {
    notice(ac.settings, notices::NoticeLevel::Warn, painted_not_copied);
    return;
  }
  // Moving the copies before they are added keeps the offset inside the same undo step.
  doc::move_elements(elements, duplicate_offset, duplicate_offset);
  add_elements_as_batch(ac.documents, ac.settings, "Duplicate", elements);
}

}  // namespace handlers

// Paste and duplicate both end here. Without an open document or an active layer nothing is added;
// after a successful add the new elements become the selection, ready to be moved or edited.
void add_elements_as_batch(Documents& documents, Settings& settings, std::string label,
                           const core::ElementList& elements) {
  if (documents.docs.empty()) return;
  const doc::DocSession& target = documents.active_doc();
  if (!target.active_layer_id) return;
  std::vector<core::Element> added;
  added.reserve(elements.size());
  // Each element is copied by value, so the commands own their data and share nothing with the
  // list passed in.
  for (const auto& e : elements) added.push_back(*e);
  std::vector<core::Command> adds;
  adds.reserve(added.size());
  prefs::element_add_commands(std::move(added), target.edit_context, *target.active_layer_id,
                              target.current_frame, adds);
  core::Command batch{core::Command::Batch{std::move(label), std::move(adds)}};
  if (!apply_ui_command(documents, settings, std::move(batch))) return;
  doc::DocSession& s = documents.active_doc_mut();
  // The new ids are worked out from the document's next id as it stands after the batch, so this
  // must not run before the batch has been applied.
  s.selection = doc::last_created_ids(s.history.document().next_id, elements.size());
  // A selected node belonged to the earlier selection and would not match the new one.
  s.node_selection.reset();
}

}  // namespace kinu::app
