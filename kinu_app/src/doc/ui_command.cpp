// Edit targets, automatic keyframes and merge keys of commands from the interface.
#include "doc/ui_command.hpp"

#include <algorithm>
#include <iterator>
#include <span>
#include <type_traits>
#include <variant>

#include "doc/frame_actions.hpp"

namespace kinu::app::doc {
namespace {

// True when K is exactly one of Ks; with no Ks the fold gives false.
template <class K, class... Ks>
inline constexpr bool is_one_of = (std::is_same_v<K, Ks> || ...);

using C = core::Command;

// From the kind traits of the vocabulary: whose tl, layer and frame name where they edit
// content, and whose `ids` list names elements.
using core::has_edit_target;
using core::has_id_list;

// Each id is looked up once and the result is not looked up again: with 5 -> 12 and 12 -> 13 in
// the map, 5 becomes 12, not 13. Ids without an entry stay as they are.
void remap_id(core::ElementId& id, const ElementIdMap& map) {
  const auto it = map.find(id);
  if (it != map.end()) id = it->second;
}

void remap_element_ids(std::vector<core::ElementId>& ids, const ElementIdMap& map) {
  for (auto& id : ids) remap_id(id, map);
}

}  // namespace

// Works in mutual recursion with command_edit_target, so a nested batch counts by the one target
// it resolves to. Folder moves are skipped at any position, but a nested batch made only of them
// has no target and therefore counts as different. An empty span gives false.
bool batch_targets_differ(std::span<const core::Command> commands, const EditTarget& reference) {
  for (const auto& member : commands) {
    if (std::holds_alternative<C::SymbolSetFolder>(member.kind)) continue;
    const auto target = command_edit_target(member);
    if (!target || *target != reference) return true;
  }
  return false;
}

std::optional<EditTarget> command_edit_target(const core::Command& command) {
  if (const auto* batch = std::get_if<C::Batch>(&command.kind)) {
    // Leading folder moves belong to a new symbol and do not count.
    const auto first = std::find_if(
        batch->commands.begin(), batch->commands.end(),
        [](const core::Command& c) { return !std::holds_alternative<C::SymbolSetFolder>(c.kind); });
    // The batch is empty or holds nothing but folder moves, so there is no place it edits.
    if (first == batch->commands.end()) return std::nullopt;
    const auto target = command_edit_target(*first);
    if (!target ||
        batch_targets_differ(std::span(std::next(first), batch->commands.end()), *target))
      return std::nullopt;
    return target;
  }
  return std::visit(
      [](const auto& k) -> std::optional<EditTarget> {
        using K = std::remove_cvref_t<decltype(k)>;
        // The choice has to be made at compile time, because kinds without an edit target need not
        // have the tl, layer and frame members read here.
        if constexpr (has_edit_target<K>) {
          return EditTarget{k.tl, k.layer, k.frame};
        } else {
          return std::nullopt;
        }
      },
      command.kind);
}

// Changes the command in place. Kinds that match none of the branches are left untouched, so a new
// kind that names elements outside an `ids` list needs a branch of its own here, or it keeps
// pointing at the old elements.
void remap_command_elements(core::Command& command, const ElementIdMap& ids) {
  if (ids.empty()) return;
  std::visit(
      [&](auto& k) {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (has_id_list<K>) {
          remap_element_ids(k.ids, ids);
        } else if constexpr (std::is_same_v<K, C::ElementReplace>) {
          core::ElementId id = k.element.id();
          remap_id(id, ids);
          k.element.set_id(id);
        } else if constexpr (is_one_of<K, C::PathEditNode, C::PathInsertNode, C::PathDeleteNode>) {
          remap_id(k.element, ids);
        } else if constexpr (std::is_same_v<K, C::InstanceSet>) {
          remap_id(k.id, ids);
        } else if constexpr (std::is_same_v<K, C::Batch>) {
          // Members can be batches themselves, so the rewrite descends to every depth.
          for (auto& member : k.commands) remap_command_elements(member, ids);
        }
      },
      command.kind);
}

// Each early return hands the command back unwrapped and without a record, so a caller can tell
// from auto_keyframe whether a keyframe is added. The document is only read here; the insertion
// takes place when the returned batch is applied.
PreparedCommand prepare_auto_keyframe(const core::Document& doc, core::Command command,
                                      bool enabled) {
  const auto target = enabled ? command_edit_target(command) : std::nullopt;
  if (!target) return {std::move(command), std::nullopt};
  const auto layers = doc.timeline(target->tl);
  if (!layers) return {std::move(command), std::nullopt};
  const auto found = core::find_layer(**layers, target->layer);
  if (!found) return {std::move(command), std::nullopt};
  const core::Layer* layer = *found;
  const auto held = layer->keyframe_at(target->frame);
  // With a key at 10 in a layer of length 30, an edit at frame 15 is wrapped. An edit at frame 10
  // is not, since that frame has its own key, and neither is one at frame 30, which lies past the
  // layer's end.
  const bool wrap = held && held->frame != target->frame && target->frame < layer->length &&
                    layer_has_frames(*layer);
  if (!wrap) return {std::move(command), std::nullopt};

  // "timeline.insert_keyframe" gives the copies consecutive ids from the document's next id, in
  // the held keyframe's element order.
  AutoKeyframe record{target->frame, element_id_remap(held->key->elements, doc.next_id)};

  // Taken from the edit before it is moved into the batch, so the batch carries the name of the
  // user's change and not that of the keyframe insertion.
  std::string label = command.label();
  remap_command_elements(command, record.ids);
  C::Batch batch{std::move(label), {}};
  // The insertion must come first: the edit after it already names the copies, which do not exist
  // until this command has run.
  batch.commands.push_back(C::InsertKeyframe{target->tl, {target->layer}, target->frame, false});
  batch.commands.push_back(std::move(command));
  return {core::Command{std::move(batch)}, std::move(record)};
}

namespace {

// Exact: a NaN anywhere counts as a difference.
bool same_node(const core::PathNode& a, const core::PathNode& b) {
  return a.p.x == b.p.x && a.p.y == b.p.y && a.hi.x == b.hi.x && a.hi.y == b.hi.y &&
         a.ho.x == b.ho.x && a.ho.y == b.ho.y && a.w == b.w;
}

// The shape of the path is compared before its nodes: the number of contours, then each contour's
// closed flag and node count. The equal counts are also what makes indexing `b` with the indices
// of `a` valid.
bool same_points(const core::VectorPath& a, const core::VectorPath& b) {
  if (a.contours.size() != b.contours.size()) return false;
  for (std::size_t c = 0; c < a.contours.size(); ++c) {
    const auto& ca = a.contours[c];
    const auto& cb = b.contours[c];
    if (ca.closed != cb.closed || ca.nodes.size() != cb.nodes.size()) return false;
    for (std::size_t n = 0; n < ca.nodes.size(); ++n) {
      if (!same_node(ca.nodes[n], cb.nodes[n])) return false;
    }
  }
  return true;
}

}  // namespace

// Compares the element stored in the layer with the one the session shows at the same frame. A
// refusal needs both to be paths with differing points; a missing layer, an element not found on
// either side or another element type gives none.
std::optional<std::string> node_edit_refusal(const DocSession& session, core::ElementId element,
                                             bool auto_keyframe) {
  if (!auto_keyframe) return std::nullopt;
  const core::Layer* layer = session.active_layer();
  if (layer == nullptr) return std::nullopt;
  const core::Element* stored = layer->element_at(session.current_frame, element);
  if (stored == nullptr) return std::nullopt;
  const auto* stored_path = std::get_if<core::VectorPath>(&stored->type);
  if (stored_path == nullptr) return std::nullopt;
  for (const auto& shown : session.current_keyframe()) {
    if (shown->id() != element) continue;
    const auto* shown_path = std::get_if<core::VectorPath>(&shown->type);
    // Equal points mean that what the user sees is what an edit would change, so the edit may go
    // on.
    if (shown_path == nullptr || same_points(*stored_path, *shown_path)) return std::nullopt;
    return std::string(node_edit_refused_text);
  }
  return std::nullopt;
}

// Batches are not opened, so a node edit that prepare_auto_keyframe has wrapped gives none. The
// element has to be asked for before the wrapping.
std::optional<core::ElementId> node_edit_element(const core::Command& command) {
  return std::visit(
      [](const auto& k) -> std::optional<core::ElementId> {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (is_one_of<K, C::PathEditNode, C::PathInsertNode, C::PathDeleteNode>) {
          return k.element;
        } else {
          return std::nullopt;
        }
      },
      command.kind);
}

std::string auto_keyframe_notice(std::uint32_t frame) {
  // The sum is made in 64 bits so that the highest frame, 4294967295, reads as 4294967296 instead
  // of wrapping to 0.
  return "Auto-Keyframe: frame " + std::to_string(frame + std::uint64_t{1}) +
         " is now a keyframe, so the frames before it keep their pose.";
}

bool outcome_message_hidden(const core::Command& command) {
  return std::holds_alternative<C::RasterStroke>(command.kind) ||
         std::holds_alternative<C::PathInsertNode>(command.kind);
}

// The list is taken by value, so sorting leaves the caller's order alone. An empty list gives an
// empty string.
std::string merge_ids_text(std::vector<core::ElementId> ids) {
  std::sort(ids.begin(), ids.end());
  // std::unique removes only neighbouring repeats, so it relies on the sort above.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::string out;
  for (auto id : ids) {
    out += '_';
    out += std::to_string(id.value);
  }
  return out;
}

// With base 100 and element ids 7, 9, 7 the map is 7 -> 102 and 9 -> 101. A repeated id still uses
// up a number, which keeps later elements in step with their position.
ElementIdMap element_id_remap(const core::ElementList& elements, std::uint64_t base) {
  ElementIdMap ids;
  for (std::size_t i = 0; i < elements.size(); ++i)
    ids.insert_or_assign(elements[i]->id(), core::ElementId{base + i});
  return ids;
}

}  // namespace kinu::app::doc
