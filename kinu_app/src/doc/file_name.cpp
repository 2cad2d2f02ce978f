// Safe file names from document names, the default project file name and the save-format warning.
#include "doc/file_name.hpp"

#include <vector>

#include "text.hpp"

namespace kinu::app::doc {
namespace {

// Prepares the texts a save needs: a usable file stem, a path with the project's extension and the
// warning about a newer format. file_stem_for_document builds on sanitize_file_name, while
// save_compat_warning puts one sentence together from pieces picked by the old schema number and
// the document's content. join_and links its reasons, so three parts read "a and b and c".
std::string join_and(std::span<const std::string> parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " and ") + p;
  return out;
}

}  // namespace

std::string sanitize_file_name(std::string_view name) {
  constexpr std::string_view forbidden = "\\/:*?\"<>|";
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      out +=
          (c < 0x20 || c == 0x7F || forbidden.find(static_cast<char>(c)) != std::string_view::npos)
              ? '_'
              : name[i];
      ++i;
      continue;
    }
    // Bytes from 0x80 up are taken as whole sequences, so no character is split. A length of 0
    // copies one byte unchanged and steps past it, which keeps the loop moving.
    const std::size_t n = core::utf8_sequence_length(name, i);
    // U+0080–U+009F are the two-byte sequences C2 80 to C2 9F.
    if (n == 2 && c == 0xC2 && static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      out += '_';
    } else {
      out.append(name.substr(i, n == 0 ? 1 : n));
    }
    i += n == 0 ? 1 : n;
  }
  return out;
}

std::string file_stem_for_document(std::string_view document_name) {
  std::string stem(core::trim_white_space(sanitize_file_name(document_name)));
  while (!stem.empty() && stem.back() == '.') stem.pop_back();
  // A name such as "..." or one of spaces alone has nothing left by now and becomes "Untitled".
  return stem.empty() ? std::string("Untitled") : stem;
}

std::filesystem::path with_project_extension(std::filesystem::path path) {
  const std::string name = path.filename().string();
  // The search starts at index 1, so a leading dot is no extension: ".notes" becomes
  // ".notes.kinu". Any later dot counts as one, so "a.txt" and "v1.2" stay as they are.
  if (name.find('.', 1) == std::string::npos) path += ".kinu";
  return path;
}

std::string save_compat_warning(const core::Document& document, std::uint32_t old_schema,
                                std::string_view backup_name,
                                std::span<const std::string> format2_features) {
  const bool nib_or_radial = core::uses_transformed_nib_or_radial(document);
  std::vector<std::string> reasons;
  // The two tests are independent: a file of schema 1 can give both reasons, one of schema 2 just
  // the first.
  if (old_schema <= 2 && nib_or_radial)
    reasons.emplace_back("has a stroke nib or a radial gradient squashed or skewed by a transform");
  if (old_schema <= 1 && !format2_features.empty())
    reasons.push_back("uses " + join_and(format2_features));
  const std::string reason_text =
      reasons.empty() ? "has something older versions do not know" : join_and(reasons);
  const std::string cannot_open = nib_or_radial ? "0.4.0 and earlier versions cannot open"
                                                : "0.3.0 cannot open, nor can 0.1.0 and 0.2.0";
  std::string opens_copy;
  if (old_schema <= 1) {
    opens_copy = nib_or_radial ? "0.3.0 and 0.4.0 open that copy, as do 0.1.0 and 0.2.0,"
                               : "0.3.0 opens that copy, as do 0.1.0 and 0.2.0,";
  } else {
    // Like the texts above, this ends in a comma because the sentence goes on with "and later
    // saves never overwrite it".
    opens_copy = "0.4.0 opens that copy,";
  }
  return "This project " + reason_text +
         ", so it was saved in the newer project format, which Velmora Zizuvora " + cannot_open +
         ". The file that was at this path before is kept next to it as '" +
         std::string(backup_name) + "'; " + opens_copy + " and later saves never overwrite it.";
}

}  // namespace kinu::app::doc
