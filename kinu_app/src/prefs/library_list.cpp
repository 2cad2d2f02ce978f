// Library list order and search filter, and the Unicode case mappings they and the message texts
// use.
#include "prefs/library_list.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <compare>

#include "text.hpp"

namespace kinu::app::prefs {

namespace {

// The library sorts rely on a strong order here: two texts compare equal only when their bytes
// match, so callers lower-case first where letter case must not count.
std::strong_ordering compare_text(std::string_view a, std::string_view b) {
  // string_view compares as unsigned bytes: code point order on UTF-8.
  const int c = a.compare(b);
  return c < 0   ? std::strong_ordering::less
         : c > 0 ? std::strong_ordering::greater
                 : std::strong_ordering::equal;
}

}  // namespace

namespace {

template <class Map>
std::string case_mapped(std::string_view text, Map&& map) {
  // Decodes to UTF-16 for ICU, which replaces ill-formed UTF-8 with U+FFFD, so a damaged name may
  // not come back byte for byte. The map edits the string in place and may change its length.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  map(u);
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

std::string lowercase_text(std::string_view text) {
  // The root locale keeps order and search the same under any user language; Turkish rules, for
  // one, would turn "I" into a dotless "ı".
  return case_mapped(text, [](icu::UnicodeString& u) { u.toLower(icu::Locale::getRoot()); });
}

std::string uppercase_text(std::string_view text) {
  return case_mapped(text, [](icu::UnicodeString& u) { u.toUpper(icu::Locale::getRoot()); });
}

bool library_item_matches(std::string_view lowered_search, const LibraryEntry& entry) {
  if (lowered_search.empty()) return true;
  // Name and folder are searched separately, so a match can't span the two. A search text still
  // holding capitals would miss, as only the entry is lowered here.
  return lowercase_text(entry.name).find(lowered_search) != std::string::npos ||
         lowercase_text(entry.folder).find(lowered_search) != std::string::npos;
}

bool library_item_less(const LibraryEntry& a, const LibraryEntry& b) {
  // Folders compare as whole paths, not part by part: "a b" comes before "a/b" because a space
  // sorts below the slash.
  const auto folders = compare_text(lowercase_text(a.folder), lowercase_text(b.folder));
  if (folders != 0) return folders < 0;
  return compare_text(lowercase_text(a.name), lowercase_text(b.name)) < 0;
}

bool classic_library_item_less(const ClassicLibrarySort& sort, const ClassicLibraryEntry& a,
                               const ClassicLibraryEntry& b) {
  // The name order is the fallback that stands whenever the chosen column ties.
  const auto by_name = compare_text(lowercase_text(a.name), lowercase_text(b.name));
  std::strong_ordering result = by_name;
  switch (sort.column) {
    case SortColumn::Name: break;
    case SortColumn::UseCount:
      if (a.use_count != b.use_count) result = a.use_count <=> b.use_count;
      break;
    case SortColumn::Type:
      if (a.type_text != b.type_text) result = compare_text(a.type_text, b.type_text);
      break;
  }
  // Swapping the operands reverses the tie-break too: with equal use counts, "b" comes before "a"
  // when descending. Equal entries stay equal, as a strict order needs.
  if (sort.descending) result = 0 <=> result;
  return result < 0;
}

std::vector<std::string> folder_path_parts(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  // The bound includes the size so that an empty last part still ends the loop normally: " a //b/"
  // gives "a" and "b", and an empty path gives no parts.
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = core::trim_white_space(path.substr(at, end - at));
    if (!part.empty()) parts.emplace_back(part);
    at = end + 1;
  }
  return parts;
}

std::vector<std::string> library_subfolders(const std::set<std::string>& folders,
                                            std::string_view folder) {
  std::vector<std::string> inside;
  for (const std::string& path : folders) {
    const std::size_t slash = path.rfind('/');
    // Only the direct parent counts: "a/b/c" belongs to "a/b" and not to "a", while "c" has the
    // empty parent.
    const std::string_view parent =
        slash == std::string::npos ? std::string_view{} : std::string_view(path).substr(0, slash);
    if (parent == folder) inside.push_back(path);
  }
  return inside;
}

}  // namespace kinu::app::prefs
