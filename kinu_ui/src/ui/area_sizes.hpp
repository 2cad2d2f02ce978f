// The sizes areas take: for the few callers that place an area by its size before it shows.
#pragma once

#include <optional>
#include <string_view>

#include "ui/geometry.hpp"

namespace kinu::ui {

// The size an area that fits its content takes when it begins in this frame: what its content
// took in the last frame it was drawn. None before its first frame.
std::optional<Vec2> area_fitted_size(std::string_view id);

}  // namespace kinu::ui
