// The command journal's event values.
#include "journal.hpp"

#include "command.hpp"

namespace kinu::core {

json::Value journal_command_value(const Command&) {
  // The command writer of the JSON form is not part of the core yet; until it is, the journal
  // records the command as one that cannot be written.
  return nullptr;
}

json::Value journal_cmd_payload(const Command& command) {
  json::Value payload{json::Value::Object{}};
  payload.insert("label", command.label());
  payload.insert("cmd", journal_command_value(command));
  return payload;
}

std::string timeline_debug_text(TimelineRef tl) {
  if (tl.is_root()) return "Root";
  std::string text = "Symbol(SymbolId(";
  text += std::to_string(tl.symbol->value);
  text += "))";
  return text;
}

}  // namespace kinu::core
