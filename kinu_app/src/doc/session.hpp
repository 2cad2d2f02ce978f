// One open document: its history, what is being edited, the selections, the deferred merge of
// moved shapes, the tentative part selection, and the command journal it writes while a
// diagnostics recording runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command.hpp"
#include "doc/frame_pick.hpp"
#include "doc/stage_view.hpp"
#include "history.hpp"
#include "json.hpp"
#include "model.hpp"

namespace kinu::app::doc {

// The deferred "draw.merge_down" of moved plain shapes: exactly that command's fields.
struct PendingMerge {
  core::TimelineRef tl;
  std::vector<core::ElementId> ids;  // in command order
  core::LayerId layer;
  std::uint32_t frame = 0;
  bool operator==(const PendingMerge&) const = default;
};

// What a successful "element.transform" (alone or last in a batch) leaves for the session.
struct SelectionIntent {
  core::TimelineRef tl;
  std::vector<core::ElementId> ids;
  core::LayerId layer;
  std::uint32_t frame = 0;
};
std::optional<SelectionIntent> command_selection_after(const core::Command& command);

// A symbol instance entered for editing.
struct EditPathEntry {
  core::TimelineRef timeline;  // the timeline that holds the instance
  std::optional<core::LayerId> active_layer;
  bool in_place = false;
  core::LayerId layer;
  core::ElementId instance;
  DocView view;
  std::uint32_t frame = 0;
};

// The trailing run of in-place symbol edits and the matrix from the innermost symbol to the stage.
struct EditTransform {
  // Each entry with the matrix accumulated before it (outermost first).
  std::vector<std::pair<EditPathEntry, core::Affine>> entries;
  core::Affine to_stage;
  bool from_main_timeline = false;
};

// Where journal events go: the diagnostics recorder, which adds its own keys ("t", "seq", "ev")
// and never fails toward the caller.
class JournalSink {
 public:
  virtual ~JournalSink() = default;
  // Asked once per operation; no payload is built while it answers no.
  virtual bool is_recording() const = 0;
  virtual void record(std::string_view kind, core::json::Value payload) = 0;
};

// The kind of each symbol timeline on the edit path, in order, the main timeline skipped; an id
// that names no symbol counts as a graphic.
std::vector<core::SymbolKind> edit_path_symbol_kinds(const std::vector<EditPathEntry>& path,
                                                     const core::Document& doc);

// The layer with that id in the list; null when none has it. Allocates nothing, unlike
// core::find_layer, whose not-found error carries a text.
const core::Layer* layer_by_id(const core::LayerList& layers, core::LayerId id);

// "Root", or "Symbol(SymbolId(17))" for symbol 17.
std::string timeline_debug_text(core::TimelineRef tl);

class DocSession {
 public:
  DocSession(core::Document document, std::optional<std::filesystem::path> file_path);

  core::History history;
  core::TimelineRef edit_context;
  std::optional<core::LayerId> active_layer_id;
  std::optional<std::pair<core::ElementId, std::uint32_t>> node_selection;
  std::optional<std::pair<core::LayerId, std::uint32_t>> range_anchor;
  std::optional<PendingMerge> pending_merge;
  std::vector<core::ElementId> selection;
  std::optional<std::vector<core::ElementId>> tentative_ids;
  std::optional<FrameSelection> frame_selection;
  std::vector<EditPathEntry> edit_path;
  std::string session_id;
  std::optional<std::filesystem::path> file_path;
  DocView view;
  std::uint32_t current_frame = 0;
  bool view_fitted = false;
  std::chrono::steady_clock::time_point last_autosave;
  std::uint64_t autosave_revision = 0;
  // A layer name being typed in the timeline and not applied yet.
  std::optional<std::pair<core::LayerId, std::string>> pending_rename;

  // Null: no recording; otherwise every change writes one event to it.
  JournalSink* journal_sink = nullptr;

  core::ApplyResult apply_command(core::Command command);
  // A panel edit: joins the top step under `key` while edits follow within the merge window
  // (`now` in seconds on the caller's clock).
  core::ApplyResult apply_merged_edit(core::Command command, const std::string& key, double now);
  // The canvas's part selection: no journal event, no selection intent.
  core::ApplyResult apply_tentative(core::Command command);
  std::optional<std::string> undo();
  std::optional<std::string> redo();
  std::optional<core::CoreError> flush_pending_merge();
  // Once per frame while no gesture runs: flushes the merge when its place or shapes are left.
  std::optional<core::CoreError> settle_pending_merge();
  void cancel_tentative_if_deselected();
  void fix_context();
  void set_frame(std::uint32_t frame);
  // A frame selection whose span misses the frame moves to that one frame on the same layers,
  // anchored at the active layer when it is one of them, else at the first.
  void hold_frame_selection_at(std::uint32_t frame);

  const core::LayerList& current_timeline() const;
  const core::Layer* active_layer() const;
  // The elements shown on the active layer at the current frame, tween applied.
  core::ElementList current_keyframe() const;
  std::vector<core::LayerId> selected_layers() const;
  std::optional<EditTransform> edit_transform() const;
  std::string display_name() const;
  std::string title() const;
  std::string title_star() const;
  std::string title_for(bool star) const { return star ? title_star() : title(); }

  void flush_merge_unless_continued(const core::Command& command);
  void apply_selection_intent(const std::optional<SelectionIntent>& intent);
  // Completes a payload with the state after the change and hands it to the recorder. `result`:
  // the error text, or the outcome value (null for undo and redo).
  void journal(std::string_view kind, core::json::Value payload,
               const std::expected<core::json::Value, std::string>& result);

 private:
  bool recording() const { return journal_sink != nullptr && journal_sink->is_recording(); }
  // The first keys of a "cmd" event, made before the change.
  static core::json::Value cmd_payload(const core::Command& command);
  void journal_result(core::json::Value payload, const core::ApplyResult& result);
  // The ordinary and the merged apply: merge flush, history, selection intent, repair, journal.
  // `add_keys` adds the caller's payload keys; `apply` calls the history.
  template <class AddKeys, class Apply>
  core::ApplyResult apply_through(core::Command command, AddKeys&& add_keys, Apply&& apply);
  // Undo or redo, with the repair and the journal event of `kind`.
  std::optional<std::string> step(bool forward);
};

}  // namespace kinu::app::doc
