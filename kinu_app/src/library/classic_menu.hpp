// The Classic library's item menu, in the Classic wording and with its separators.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "library/items.hpp"
#include "ui/context.hpp"

namespace kinu::app::library {

// The context menu of a Classic library item row, from the row's type text ("Graphic", "Movie
// Clip", "Bitmap", "Sound") and use count: "Delete" can be chosen only while the item is unused.
// The word of the entry clicked ("delete" for Delete), which closes the menu.
std::optional<std::string> classic_library_item_menu(ui::Context& ctx, const LibraryItem& item, std::string_view type_text,
                                                     std::uint64_t use_count);

}  // namespace kinu::app::library
