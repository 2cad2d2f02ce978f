#include "ui/response.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cmath>

#include "ui/context.hpp"

namespace kinu::ui {
namespace {

ImRect imrect(ScreenRect r) { return ImRect(r.min.x, r.min.y, r.max.x, r.max.y); }
ScreenRect rect_of(const ImRect& r) { return {{r.Min.x, r.Min.y}, {r.Max.x, r.Max.y}}; }

bool pointer_in(const ImRect& bb) {
  const ImGuiIO& io = ImGui::GetIO();
  return ImGui::IsMousePosValid(&io.MousePos) && bb.Contains(io.MousePos);
}

// Whether the pointer is over this rectangle of the current window with no other window above it.
bool contains_pointer(const ImRect& bb) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = g.CurrentWindow;
  if (!window || !g.HoveredWindow || g.HoveredWindow->RootWindow != window->RootWindow)
    return false;
  return pointer_in(bb);
}

// Press, drag, release and click bookkeeping shared by our widgets and the library's.
void track_press(Context& ctx, Response& r, ImGuiID iid, bool held, int button, const ImRect& bb) {
  ImGuiIO& io = ImGui::GetIO();
  InteractionState& st = ctx.interaction();
  const float threshold = io.MouseDragThreshold;
  if (held) {
    if (st.held_id != iid) {
      st.held_id = iid;
      st.button = button;
      st.dragging = false;
      st.long_touched = false;
      st.from_touch = st.touches_down > 0;
      st.click_count = io.MouseClickedLastCount[button];
      st.press_time = ctx.time();
    }
    const bool moved = io.MouseDragMaxDistanceSqr[button] > threshold * threshold;
    if (r.sense.drag && !st.dragging && moved) {
      st.dragging = true;
      r.drag_started = true;
    }
    r.dragged = st.dragging;
    r.pointer_down_on = true;
    if (st.from_touch && !moved && !st.long_touched && !st.dragging) {
      const double held_for = ctx.time() - st.press_time;
      if (held_for >= long_touch_secs) {
        st.long_touched = true;
        r.long_touched = true;
      } else {
        // Wake up when the touch becomes a long touch even if nothing else happens.
        ctx.request_repaint_after(
            std::chrono::milliseconds(static_cast<long>((long_touch_secs - held_for) * 1000) + 1));
      }
    }
  } else if (st.held_id == iid) {
    if (st.dragging) {
      r.drag_released = true;
    } else if (!st.long_touched && pointer_in(bb)) {
      if (st.button == 0) {
        r.clicked = true;
        r.double_clicked = st.click_count == 2;
        r.triple_clicked = st.click_count == 3;
      } else if (st.button == 1) {
        r.secondary_clicked = true;
      } else if (st.button == 2) {
        r.middle_clicked = true;
      }
    }
    st.held_id = 0;
    st.dragging = false;
  }
  if (r.hovered || held) {
    if (ImGui::IsMousePosValid(&io.MousePos))
      r.interact_pointer_pos = Vec2{io.MousePos.x, io.MousePos.y};
  }
  ImGuiContext& g = *GImGui;
  r.has_focus = g.NavWindow && g.NavId == iid;
  r.gained_focus = r.has_focus && st.focused_id != iid;
  r.lost_focus = !r.has_focus && st.focused_id == iid;
}

// A secondary press that went down while the pointer was `over` the widget, released while it
// still is, without a drag: for widgets the library never makes active for that button. The
// press is known by the library's time of it, so a release after a press elsewhere is no click.
void track_secondary(Context& ctx, Response& r, ImGuiID iid, bool over) {
  const ImGuiIO& io = ImGui::GetIO();
  InteractionState& st = ctx.interaction();
  constexpr int secondary = ImGuiMouseButton_Right;
  if (io.MouseClicked[secondary] && over) {
    st.secondary_held_id = iid;
    st.secondary_press_time = io.MouseClickedTime[secondary];
  }
  if (st.secondary_held_id != iid || !io.MouseReleased[secondary]) return;
  const float threshold = io.MouseDragThreshold;
  if (over && st.secondary_press_time == io.MouseClickedTime[secondary] &&
      io.MouseDragMaxDistanceSqr[secondary] <= threshold * threshold) {
    r.secondary_clicked = true;
  }
  st.secondary_held_id = 0;
}

// Whether a popup was opened in this frame (a widget's own menu or flyout).
bool popup_opened_this_frame() {
  ImGuiContext& g = *GImGui;
  for (const ImGuiPopupData& popup : g.OpenPopupStack) {
    if (popup.OpenFrameCount == g.FrameCount) return true;
  }
  return false;
}

}  // namespace

Response interact(Context& ctx, ScreenRect rect, Id id, Sense sense) {
  Response r;
  r.id = id;
  r.rect = rect;
  r.layer = current_layer(ctx);
  r.sense = sense;
  ImGuiContext& g = *GImGui;
  r.enabled = (g.CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
  if (g.CurrentWindow) r.clip = rect_of(g.CurrentWindow->ClipRect);
  const ImGuiID iid = id.imgui_id();
  const ImRect bb = imrect(rect);
  if (!ImGui::ItemAdd(bb, iid, nullptr, sense.focusable ? 0 : ImGuiItemFlags_NoNav)) {
    // Clipped away: a drag that started here still ends here.
    if (ctx.interaction().held_id == iid && !ImGui::IsMouseDown(ctx.interaction().button)) {
      track_press(ctx, r, iid, false, ctx.interaction().button, bb);
    }
    return r;
  }
  r.contains_pointer = contains_pointer(bb);
  // A widget held by the pointer stays the active one while it is submitted.
  if (g.ActiveId == iid) ImGui::KeepAliveID(iid);
  bool held = false;
  if (sense.click || sense.drag) {
    bool hovered = false;
    ImGui::ButtonBehavior(bb, iid, &hovered, &held,
                          ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                              ImGuiButtonFlags_MouseButtonMiddle);
    r.hovered = hovered;
  } else {
    r.hovered = ImGui::ItemHoverable(bb, iid);
  }
  const int button = g.ActiveId == iid ? g.ActiveIdMouseButton : 0;
  track_press(ctx, r, iid, held && button >= 0, button < 0 ? 0 : button, bb);
  // Activation without the pointer: the keyboard, or a request from the accessibility tree.
  if (sense.click && r.enabled && g.NavActivateId == iid) r.clicked = true;
  ctx.access().note_pointer(r);
  return r;
}

Id peek_auto_id(Context& ctx) {
  // The next automatic id under the window's current id scope: stable while the layout order is.
  const std::uint32_t seed = ImGui::GetCurrentWindow()->IDStack.back();
  auto it = ctx.interaction().auto_ids.find(seed);
  return make_id("kinu_auto", seed).with(it == ctx.interaction().auto_ids.end() ? 0 : it->second);
}

Id take_auto_id(Context& ctx) {
  const Id id = peek_auto_id(ctx);
  ++ctx.interaction().auto_ids[ImGui::GetCurrentWindow()->IDStack.back()];
  return id;
}

Response allocate_exact_size(Context& ctx, Vec2 size, Sense sense, Id id) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  ImGui::ItemSize(bb);
  return interact(ctx, rect_of(bb), id, sense);
}

Response allocate_exact_size(Context& ctx, Vec2 size, Sense sense) {
  const Id id = take_auto_id(ctx);
  return allocate_exact_size(ctx, size, sense, id);
}

bool scope_enabled() {
  return !ImGui::GetCurrentContext() || (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0;
}

Response last_item_response(Context& ctx, bool changed) {
  ImGuiContext& g = *GImGui;
  Response r;
  r.id = Id{g.LastItemData.ID};
  r.rect = rect_of(g.LastItemData.Rect);
  r.layer = current_layer(ctx);
  r.sense = Sense::click_and_drag();
  r.enabled = (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) == 0;
  if (g.CurrentWindow) r.clip = rect_of(g.CurrentWindow->ClipRect);
  r.hovered = ImGui::IsItemHovered();
  r.contains_pointer = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled |
                                            ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  r.changed = changed || ImGui::IsItemEdited();
  const ImGuiID iid = g.LastItemData.ID;
  const bool active = iid != 0 && g.ActiveId == iid;
  const int button = active && g.ActiveIdMouseButton >= 0 ? g.ActiveIdMouseButton : 0;
  const bool held = active && g.ActiveIdMouseButton >= 0 && ImGui::IsMouseDown(button);
  if (iid != 0) track_press(ctx, r, iid, held, button, g.LastItemData.Rect);
  // The library's own behaviour took no secondary press: the widget was not made active by it.
  if (iid != 0 && !(active && button == ImGuiMouseButton_Right))
    track_secondary(ctx, r, iid, r.hovered);
  if (iid != 0 && r.enabled && g.NavActivateId == iid) r.clicked = true;
  if (iid != 0) ctx.access().note_pointer(r);
  return r;
}

Response library_submenu_row(Context& ctx, Id id, AreaLayer layer, bool open) {
  ImGuiContext& g = *GImGui;
  // Once the submenu began, the library's last item is the submenu window's own; the library
  // keeps the menu's last item, the row, aside until the submenu ends.
  const ImGuiLastItemData& item = open && !g.CurrentWindowStack.empty()
                                      ? g.CurrentWindowStack.back().ParentLastItemDataBackup
                                      : g.LastItemData;
  Response r;
  r.id = id;
  r.rect = rect_of(item.Rect);
  r.layer = layer;
  // Hovering opens the submenu as a press does: the row is no click target of its own.
  r.sense = Sense::hover();
  r.enabled = (item.InFlags & ImGuiItemFlags_Disabled) == 0;
  // The library's own hover of the row, which it keeps while the row's submenu is open beside it.
  r.contains_pointer = item.ID != 0 && g.HoveredId == item.ID;
  r.hovered = r.enabled && r.contains_pointer;
  if (item.ID == 0) return r;
  constexpr int primary = ImGuiMouseButton_Left;
  const bool held =
      r.enabled && ImGui::IsMouseDown(primary) &&
      ((r.hovered && ImGui::IsMouseClicked(primary)) || ctx.interaction().held_id == item.ID);
  track_press(ctx, r, item.ID, held, primary, item.Rect);
  ctx.access().note_pointer(r);
  return r;
}

Response interact_secondary(Context& ctx, ScreenRect rect, Id id) {
  Response r;
  r.id = id;
  r.rect = rect;
  r.layer = current_layer(ctx);
  r.sense = Sense::clicks();
  r.enabled = scope_enabled();
  const ImRect bb = imrect(rect);
  // Over this window or one inside it, with no popup or modal window blocking it; a widget
  // there may have taken the press for itself.
  r.contains_pointer = contains_pointer(bb) &&
                       ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                                              ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  track_secondary(ctx, r, id.imgui_id(), r.enabled && r.contains_pointer);
  // A widget inside that answered the click with a menu or flyout of its own keeps it.
  if (r.secondary_clicked && popup_opened_this_frame()) r.secondary_clicked = false;
  return r;
}

}  // namespace kinu::ui
