// Pictures that stand for larger things: an align, distribute, match-size or spacing
// operation on its button, a dockable panel in a Classic panel title bar, and the category
// of a New Document preset on its card. Strokes keep their width in points.
#pragma once

#include <string_view>

#include "command.hpp"
#include "doc/presets.hpp"
#include "icons/icon_box.hpp"
#include "prefs/layout.hpp"

namespace kinu::app::icons {

void paint_align_picture(const ui::Painter& painter, ui::ScreenRect rect, core::AlignOp op,
                         ui::Color colour);
// The picture its row of the panel table names: Align, Info and Transform have their own, every
// other panel the generic frame.
void paint_panel_picture(const ui::Painter& painter, ui::ScreenRect rect, prefs::PanelKind panel,
                         ui::Color colour);
// A browser window for Web, a figure for Character Animation, a heart for Social, a joystick for
// Game and the settings sliders for Advanced.
void paint_preset_card(const ui::Painter& painter, ui::ScreenRect rect,
                       doc::PresetCategory category, ui::Color colour);

}  // namespace kinu::app::icons
