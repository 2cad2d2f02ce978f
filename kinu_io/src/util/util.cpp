// Error texts, digests on libcrypto's EVP interface, and the texts of names in messages.
#include "util/util.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "text.hpp"

namespace kinu::io {

// Errors

IoError IoError::system(std::error_code code) {
  // The number is kept beside the text, which can vary with the platform.
  return io(code, code.message() + " (os error " + std::to_string(code.value()) + ")");
}

std::string io_error_text(const IoError& error) {
  switch (error.kind) {
    case IoError::Kind::Io:
      if (error.code == std::errc::no_such_file_or_directory) return "Not found: " + error.message;
      // Both conditions mean the system denied access: POSIX systems report EACCES for missing
      // rights and EPERM for an operation that is not allowed.
      if (error.code == std::errc::permission_denied ||
          error.code == std::errc::operation_not_permitted) {
        return "Permission denied: " + error.message + ". Choose a folder you can write to.";
      }
      return "File error: " + error.message;
    case IoError::Kind::Format:
    case IoError::Kind::Version: return error.message;
    case IoError::Kind::Cancelled: return "Cancelled.";
  }
  return error.message;
}

// Digests

namespace {

constexpr std::size_t file_hash_buffer_bytes = 1'048'576;

struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

struct FileClose {
  // unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// libcrypto fails here only when it cannot allocate its context: a programmer-visible state
// the rest of the program cannot work around either.
MdCtx new_sha256() {
  MdCtx ctx(EVP_MD_CTX_new());
  const bool ready = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
  assert(ready && "libcrypto could not set up a SHA-256 context");
  (void)ready;
  return ctx;
}

// Finalizing ends the context's calculation, so the context must not be updated or finished again
// afterwards.
Sha256Digest finish(EVP_MD_CTX* ctx) {
  Sha256Digest digest{};
  unsigned int length = 0;
  const bool done = EVP_DigestFinal_ex(ctx, digest.data(), &length) == 1 && length == sha256_bytes;
  assert(done && "a SHA-256 digest is 32 bytes");
  (void)done;
  return digest;
}

}  // namespace

std::string digest_to_hex(const Sha256Digest& digest) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(sha256_bytes * 2);
  for (std::uint8_t byte : digest) {
    // High half first, so byte 0x0a becomes "0a" and each byte gives exactly two digits.
    out += hex[byte >> 4];
    out += hex[byte & 0x0f];
  }
  return out;
}

// Defined here so that the header needs no OpenSSL types.
struct Sha256Stream::State {
  MdCtx ctx = new_sha256();
};

Sha256Stream::Sha256Stream() : state_(std::make_unique<State>()) {}
// Defaulted here rather than in the header, because unique_ptr needs the complete State to delete
// it.
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::update(std::span<const std::uint8_t> bytes) {
  // An empty span may have a null pointer, and skipping it does not change the digest.
  if (!bytes.empty()) EVP_DigestUpdate(state_->ctx.get(), bytes.data(), bytes.size());
}

std::string Sha256Stream::finish_hex() { return digest_to_hex(finish(state_->ctx.get())); }

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  Sha256Stream digest;
  digest.update(bytes);
  return digest.finish_hex();
}

std::string sha256_hex(std::string_view bytes) {
  return sha256_hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::expected<std::string, IoError> sha256_file_hex(const std::filesystem::path& path) {
  // Cleared so that a value left by an earlier call cannot be taken for this file's error.
  errno = 0;
  const std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  if (!file)
    return std::unexpected(IoError::system(std::error_code(errno, std::generic_category())));
  Sha256Stream digest;
  std::vector<std::uint8_t> buffer(file_hash_buffer_bytes);
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    digest.update(std::span(buffer).first(got));
    // A short read means end of file or failure, and ferror tells them apart. A file of exactly 1
    // MiB fills the first read and ends on a second one of 0 bytes.
    if (got < buffer.size()) {
      if (std::ferror(file.get())) {
        // A read that failed without setting errno is still reported, as a general input/output
        // error.
        const int err = errno != 0 ? errno : EIO;
        return std::unexpected(IoError::system(std::error_code(err, std::generic_category())));
      }
      break;
    }
  }
  return digest.finish_hex();
}

// Names in messages

namespace {

// Both ends belong to the range; a single character has first equal to last.
struct Range {
  char32_t first;
  char32_t last;
};

// Unicode format characters (General Category Cf) and the line and paragraph separators.
constexpr Range invisible_chars[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

// The two control blocks of Unicode, U+0000 to U+001F and U+0080 to U+009F, with DEL (U+007F)
// joined to the second.
bool is_control(char32_t ch) { return ch <= 0x1F || (ch >= 0x7F && ch <= 0x9F); }

bool is_invisible(char32_t ch) {
  return std::any_of(std::begin(invisible_chars), std::end(invisible_chars),
                     [ch](const Range& r) { return ch >= r.first && ch <= r.last; });
}

void append_brace_escape(std::string& out, char32_t ch) {
  static constexpr char hex[] = "0123456789abcdef";
  char digits[8];
  int n = 0;
  do {
    digits[n++] = hex[ch & 0xF];
    ch >>= 4;
  } while (ch != 0);
  out += "\\u{";
  while (n > 0) out += digits[--n];
  out += '}';
}

void append_escaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char d = utf8_char_at(text, i);
    if (d.ch) {
      out += escape_display_char(*d.ch);
    } else {
      // Not part of a well-formed sequence, so the raw byte is copied and the output may be
      // invalid UTF-8 where the input was.
      out += text[i];
    }
    i += d.length;
  }
}

constexpr std::string_view ellipsis = "\u2026";

}  // namespace

Utf8Char utf8_char_at(std::string_view text, std::size_t i) {
  const std::size_t length = core::utf8_sequence_length(text, i);
  // The default result has no value and length 1, so a loop that adds the length still moves
  // forward.
  if (length == 0) return {};
  const auto lead = static_cast<unsigned char>(text[i]);
  // The mask strips the length bits from the lead byte, and each following byte adds six bits. E2
  // 80 A6 has length 3: E2 & 0F is 2, then 0x80, then 0x2026.
  char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k)
    ch = (ch << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return {ch, length};
}

std::string escape_display_char(char32_t ch) {
  switch (ch) {
    case 0x00: return "\\0";
    case 0x09: return "\\t";
    case 0x0A: return "\\n";
    case 0x0D: return "\\r";
    default: break;
  }
  std::string out;
  // The named escapes above have returned already, so this handles the remaining controls, such as
  // 0x1B.
  if (is_control(ch) || is_invisible(ch)) {
    append_brace_escape(out, ch);
  } else {
    core::append_utf8(out, ch);
  }
  return out;
}

// Cuts first and escapes afterwards, so an escape is never split, but the result can be longer
// than max + 1 characters once escapes are written out.
std::string shorten_middle(std::string_view text, std::uint64_t max) {
  const std::size_t count = core::char_count(text);
  std::string out;
  if (count <= max) {
    append_escaped(out, text);
    return out;
  }
  // count > max, so both pieces fit in size_t.
  const auto head = static_cast<std::size_t>(2 * max / 3);
  // The tail takes what rounding leaves. With max 10 and 25 characters, head is 6 and tail 4: the
  // first 21 characters are measured and the text after them is kept. With max 0 only the ellipsis
  // remains.
  const auto tail = static_cast<std::size_t>(max) - head;
  const std::string_view first = core::take_chars(text, head);
  const std::string_view skipped = core::take_chars(text, count - tail);
  append_escaped(out, first);
  out += ellipsis;
  append_escaped(out, text.substr(skipped.size()));
  return out;
}

// Problems found in an opened project

std::vector<core::LoadProblem> shorten_problem_texts(std::vector<core::LoadProblem> problems) {
  for (core::LoadProblem& p : problems) p.text = shorten_middle(p.text, problem_text_max_chars);
  return problems;
}

std::vector<std::string> error_problem_texts(const std::vector<core::LoadProblem>& problems) {
  std::vector<std::string> texts;
  for (const core::LoadProblem& p : problems) {
    if (p.blocking) texts.push_back(p.text);
  }
  return texts;
}

// The cursor moves past an entry before looking at it, so no entry is handed out twice. Blocking
// texts are emptied on the way, so error_problem_texts has to run on the list before this does if
// they are wanted.
std::optional<core::LoadProblem> next_warning(ProblemCursor& cursor) {
  while (cursor.next < cursor.problems.size()) {
    core::LoadProblem& p = cursor.problems[cursor.next++];
    if (!p.blocking) return std::move(p);
    p.text = {};  // an error passed on the way is released
  }
  return std::nullopt;
}

// Matrices and SVG attributes

core::Affine affine_mul(const core::Affine& m, const core::Affine& n) {
  // The arguments swap places because affine_then takes the transform applied first as its first
  // argument.
  return core::affine_then(n, m);
}

std::string svg_opacity_attr(std::string_view name, std::uint8_t alpha) {
  constexpr std::uint8_t opaque = 255;
  // Full opacity is SVG's default, so the attribute can be left out.
  if (alpha == opaque) return {};
  // The leading space lets the result follow an element name or another attribute directly. The
  // name is written unescaped, so it must be a valid attribute name.
  std::string out = " ";
  out += name;
  out += "=\"";
  // Dividing by a double keeps the fraction: alpha 51 gives 0.2, where integer division would give
  // 0.
  out += alpha == 0 ? std::string("0") : core::format_number(alpha / 255.0);
  out += '"';
  return out;
}

}  // namespace kinu::io
