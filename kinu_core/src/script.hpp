// Command scripts: a UTF-8 JSON file of commands, read, checked and decoded whole, so that the
// caller gets every command or one message saying what is wrong and where.
#pragma once

#include "command.hpp"
#include "json.hpp"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kinu::core {

inline constexpr std::size_t script_max_bytes = 8 * 1024 * 1024;

// How messages name a script: the path's final component (the whole path when it has none)
// as text, each byte of an invalid sequence replaced.
std::string script_display_name(const std::filesystem::path& path);
// The file's text after a UTF-8 byte-order mark, or the message.
std::expected<std::string, std::string> read_command_script(const std::filesystem::path& path);
// The command objects of a script (an array, or an object with a "commands" array).
std::expected<std::vector<json::Value>, std::string> parse_command_script(std::string_view text);
// One step, counted from 1.
std::expected<Command, std::string> decode_script_command(std::size_t step,
                                                          const json::Value& value);
// Read, parse and decode; the first message stops it.
std::expected<std::vector<Command>, std::string> run_command_script(
    const std::filesystem::path& path);

// Trailing white space removed and a full stop added unless it ends in ".", "!", "?" or "…".
std::string finish_sentence(std::string_view text);

}  // namespace kinu::core
