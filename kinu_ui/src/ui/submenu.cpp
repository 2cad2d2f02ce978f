// Submenus opened from a caller's row.
#include "ui/submenu.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/context.hpp"

namespace kinu::ui {
namespace {

// The slack of the path towards an open submenu, as the library's own menus allow it.
constexpr float toward_slack_factor = 0.30f;
constexpr float toward_slack_min = 5.0f;
constexpr float toward_slack_max = 30.0f;
constexpr float toward_half_height_max = 100.0f;

ImGuiID popup_id(Id row) { return row.with("submenu").imgui_id(); }

// What a row remembers of its submenu between frames.
struct RowSubmenuState {
  std::uint64_t open_pass = 0;  // the last frame the submenu was open in
  // Closed by a key while the pointer rested on the row: resting there does not open it again.
  bool held_closed = false;
};

// Whether the pointer moved from last frame's position into the triangle spanned by that
// position and the submenu's near edge: the user is on the way into the submenu.
bool moving_toward(const ImGuiWindow* menu, const ImGuiWindow* submenu) {
  const ImGuiIO& io = ImGui::GetIO();
  const bool right = menu->Pos.x < submenu->Pos.x;
  const ImRect next = submenu->Rect();
  ImVec2 a(io.MousePos.x - io.MouseDelta.x, io.MousePos.y - io.MouseDelta.y);
  ImVec2 b = right ? next.GetTL() : next.GetTR();
  ImVec2 c = right ? next.GetBL() : next.GetBR();
  const float extra =
      std::clamp(std::fabs(a.x - b.x) * toward_slack_factor, toward_slack_min, toward_slack_max);
  a.x += right ? -0.5f : 0.5f;
  b.y = a.y + std::max((b.y - extra) - a.y, -toward_half_height_max);
  c.y = a.y + std::min((c.y + extra) - a.y, toward_half_height_max);
  return ImTriangleContainsPoint(a, b, c, io.MousePos);
}

}  // namespace

bool row_submenu_open(Id row) {
  return GImGui != nullptr && ImGui::IsPopupOpen(popup_id(row), ImGuiPopupFlags_None);
}

bool begin_row_submenu(Context& ctx, const Response& row) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = g.CurrentWindow;
  if (window == nullptr || window->SkipItems) return false;
  const ImGuiID id = popup_id(row.id);
  bool open = ImGui::IsPopupOpen(id, ImGuiPopupFlags_None);
  const Id state_id = row.id.with("submenu_state");
  RowSubmenuState state = ctx.memory().get_or_insert(state_id, RowSubmenuState{});

  ImGuiWindow* child = nullptr;
  if (g.BeginPopupStack.Size < g.OpenPopupStack.Size &&
      g.OpenPopupStack[g.BeginPopupStack.Size].SourceWindow == window) {
    child = g.OpenPopupStack[g.BeginPopupStack.Size].Window;
  }
  // A pointer at rest is on its way nowhere: hovering another row then closes the submenu.
  const bool moved = g.IO.MouseDelta.x != 0 || g.IO.MouseDelta.y != 0;
  // Open in the last frame and closed since while the pointer rested: a key (Escape) closed it,
  // and it stays closed until the pointer moves over the row or clicks it. (The row may not
  // report the hover in the frame its submenu closes.)
  if (!open && state.open_pass != 0 && state.open_pass + 1 == ctx.pass() && !moved && !row.clicked)
    state.held_closed = true;
  if ((moved && row.hovered) || row.clicked) state.held_closed = false;
  ctx.memory().insert(state_id, state);
  const bool toward =
      moved && g.HoveredWindow == window && child != nullptr && moving_toward(window, child);
  // Another row of this menu was hovered: the submenu closes.
  if (open && !row.hovered && g.HoveredWindow == window && g.HoveredIdPreviousFrame != 0 &&
      g.HoveredIdPreviousFrame != row.id.imgui_id() && !toward) {
    ImGui::ClosePopupToLevel(g.BeginPopupStack.Size, true);
    open = false;
  }
  // Hovering opens, unless the pointer is on its way into another open submenu; a click or the
  // keyboard opens at once.
  const bool want_open = !open && (row.clicked || (row.hovered && !toward && !state.held_closed));
  if (want_open) {
    const bool other_open = g.OpenPopupStack.Size > g.BeginPopupStack.Size;
    ImGui::OpenPopupEx(id);
    // The other submenu of this menu closes in this frame; this one shows from the next.
    if (other_open) return false;
    open = true;
  }
  if (!open) return false;

  ImGuiWindowFlags flags = ImGuiWindowFlags_ChildMenu | ImGuiWindowFlags_AlwaysAutoResize |
                           ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoTitleBar |
                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNavFocus;
  // A child of the menu it opens from, so that the pointer can still hover that menu.
  if (window->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_ChildMenu))
    flags |= ImGuiWindowFlags_ChildWindow;
  // Only a reference point: the library places a child menu beside its parent.
  ImGui::SetNextWindowPos(ImVec2(row.rect.min.x, row.rect.min.y - g.Style.WindowPadding.y),
                          ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, g.Style.PopupRounding);
  open = ImGui::BeginPopupEx(id, flags);
  ImGui::PopStyleVar();
  if (open) {
    state.open_pass = ctx.pass();
    ctx.memory().insert(state_id, state);
  }
  return open;
}

}  // namespace kinu::ui
