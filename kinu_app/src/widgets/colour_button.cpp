// The toolkit's colour button over an 8-bit colour.
#include "widgets/colour_button.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "ui/areas.hpp"
#include "widgets/access.hpp"

namespace kinu::app::widgets {
namespace {

std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The toolkit's picker popup holds none of our widgets: it shows in the accessibility tree as one
// group "Color picker" over the popup's window, under the button's node, so that it can be found.
// Call inside the button's id scope.
void describe_open_picker(ui::Context& ctx, const ui::Response& button) {
  if (!ctx.access().building()) return;
  const std::optional<ui::ScreenRect> popup = ui::open_popup_rect("picker");
  if (!popup) return;
  ui::AccessNode& n = ctx.access().node_under(button.id.with("picker"), button.id);
  n.role = ui::Role::Group;
  n.name = "Color picker";
  n.bounds = ui::BoundsD{popup->min.x, popup->min.y, popup->max.x, popup->max.y};
}

}  // namespace

ui::Response toolkit_colour_button(ui::Context& ctx, ui::Id id, core::Rgba8& colour) {
  float rgba[4] = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f};
  ImGui::PushID(static_cast<int>(id.imgui_id()));
  const bool edited =
      ImGui::ColorEdit4("##colour", rgba,
                        ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel |
                            ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_AlphaPreviewHalf);
  ui::Response r = ui::last_item_response(ctx, edited);
  // The colour edit ends with a group, whose id is none or, while pressed, the active widget's:
  // the button's node keeps the caller's id.
  r.id = id;
  ctx.access().note_pointer(r);
  if (edited) {
    const core::Rgba8 picked{to_byte(rgba[0]), to_byte(rgba[1]), to_byte(rgba[2]),
                             to_byte(rgba[3])};
    r.changed = picked != colour;
    colour = picked;
  }
  widget_info_color(ctx, r, colour);
  ImGui::PushID("##colour");
  describe_open_picker(ctx, r);
  ImGui::PopID();
  ImGui::PopID();
  return r;
}

}  // namespace kinu::app::widgets
