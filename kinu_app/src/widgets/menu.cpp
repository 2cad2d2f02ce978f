// Menu bar and menus over the toolkit.
#include "widgets/menu.hpp"

#include <imgui.h>

#include <optional>

#include "ui/access.hpp"
#include "ui/areas.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"

namespace kinu::app::widgets {

// Wraps the menu bar, menus and menu items of Dear ImGui and gives submenu rows and items the
// interface's own responses and accessibility descriptions. begin_submenu opens its menu through
// begin_menu, and framed_bar_menu builds on begin_submenu, adding the shadow, the backdrop and its
// own end_menu call. An end call is due only after its begin returned true. Rectangles and hover
// states are read from ImGui's last item, so no other item may be submitted between a widget and
// the code that reads it.
bool begin_main_menu_bar() { return ImGui::BeginMainMenuBar(); }
void end_main_menu_bar() { ImGui::EndMainMenuBar(); }
ui::ScreenRect main_menu_bar_rect() {
  // ImGui makes the bar its current window between begin and end, so the window's position and
  // size are the bar's. Called inside an open menu, this would measure that menu instead.
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  return ui::ScreenRect::from_min_size({pos.x, pos.y}, {size.x, size.y});
}
bool begin_menu(const std::string& label, bool enabled) {
  return ImGui::BeginMenu(label.c_str(), enabled);
}
void end_menu() { ImGui::EndMenu(); }
bool begin_submenu(ui::Context& ctx, ui::Id id, const std::string& label) {
  // The row lies in the menu it is drawn in, not in the one it opens.
  const ui::AreaLayer layer = ui::current_layer(ctx);
  const bool open = begin_menu(label);
  const ui::Response row = ui::library_submenu_row(ctx, id, layer, open);
  ui::describe(ctx.access(), row, [&] {
    return ui::WidgetInfo{ui::Role::Button, true, label, std::nullopt, std::nullopt};
  });
  return open;
}
bool framed_bar_menu(ui::Context& ctx, ui::Id id, const std::string& label,
                     const std::function<void()>& content,
                     const std::function<void(const ui::Painter&, ui::ScreenRect)>& backdrop) {
  // The bar's drawing splits in two so that the backdrop, known only once the button is laid
  // out, still lies beneath its text.
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImDrawListSplitter layers;
  layers.Split(list, 2);
  // Channel 1 is merged after channel 0 and so lies on top. The menu's content is drawn in a
  // window of its own, outside this list.
  layers.SetCurrentChannel(list, 1);
  const bool open = begin_submenu(ctx, id, label);
  if (open) {
    ui::paint_popup_shadow(ctx);
    if (content) content();
    end_menu();
  }
  // Back in the bar, the last item is the button again.
  const ui::ScreenRect button{{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                              {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
  // An open menu is a popup and would otherwise make the button under the pointer read as not
  // hovered.
  const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup);
  layers.SetCurrentChannel(list, 0);
  if ((open || hovered) && backdrop) backdrop(ui::Painter::current(ctx), button);
  // Needed on every path: until the merge, the bar's drawing is still divided between the two
  // channels.
  layers.Merge(list);
  return open;
}

ui::Response menu_item(ui::Context& ctx, ui::Id id, const std::string& label,
                       const std::optional<std::string>& shortcut, std::optional<bool> checked,
                       bool enabled, bool closes) {
  bool clicked = false;
  if (closes) {
    clicked = ImGui::MenuItem(label.c_str(), shortcut ? shortcut->c_str() : nullptr,
                              checked.value_or(false), enabled);
  } else {
    // Selectable is given no enabled argument here, so the disabled scope around it supplies that
    // state.
    ImGui::BeginDisabled(!enabled);
    clicked = ImGui::Selectable(label.c_str(), checked.value_or(false),
                                ImGuiSelectableFlags_DontClosePopups);
    ImGui::EndDisabled();
  }
  ui::Response r;
  r.id = id;
  r.layer = ui::current_layer(ctx);
  r.rect = {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
            {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
  r.enabled = enabled;
  // A disabled item under the pointer has contains_pointer true but hovered false.
  r.contains_pointer = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  r.hovered = enabled && ImGui::IsItemHovered();
  r.clicked = clicked;
  ctx.access().note_pointer(r);
  ui::describe(ctx.access(), r, [&] {
    // The role depends on whether `checked` holds a value, not on the value: false is an unchecked
    // check box, none is a plain button.
    return ui::WidgetInfo{checked ? ui::Role::MenuItemCheckBox : ui::Role::Button, enabled, label,
                          shortcut, checked};
  });
  return r;
}
bool any_popup_open() {
  // The context test comes first because IsPopupOpen needs a current context. With both flags the
  // empty name is ignored and any open popup at any level counts.
  return ImGui::GetCurrentContext() != nullptr &&
         ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

}  // namespace kinu::app::widgets
