// The toolkit's colour button over an 8-bit colour.
#include "widgets/colour_button.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "widgets/access.hpp"

namespace kinu::app::widgets {
namespace {

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

ui::Response toolkit_colour_button(ui::Context& ctx, ui::Id id, core::Rgba8& colour) {
  float rgba[4] = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f};
  ImGui::PushID(static_cast<int>(id.imgui_id()));
  const bool edited = ImGui::ColorEdit4("##colour", rgba,
                                        ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel |
                                            ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_AlphaPreviewHalf);
  ImGui::PopID();
  ui::Response r = ui::last_item_response(ctx, edited);
  if (edited) {
    const core::Rgba8 picked{to_byte(rgba[0]), to_byte(rgba[1]), to_byte(rgba[2]), to_byte(rgba[3])};
    r.changed = picked != colour;
    colour = picked;
  }
  widget_info_color(ctx, r, colour);
  return r;
}

}  // namespace kinu::app::widgets
