// The bounds of a frame's content for the view's fits.
#include "doc/view_fit.hpp"

#include <algorithm>
#include <cmath>

#include "eval.hpp"

namespace kinu::app::doc {
namespace {

// Checked for each item before the union, because one infinite edge would stretch the whole box
// without limit.
bool finite(const core::Rect& r) {
  return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

}  // namespace

// Evaluates the scene at the current frame and grows one box over its items. Items without bounds
// are skipped, and a frame that leaves no usable item gives none instead of an empty box at the
// origin.
std::optional<core::Rect> frame_content_bounds(const DocSession& session) {
  const core::Document& doc = session.history.document();
  const core::EvalScene scene =
      core::evaluate(doc, session.edit_context, session.current_frame, {});
  std::optional<core::Rect> all;
  for (const core::EvalItem& item : scene.items) {
    const std::optional<core::Rect> b = core::element_bounds(doc, item);
    if (!b || !finite(*b)) continue;
    if (!all) {
      all = *b;
      continue;
    }
    all = core::Rect{std::min(all->x0, b->x0), std::min(all->y0, b->y0), std::max(all->x1, b->x1),
                     std::max(all->y1, b->y1)};
  }
  return all;
}

// All four corners are mapped because a rotation can put any of them at an extreme: a quarter turn
// that takes (x, y) to (-y, x) maps (0, 0)–(4, 2) to (-2, 0)–(0, 4).
core::Rect mapped_box(const core::Affine& m, core::Rect r) {
  const core::Pt corners[] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
  // Starts inside out so that the first finite corner replaces all four edges.
  core::Rect box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const core::Pt c : corners) {
    const core::Pt p = m.apply(c);
    box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
           std::max(box.y1, p.y)};
  }
  return box;
}

}  // namespace kinu::app::doc
