// One open document: its history, what is being edited, the selections, the deferred merge of
// moved shapes, the tentative part selection and the command journal.
#pragma once

#include "command.hpp"
#include "history.hpp"
#include "journal.hpp"
#include "model.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kinu::core {

// The canvas view of a document.
struct DocView {
  Affine matrix;
  float zoom = 1.0f;
  Pt pan{40.0, 40.0};  // screen pixels
  float rotation_deg = 0.0f;
  bool operator==(const DocView&) const = default;
};

// The deferred "draw.merge_down" of moved plain shapes.
struct PendingMerge {
  TimelineRef tl;
  std::vector<ElementId> ids;  // in command order
  LayerId layer;
  std::uint32_t frame = 0;
  bool operator==(const PendingMerge&) const = default;
};

// What a successful "element.transform" (alone or last in a batch) leaves for the session.
struct SelectionIntent {
  TimelineRef tl;
  std::vector<ElementId> ids;
  LayerId layer;
  std::uint32_t frame = 0;
};
std::optional<SelectionIntent> command_selection_after(const Command& command);

struct FrameSelection {
  std::vector<LayerId> layers;
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // exclusive
};

// A symbol instance entered for editing.
struct EditPathEntry {
  TimelineRef timeline;  // the timeline that holds the instance
  std::optional<LayerId> active_layer;
  bool in_place = false;
  LayerId layer;
  ElementId instance;
  DocView view;
  std::uint32_t frame = 0;
};

// A path as text, invalid characters replaced.
std::string path_display_text(const std::filesystem::path& path);

// The merge key part naming edited elements: "_12_15" for 15 and 12 (ascending, no repeats).
std::string merge_ids_text(std::vector<ElementId> ids);

class DocSession {
 public:
  DocSession(Document document, std::optional<std::filesystem::path> file_path);

  History history;
  TimelineRef edit_context;
  std::optional<LayerId> active_layer_id;
  std::optional<std::pair<ElementId, std::uint32_t>> node_selection;
  std::optional<std::pair<LayerId, std::uint32_t>> range_anchor;
  std::optional<PendingMerge> pending_merge;
  std::vector<ElementId> selection;
  std::optional<std::vector<ElementId>> tentative_ids;
  std::optional<FrameSelection> frame_selection;
  std::vector<EditPathEntry> edit_path;
  std::string session_id;
  std::optional<std::filesystem::path> file_path;
  DocView view;
  std::uint32_t current_frame = 0;
  bool view_fitted = false;
  std::chrono::steady_clock::time_point last_autosave;
  std::uint64_t autosave_revision = 0;
  // Timeline panel state, kept per document; the session itself never reads it.
  std::optional<std::pair<LayerId, std::string>> layer_rename;
  std::set<LayerId> collapsed_folders;
  float frame_scroll = 0.0f;
  float row_scroll = 0.0f;

  // Null: no recording; otherwise every change writes one event to it.
  JournalSink* journal_sink = nullptr;

  ApplyResult apply_command(Command command);
  // A panel edit joining the top step under `key` within the merge window (seconds, `now`).
  ApplyResult apply_merged_edit(Command command, const std::string& key, double now);
  // The canvas's part selection: no journal event, no selection intent.
  ApplyResult apply_tentative(Command command);
  std::optional<std::string> undo();
  std::optional<std::string> redo();
  std::optional<CoreError> flush_pending_merge();
  // Once per frame while no gesture runs: flushes the merge when its place or shapes are left.
  std::optional<CoreError> settle_pending_merge();
  void cancel_tentative_if_deselected();
  void fix_context();
  void set_frame(std::uint32_t frame);

  const LayerList& current_timeline() const;
  const Layer* active_layer() const;
  std::vector<LayerId> selected_layers() const;
  std::string display_name() const;
  std::string title() const;
  std::string title_star() const;
  std::string title_for(bool star) const { return star ? title_star() : title(); }

  void flush_merge_unless_continued(const Command& command);
  void apply_selection_intent(const std::optional<SelectionIntent>& intent);
  // Completes a payload with the state after the change and hands it to the recorder. `result`:
  // the error text, or the outcome value (null for undo and redo).
  void journal(std::string_view kind, json::Value payload, const std::expected<json::Value, std::string>& result);

 private:
  bool recording() const { return journal_sink != nullptr && journal_sink->is_recording(); }
  void journal_result(json::Value payload, const ApplyResult& result);
};

}  // namespace kinu::core
