// The error of every file operation, and its text for the user.
#pragma once

#include <string>
#include <system_error>
#include <variant>

namespace kinu::io {

struct IoError {
  enum class Kind { Io, Invalid, Newer, Cancelled };

  Kind kind = Kind::Invalid;
  std::error_code code;  // Io only: the system's error
  std::string message;   // Io: the system's text; Invalid and Newer: the sentence

  static IoError io(std::error_code code, std::string text) { return {Kind::Io, code, std::move(text)}; }
  static IoError invalid(std::string sentence) { return {Kind::Invalid, {}, std::move(sentence)}; }
  static IoError newer(std::string sentence) { return {Kind::Newer, {}, std::move(sentence)}; }
  static IoError cancelled() { return {Kind::Cancelled, {}, {}}; }

  bool operator==(const IoError&) const = default;
};

// "Not found: …", "Permission denied: … Choose a folder you can write to.", "File error: …",
// the sentence of Invalid and Newer, or "Cancelled.".
std::string io_error_text(const IoError& error);

}  // namespace kinu::io
