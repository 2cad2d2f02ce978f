// Menu bar and menus over the toolkit.
#include "widgets/menu.hpp"

#include <imgui.h>

#include <optional>

#include "ui/access.hpp"
#include "ui/response.hpp"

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
bool begin_submenu(ui::Context& ctx, ui::Id id, const std::string& label) {
  const bool open = ImGui::BeginMenu(label.c_str());
  // The toolkit's row reports nothing of itself.
  ui::Response row;
  row.id = id;
  row.rect = {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y}, {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
  ui::describe(ctx.access(), row, [&] { return ui::WidgetInfo{ui::Role::Button, true, label, std::nullopt, std::nullopt}; });
  return open;
}
bool any_popup_open() {
  return ImGui::GetCurrentContext() != nullptr && ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

}  // namespace kinu::app::widgets
