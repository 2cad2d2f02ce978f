// The JSON form of commands: the reader of one command (script steps and the nested commands
// of a batch) and the writer whose value the command journal keeps.
#pragma once

#include <expected>
#include <string>

#include "command.hpp"
#include "json.hpp"

namespace kinu::core {

// One command from a parsed value: an object whose "cmd" names the kind (by wire name, or by
// index in a nested command), or an array of the tag and the field values in field order.
// A command-script step must be an object with a string "cmd"; the script runner checks that
// before calling. The error is the reading failure's sentence, exactly.
std::expected<Command, std::string> read_command(const json::Value& value);
// The same from JSON text (parsed first; a syntax failure gives its text with its position).
std::expected<Command, std::string> read_command_text(std::string_view text);

// Whether the kind (and, for a batch, every nested command) has its JSON form here.
bool command_json_supported(const Command& command);

// The command as a value tree: "cmd" and every field, keys in ascending byte order, none as
// null (except an absent "end" of "timeline.clear_keyframe"), non-finite numbers as null.
// Fails for a kind without its JSON form; the journal then stores null.
std::expected<json::Value, std::string> command_json_value(const Command& command);
// The same value as compact text.
std::expected<std::string, std::string> command_json_text(const Command& command);

}  // namespace kinu::core
