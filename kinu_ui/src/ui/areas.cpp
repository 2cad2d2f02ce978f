#include "ui/areas.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ui/area_sizes.hpp"
#include "ui/context.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"

namespace kinu::ui {
namespace {

constexpr const char* main_menu_bar_name = "##MainMenuBar";

// The layer of a library window that no wrapper opened, from its kind.
AreaLayer default_layer(const ImGuiWindow* window) {
  Order order = Order::Middle;
  if (window->Flags & ImGuiWindowFlags_Tooltip) {
    order = Order::Tooltip;
  } else if (window->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_ChildMenu)) {
    order = Order::Foreground;
  } else if (std::strcmp(window->Name, main_menu_bar_name) == 0) {
    order = Order::Background;
  }
  return AreaLayer{order, make_id(window->Name)};
}

AreaLayer layer_of(Context& ctx, const ImGuiWindow* window) {
  if (auto bound = ctx.areas().window_layer(window->ID)) return *bound;
  return default_layer(window);
}

// The library window that shows the area `id`.
std::string window_name(std::string_view id) { return "##" + std::string(id); }

bool is_root(const ImGuiWindow* w) {
  return !(w->Flags & ImGuiWindowFlags_ChildWindow) ||
         (w->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_ChildMenu));
}

// Brings an area to the front of the painting order, but not over the open popups that lie
// above it now: a menu opened from inside the area, drawn after it in the frame it opened, must
// stay over it in the frames that follow.
void bring_to_front_below_popups(ImGuiWindow* window) {
  ImGuiContext& g = *GImGui;
  const int place = ImGui::FindWindowDisplayIndex(window);
  // In the popup stack's order, so that a submenu stays over its menu.
  ImVector<ImGuiWindow*> above;
  for (const ImGuiPopupData& open : g.OpenPopupStack) {
    if (open.Window != nullptr && open.Window != window &&
        ImGui::FindWindowDisplayIndex(open.Window) > place) {
      above.push_back(open.Window);
    }
  }
  ImGui::BringWindowToDisplayFront(window);
  for (ImGuiWindow* popup : above) ImGui::BringWindowToDisplayFront(popup);
}

}  // namespace

void AreaRegistry::begin_pass() {
  current_.clear();
  shown_last_ = std::move(shown_now_);
  shown_now_.clear();
}

void AreaRegistry::record(AreaLayer layer, ScreenRect rect, int rank, bool interactable,
                          float margin) {
  current_.push_back(Pending{AreaInfo{layer, rect, interactable, margin}, rank, current_.size()});
  shown_now_.insert(layer);
  rects_[layer] = rect;
}

void AreaRegistry::finish_pass() {
  std::stable_sort(current_.begin(), current_.end(), [](const Pending& a, const Pending& b) {
    if (a.info.layer.order != b.info.layer.order) return a.info.layer.order < b.info.layer.order;
    return a.rank < b.rank;
  });
  painted_.clear();
  for (const Pending& p : current_) {
    // One entry per layer: a layer recorded twice keeps its topmost place.
    std::erase_if(painted_, [&](const AreaInfo& i) { return i.layer == p.info.layer; });
    painted_.push_back(p.info);
  }
  // Rectangles of layers that are gone stay only as long as they may still count as visible.
  std::erase_if(rects_, [this](const auto& entry) {
    return !shown_now_.contains(entry.first) && !shown_last_.contains(entry.first);
  });
}

std::optional<AreaLayer> AreaRegistry::layer_at(Vec2 point) const {
  for (auto it = painted_.rbegin(); it != painted_.rend(); ++it) {
    if (!it->interactable || !is_visible(it->layer)) continue;
    const auto r = rect(it->layer);
    if (r && r->expand(it->margin).contains(point)) return it->layer;
  }
  return std::nullopt;
}

bool AreaRegistry::is_visible(AreaLayer layer) const {
  return shown_now_.contains(layer) || shown_last_.contains(layer);
}

std::optional<ScreenRect> AreaRegistry::rect(AreaLayer layer) const {
  if (!is_visible(layer)) return std::nullopt;
  auto it = rects_.find(layer);
  if (it == rects_.end()) return std::nullopt;
  return it->second;
}

std::optional<AreaLayer> AreaRegistry::window_layer(std::uint32_t window_id) const {
  auto it = window_layers_.find(window_id);
  if (it == window_layers_.end()) return std::nullopt;
  return it->second;
}

bool begin_area(Context& ctx, const AreaOptions& o) {
  const AreaLayer layer{o.order, make_id(o.id)};
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                           ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                           ImGuiWindowFlags_NoScrollbar;
  if (!o.fixed_size) flags |= ImGuiWindowFlags_AlwaysAutoResize;
  if (!o.interactable) flags |= ImGuiWindowFlags_NoInputs;
  if (o.order == Order::Background) flags |= ImGuiWindowFlags_NoBringToFrontOnFocus;
  if (o.order == Order::Tooltip) flags |= ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_NoInputs;
  if (o.fixed_pos)
    ImGui::SetNextWindowPos(ImVec2(o.fixed_pos->x, o.fixed_pos->y), ImGuiCond_Always);
  if (o.fixed_size)
    ImGui::SetNextWindowSize(ImVec2(o.fixed_size->x, o.fixed_size->y), ImGuiCond_Always);

  // The frame is painted by us; its left and top margins pad all four sides.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
                      ImVec2(o.frame.inner_margin.left, o.frame.inner_margin.top));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  const std::string name = window_name(o.id);
  const bool shown = ImGui::Begin(name.c_str(), nullptr, flags);
  ImGui::PopStyleVar(4);

  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ctx.areas().bind_window(window->ID, layer);
  if (o.order == Order::Background) ImGui::BringWindowToDisplayBack(window);
  if (o.order >= Order::Foreground && o.to_front) bring_to_front_below_popups(window);
  ctx.areas().open_areas().push_back({layer});

  // The window's rectangle is known now (an area that fits its content lags one frame).
  const ScreenRect outer =
      ScreenRect::from_min_size({window->Pos.x, window->Pos.y}, {window->Size.x, window->Size.y});
  const FrameStyle& f = o.frame;
  if (!f.shadow.color.is_transparent() || !f.fill.is_transparent() || f.stroke.is_visible()) {
    ImGui::PushClipRect(ImVec2(-1e6f, -1e6f), ImVec2(1e6f, 1e6f), false);
    Painter painter =
        Painter::current(ctx).with_clip_rect(ScreenRect{{-1e6f, -1e6f}, {1e6f, 1e6f}});
    painter.shadow(outer, f.rounding, f.shadow);
    painter.rect(outer, f.rounding, f.fill, f.stroke, StrokeKind::Inside);
    ImGui::PopClipRect();
  }
  if (ctx.access().building()) {
    AccessNode& n = ctx.access().node_under(layer.id, Id{});
    n.role = Role::Window;
    n.bounds = BoundsD{outer.min.x, outer.min.y, outer.max.x, outer.max.y};
  }
  return shown;
}

void paint_popup_shadow(Context& ctx) {
  const Visuals& v = ctx.style().visuals;
  const Shadow& s = v.popup_shadow;
  if (s.color.is_transparent()) return;
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ScreenRect outer =
      ScreenRect::from_min_size({window->Pos.x, window->Pos.y}, {window->Size.x, window->Size.y});
  const float reach =
      s.blur + std::abs(s.spread) + std::max(std::abs(s.offset.x), std::abs(s.offset.y)) + 1;
  const ScreenRect around = outer.expand(reach);
  // The window's fill is drawn already: four bands around it keep the shadow off it.
  const ScreenRect bands[] = {{around.min, {around.max.x, outer.min.y}},
                              {{around.min.x, outer.max.y}, around.max},
                              {{around.min.x, outer.min.y}, {outer.min.x, outer.max.y}},
                              {{outer.max.x, outer.min.y}, {around.max.x, outer.max.y}}};
  ImGui::PushClipRect(ImVec2(-1e6f, -1e6f), ImVec2(1e6f, 1e6f), false);
  const Painter painter =
      Painter::current(ctx).with_clip_rect(ScreenRect{{-1e6f, -1e6f}, {1e6f, 1e6f}});
  for (const ScreenRect& band : bands)
    painter.with_clip_rect(band).shadow(outer, Rounding::from_points(v.menu_rounding), s);
  ImGui::PopClipRect();
}

std::optional<Vec2> area_fitted_size(std::string_view id) {
  ImGuiWindow* window = ImGui::FindWindowByName(window_name(id).c_str());
  if (window == nullptr) return std::nullopt;
  // What the window's content took in the last frame, with the window's padding: the size the
  // library gives it when it begins.
  const ImVec2 size = ImGui::CalcWindowNextAutoFitSize(window);
  return Vec2{size.x, size.y};
}

Response end_area(Context& ctx) {
  auto& open = ctx.areas().open_areas();
  IM_ASSERT(!open.empty() && "end_area without begin_area");
  const AreaLayer layer = open.back().layer;
  open.pop_back();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ScreenRect outer =
      ScreenRect::from_min_size({window->Pos.x, window->Pos.y}, {window->Size.x, window->Size.y});
  // Submitted last, so any widget of the content that is hovered takes the pointer first.
  Response r = interact(ctx, outer, layer.id.with("area"), Sense::clicks());
  ImGui::End();
  return r;
}

bool begin_panel(Context& ctx, const std::string& id, ScreenRect rect) {
  return begin_panel(ctx, id, rect, FrameStyle::panel(ctx.style()));
}

bool begin_panel(Context& ctx, const std::string& id, ScreenRect rect, const FrameStyle& frame) {
  AreaOptions o;
  o.id = id;
  o.order = Order::Background;
  o.fixed_pos = rect.min;
  o.fixed_size = rect.size();
  o.frame = frame;
  return begin_area(ctx, o);
}

Response end_panel(Context& ctx) { return end_area(ctx); }

AreaLayer current_layer(Context& ctx) {
  ImGuiContext& g = *GImGui;
  if (!g.CurrentWindow) return AreaLayer{Order::Background, Id{}};
  return layer_of(ctx, g.CurrentWindow->RootWindow);
}

bool any_popup_open() {
  return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

void close_all_popups() {
  if (GImGui->OpenPopupStack.Size > 0) ImGui::ClosePopupToLevel(0, true);
}

void close_top_popup() {
  if (GImGui->OpenPopupStack.Size > 0)
    ImGui::ClosePopupToLevel(GImGui->OpenPopupStack.Size - 1, true);
}

std::optional<ScreenRect> open_popup_rect(const char* str_id) {
  const ImGuiID id = ImGui::GetID(str_id);
  for (const ImGuiPopupData& open : GImGui->OpenPopupStack) {
    if (open.PopupId != id || open.Window == nullptr) continue;
    return ScreenRect::from_min_size({open.Window->Pos.x, open.Window->Pos.y},
                                     {open.Window->Size.x, open.Window->Size.y});
  }
  return std::nullopt;
}

void record_frame_areas(Context& ctx) {
  ImGuiContext& g = *GImGui;
  for (int i = 0; i < g.Windows.Size; ++i) {
    const ImGuiWindow* w = g.Windows[i];
    if (!w->Active || w->Hidden || w->IsFallbackWindow || !is_root(w)) continue;
    const ScreenRect r = ScreenRect::from_min_size({w->Pos.x, w->Pos.y}, {w->Size.x, w->Size.y});
    // As the library finds the window under the pointer: a menu takes no keyboard focus
    // (`NoNavFocus`, part of `NoInputs`) but the pointer all the same, and a window the pointer
    // resizes takes it a little outside its edges too.
    const bool grips = g.IO.ConfigWindowsResizeFromEdges &&
                       !(w->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_NoResize |
                                     ImGuiWindowFlags_AlwaysAutoResize));
    const float margin = grips ? g.WindowsHoverPadding.x : g.Style.TouchExtraPadding.x;
    ctx.areas().record(layer_of(ctx, w), r, i, (w->Flags & ImGuiWindowFlags_NoMouseInputs) == 0,
                       margin);
  }
  ctx.areas().finish_pass();
}

}  // namespace kinu::ui
