// The library panel (with the Classic header row in the Classic look): the symbols and media of the active document by folder, filtered by
// a search text, the selected item's details, and the one routine every library action goes
// through (placing, editing, duplicating, switching the symbol kind, relinking, deleting).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "feature/context.hpp"
#include "model.hpp"
#include "notices/notices.hpp"

namespace kinu::app::panels {

enum class LibraryItemKind : std::uint8_t { Symbol, Asset };

struct LibraryItem {
  LibraryItemKind kind = LibraryItemKind::Symbol;
  std::uint64_t id = 0;
  bool operator==(const LibraryItem&) const = default;
};

// What the library keeps for the whole run: the search text and the selected item, which is
// not checked against the document (an item that is gone shows no details).
struct LibraryState {
  std::string search;
  std::optional<LibraryItem> selection;
};

struct LibraryRow {
  LibraryItem item;
  std::string folder;
  std::string name;
  std::string info;
};

// "Graphic symbol", "Movie clip symbol", "🖼 {w}×{h}", "🔊 {secs}s {n}ch {rate} Hz", wrapped as
// "⚠ missing · {}" when the media bytes are absent.
std::string symbol_info_text(const core::SymbolDef& symbol);
std::string asset_info_text(const core::Asset& asset);
// The rows the list shows for a search text as typed: symbols then assets by id, filtered by
// the lower-cased text and sorted by folder and name (letter case ignored, stable).
std::vector<LibraryRow> library_rows(const core::Document& doc, std::string_view search);
// The text of an empty list: the document has no items at all, or none matches.
std::string_view library_empty_text(const core::Document& doc);
// "{name}   {info}", four spaces before it for an item in a folder.
std::string library_row_text(const LibraryRow& row);

// The Classic header's count: "Empty library", "1 item", "{n} items".
std::string library_count_text(std::size_t count);
// The Classic library's header row: the item count on the left, the search field bound to
// `search` at the right end.
void classic_library_header(ui::Context& ctx, std::size_t count, std::string& search);

// The detail lines of the selected item; empty when it is not in the document.
std::vector<std::string> library_detail_lines(const core::Document& doc, const LibraryItem& item);

using LibraryMessage = std::pair<std::string, NoticeLevel>;

// Carries out an action word ("place", "edit", "edit_or_place", "kind", "duplicate", "relink",
// "rename", "folder", "delete") on the item in the active session: commands and requests go to the outbox, and a
// message to show comes back. A word a kind does not have does nothing.
std::optional<LibraryMessage> library_item_actions(const FeatureContext& fc, LibraryState& state, LibraryItem item,
                                                   std::string_view word);

inline constexpr std::string_view select_drawing_layer_text = "Select a drawing layer first.";

// The panel's body; at most one row action runs, at the end of the frame.
void library_panel(const FeatureContext& fc, LibraryState& state);

}  // namespace kinu::app::panels
