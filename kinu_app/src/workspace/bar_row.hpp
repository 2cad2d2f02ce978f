// The items of the frame's one-line bars (the Modern document tabs and the status bar), laid
// out left to right in the toolkit's look, each as high as a standard control.
#pragma once

#include <string_view>

#include "ui/color.hpp"
#include "ui/context.hpp"
#include "ui/id.hpp"
#include "ui/response.hpp"

namespace kinu::app::workspace {

// A selectable button as wide as its text, filled while selected.
ui::Response bar_selectable(ui::Context& ctx, ui::Id id, std::string_view text, bool selected);
// The toolkit's small button.
ui::Response bar_small_button(ui::Context& ctx, ui::Id id, std::string_view text);
// A vertical line with room on both sides.
void bar_separator(ui::Context& ctx);
// A text in `colour`; clickable when `sense` says so.
ui::Response bar_label(ui::Context& ctx, std::string_view text, ui::Color colour,
                       ui::Sense sense = ui::Sense::hover(), ui::Id id = {});
// Puts the next item on the same row unless it is the row's first.
struct BarRow {
  bool first = true;
  void next();
};

}  // namespace kinu::app::workspace
