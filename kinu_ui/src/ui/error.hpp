// The error of the toolkit's fallible calls: a kind and the sentence the user or the log reads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace kinu::ui {

struct UiError {
  // System: the window system or the operating system refused; the text is its description.
  // Invalid: what the call was handed is refused (no window, a file that is no usable font, an
  // icon image of the wrong size). Io: a file could not be read.
  enum class Kind : std::uint8_t { System, Invalid, Io };

  Kind kind = Kind::System;
  std::string text;

  static UiError system(std::string sentence) { return {Kind::System, std::move(sentence)}; }
  static UiError invalid(std::string sentence) { return {Kind::Invalid, std::move(sentence)}; }
  static UiError io(std::string sentence) { return {Kind::Io, std::move(sentence)}; }

  bool operator==(const UiError&) const = default;
};

}  // namespace kinu::ui
