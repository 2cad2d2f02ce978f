// The main window's icons at the window's DPI: the logo made at the small and large icon sizes
// for that DPI, made anew when the DPI changes and set again when another icon took their place.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "ui/window_icon.hpp"

namespace kinu::app {

// The icons set on the main window, owned here, and the DPI they were made for (0 at start).
struct WindowIcons {
  std::optional<ui::IconImage> small;
  std::optional<ui::IconImage> large;
  std::uint32_t dpi = 0;
  // The window's icon count (`ui::window_icon_count`) once ours were set; none while the window
  // did not take them.
  std::optional<std::uint64_t> set_as;
};

// Pixels a side.
struct IconSides {
  std::uint32_t small = 0;
  std::uint32_t large = 0;
  bool operator==(const IconSides&) const = default;
};
// 16 and 32 at 96 DPI and in proportion to the DPI, rounded half up, within 1 .. 1024.
IconSides icon_sides_for_dpi(std::uint32_t dpi);

// An icon `side` pixels square; none when it cannot be made.
using IconLoader = std::function<std::optional<ui::IconImage>(std::uint32_t side)>;

// Once per frame with the main window: `window_icon_at` at the window's DPI with the logo.
void window_icon(WindowIcons& icons, void* window);
// At a DPI other than the icons' (0 does nothing), both sides are loaded for it; when both load
// they are set on the window and replace the old pair, otherwise the old pair stays, and either
// way the DPI is kept so that a failed size is not tried again before it changes. At the icons'
// DPI, a window that no longer carries them gets them back as they are.
void window_icon_at(WindowIcons& icons, void* window, std::uint32_t dpi, const IconLoader& load);

}  // namespace kinu::app
