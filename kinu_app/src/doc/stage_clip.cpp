// The stage clipboard's session queries: shown copies, bounds, moves and the adding batch.
#include "doc/stage_clip.hpp"

#include <algorithm>
#include <memory>
#include <variant>

#include "align.hpp"
#include "path.hpp"

namespace kinu::app::doc {

namespace {

bool is_selected(const DocSession& session, core::ElementId id) {
  return std::find(session.selection.begin(), session.selection.end(), id) !=
         session.selection.end();
}

}  // namespace

bool holds_instance_or_bitmap(const core::ElementList& elements) {
  return std::any_of(elements.begin(), elements.end(), [](const core::SharedElement& e) {
    return std::holds_alternative<core::SymbolInstance>(e->type) ||
           std::holds_alternative<core::BitmapElement>(e->type);
  });
}

std::optional<core::Rect> active_selection_bounds(const DocSession& session) {
  // Checked first because the active layer is dereferenced below; an empty selection also skips
  // the alignment query.
  if (!session.active_layer_id || session.selection.empty()) return std::nullopt;
  std::optional<core::Rect> box;
  for (const auto& [id, r] : core::align_items(session.history.document(), session.edit_context,
                                               *session.active_layer_id, session.current_frame)) {
    if (!is_selected(session, id)) continue;
    // The first selected box seeds the union, so the origin is not pulled in: (10,10)-(20,20) and
    // (15,5)-(30,12) give (10,5)-(30,20).
    if (!box) {
      box = r;
      continue;
    }
    box->x0 = std::min(box->x0, r.x0);
    box->y0 = std::min(box->y0, r.y0);
    box->x1 = std::max(box->x1, r.x1);
    box->y1 = std::max(box->y1, r.y1);
  }
  return box;
}

void move_elements(core::ElementList& elements, double dx, double dy) {
  core::Affine move;
  move.tx = dx;
  move.ty = dy;
  for (auto& slot : elements) {
    // Raw elements are skipped before mutable access is requested, so their slots stay untouched.
    if (std::holds_alternative<core::Raw>(slot->type)) continue;
    core::Element& e = core::shared_element_mut(slot);
    if (auto* path = std::get_if<core::VectorPath>(&e.type)) {
      // A path is rewritten by the translation matrix, while the branches below only shift the
      // placement's x and y and leave its other fields alone.
      core::transform(*path, move);
    } else if (auto* inst = std::get_if<core::SymbolInstance>(&e.type)) {
      inst->xform.x += dx;
      inst->xform.y += dy;
    } else if (auto* bmp = std::get_if<core::BitmapElement>(&e.type)) {
      bmp->xform.x += dx;
      bmp->xform.y += dy;
    }
  }
}

std::vector<core::ElementId> last_created_ids(std::uint64_t next_id, std::size_t count) {
  std::vector<core::ElementId> ids;
  // The counter is unsigned, so next_id 3 with count 5 would wrap in the subtraction below instead
  // of going negative.
  if (next_id < count) return ids;
  ids.reserve(count);
  // A next_id of 12 with count 3 yields 9, 10, 11; this needs the counted objects to be the last
  // that took ids, one after another.
  for (std::uint64_t id = next_id - count; id < next_id; ++id) ids.push_back(core::ElementId{id});
  return ids;
}

std::string stage_copy_notice(bool cut, std::size_t count, bool painted_left_out) {
  std::string text = (cut ? "Cut " : "Copied ") + std::to_string(count) + " object(s)";
  if (painted_left_out) text += " (painted pixels were left out)";
  return text;
}

}  // namespace kinu::app::doc
