// The library panel (with the Classic header row in the Classic look): the symbols and media of
// the active document by folder, filtered by a search text, and the selected item's details.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "feature/context.hpp"
#include "library/items.hpp"
#include "model.hpp"
#include "notices/notices.hpp"

namespace kinu::app::panels {

// The library's shared pieces, under the names the shell and this panel use.
using library::classic_library_header;
using library::library_count_text;
using library::library_item_actions;
using library::LibraryItem;
using library::LibraryItemKind;
using library::LibraryMessage;
using library::LibraryState;
using library::select_drawing_layer_text;

struct LibraryRow {
  LibraryItem item;
  std::string folder;
  std::string name;
  std::string info;
};

// "Graphic symbol", "Movie clip symbol", "🖼 {w}×{h}", "🔊 {secs}s {n}ch {rate} Hz", wrapped
// as "⚠ missing · {}" when the media bytes are absent.
std::string symbol_info_text(const core::SymbolDef& symbol);
std::string asset_info_text(const core::Asset& asset);
// The rows the list shows for a search text as typed: symbols then assets by id, filtered by
// the lower-cased text and sorted by folder and name (letter case ignored, stable).
std::vector<LibraryRow> library_rows(const core::Document& doc, std::string_view search);
// The text of an empty list: the document has no items at all, or none matches.
std::string_view library_empty_text(const core::Document& doc);
// "{name}   {info}", four spaces before it for an item in a folder.
std::string library_row_text(const LibraryRow& row);

// The detail lines of the selected item; empty when it is not in the document.
std::vector<std::string> library_detail_lines(const core::Document& doc, const LibraryItem& item);

// The panel's body; at most one row action runs, at the end of the frame.
void library_panel(const feature::FeatureContext& fc, LibraryState& state);

}  // namespace kinu::app::panels
