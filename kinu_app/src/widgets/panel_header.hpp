// The title block of every tab of the Classic properties panel: an icon, a title cut to
// the width with its full text in the hover, an optional second line, and a thin
// separator under it. Display only: it senses hovering, never clicks.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "ui/color.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/painter.hpp"

namespace kinu::app::widgets {

struct PanelHeader {
  std::string_view name;
  std::optional<std::string_view> detail;        // a second line under the title
  std::optional<std::string_view> access_label;  // the accessible label when it is not the name
  std::optional<std::string_view> hover;
};

// Paints one icon into a square (side min(width, height), centred) in a colour.
using IconPainter = std::function<void(const ui::Painter&, ui::ScreenRect square, ui::Color)>;

// 31 high (52 with a detail) and a 2-high separator, across the available width.
void panel_header(ui::Context& ctx, const PanelHeader& header, const IconPainter& icon);

}  // namespace kinu::app::widgets
