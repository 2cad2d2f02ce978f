// Colours written as the interface specifies them: #rrggbb, and a pair for the dark and
// the light style chosen by the current style's dark-mode flag.
#pragma once

#include <cstdint>

#include "ui/color.hpp"

namespace kinu::app::widgets {

constexpr ui::Color hex(std::uint32_t rgb) {
  return ui::Color::from_rgb(static_cast<std::uint8_t>(rgb >> 16),
                             static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb));
}

constexpr ui::Color by_theme(bool dark, std::uint32_t dark_rgb, std::uint32_t light_rgb) {
  return hex(dark ? dark_rgb : light_rgb);
}

}  // namespace kinu::app::widgets
