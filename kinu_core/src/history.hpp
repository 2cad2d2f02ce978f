// The undo history of one open document: whole-document snapshots that share every untouched
// record with the current document, with merged panel steps and a tentative step.
#pragma once

#include "command.hpp"
#include "model.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace kinu::core {

// One step that undo or redo returns to.
struct UndoEntry {
  std::string label;                     // the label of the command that made the step
  Document document;                     // the document to return to
  std::optional<std::string> merge_key;  // later panel edits with this key may join the step
  double merge_time = 0.0;     // seconds on the caller's clock; meaningful only with a key
  std::uint64_t revision = 0;  // the revision of `document`
};

inline constexpr std::size_t history_step_limit = 500;
// Panel edits of one key join a step while each follows the previous within this many seconds.
inline constexpr double merge_window_secs = 1.5;

using ApplyResult = std::expected<ApplyOutcome, CoreError>;

class History {
 public:
  explicit History(Document document) : document_(std::move(document)) {}

  ApplyResult apply(Command command);
  // Folds the change into the top step (the deferred merge of moved shapes).
  ApplyResult apply_into_last(Command command);
  // Joins the top step when it carries `key` and its last edit is less than the merge window
  // before `now` (seconds on the caller's clock).
  ApplyResult apply_merged(Command command, const std::string& key, double now);
  // A step that cancel_tentative takes back without a trace until anything else happens.
  ApplyResult apply_tentative(Command command);
  bool cancel_tentative();
  std::optional<std::string> undo();
  std::optional<std::string> redo();

  const Document& document() const { return document_; }
  const std::vector<UndoEntry>& undo_steps() const { return undo_; }
  const std::vector<UndoEntry>& redo_steps() const { return redo_; }
  std::uint64_t revision() const { return revision_; }
  void set_saved_revision(std::optional<std::uint64_t> revision) { saved_revision_ = revision; }
  bool is_saved() const { return saved_revision_ == revision_; }
  bool has_tentative() const { return tentative_redo_.has_value(); }
  std::uint64_t tentative_revision() const { return tentative_revision_; }
  std::size_t limit() const { return limit_; }

 private:
  struct Trial {
    Document copy;
    ApplyOutcome outcome;
    bool changed = false;
  };
  std::expected<Trial, CoreError> trial(const Command& command) const;
  // The trial's change becomes current without a new step (the top step's document stays).
  std::expected<Trial, CoreError> fold_into_top(const Command& command);
  void close_tentative() { tentative_redo_.reset(); }
  void advance_revision() { revision_ = next_revision_++; }
  // Makes an older document current without letting the id counter go down; returns the
  // document it replaces.
  Document restore(Document older);
  // Pops the next step of `from` and pushes the document it replaces onto `to`.
  std::optional<std::string> step(std::vector<UndoEntry>& from, std::vector<UndoEntry>& to);

  std::optional<std::uint64_t> saved_revision_ = 0;
  Document document_;
  std::vector<UndoEntry> undo_;
  std::vector<UndoEntry> redo_;
  std::uint64_t tentative_revision_ = 0;
  std::optional<std::vector<UndoEntry>> tentative_redo_;
  std::uint64_t revision_ = 0;
  std::uint64_t next_revision_ = 1;
  std::size_t limit_ = history_step_limit;
};

// The refusal of a command whose copy's id counter would pass the id limit.
std::string id_budget_refusal();

}  // namespace kinu::core
