// The Classic library's list: its rows drawn in the list box, each row's clicks, double
// clicks, drags and context menu becoming requests, and the text of an empty list.
#pragma once

#include <optional>
#include <vector>

#include "panels_classic/library_list.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"

namespace kinu::app::panels_classic {

struct RowsView {
  const std::vector<LibraryRow>& rows;
  LibraryColumns columns;
  std::vector<LibraryRequest>& requests;
  std::optional<LibraryItem> selection;
  std::optional<LibraryItem> scroll_target;
  ClassicLibraryState& state;
  const std::vector<LibraryEntry>& entries;
};

// The list's vertical offset as it stands after this frame's scrolling, and its largest one.
struct RowsScroll {
  float offset = 0;
  float max_offset = 0;
};

// Draws the rows into `region` (screen points), scrolled by the list's own offset: the panel's
// pending offset when one was asked for, the wheel over the list, and the scroll target brought
// into view.
RowsScroll classic_library_rows_view(ui::Context& ctx, ui::ScreenRect region, RowsView& view);

}  // namespace kinu::app::panels_classic
