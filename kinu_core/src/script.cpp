// Reading, checking and decoding command scripts.
#include "script.hpp"

#include "command_json.hpp"
#include "text.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace kinu::core {

namespace {

// Turns a command script file into a list of commands, or into one message for the user.
// run_command_script passes the file's text from read_command_script to parse_command_script, then
// each JSON value to decode_script_command. Every stage returns either its result or a finished
// message, and the first message ends the run, so a caller never receives part of a script. Size
// and encoding are settled before parsing, so the JSON parser is given text already checked as
// UTF-8. The functions share no state.
constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";
constexpr std::string_view utf16_hint =
    "Save the script as UTF-8: in Windows PowerShell 5.1, \">\" and Out-File write UTF-16; use Set-Content "
    "-Encoding utf8 or Out-File -Encoding utf8 instead.";

// System messages may or may not end in a full stop; finish_sentence evens that out.
std::string cannot_read(const std::string& name, std::string_view reason) {
  return finish_sentence("Cannot read '" + name + "': " + std::string(reason));
}

std::string too_large(const std::string& name) {
  // The division is in whole numbers: 8388608 / 1048576 gives "8 MB". A limit that is no whole
  // number of megabytes would be shown rounded down.
  return "'" + name + "' is larger than " + std::to_string(script_max_bytes / (1024 * 1024)) +
         " MB, the limit for command scripts.";
}

}  // namespace

std::string script_display_name(const std::filesystem::path& path) {
  // A path ending in a separator has no file name, so the whole path is used. u8string yields
  // char8_t, hence the cast to char below.
  const auto u8 = (path.has_filename() ? path.filename() : path).u8string();
  return lossy_utf8(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()));
}

std::string finish_sentence(std::string_view text) {
  // Trimming comes first so that a line break at the end cannot hide the punctuation:
  // "Denied.\r\n" stays "Denied.". Empty text becomes ".".
  std::string out(trim_trailing_white_space(text));
  if (!(out.ends_with('.') || out.ends_with('!') || out.ends_with('?') || out.ends_with("\u2026")))
    out += '.';
  return out;
}

std::expected<std::string, std::string> read_command_script(const std::filesystem::path& path) {
  const std::string name = script_display_name(path);
  std::error_code ec;
  // The error_code overload reports a failure through ec instead of throwing.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::unexpected(cannot_read(name, ec.message()));
  if (size > script_max_bytes) return std::unexpected(too_large(name));

  // Cleared so that a failed open does not report an error left over from an earlier call.
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected(cannot_read(name, std::strerror(errno)));
  // One byte past the limit shows a file that grew since its size was read.
  std::string bytes(script_max_bytes + 1, '\0');
  // A file within the limit ends before the buffer is full, which sets eofbit and failbit. Only
  // bad() is tested next, since a test of failbit would refuse every acceptable script.
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file.bad()) return std::unexpected(cannot_read(name, std::strerror(errno)));
  // Cuts the unused zero fill, which the search for NUL bytes below would otherwise find.
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  if (bytes.size() > script_max_bytes) return std::unexpected(too_large(name));

  const std::string quoted = single_quoted(name);
  // Tested before the NUL search, because a byte-order mark settles the encoding while NUL bytes
  // only suggest it.
  if (bytes.size() >= 2 &&
      ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    return std::unexpected(quoted + " is saved as UTF-16 text, not UTF-8. " +
                           std::string(utf16_hint));
  }
  // U+0000 is valid UTF-8, so the sequence check below would not stop these bytes.
  if (bytes.find('\0') != std::string::npos) {
    return std::unexpected(quoted +
                           " contains NUL bytes, so it is probably UTF-16 text, not UTF-8. " +
                           std::string(utf16_hint));
  }
  const std::size_t start = std::string_view(bytes).starts_with(utf8_bom) ? utf8_bom.size() : 0;
  for (std::size_t i = start; i < bytes.size();) {
    // A length of 0 marks an invalid sequence. The reported position counts from 0 and includes
    // the byte-order mark: a bad byte right after the mark is at position 3.
    const std::size_t n = utf8_sequence_length(bytes, i);
    if (n == 0) {
      return std::unexpected(quoted + " is not UTF-8 text (invalid byte at position " +
                             std::to_string(i) + "). Save the script as UTF-8.");
    }
    i += n;
  }
  return bytes.substr(start);
}

std::expected<std::vector<json::Value>, std::string> parse_command_script(std::string_view text) {
  if (text.starts_with(utf8_bom)) text.remove_prefix(utf8_bom.size());
  // Blank text gets its own message instead of a parser error.
  if (trim_white_space(text).empty()) return std::unexpected(std::string("The script is empty."));
  auto value = json::parse(text);
  if (!value)
    return std::unexpected("The script is not valid JSON (" + value.error().text() + ").");
  json::Value list;
  if (value->kind() == json::Kind::array) {
    list = std::move(*value);
  } else if (value->kind() == json::Kind::object) {
    // The pointer leads into value and is const, so the array is copied below, while a top-level
    // array is moved.
    const json::Value* commands = value->find("commands");
    if (commands == nullptr || commands->kind() != json::Kind::array) {
      return std::unexpected(std::string("A script object needs a \"commands\" array."));
    }
    list = *commands;
  } else {
    return std::unexpected(std::string(
        "A script must be a JSON array of commands, or an object with a \"commands\" array."));
  }
  if (list.as_array().empty()) return std::unexpected(std::string("The script has no commands."));
  return std::move(list.as_array());
}

std::expected<Command, std::string> decode_script_command(std::size_t step,
                                                          const json::Value& value) {
  const std::string n = std::to_string(step);
  if (value.kind() != json::Kind::object) {
    return std::unexpected(
        "Step " + n +
        " is not a command: write it as an object such as {\"cmd\":\"layer.create\"}.");
  }
  const json::Value* tag = value.find("cmd");
  // A missing tag, a tag that is no string and an empty string all leave name empty and share one
  // message below.
  const std::string name =
      tag != nullptr && tag->kind() == json::Kind::string ? tag->as_string() : std::string();
  // Tested before the list of known names, so that these names get a message of their own.
  if (name.starts_with("cli.")) {
    return std::unexpected("Step " + n + ": \"" + name +
                           "\" only works in the kinu command-line tool.");
  }
  // Read only with a text tag: the reader would take a number as a kind index, which script steps
  // do not allow.
  if (name.empty()) return std::unexpected("Step " + n + " has no \"cmd\" naming the command.");
  // Only a name that is no kind makes the step no command; an unknown name inside a field (a
  // timeline "main") or inside a nested command is a field error of a known kind.
  const auto names = command_wire_names();
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    return std::unexpected("Step " + n + ": \"" + name +
                           "\" is not a Velmora Zizuvora command ('kinu commands' lists them).");
  }
  auto command = read_command(value);
  if (command) return command;
  return std::unexpected(
      finish_sentence("Step " + n + " (" + name + ") is not a valid command: " + command.error()));
}

std::expected<std::vector<Command>, std::string> run_command_script(
    const std::filesystem::path& path) {
  auto text = read_command_script(path);
  if (!text) return std::unexpected(std::move(text.error()));
  auto values = parse_command_script(*text);
  if (!values) return std::unexpected(std::move(values.error()));
  std::vector<Command> commands;
  commands.reserve(values->size());
  for (std::size_t i = 0; i < values->size(); ++i) {
    // Steps count from 1 in messages, so index 0 is reported as step 1.
    auto command = decode_script_command(i + 1, (*values)[i]);
    if (!command) return std::unexpected(std::move(command.error()));
    commands.push_back(std::move(*command));
  }
  return commands;
}

}  // namespace kinu::core
