// The marquee's selection.
#include "gestures/marquee.hpp"

#include <algorithm>

#include "doc/refusals.hpp"
#include "eval.hpp"
#include "prefs/collections.hpp"
#include "tools/canvas_geometry.hpp"

namespace kinu::app::gestures {

namespace {

bool id_listed(const std::vector<core::ElementId>& ids, core::ElementId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The keyframe a part cut may change: on a drawable vector layer, the key at the frame itself,
// or one without a tween that holds there.
bool part_cut_allowed(const doc::DocSession& s, const core::Layer& layer) {
  if (layer.kind != core::LayerKind::Normal || doc::layer_draw_refusal(s)) return false;
  const auto key = layer.keyframe_at(s.current_frame);
  return key && (key->frame == s.current_frame || !key->key->tween);
}

}  // namespace

bool marquee_select(doc::DocSession& s, core::Pt from, core::Pt to, bool additive) {
  // The earlier cut has to be undone first, because the new cut and the pick below both read the
  // document. The context is put right only if cancelling really took a step back.
  if (s.tentative_ids) {
    s.tentative_ids.reset();
    if (s.history.cancel_tentative()) s.fix_context();
  }
  // The drag may run in any direction; the corners are sorted so that `lo` holds the smaller
  // coordinates.
  const core::Pt lo{std::min(from.x, to.x), std::min(from.y, to.y)};
  const core::Pt hi{std::max(from.x, to.x), std::max(from.y, to.y)};

  std::vector<core::ElementId> parts;
  std::vector<core::ElementId> remainders;
  const core::Layer* active = s.active_layer();
  if (active != nullptr && part_cut_allowed(s, *active)) {
    const core::LayerId layer = active->id;
    // Indexed before the cut, as the comparison that finds the remainders needs the elements as
    // they were.
    const tools::ElementIndex before =
        prefs::index_elements_by_id(active->keyframe_at(s.current_frame)->key->elements);
    auto cut = s.apply_tentative(
        core::Command::SelectPart{s.edit_context, layer, s.current_frame, lo, hi});
    // A refused cut is not an error: `parts` and `remainders` stay empty and the marquee selects
    // whole elements only.
    if (cut) {
      parts = tools::created_element_ids(cut->created);
      // The layer is fetched again because the cut has changed the document `active` was read
      // from.
      const core::Layer* after = s.active_layer();
      const auto key = after ? after->keyframe_at(s.current_frame) : std::nullopt;
      // Elements the cut changed that are not parts themselves: what is left of the cut shapes.
      // They are kept out of the selection below even when the pick returns them.
      if (key) remainders = tools::changed_element_ids(key->key->elements, parts, before);
    }
  }

  const core::Document& doc = s.history.document();
  const std::vector<core::ItemOwner> picked =
      core::pick_in_rect(doc, s.edit_context, s.current_frame, core::Rect{lo.x, lo.y, hi.x, hi.y});
  std::vector<core::ElementId> fresh;
  bool skipped = false;
  for (const core::ItemOwner& owner : picked) {
    if (!s.active_layer_id || owner.layer != *s.active_layer_id) {
      skipped = true;
      continue;
    }
    // Parts are left out here too, since they are appended after the loop and would otherwise be
    // listed before the picked elements.
    if (!id_listed(remainders, owner.element) && !id_listed(parts, owner.element))
      fresh.push_back(owner.element);
  }
  fresh.insert(fresh.end(), parts.begin(), parts.end());
  if (!additive) s.selection.clear();
  for (const core::ElementId id : fresh) {
    if (!id_listed(s.selection, id)) s.selection.push_back(id);
  }
  // Records the full selection, including ids kept by `additive`, and only when the cut made
  // parts.
  if (!parts.empty()) s.tentative_ids = s.selection;
  return skipped;
}

}  // namespace kinu::app::gestures
