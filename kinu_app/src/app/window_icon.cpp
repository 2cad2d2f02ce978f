// The main window's icons at the window's DPI, through the toolkit's icon setter and count.
#include "app/window_icon.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "logo/logo.hpp"

namespace kinu::app {
namespace {

constexpr std::uint64_t base_dpi = 96;
constexpr std::uint64_t small_side_at_base = 16;
constexpr std::uint64_t large_side_at_base = 32;
// The toolkit sets no larger icon.
constexpr std::uint64_t max_icon_side = 1024;

std::uint32_t side_at(std::uint64_t side_at_base, std::uint32_t dpi) {
  // Adding half the divisor rounds to the nearest pixel: a 16 pixel side at 99 DPI is 16.5, and
  // (1584 + 48) / 96 gives 17. The 64-bit product cannot overflow for a 32-bit DPI.
  const std::uint64_t side = (side_at_base * dpi + base_dpi / 2) / base_dpi;
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(side, 1, max_icon_side));
}

// Both icons must be present, as they are dereferenced unchecked.
void set_pair(WindowIcons& icons, void* window) {
  const std::array pair{*icons.small, *icons.large};
  const auto set = ui::set_window_icons(window, pair);
  icons.set_as = set ? std::optional<std::uint64_t>(*set) : std::nullopt;
}

}  // namespace

IconSides icon_sides_for_dpi(std::uint32_t dpi) {
  return IconSides{side_at(small_side_at_base, dpi), side_at(large_side_at_base, dpi)};
}

void window_icon(WindowIcons& icons, void* window) {
  window_icon_at(icons, window, ui::window_dpi(window),
                 [](std::uint32_t side) { return logo::window_icon(side); });
}

void window_icon_at(WindowIcons& icons, void* window, std::uint32_t dpi, const IconLoader& load) {
  // 0 is also the starting value of `icons.dpi`; turned away here, it cannot pass for a match
  // below.
  if (dpi == 0 || window == nullptr) return;
  if (dpi == icons.dpi) {
    // No pair has loaded yet and this DPI was already tried, so there is nothing to set again.
    if (!icons.small || !icons.large) return;
    if (icons.set_as == ui::window_icon_count(window)) return;
    set_pair(icons, window);
    return;
  }
  const IconSides sides = icon_sides_for_dpi(dpi);
  // Loaded into locals, so that one failed side leaves the old pair whole instead of mixing sizes.
  std::optional<ui::IconImage> small = load(sides.small);
  std::optional<ui::IconImage> large = load(sides.large);
  // Stored before the check, so a failure counts as tried for this DPI.
  icons.dpi = dpi;
  if (!small || !large) return;
  icons.small = std::move(small);
  icons.large = std::move(large);
  set_pair(icons, window);
}

}  // namespace kinu::app
