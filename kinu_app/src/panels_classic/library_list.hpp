// The Classic library's list without the toolkit: the entries of a document with their use
// counts, the rows they become (search, folders open and closed, sorting), the requests the
// panel collects in a frame, the keys' moves through the rows, and the panel's layout numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "icons/small_icons.hpp"
#include "library/items.hpp"
#include "model.hpp"
#include "prefs/library_list.hpp"
#include "ui/geometry.hpp"
#include "ui/textures.hpp"
#include "widgets/ui_state.hpp"

namespace kinu::app::panels_classic {

using library::LibraryItem;
using library::LibraryItemKind;
using library::LibraryItemType;
using LibraryColumn = prefs::SortColumn;

struct LibraryItemHash {
  std::size_t operator()(const LibraryItem& item) const noexcept {
    return std::hash<std::uint64_t>()(item.id) ^ (static_cast<std::size_t>(item.kind) << 1);
  }
};
using UseCounts = std::unordered_map<LibraryItem, std::uint64_t, LibraryItemHash>;

// One symbol or medium of the document as the list shows it.
struct LibraryEntry {
  LibraryItem item;
  std::string name;
  std::string folder;  // normalised: parts joined by "/", empty at the top level
  LibraryItemType type = LibraryItemType::Graphic;
  std::uint64_t use_count = 0;
  bool missing = false;  // a medium whose file content is absent
  icons::SmallIcon icon = icons::SmallIcon::SymbolItem;
  bool operator==(const LibraryEntry&) const = default;
};

// The type column's text: "Graphic" or "Movie Clip" for symbols, "Bitmap" or "Sound" for media.
inline std::string type_label(const LibraryEntry& e) {
  return std::string(library::library_type_text(e.type));
}

struct LibrarySort {
  LibraryColumn column = LibraryColumn::Name;
  bool descending = false;
  std::set<std::string> closed_folders;  // folders are open unless listed here
};

struct FolderRow {
  std::string path;
  std::string label;  // the path's last part
  int depth = 0;
  std::size_t count = 0;  // listed entries in the folder and all folders below it
  bool open = true;
  bool operator==(const FolderRow&) const = default;
};
struct ItemRow {
  LibraryEntry entry;
  int depth = 0;
  bool operator==(const ItemRow&) const = default;
};
using LibraryRow = std::variant<FolderRow, ItemRow>;

// What the panel carries out after it is drawn, in the order pushed.
namespace request {
struct Select {
  LibraryItem item;
};
struct Action {
  LibraryItem item;
  std::string action;
};
struct ToggleFolder {
  std::string path;
};
struct NewSymbol {};
struct NewFolder {
  LibraryItem item;
};
struct Delete {
  LibraryItem item;
};
struct DropOnStage {
  LibraryItem item;
  ui::Vec2 pos;  // screen points
  ui::ScreenRect canvas;
};
struct Message {
  std::string text;
};
}  // namespace request
using LibraryRequest =
    std::variant<request::Select, request::Action, request::ToggleFolder, request::NewSymbol,
                 request::NewFolder, request::Delete, request::DropOnStage, request::Message>;

// The preview cache's key: the item, the session and its revision, and the pixel size.
struct PreviewKey {
  LibraryItem item;
  std::string session_id;
  std::uint64_t revision = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  bool operator==(const PreviewKey&) const = default;
};

// The panel's memory between frames, one for the whole window.
struct ClassicLibraryState {
  std::optional<PreviewKey> preview_key;
  std::optional<ui::TextureHandle> preview_texture;
  std::optional<std::pair<std::string, std::uint64_t>> use_count_key;  // session id, revision
  UseCounts use_counts;
  std::optional<LibraryItem> drag_source;
  std::optional<std::string> message;
  std::optional<float> pending_scroll;  // points, for the list's scroll area on the next frame
  float list_offset = 0;                // the list's own vertical offset, points
  std::set<std::string> closed_folders;
  float column_offset = 0;  // points
  bool descending = false;
  LibraryColumn column = LibraryColumn::Name;

  LibrarySort sort() const { return {column, descending, closed_folders}; }
};

inline constexpr std::string_view select_item_first_text = "Select a library item first.";
inline constexpr std::string_view empty_library_text =
    "Select artwork and press Convert to Symbol, or import media to the library.";
inline constexpr std::string_view no_match_text = "No items match the search.";

// Entries and rows.

// Split at "/", each part trimmed of white space, empty parts dropped, joined with "/".
std::string normalise_folder_path(std::string_view folder);
// Over every timeline and layer: each clip counts for its sound, each element of each key for
// its symbol (an instance) or its bitmap; nothing is counted through nesting.
UseCounts library_use_counts(const core::Document& doc);
// The symbols in ascending id order, then the media in ascending id order.
std::vector<LibraryEntry> library_entries(const core::Document& doc, const UseCounts& counts);
// By the sort column, ties by lower-cased name; descending inverts the whole comparison.
bool library_item_order(const LibrarySort& sort, const LibraryEntry& a, const LibraryEntry& b);
// The rows for the search text (trimmed and lower-cased by the caller; empty: no search).
std::vector<LibraryRow> classic_library_build_rows(const std::vector<LibraryEntry>& entries,
                                                   const LibrarySort& sort,
                                                   std::string_view search);
// The text after the rows: for an empty library, for a search without match, or none.
std::optional<std::string_view> library_rows_empty_text(const std::vector<LibraryEntry>& entries,
                                                        const std::vector<LibraryRow>& rows);
bool rows_list_item(const std::vector<LibraryRow>& rows, const LibraryItem& item);

// Keys.

// What the frame's keys do: the selection and the row to scroll to may move, and requests are
// pushed. `message` is cleared when the selection moves to another item.
struct KeyOutcome {
  std::optional<LibraryItem> selection;
  std::optional<LibraryItem> scroll_target;
};
KeyOutcome library_keys_apply(const std::vector<widgets::LibraryKey>& keys,
                              const std::vector<LibraryRow>& rows,
                              std::optional<LibraryItem> selection,
                              std::optional<std::string>& message,
                              std::vector<LibraryRequest>& requests);

// The action a double click or Enter asks for: "edit" for a symbol, "rename" for a medium.
std::string_view open_action(const LibraryItem& item);

// "Folder {n}" with the smallest n ≥ 1 that is neither a folder of the entries nor a prefix of one.
std::string free_folder_name(const std::vector<LibraryEntry>& entries);
// The Delete button's reason: "'{name}' is used {n} time(s); delete or swap those uses first."
std::string delete_in_use_text(const LibraryEntry& entry);

// Layout, in points.

inline constexpr float unbounded_height_reserve = 24.0f;
inline constexpr float unbounded_height_min = 178.8f;
inline constexpr float preview_reserve = 154.8f;
inline constexpr float preview_height_min = 24.0f;
inline constexpr float preview_height_max = 132.0f;
inline constexpr float separator_height = 5.6f;
inline constexpr float search_row_height = 21.6f;
inline constexpr float column_header_height = 32.0f;
inline constexpr float row_height = 25.2f;
inline constexpr float toolbar_height = 20.0f;  // inside the 1-point border
inline constexpr float rail_thickness = 8.0f;
inline constexpr float columns_min_width = 258.0f;
inline constexpr float type_column_width = 70.0f;
inline constexpr float use_count_column_width = 78.0f;
inline constexpr float toolbar_buttons_end = 97.0f;  // from the list box's left edge
inline constexpr float depth_indent = 14.0f;

// The panel's height: the available height, or with an unbounded one the region's height less
// 24, at least 178.8.
float library_panel_height(float available, float region_height);
// clamp(H − 154.8, 24, 132).
float library_preview_height(float panel_height);

// The left edges of the three columns.
struct LibraryColumns {
  float name = 0;
  float use_count = 0;
  float type = 0;
};
// The columns' geometry for a rows region of `rows_width` (visible) starting at `left`, with the
// horizontal offset asked for: the content width, the clamped offset and the edges.
struct ColumnLayout {
  float content_width = 0;
  float offset = 0;
  LibraryColumns edges;
};
ColumnLayout library_column_layout(float left, float rows_width, float offset);

}  // namespace kinu::app::panels_classic
