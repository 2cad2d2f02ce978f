// The command journal: the event values a document session writes while a diagnostics
// recording runs, and the small interface of the recorder they go to.
#pragma once

#include "json.hpp"
#include "model.hpp"

#include <string>
#include <string_view>

namespace kinu::core {

struct Command;

// Where journal events go. The recorder adds its own keys ("t", "seq", "ev") and never fails
// toward the caller; without an open recording it drops the event.
class JournalSink {
 public:
  virtual ~JournalSink() = default;
  // Asked once per operation; no payload is built while it answers no.
  virtual bool is_recording() const = 0;
  virtual void record(std::string_view kind, json::Value payload) = 0;
};

// The command as JSON for the journal, or null when it cannot be written.
json::Value journal_command_value(const Command& command);
// The first keys of a "cmd" event: "label" and "cmd".
json::Value journal_cmd_payload(const Command& command);
// "Root", or "Symbol(SymbolId(17))" for symbol 17.
std::string timeline_debug_text(TimelineRef tl);

}  // namespace kinu::core
