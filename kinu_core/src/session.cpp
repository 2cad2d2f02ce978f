// The document session: every change of an open document, its context repair and its journal.
#include "session.hpp"

#include "path.hpp"
#include "text.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <variant>

#ifdef _WIN32
#include <process.h>
// Keeps one open document's history in step with what surrounds it: the timeline being edited, the
// active layer, the current frame and the selections. Commands, undo and redo run through the
// history and then through fix_context, which drops references the change has made stale; if
// recording is on, the journal event follows, except for tentative edits. Moving plain shapes does
// not merge them at once: apply_selection_intent notes them in pending_merge. The note is later
// sent on by flush_pending_merge, when another command does not continue the move or
// settle_pending_merge finds the user elsewhere, or it is dropped by undo and redo.
#define KINU_GETPID _getpid
#else
#include <unistd.h>
#define KINU_GETPID getpid
#endif

namespace kinu::core {

namespace {

// Frames past the end of the timeline the user may still stand on.
constexpr std::uint32_t frames_past_end = 9999;

// Tells apart sessions created by one process within the same clock tick.
std::atomic<std::uint64_t> session_counter{0};

std::string new_session_id() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives 0, so no minus sign mixes with the separators. The whole id
  // reads like "4120-1700000000000000000-0": process, nanoseconds, counter.
  const auto ns = since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  std::string id = std::to_string(static_cast<long long>(KINU_GETPID()));
  id += '-';
  id += std::to_string(ns);
  id += '-';
  id += std::to_string(session_counter.fetch_add(1));
  return id;
}

bool is_drawable(const Layer& layer) { return layer.kind != LayerKind::Audio && layer.kind != LayerKind::Folder; }

// The returned pointer is borrowed from the list and must not outlive the layer there.
const Layer* layer_in(const LayerList& layers, LayerId id) {
  for (const auto& l : layers) {
    if (l->id == id) return l.get();
  }
  return nullptr;
}

// A vector path with exactly one of a stroke and a fill: the shapes that merge with what lies under them.
bool is_plain_shape(const Element* e) {
  if (e == nullptr) return false;
  const auto* p = std::get_if<VectorPath>(&e->type);
  // Comparing the two flags with != is an exclusive or: a path with both a stroke and a fill
  // fails, and so does one with neither.
  return p != nullptr && p->stroke.has_value() != p->fill.has_value();
}

bool contains(const std::vector<ElementId>& ids, ElementId id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Searches a batch from its end and descends into nested batches, so the last transform wins. A
// batch of transform A, transform B and some other command yields B, because commands without an
// intent are passed over.
std::optional<SelectionIntent> intent_of(const Command& command) {
  if (const auto* t = std::get_if<Command::ElementTransform>(&command.kind)) {
    return SelectionIntent{t->tl, t->ids, t->layer, t->frame};
  }
  if (const auto* b = std::get_if<Command::Batch>(&command.kind)) {
    for (auto it = b->commands.rbegin(); it != b->commands.rend(); ++it) {
      if (auto found = intent_of(*it)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<SelectionIntent> command_selection_after(const Command& command) { return intent_of(command); }

std::string path_display_text(const std::filesystem::path& path) {
  const auto u8 = path.u8string();
  return lossy_utf8(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()));
}

std::string merge_ids_text(std::vector<ElementId> ids) {
  std::sort(ids.begin(), ids.end());
  // std::unique removes only neighbouring repeats, so the sort must come first. It also makes the
  // text independent of selection order.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::string out;
  for (auto id : ids) {
    out += '_';
    out += std::to_string(id.value);
  }
  return out;
}

DocSession::DocSession(Document document, std::optional<std::filesystem::path> path)
    : history(std::move(document)),
      session_id(new_session_id()),
      file_path(std::move(path)),
      last_autosave(std::chrono::steady_clock::now()) {
  // Picks the first layer in list order that is neither audio nor a folder. With none, the active
  // layer stays unset until fix_context falls back to the first layer of the list.
  for (const auto& l : history.document().root.layers) {
    if (is_drawable(*l)) {
      active_layer_id = l->id;
      break;
    }
  }
}

ApplyResult DocSession::apply_command(Command command) {
  const bool rec = recording();
  // Taken before the flush and before the command is moved away. The flush writes its own event,
  // which therefore precedes this command's event.
  json::Value payload = rec ? journal_cmd_payload(command) : json::Value{};
  // A waiting merge has to reach the history before the new command does.
  flush_merge_unless_continued(command);
  const auto intent = command_selection_after(command);
  auto result = history.apply(std::move(command));
  // A refused command leaves no new merge waiting, but the context is still checked, and the
  // journal event comes last so that it shows the repaired context.
  if (result) apply_selection_intent(intent);
  fix_context();
  if (rec) journal_result(std::move(payload), result);
  return result;
}

ApplyResult DocSession::apply_merged_edit(Command command, const std::string& key, double now) {
  const bool rec = recording();
  json::Value payload;
  if (rec) {
    payload = journal_cmd_payload(command);
    payload.insert("merge_key", key);
    // JSON has no infinity or NaN, so such a time is written as null.
    payload.insert("merge_t", std::isfinite(now) ? json::Value(now) : json::Value(nullptr));
  }
  flush_merge_unless_continued(command);
  const auto intent = command_selection_after(command);
  auto result = history.apply_merged(std::move(command), key, now);
  if (result) apply_selection_intent(intent);
  fix_context();
  if (rec) journal_result(std::move(payload), result);
  return result;
}

ApplyResult DocSession::apply_tentative(Command command) {
  // A tentative edit can end a waiting merge but starts none, because its intent is not applied.
  flush_merge_unless_continued(command);
  auto result = history.apply_tentative(std::move(command));
  fix_context();
  return result;
}

std::optional<std::string> DocSession::undo() {
  // The merge is dropped, not flushed: a flush would send one more edit into the history just
  // before the undo.
  pending_merge.reset();
  auto label = history.undo();
  fix_context();
  if (recording()) {
    json::Value payload{json::Value::Object{}};
    // The event is written even when there was nothing to undo; its label is then null.
    payload.insert("label", label ? json::Value(*label) : json::Value(nullptr));
    journal("undo", std::move(payload), json::Value(nullptr));
  }
  return label;
}

std::optional<std::string> DocSession::redo() {
  // Dropped for redo as well, so that no merge noted before the redo is applied after it.
  pending_merge.reset();
  auto label = history.redo();
  fix_context();
  if (recording()) {
    json::Value payload{json::Value::Object{}};
    payload.insert("label", label ? json::Value(*label) : json::Value(nullptr));
    journal("redo", std::move(payload), json::Value(nullptr));
  }
  return label;
}

void DocSession::flush_merge_unless_continued(const Command& command) {
  if (!pending_merge) return;
  const auto intent = command_selection_after(command);
  bool continues = false;
  // A command continues the move if it transforms at least all the waiting shapes on the same
  // timeline and layer. With 4 and 5 waiting, a transform of 4, 5 and 6 continues and one of 4
  // alone flushes. The frame is not compared.
  if (intent && intent->tl == pending_merge->tl && intent->layer == pending_merge->layer) {
    continues = std::all_of(pending_merge->ids.begin(), pending_merge->ids.end(),
                            [&](ElementId id) { return contains(intent->ids, id); });
  }
  if (!continues) flush_pending_merge();  // the error shows only in the journal
}

// Must run after the command has succeeded, since it looks the elements up in the resulting
// document.
void DocSession::apply_selection_intent(const std::optional<SelectionIntent>& intent) {
  if (!intent || intent->ids.empty()) return;
  const auto layers = history.document().timeline(intent->tl);
  if (!layers) return;
  const Layer* layer = layer_in(**layers, intent->layer);
  if (layer == nullptr) return;
  std::vector<ElementId> kept;
  for (auto id : intent->ids) {
    if (is_plain_shape(layer->element_at(intent->frame, id))) kept.push_back(id);
  }
  // If none of the moved elements is a plain shape, an earlier waiting merge is left as it is.
  if (!kept.empty()) pending_merge = PendingMerge{intent->tl, std::move(kept), intent->layer, intent->frame};
}

std::optional<CoreError> DocSession::flush_pending_merge() {
  if (!pending_merge) return std::nullopt;
  PendingMerge pm = std::move(*pending_merge);
  // Cleared before the merge is applied, so a merge that fails is not tried again.
  pending_merge.reset();
  Command command = Command::MergeDown{pm.tl, pm.layer, pm.frame, std::move(pm.ids)};
  const bool rec = recording();
  json::Value payload;
  if (rec) {
    payload = journal_cmd_payload(command);
    // Marks the event as a deferred merge, as opposed to a merge command given directly.
    payload.insert("into_last", true);
  }
  auto result = history.apply_into_last(std::move(command));
  fix_context();
  if (rec) journal_result(std::move(payload), result);
  if (!result) return std::move(result.error());
  return std::nullopt;
}

std::optional<CoreError> DocSession::settle_pending_merge() {
  if (!pending_merge) return std::nullopt;
  const PendingMerge& pm = *pending_merge;
  // The merge keeps waiting only while its timeline is being edited, its layer is active, the
  // current frame resolves to the same keyframe and all its shapes are still selected. Further
  // selected elements do not matter.
  bool keep = pm.tl == edit_context && active_layer_id == pm.layer;
  if (keep) {
    const Layer* layer = layer_in(current_timeline(), pm.layer);
    const auto at_merge = layer ? layer->keyframe_at(pm.frame) : std::nullopt;
    const auto at_current = layer ? layer->keyframe_at(current_frame) : std::nullopt;
    // Keyframes are compared, not frames: if frames 10 and 14 both resolve to the keyframe at 10,
    // moving between them does not flush.
    keep = at_merge && at_current && at_merge->frame == at_current->frame;
  }
  if (keep && !pm.ids.empty()) {
    keep = !selection.empty() &&
           std::all_of(pm.ids.begin(), pm.ids.end(), [&](ElementId id) { return contains(selection, id); });
  }
  if (keep) return std::nullopt;
  return flush_pending_merge();
}

void DocSession::cancel_tentative_if_deselected() {
  if (!tentative_ids) return;
  // Once the revision has moved on, the tentative edit is no longer the latest change. Only the
  // remembered ids are then forgotten and the history stays untouched.
  if (!history.has_tentative() || history.revision() != history.tentative_revision()) {
    tentative_ids.reset();
    return;
  }
  const auto& ids = *tentative_ids;
  // Equal sizes plus every id found means the same elements in any order, given that neither list
  // repeats an id.
  const bool same = selection.size() == ids.size() &&
                    std::all_of(ids.begin(), ids.end(), [&](ElementId id) { return contains(selection, id); });
  if (same) return;
  tentative_ids.reset();
  if (history.cancel_tentative()) fix_context();
}

// Each repair relies on the one before it: the timeline decides the layers, the layers decide the
// active layer and the frame limit, and those two decide which elements can stay selected. The
// order must therefore be kept.
void DocSession::fix_context() {
  const Document& doc = history.document();
  // When the edited symbol is gone, editing returns to the root timeline, and the path that led
  // into the symbol goes too.
  if (edit_context.symbol && !doc.symbol(*edit_context.symbol)) {
    edit_context = TimelineRef::root();
    edit_path.clear();
  }
  const LayerList& layers = current_timeline();
  // Starts at 1 so that length - 1 below cannot wrap around, even with no layers. Audio layers do
  // not extend the timeline.
  std::uint32_t length = 1;
  for (const auto& l : layers) {
    if (l->kind != LayerKind::Audio) length = std::max(length, l->length);
  }
  if (!active_layer_id || layer_in(layers, *active_layer_id) == nullptr) {
    active_layer_id.reset();
    for (const auto& l : layers) {
      if (is_drawable(*l)) {
        active_layer_id = l->id;
        break;
      }
    }
    // A timeline with only audio layers and folders still gets an active layer; only an empty one
    // has none.
    if (!active_layer_id && !layers.empty()) active_layer_id = layers.front()->id;
  }
  // With a length of 24, frame 10023 is kept and frame 10024 becomes 23, the last frame counted
  // from 0.
  if (current_frame > length + frames_past_end) current_frame = length - 1;

  const Layer* active = active_layer();
  const auto key = active ? active->keyframe_at(current_frame) : std::nullopt;
  // An empty key also covers a missing active layer, so active is not dereferenced when it is
  // null.
  std::erase_if(selection, [&](ElementId id) { return !key || active->element_at(current_frame, id) == nullptr; });
  if (node_selection) {
    const Element* e = key ? active->element_at(current_frame, node_selection->first) : nullptr;
    const auto* path = e ? std::get_if<VectorPath>(&e->type) : nullptr;
    // The node is looked for only in vector paths; a selection on another kind of element lasts as
    // long as the element.
    if (e == nullptr || (path != nullptr && !find_node(*path, node_selection->second))) node_selection.reset();
  }
  if (frame_selection) {
    std::erase_if(frame_selection->layers, [&](LayerId id) { return layer_in(layers, id) == nullptr; });
    if (frame_selection->layers.empty()) frame_selection.reset();
  }
}

void DocSession::set_frame(std::uint32_t frame) {
  // Setting the same frame again keeps the element and node selections.
  if (frame != current_frame) {
    current_frame = frame;
    selection.clear();
    node_selection.reset();
  }
  // The end is exclusive: for a range of 5 to 8, frame 7 leaves it alone, while frame 8 shrinks it
  // to 8 to 9 on the same layers.
  if (frame_selection && (frame < frame_selection->start || frame >= frame_selection->end)) {
    frame_selection->start = frame;
    frame_selection->end = frame + 1;
    const auto& ls = frame_selection->layers;
    if (ls.empty()) {
      range_anchor.reset();
    } else {
      // The anchor must lie on a selected layer: the active one if it is selected, otherwise the
      // first.
      const LayerId anchor = active_layer_id && std::find(ls.begin(), ls.end(), *active_layer_id) != ls.end() ? *active_layer_id : ls.front();
      range_anchor = std::pair{anchor, frame};
    }
  }
}

const LayerList& DocSession::current_timeline() const {
  const Document& doc = history.document();
  if (edit_context.symbol) {
    // If the symbol cannot be found, the root layers are returned, so callers get a usable list
    // even before fix_context has reset the context.
    if (auto layers = doc.timeline(edit_context)) return **layers;
  }
  return doc.root.layers;
}

const Layer* DocSession::active_layer() const {
  return active_layer_id ? layer_in(current_timeline(), *active_layer_id) : nullptr;
}

std::vector<LayerId> DocSession::selected_layers() const {
  // A frame selection takes precedence over the active layer.
  if (frame_selection && !frame_selection->layers.empty()) return frame_selection->layers;
  if (const Layer* l = active_layer()) return {l->id};
  return {};
}

std::string DocSession::display_name() const {
  if (file_path && file_path->has_filename()) {
    return path_display_text(file_path->filename());
  }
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
  // Replaces the space and the dot together: "walk •" becomes "walk*".
  if (t.ends_with(dot)) t.replace(t.size() - dot.size(), dot.size(), "*");
  return t;
}

void DocSession::journal(std::string_view kind, json::Value payload,
                         const std::expected<json::Value, std::string>& result) {
  if (journal_sink == nullptr) return;
  // Only an object can take the added fields; another payload is recorded unchanged.
  if (payload.kind() == json::Kind::object) {
    payload.insert("doc", session_id);
    if (!result) {
      payload.insert("ok", false);
      payload.insert("error", result.error());
    } else {
      payload.insert("ok", true);
      // A null outcome, as undo and redo pass it, is left out of the event.
      if (!result->is_null()) payload.insert("outcome", *result);
    }
    // The fingerprint, the step counts and the place are read at this moment, so callers must have
    // finished the change and fix_context first.
    payload.insert("fp", history.document().fingerprint());
    payload.insert("undo_len", static_cast<std::uint64_t>(history.undo_steps().size()));
    payload.insert("redo_len", static_cast<std::uint64_t>(history.redo_steps().size()));
    // Frames are stored from 0 but written from 1, so current_frame 0 appears as 1.
    json::Value where{json::Value::Object{}};
    where.insert("tl", timeline_debug_text(edit_context));
    where.insert("frame", static_cast<std::uint64_t>(current_frame) + 1);
    where.insert("layer", active_layer_id ? json::Value(active_layer_id->value) : json::Value(nullptr));
    payload.insert("where", std::move(where));
  }
  journal_sink->record(kind, std::move(payload));
}

// Refused commands are recorded too, as the same kind of event with the error text in place of an
// outcome.
void DocSession::journal_result(json::Value payload, const ApplyResult& result) {
  if (result) {
    journal("cmd", std::move(payload), json_value(*result));
  } else {
    journal("cmd", std::move(payload), std::unexpected(result.error().display()));
  }
}

}  // namespace kinu::core
