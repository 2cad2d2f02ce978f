// Reading a command from its JSON object form: the envelope that names the kind and the
// reading rules of the kinds' fields. Error texts carry no position and no final full stop.
#pragma once

#include "command.hpp"
#include "json.hpp"

#include <expected>
#include <string>

namespace kinu::core {

// One command from a parsed JSON object whose "cmd" names the kind by its wire name. Kinds
// whose field reader is not part of the core yet are refused with a sentence that says so.
std::expected<Command, std::string> read_command_object(const json::Value& object);

}  // namespace kinu::core
