// Menu bar and menus over the toolkit.
#include "widgets/menu.hpp"

#include <imgui.h>

namespace kinu::app::widgets {

bool begin_main_menu_bar() { return ImGui::BeginMainMenuBar(); }
void end_main_menu_bar() { ImGui::EndMainMenuBar(); }
ui::ScreenRect main_menu_bar_rect() {
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  return ui::ScreenRect::from_min_size({pos.x, pos.y}, {size.x, size.y});
}
bool begin_menu(const std::string& label, bool enabled) { return ImGui::BeginMenu(label.c_str(), enabled); }
void end_menu() { ImGui::EndMenu(); }
bool any_popup_open() {
  return ImGui::GetCurrentContext() != nullptr && ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

}  // namespace kinu::app::widgets
