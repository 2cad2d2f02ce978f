// The order and the search filter of the library lists. Texts compare byte by byte on their
// UTF-8 form (code point order), a prefix first; lower-casing is the full Unicode mapping.
#pragma once

#include <cstdint>
#include <string>
#include <set>
#include <string_view>
#include <vector>

namespace kinu::app::prefs {

// The full Unicode lower-case mapping of a UTF-8 text.
std::string lowercase_text(std::string_view text);
// The full Unicode upper-case mapping ("ß" becomes "SS").
std::string uppercase_text(std::string_view text);

// One row of the Modern library list, as far as its order and filter read it.
struct LibraryEntry {
  std::string folder;  // the item's folder path; empty at the top level
  std::string name;
};

// Whether the entry is listed for a search text that the caller has lower-cased: an empty text
// lists everything; otherwise the lower-cased name or folder must contain it, spaces included.
bool library_item_matches(std::string_view lowered_search, const LibraryEntry& entry);
// By lower-cased folder, then lower-cased name: the top level first, letter case ignored.
bool library_item_less(const LibraryEntry& a, const LibraryEntry& b);

// The parts of a folder path: split at "/", each trimmed of white space, empty parts dropped
// (joined with "/" again, they are the stored form of the path).
std::vector<std::string> folder_path_parts(std::string_view path);
// The folders of the ascending set directly inside `folder` (the empty text: the top level),
// in ascending order; a folder's parent is its text before its last "/".
std::vector<std::string> library_subfolders(const std::set<std::string>& folders,
                                            std::string_view folder);

// One item row of the Classic library list, as far as its order reads it.
struct ClassicLibraryEntry {
  std::string name;
  std::string type_text;  // "Graphic", "Movie Clip", "Bitmap" or "Sound"
  std::uint64_t use_count = 0;
};

// The column headers' order.
enum class SortColumn : std::uint8_t { Name, UseCount, Type };
struct ClassicLibrarySort {
  SortColumn column = SortColumn::Name;
  bool descending = false;
};

// By the sort column, ties by lower-cased name; descending reverses the whole comparison. Meant
// for a stable sort, so that equal entries keep the order in which they were collected.
bool classic_library_item_less(const ClassicLibrarySort& sort, const ClassicLibraryEntry& a,
                               const ClassicLibraryEntry& b);

}  // namespace kinu::app::prefs
