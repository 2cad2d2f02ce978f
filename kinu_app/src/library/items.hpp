// What both library panels share: the library's selection and search, the one routine every
// library action goes through (placing, editing, duplicating, switching the symbol kind,
// relinking, deleting), the item and folder menus, and the Classic header row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "feature/context.hpp"
#include "model.hpp"
#include "notices/notices.hpp"
#include "ui/context.hpp"

namespace kinu::app::library {

enum class LibraryItemKind : std::uint8_t { Symbol, Asset };

// What an item is, as its row's Type column names it.
enum class LibraryItemType : std::uint8_t { Graphic, MovieClip, Bitmap, Sound };
// "Graphic", "Movie Clip", "Bitmap" or "Sound".
std::string_view library_type_text(LibraryItemType type);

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

using LibraryMessage = std::pair<std::string, notices::NoticeLevel>;

inline constexpr std::string_view select_drawing_layer_text = "Select a drawing layer first.";

// Whether the document holds the item.
bool library_item_exists(const core::Document& doc, const LibraryItem& item);

// Applies the command when it applies to the active document as it is now; otherwise the
// message "{label}: {error}". `on_applied` sees the outcome once the shell applied it.
std::optional<LibraryMessage> library_command(
    const feature::FeatureContext& fc, core::Command command,
    feature::effect::AppliedFollowUp on_applied = nullptr);

// Carries out an action word ("place", "edit", "edit_or_place", "kind", "duplicate", "relink",
// "rename", "folder", "delete") on the item in the active session: commands and requests go to
// the outbox, and a message to show comes back. A word a kind does not have does nothing.
std::optional<LibraryMessage> library_item_actions(const feature::FeatureContext& fc,
                                                   LibraryState& state, LibraryItem item,
                                                   std::string_view word);

// The item's context menu rows; the word of the row clicked, which closes the menu.
std::optional<std::string> library_item_menu(ui::Context& ctx, const LibraryItem& item);
// The context menu of a Classic library item row, from the item's type and use count: "Delete"
// can be chosen only while the item is unused. The word of the entry clicked ("delete" for
// Delete), which closes the menu.
std::optional<std::string> classic_library_item_menu(ui::Context& ctx, const LibraryItem& item,
                                                     LibraryItemType type, std::uint64_t use_count);
// A folder's context menu: "Collapse Folder" on an open folder, "Expand Folder" on a closed one;
// whether it was clicked.
bool library_folder_menu(ui::Context& ctx, bool open);

// The Classic header's count: "Empty library", "1 item", "{n} items".
std::string library_count_text(std::size_t count);
// The Classic library's header row: the item count on the left, the search field bound to
// `search` at the right end.
void classic_library_header(ui::Context& ctx, std::size_t count, std::string& search);

}  // namespace kinu::app::library
