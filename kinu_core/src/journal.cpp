// The command journal's event values.
#include "journal.hpp"

#include "command.hpp"
#include "command_json.hpp"

namespace kinu::core {

json::Value journal_command_value(const Command& command) {
  auto value = command_json_value(command);
  if (!value) return nullptr;
  return std::move(*value);
}

json::Value journal_cmd_payload(const Command& command) {
  json::Value payload{json::Value::Object{}};
  // Value::insert keeps members sorted by key, so the payload stores "cmd" ahead of "label"
  // whichever call comes first. A command that cannot be written still gets its "cmd" member,
  // holding null, instead of losing the key.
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
