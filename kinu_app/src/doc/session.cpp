// The document session: every change of an open document, its context repair and its journal.
#include "doc/session.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <variant>

#include "archive/fs.hpp"
#include "command_json.hpp"
#include "doc/frame_actions.hpp"
#include "doc/selection.hpp"
#include "eval.hpp"
#include "path.hpp"

#ifdef _WIN32
#include <process.h>
// Carries the edits of an open document through its undo history, then repairs the session's
// context and journals the outcome. apply_command and apply_merged_edit share apply_through, which
// settles an unrelated pending merge, applies the command, notes moved shapes for a later merge
// and runs fix_context. Undo and redo throw the pending merge away, while settle_pending_merge and
// cancel_tentative_if_deselected compare the pending state with the current selection. These paths
// share the history, the edit context, the active layer, the current frame and the selections.
#define KINU_GETPID _getpid
#else
#include <unistd.h>
#define KINU_GETPID getpid
#endif

namespace kinu::app::doc {

namespace json = core::json;
using core::Command;
using core::ElementId;
using core::Layer;
using core::LayerId;
using core::LayerKind;
using core::LayerList;

namespace {

// Frames past the end of the timeline the user may still stand on.
constexpr std::uint32_t frames_past_end = 9999;

// One counter for the whole process, so two sessions made within the same clock tick still get
// different ids.
std::atomic<std::uint64_t> session_counter{0};

std::string new_session_id() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  std::string id = std::to_string(static_cast<long long>(KINU_GETPID()));
  id += '-';
  id += std::to_string(ns < 0 ? 0 : ns);  // a clock before 1970 counts as 0
  id += '-';
  id += std::to_string(session_counter.fetch_add(1));
  return id;
}

// A vector path with exactly one of a stroke and a fill: the shapes that merge with what lies under
// them.
bool is_plain_shape(const core::Element* e) {
  if (e == nullptr) return false;
  const auto* p = std::get_if<core::VectorPath>(&e->type);
  return p != nullptr && p->stroke.has_value() != p->fill.has_value();
}

bool contains(const std::vector<ElementId>& ids, ElementId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Order does not matter, and an empty `wanted` gives true, so callers for whom that matters test
// for emptiness themselves.
bool contains_all(const std::vector<ElementId>& ids, const std::vector<ElementId>& wanted) {
  return std::all_of(wanted.begin(), wanted.end(), [&](ElementId id) { return contains(ids, id); });
}

// The elements the layer shows at `frame`, tween applied; empty without a key there.
core::ElementList shown_at(const Layer& layer, std::uint32_t frame) {
  const auto key = layer.keyframe_at(frame);
  if (!key) return {};
  // The key found may begin before `frame`; both numbers are passed so that a tween can be
  // evaluated between keys.
  return core::keyframe_elements_at(layer, key->frame, *key->key, frame).elements;
}

json::Value label_payload(const std::optional<std::string>& label) {
  json::Value payload{json::Value::Object{}};
  // A missing label is written as null, so the entry has the "label" field either way.
  payload.insert("label", label ? json::Value(*label) : json::Value(nullptr));
  return payload;
}

}  // namespace

const Layer* layer_by_id(const LayerList& layers, LayerId id) {
  for (const auto& l : layers) {
    if (l->id == id) return l.get();
  }
  return nullptr;
}

std::optional<SelectionIntent> command_selection_after(const Command& command) {
  if (const auto* t = std::get_if<Command::ElementTransform>(&command.kind)) {
    return SelectionIntent{t->tl, t->ids, t->layer, t->frame};
  }
  if (const auto* b = std::get_if<Command::Batch>(&command.kind)) {
    // The last transform in a batch decides, and nested batches are searched the same way. Other
    // commands give no intent, so they leave no merge pending.
    for (auto it = b->commands.rbegin(); it != b->commands.rend(); ++it) {
      if (auto found = command_selection_after(*it)) return found;
    }
  }
  return std::nullopt;
}

std::vector<core::SymbolKind> edit_path_symbol_kinds(const std::vector<EditPathEntry>& path,
                                                     const core::Document& doc) {
  std::vector<core::SymbolKind> kinds;
  for (const EditPathEntry& entry : path) {
    // Entries for the main timeline add no kind, so the result can be shorter than the path.
    if (entry.timeline.is_root()) continue;
    const auto symbol = doc.symbol(*entry.timeline.symbol);
    // A symbol the document no longer holds counts as Graphic, which keeps one kind for each
    // symbol entry.
    kinds.push_back(symbol ? (*symbol)->kind : core::SymbolKind::Graphic);
  }
  return kinds;
}

std::string timeline_debug_text(core::TimelineRef tl) {
  if (tl.is_root()) return "Root";
  return "Symbol(SymbolId(" + std::to_string(tl.symbol->value) + "))";
}

DocSession::DocSession(core::Document document, std::optional<std::filesystem::path> path)
    : history(std::move(document)),
      session_id(new_session_id()),
      file_path(std::move(path)),
      last_autosave(std::chrono::steady_clock::now()) {
  // Picks the first layer that layer_has_frames accepts. If there is none the active layer stays
  // unset until fix_context falls back to the front layer.
  for (const auto& l : history.document().root.layers) {
    if (layer_has_frames(*l)) {
      active_layer_id = l->id;
      break;
    }
  }
}

template <class AddKeys, class Apply>
core::ApplyResult DocSession::apply_through(Command command, AddKeys&& add_keys, Apply&& apply) {
  // The payload is built before the command is applied, because applying moves the command away.
  // Without a recording the JSON work is skipped.
  const bool rec = recording();
  json::Value payload;
  if (rec) {
    payload = cmd_payload(command);
    add_keys(payload);
  }
  // A pending merge goes in through history.apply_into_last, so it has to run before this command
  // becomes the last entry itself.
  flush_merge_unless_continued(command);
  const auto intent = command_selection_after(command);
  auto result = apply(std::move(command));
  // Only a command that succeeded can leave a merge pending. The context repair runs after a
  // failure as well.
  if (result) apply_selection_intent(intent);
  fix_context();
  // Journalled after the repair, so the entry describes the context the user is left with.
  if (rec) journal_result(std::move(payload), result);
  return result;
}

core::ApplyResult DocSession::apply_command(Command command) {
  return apply_through(
      std::move(command), [](json::Value&) {},
      [this](Command c) { return history.apply(std::move(c)); });
}

core::ApplyResult DocSession::apply_merged_edit(Command command, const std::string& key,
                                                double now) {
  return apply_through(
      std::move(command),
      [&](json::Value& payload) {
        payload.insert("merge_key", key);
        // JSON has no infinity or NaN, so such a time is written as null.
        payload.insert("merge_t", std::isfinite(now) ? json::Value(now) : json::Value(nullptr));
      },
      [&](Command c) { return history.apply_merged(std::move(c), key, now); });
}

// A tentative edit is not journalled and sets up no merge, but a pending merge it does not
// continue is still flushed before it.
core::ApplyResult DocSession::apply_tentative(Command command) {
  flush_merge_unless_continued(command);
  auto result = history.apply_tentative(std::move(command));
  fix_context();
  return result;
}

std::optional<std::string> DocSession::step(bool forward) {
  pending_merge.reset();  // discarded unapplied: the moved shapes stay as they were
  auto label = forward ? history.redo() : history.undo();
  // The step can take away the active layer, the edited symbol or selected elements, so the
  // context is repaired before the entry is written.
  fix_context();
  if (recording()) journal(forward ? "redo" : "undo", label_payload(label), json::Value(nullptr));
  return label;
}

std::optional<std::string> DocSession::undo() { return step(false); }

std::optional<std::string> DocSession::redo() { return step(true); }

void DocSession::flush_merge_unless_continued(const Command& command) {
  if (!pending_merge) return;
  const auto intent = command_selection_after(command);
  // The command continues the merge if it transforms at least the pending elements on the same
  // layer and timeline. With 1 and 2 pending, moving 1, 2 and 3 continues it, while moving only 1
  // flushes it. The frame is not compared.
  const bool continues = intent && intent->tl == pending_merge->tl &&
                         intent->layer == pending_merge->layer &&
                         contains_all(intent->ids, pending_merge->ids);
  if (!continues) flush_pending_merge();  // the error shows only in the journal
}

void DocSession::apply_selection_intent(const std::optional<SelectionIntent>& intent) {
  if (!intent || intent->ids.empty()) return;
  const auto layers = history.document().timeline(intent->tl);
  if (!layers) return;
  const Layer* layer = layer_by_id(**layers, intent->layer);
  if (layer == nullptr) return;
  // Elements that are gone or are not plain shapes are left out. If none remains, pending_merge is
  // not touched; otherwise the new one replaces it.
  std::vector<ElementId> kept = session_entries_collect(intent->ids, [&](ElementId id) {
    return is_plain_shape(layer->element_at(intent->frame, id));
  });
  if (!kept.empty())
    pending_merge = PendingMerge{intent->tl, std::move(kept), intent->layer, intent->frame};
}

std::optional<core::CoreError> DocSession::flush_pending_merge() {
  if (!pending_merge) return std::nullopt;
  PendingMerge pm = std::move(*pending_merge);
  pending_merge.reset();
  // A merge leaves no selection intent, and with the merge taken out nothing is flushed first.
  auto result = apply_through(
      Command::MergeDown{pm.tl, pm.layer, pm.frame, std::move(pm.ids)},
      [](json::Value& payload) { payload.insert("into_last", true); },
      [this](Command c) { return history.apply_into_last(std::move(c)); });
  // The merge has already been removed from pending_merge, so a refused one is reported once and
  // not tried again.
  if (!result) return std::move(result.error());
  return std::nullopt;
}

std::optional<core::CoreError> DocSession::settle_pending_merge() {
  if (!pending_merge) return std::nullopt;
  const PendingMerge& pm = *pending_merge;
  // The merge stays pending only while the user is still at the same timeline, layer and key with
  // the moved shapes selected; otherwise it is applied now.
  bool keep = pm.tl == edit_context && active_layer_id == pm.layer;
  if (keep) {
    const Layer* layer = layer_by_id(current_timeline(), pm.layer);
    const auto at_merge = layer ? layer->keyframe_at(pm.frame) : std::nullopt;
    const auto at_current = layer ? layer->keyframe_at(current_frame) : std::nullopt;
    // Moving within the span of one key keeps the merge. If a key starts at frame 10 and the next
    // at 20, going from 12 to 15 keeps it and going to 20 applies it.
    keep = at_merge && at_current && at_merge->frame == at_current->frame;
  }
  // Further elements may be selected as well; losing one of the moved shapes is enough to apply
  // the merge.
  if (keep && !pm.ids.empty()) keep = !selection.empty() && contains_all(selection, pm.ids);
  if (keep) return std::nullopt;
  return flush_pending_merge();
}

void DocSession::cancel_tentative_if_deselected() {
  if (!tentative_ids) return;
  // If the revision has moved on, the tentative edit is no longer the latest state, so the ids are
  // forgotten and nothing is cancelled.
  if (!history.has_tentative() || history.revision() != history.tentative_revision()) {
    tentative_ids.reset();
    return;
  }
  // Equal size and containment together mean the same set in whatever order, provided the ids do
  // not repeat.
  if (selection.size() == tentative_ids->size() && contains_all(selection, *tentative_ids)) return;
  tentative_ids.reset();
  if (history.cancel_tentative()) fix_context();
}

void DocSession::fix_context() {
  const core::Document& doc = history.document();
  // The repairs run from the outside in: the timeline depends on the edit context, the active
  // layer on the timeline, and the selected elements on layer and frame. Changing the order would
  // check ids against a stale place.
  if (edit_context.symbol && !doc.symbol(*edit_context.symbol)) {
    edit_context = core::TimelineRef::root();
    edit_path.clear();
  }
  const LayerList& layers = current_timeline();
  // Starting at 1 keeps length - 1 from wrapping when no layer counts. Audio layers do not extend
  // the range: with a longest other layer of 100 frames, index 10099 is kept and 10100 goes back
  // to 99.
  std::uint32_t length = 1;
  for (const auto& l : layers) {
    if (l->kind != LayerKind::Audio) length = std::max(length, l->length);
  }
  if (!active_layer_id || layer_by_id(layers, *active_layer_id) == nullptr) {
    active_layer_id.reset();
    // The replacement prefers a layer that layer_has_frames accepts; the front layer is taken only
    // when there is none, and an empty timeline leaves no active layer.
    for (const auto& l : layers) {
      if (layer_has_frames(*l)) {
        active_layer_id = l->id;
        break;
      }
    }
    if (!active_layer_id && !layers.empty()) active_layer_id = layers.front()->id;
  }
  // Lengths stay below the frame limit, so the sum cannot overflow.
  if (current_frame > length + frames_past_end) current_frame = length - 1;

  const Layer* active = active_layer();
  const auto key = active ? active->keyframe_at(current_frame) : std::nullopt;
  // With no key at the frame this set stays empty, which clears the element selection.
  std::set<ElementId> present;
  if (key) {
    for (const auto& element : key->key->elements) present.insert(element->id());
  }
  retain_selected_elements(selection, present);
  if (node_selection) {
    const core::Element* e =
        key ? active->element_at(current_frame, node_selection->first) : nullptr;
    const auto* path = e ? std::get_if<core::VectorPath>(&e->type) : nullptr;
    // A node selection goes when its element is gone or its path lacks the node. An element that
    // is not a vector path has no nodes to check, so the selection stays.
    if (e == nullptr || (path != nullptr && !core::find_node(*path, node_selection->second)))
      node_selection.reset();
  }
  if (frame_selection) {
    // The list is moved into an optional because session_list_retain reports an empty outcome by
    // resetting it. The frame selection is dropped then, since it would cover no layer.
    std::optional<std::vector<LayerId>> kept = std::move(frame_selection->layers);
    session_list_retain(kept, layers);
    if (kept) {
      frame_selection->layers = std::move(*kept);
    } else {
      frame_selection.reset();
    }
  }
}

void DocSession::set_frame(std::uint32_t frame) {
  // Going to the frame already shown keeps the selected elements and node, but the frame range is
  // still checked below.
  if (frame != current_frame) {
    current_frame = frame;
    selection.clear();
    node_selection.reset();
  }
  hold_frame_selection_at(frame);
}

void DocSession::hold_frame_selection_at(std::uint32_t frame) {
  // The end is exclusive: a range with start 5 and end 8 covers 5 to 7, so frame 7 leaves it
  // alone, while frame 8 shrinks it to start 8 and end 9.
  if (!frame_selection || (frame >= frame_selection->start && frame < frame_selection->end)) return;
  frame_selection->start = frame;
  frame_selection->end = frame + 1;
  const auto& ls = frame_selection->layers;
  if (ls.empty()) {
    range_anchor.reset();
  } else {
    const bool active_among =
        active_layer_id && std::find(ls.begin(), ls.end(), *active_layer_id) != ls.end();
    // The anchor prefers the active layer if the selection includes it, and otherwise takes the
    // first selected layer.
    range_anchor = std::pair{active_among ? *active_layer_id : ls.front(), frame};
  }
}

// Falls back to the main timeline if the edited symbol cannot be found. The reference leads into
// the history's document, so do not hold it across an edit.
const LayerList& DocSession::current_timeline() const {
  const core::Document& doc = history.document();
  if (edit_context.symbol) {
    if (auto layers = doc.timeline(edit_context)) return **layers;
  }
  return doc.root.layers;
}

const Layer* DocSession::active_layer() const {
  return active_layer_id ? layer_by_id(current_timeline(), *active_layer_id) : nullptr;
}

core::ElementList DocSession::current_keyframe() const {
  const Layer* layer = active_layer();
  return layer ? shown_at(*layer, current_frame) : core::ElementList{};
}

std::vector<LayerId> DocSession::selected_layers() const {
  // A frame selection takes precedence over the active layer, which may lie outside it.
  if (frame_selection && !frame_selection->layers.empty()) return frame_selection->layers;
  if (const Layer* l = active_layer()) return {l->id};
  return {};
}

std::optional<EditTransform> DocSession::edit_transform() const {
  if (edit_path.empty() || !edit_path.back().in_place) return std::nullopt;
  // Finds the start of the unbroken run of in-place entries at the end of the path. With the flags
  // no, yes, yes only the last two count, since what lies outside the run is not shown around
  // them.
  auto first = edit_path.end();
  while (first != edit_path.begin() && std::prev(first)->in_place) --first;
  EditTransform out;
  out.from_main_timeline = first->timeline.is_root();
  for (auto it = first; it != edit_path.end(); ++it) {
    const auto placed = core::instance_placement(history.document(), it->timeline, it->layer,
                                                 it->frame, it->instance);
    // One placement that cannot be found voids the whole result, because the matrices after it
    // would be wrong.
    if (!placed) return std::nullopt;
    // Each entry is stored with the matrix of its surroundings, before its own placement is
    // included; to_stage covers the whole run once the loop ends.
    out.entries.emplace_back(*it, out.to_stage);
    out.to_stage = core::affine_then(placed->xform, out.to_stage);  // the outer matrix applies last
  }
  return out;
}

std::string DocSession::display_name() const {
  if (file_path && file_path->has_filename()) return io::display_text(file_path->filename());
  return history.document().name;
}

std::string DocSession::title() const {
  std::string t = display_name();
  if (!history.is_saved()) t += " \u2022";
  return t;
}

std::string DocSession::title_star() const {
  std::string t = title();
  constexpr std::string_view dot = " \u2022";
  if (t.ends_with(dot)) t.replace(t.size() - dot.size(), dot.size(), "*");
  return t;
}

json::Value DocSession::cmd_payload(const Command& command) {
  json::Value payload{json::Value::Object{}};
  payload.insert("label", command.label());
  auto value = core::command_json_value(command);
  // A command that cannot be turned into JSON is written as null, so the entry still shows its
  // label.
  payload.insert("cmd", value ? std::move(*value) : json::Value(nullptr));
  return payload;
}

void DocSession::journal(std::string_view kind, json::Value payload,
                         const std::expected<json::Value, std::string>& result) {
  if (journal_sink == nullptr) return;
  // A payload that is not an object cannot take named fields and is recorded as it is.
  if (payload.kind() == json::Kind::object) {
    payload.insert("doc", session_id);
    if (!result) {
      payload.insert("ok", false);
      payload.insert("error", result.error());
    } else {
      payload.insert("ok", true);
      if (!result->is_null()) payload.insert("outcome", *result);
    }
    // The fingerprint and step counts are read now, so callers must journal after the change for
    // them to describe its outcome.
    payload.insert("fp", history.document().fingerprint());
    payload.insert("undo_len", static_cast<std::uint64_t>(history.undo_steps().size()));
    payload.insert("redo_len", static_cast<std::uint64_t>(history.redo_steps().size()));
    // The position is the one after the context repair. Its frame counts from 1, widened to 64
    // bits first so that the addition cannot wrap.
    json::Value where{json::Value::Object{}};
    where.insert("tl", timeline_debug_text(edit_context));
    where.insert("frame", static_cast<std::uint64_t>(current_frame) + 1);
    where.insert("layer",
                 active_layer_id ? json::Value(active_layer_id->value) : json::Value(nullptr));
    payload.insert("where", std::move(where));
  }
  journal_sink->record(kind, std::move(payload));
}

void DocSession::journal_result(json::Value payload, const core::ApplyResult& result) {
  // Success passes on the outcome as JSON and failure the error's display text, which journal
  // turns into "outcome" or "error" beside the "ok" flag.
  if (result) {
    journal("cmd", std::move(payload), core::json_value(*result));
  } else {
    journal("cmd", std::move(payload), std::unexpected(result.error().display()));
  }
}

}  // namespace kinu::app::doc
