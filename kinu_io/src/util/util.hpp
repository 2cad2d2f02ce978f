// The error of every file operation and its text, digests, shortened names for messages,
// and small matrix and attribute texts shared by import, export and the project file.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "model.hpp"
#include "validate.hpp"

namespace kinu::io {

// Errors

struct IoError {
  // Io: the system refused or failed a file operation. Format: a failure the program found and
  // worded itself. Version: a project saved by a newer schema, shown like Format.
  enum class Kind { Io, Format, Version, Cancelled };

  Kind kind = Kind::Format;
  std::error_code code;  // Io only: the system's error
  std::string message;   // Io: the system's description; Format and Version: the sentence

  // The system's description is its message and its error code: "No such file or directory
  // (os error 2)".
  static IoError system(std::error_code code);
  static IoError io(std::error_code code, std::string description) {
    return {Kind::Io, code, std::move(description)};
  }
  static IoError format(std::string sentence) { return {Kind::Format, {}, std::move(sentence)}; }
  static IoError version(std::string sentence) { return {Kind::Version, {}, std::move(sentence)}; }
  static IoError cancelled() { return {Kind::Cancelled, {}, {}}; }

  bool operator==(const IoError&) const = default;
};

// "Not found: {}", "Permission denied: {}. Choose a folder you can write to.", "File error: {}",
// the sentence of Format and Version unchanged, or "Cancelled.".
std::string io_error_text(const IoError& error);

// Bytes

// A text's bytes, for the calls that take bytes.
inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Sizes in messages are whole mebibytes, written "MB".
inline constexpr std::uint64_t bytes_per_mb = 1'048'576;

// Digests

inline constexpr std::size_t sha256_bytes = 32;
using Sha256Digest = std::array<std::uint8_t, sha256_bytes>;

// 64 lower-case hexadecimal digits.
std::string digest_to_hex(const Sha256Digest& digest);
std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::string_view bytes);
// Reads the file through one 1 MiB buffer, whatever its size.
std::expected<std::string, IoError> sha256_file_hex(const std::filesystem::path& path);

// A digest taken piece by piece, as bytes are read.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  // The digest of everything given so far, as 64 lower-case hexadecimal digits; once only.
  std::string finish_hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Names in messages

// One character of a text: its scalar value and byte length, or no value for a byte that
// begins no well-formed sequence (length 1).
struct Utf8Char {
  std::optional<char32_t> ch;
  std::size_t length = 1;
};
Utf8Char utf8_char_at(std::string_view text, std::size_t i);

// A character of a foreign name as it may appear in a message: controls become "\0", "\t",
// "\n", "\r" or "\u{1b}"; invisible format characters and the line and paragraph separators
// take the "\u{…}" form; everything else stands for itself, UTF-8 encoded.
std::string escape_display_char(char32_t ch);

// Texts longer than `max` characters keep their first ⌊2·max/3⌋ characters, "…" and their last
// ones (max + 1 characters in all); then every character goes through escape_display_char.
// Counts Unicode scalar values; a byte that begins no well-formed sequence is kept as it is.
std::string shorten_middle(std::string_view text, std::uint64_t max);

// Problems found in an opened project

// Finding texts reach the user shortened to this many characters (escaped as shorten_middle does).
inline constexpr std::uint64_t problem_text_max_chars = 600;

// The same problems in the same order, each text shortened.
std::vector<core::LoadProblem> shorten_problem_texts(std::vector<core::LoadProblem> problems);
// Copies of the texts of the blocking problems, in list order, repeats kept.
std::vector<std::string> error_problem_texts(const std::vector<core::LoadProblem>& problems);

// Hands out the warnings of a problem list one at a time, passing over the blocking ones.
struct ProblemCursor {
  std::vector<core::LoadProblem> problems;
  std::size_t next = 0;
};
// The next warning, moved out of the list; none once the list is exhausted.
std::optional<core::LoadProblem> next_warning(ProblemCursor& cursor);

// Matrices and SVG attributes

// n applied first, then m.
core::Affine affine_mul(const core::Affine& m, const core::Affine& n);

// Empty for alpha 255; otherwise ` name="v"` with v = alpha / 255 in its shortest form ("0" for 0).
std::string svg_opacity_attr(std::string_view name, std::uint8_t alpha);

}  // namespace kinu::io
