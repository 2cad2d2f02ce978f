// The undo history: trial application on a copy, steps, merging, the tentative step.
#include "history.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kinu::core {

std::string id_budget_refusal() {
  return "This project has run out of object ids (its id counter would pass " +
         std::to_string(id_limit) +
         ", which only a damaged or hand-made file reaches), so nothing new can be added to it. Nothing was "
         "changed; edits that add no objects still work, and the project can still be saved.";
}

namespace {

// A key's element list lives as long as the steps that hold it, and a list that grew while a
// command filled it (a copy that took one more element doubled its room) would keep up to twice
// the references it needs. The lists this trial made are held by its copy alone: every record
// the copy shares with the current document has a count of two or more, and those are never
// touched, since a renderer may be reading them.
void drop_spare_room(Timeline& timeline) {
  for (SharedLayer& layer : timeline.layers) {
    if (layer.use_count() != 1 || layer->keys.empty() || !layer->keys.held_alone()) continue;
    for (auto& [frame, key] : layer->keys.mut()) {
      if (key.use_count() == 1) key->elements.shrink_to_fit();
    }
  }
}

void drop_spare_room(Document& made) {
  drop_spare_room(made.root);
  for (auto& [id, symbol] : made.symbols) {
    if (symbol.use_count() == 1) drop_spare_room(symbol->timeline);
  }
}

}  // namespace

std::expected<History::Trial, CoreError> History::trial(const Command& command) const {
  Trial t{document_.clone(), {}, false};
  auto outcome = t.copy.apply(command);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  if (t.copy.next_id > id_limit) return std::unexpected(CoreError::invalid(id_budget_refusal()));
  t.outcome = std::move(*outcome);
  t.changed = !Document::eq(t.copy, document_);
  if (t.changed) drop_spare_room(t.copy);
  return t;
}

std::expected<History::Trial, CoreError> History::fold_into_top(const Command& command) {
  auto t = trial(command);
  if (t && t->changed) {
    document_ = std::move(t->copy);
    advance_revision();
  }
  return t;
}

Document History::restore(Document older) {
  older.next_id = std::max(older.next_id, document_.next_id);
  return std::exchange(document_, std::move(older));
}

ApplyResult History::apply(Command command) {
  close_tentative();
  std::string label = command.label();
  auto t = trial(command);
  if (!t) return std::unexpected(std::move(t.error()));
  if (!t->changed) return std::move(t->outcome);
  undo_.push_back(UndoEntry{std::move(label), std::exchange(document_, std::move(t->copy)),
                            std::nullopt, 0.0, revision_});
  advance_revision();
  redo_.clear();
  if (undo_.size() > limit_)
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(undo_.size() - limit_));
  return std::move(t->outcome);
}

ApplyResult History::apply_into_last(Command command) {
  if (undo_.empty() || !redo_.empty()) return apply(std::move(command));
  close_tentative();
  auto t = fold_into_top(command);
  if (!t) return std::unexpected(std::move(t.error()));
  if (t->changed) undo_.back().merge_key.reset();
  return std::move(t->outcome);
}

ApplyResult History::apply_merged(Command command, const std::string& key, double now) {
  close_tentative();
  bool joins = false;
  if (redo_.empty() && !undo_.empty() && undo_.back().merge_key == key) {
    const double d = now - undo_.back().merge_time;
    joins = d >= 0.0 && d < merge_window_secs;  // false for a NaN
  }
  if (joins) {
    auto t = fold_into_top(command);
    if (!t) return std::unexpected(std::move(t.error()));
    undo_.back().merge_key = key;
    undo_.back().merge_time = now;
    return std::move(t->outcome);
  }
  const std::uint64_t before = revision_;
  auto result = apply(std::move(command));
  if (!result) return result;
  if (revision_ != before) {
    undo_.back().merge_key = key;
    undo_.back().merge_time = now;
  }
  return result;
}

ApplyResult History::apply_tentative(Command command) {
  std::vector<UndoEntry> saved = std::exchange(redo_, {});
  const std::uint64_t before = revision_;
  auto result = apply(std::move(command));
  if (!result || revision_ == before) {
    redo_ = std::move(saved);
    return result;
  }
  tentative_redo_ = std::move(saved);
  tentative_revision_ = revision_;
  return result;
}

bool History::cancel_tentative() {
  if (!tentative_redo_) return false;
  if (revision_ != tentative_revision_) {
    close_tentative();
    return false;
  }
  std::vector<UndoEntry> saved = std::move(*tentative_redo_);
  close_tentative();
  if (undo_.empty()) return false;
  UndoEntry top = std::move(undo_.back());
  undo_.pop_back();
  restore(std::move(top.document));
  revision_ = top.revision;
  redo_ = std::move(saved);
  return true;
}

// The merge key stays behind, so a step that comes back never joins later panel edits.
std::optional<std::string> History::step(std::vector<UndoEntry>& from, std::vector<UndoEntry>& to) {
  if (from.empty()) return std::nullopt;
  UndoEntry e = std::move(from.back());
  from.pop_back();
  Document replaced = restore(std::move(e.document));
  to.push_back(UndoEntry{e.label, std::move(replaced), std::nullopt, 0.0, revision_});
  revision_ = e.revision;
  return std::move(e.label);
}

std::optional<std::string> History::undo() {
  close_tentative();
  return step(undo_, redo_);
}

std::optional<std::string> History::redo() {
  close_tentative();
  return step(redo_, undo_);
}

}  // namespace kinu::core
