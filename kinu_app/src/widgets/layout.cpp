// Layout, scopes, popups, scroll areas and combo boxes over the toolkit's library.
#include "widgets/layout.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <vector>

#include "ui/painter.hpp"
#include "widgets/access.hpp"

namespace kinu::app::widgets {
namespace {

ImVec2 im(ui::Vec2 v) { return ImVec2(v.x, v.y); }
ui::Vec2 vec(ImVec2 v) { return {v.x, v.y}; }
ImVec4 im_color(ui::Color c) { return ImGui::ColorConvertU32ToFloat4(c.to_imgui()); }

const char* popup_name(ui::Id id) {
  // The library keys popups by a string under the window's id stack; a pushed id keeps ours.
  static thread_local char name[24];
  std::snprintf(name, sizeof name, "##p%08x", id.imgui_id());
  return name;
}

void push_scroll_look(const ScrollLook& look) {
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, look.bar_width);
  ImGui::PushStyleVar(ImGuiStyleVar_GrabMinSize, look.min_handle);
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarRounding, look.rounding);
  ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, im_color(look.track));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, im_color(look.handle));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, im_color(look.handle_hovered));
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, im_color(look.handle_dragged));
}
void pop_scroll_look() {
  ImGui::PopStyleColor(4);
  ImGui::PopStyleVar(3);
}

// Scroll looks pushed by open combo lists, popped by end_combo.
thread_local std::vector<bool> combo_scroll_pushed;

}  // namespace

ui::Vec2 cursor_screen_pos() { return vec(ImGui::GetCursorScreenPos()); }
void set_cursor_screen_pos(ui::Vec2 at) { ImGui::SetCursorScreenPos(im(at)); }
ui::Vec2 available_size() {
  const ImVec2 a = ImGui::GetContentRegionAvail();
  return {std::max(0.0f, a.x), std::max(0.0f, a.y)};
}
ui::ScreenRect content_max_rect() {
  const ImVec2 origin = ImGui::GetWindowPos();
  return {vec(ImGui::GetWindowContentRegionMin()) + vec(origin),
          vec(ImGui::GetWindowContentRegionMax()) + vec(origin)};
}
void same_line(float gap) { ImGui::SameLine(0, gap); }
void add_vertical_space(float points) { ImGui::Dummy(ImVec2(0, points)); }
ui::ScreenRect reserve_space(ui::Vec2 size) {
  const ui::Vec2 at = cursor_screen_pos();
  ImGui::Dummy(im(size));
  return ui::ScreenRect::from_min_size(at, size);
}
void add_horizontal_space(float points) {
  ImGui::Dummy(ImVec2(points, 0));
  ImGui::SameLine(0, 0);
}

DisabledScope::DisabledScope(bool disabled) { ImGui::BeginDisabled(disabled); }
DisabledScope::~DisabledScope() { ImGui::EndDisabled(); }

IdScope::IdScope(ui::Id id) { ImGui::PushID(static_cast<int>(id.imgui_id())); }
IdScope::~IdScope() { ImGui::PopID(); }

SpacingScope::SpacingScope(ui::Vec2 spacing) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, im(spacing));
}
SpacingScope::~SpacingScope() { ImGui::PopStyleVar(); }

void begin_group() { ImGui::BeginGroup(); }
ui::ScreenRect end_group() {
  ImGui::EndGroup();
  return {vec(ImGui::GetItemRectMin()), vec(ImGui::GetItemRectMax())};
}

bool begin_child(ui::Id id, ui::Vec2 size) {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  const bool shown =
      ImGui::BeginChild(id.imgui_id(), im(size), false,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                            ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleVar();
  return shown;
}
void end_child() { ImGui::EndChild(); }

bool collapsing_section(ui::Context& ctx, ui::Id id, std::string_view title, ui::Response* header) {
  ImGui::PushID(static_cast<int>(id.imgui_id()));
  const std::string label(title);
  const bool open = ImGui::CollapsingHeader(label.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
  const ui::Response response = ui::last_item_response(ctx);
  widget_info_section_header(ctx, response, title);
  if (header != nullptr) *header = response;
  ImGui::PopID();
  return open;
}

bool begin_floating_window(const FloatingWindow& window, bool& open,
                           std::optional<ui::ScreenRect>& rect) {
  const ImGuiCond cond = window.impose ? ImGuiCond_Always : ImGuiCond_FirstUseEver;
  ImGui::SetNextWindowPos(im(window.pos), cond);
  ImGui::SetNextWindowSize(im(window.size), cond);
  // The title is shown; the id after "###" keeps the window's memory apart from its title.
  char name[96];
  std::snprintf(name, sizeof name, "%s###%016llx", window.title.c_str(),
                static_cast<unsigned long long>(window.id.value));
  const bool shown =
      ImGui::Begin(name, &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
  rect.reset();
  if (shown)
    rect = ui::ScreenRect::from_min_size(vec(ImGui::GetWindowPos()), vec(ImGui::GetWindowSize()));
  return shown;
}
void end_floating_window() { ImGui::End(); }

void open_popup(ui::Id id) { ImGui::OpenPopup(popup_name(id)); }
bool popup_is_open(ui::Id id) { return ImGui::IsPopupOpen(popup_name(id)); }
bool begin_popup(ui::Id id) { return ImGui::BeginPopup(popup_name(id)); }
void end_popup() { ImGui::EndPopup(); }
void close_current_popup() { ImGui::CloseCurrentPopup(); }

bool begin_context_menu(const ui::Response& widget) {
  const ui::Id id = widget.id.with("context_menu");
  if (widget.secondary_or_long()) open_popup(id);
  return begin_popup(id);
}

bool begin_scroll_area(ui::Id id, ui::Vec2 size, const ScrollLook& look) {
  push_scroll_look(look);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  const bool shown =
      ImGui::BeginChild(id.imgui_id(), im(size), false, ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleVar();
  return shown;
}
void end_scroll_area() {
  ImGui::EndChild();
  pop_scroll_look();
}

ScrollOffsets scroll_offsets() {
  return {ImGui::GetScrollY(), std::max(0.0f, ImGui::GetScrollMaxY())};
}
void scroll_to(float offset) { ImGui::SetScrollY(offset); }

ComboResponse begin_combo(ui::Context& ctx, ui::Id id, const std::string& preview, float width,
                          const ComboLook& look) {
  const ui::Style& style = ctx.style();
  const float height = std::max(style.spacing.interact_size.y,
                                ImGui::GetFontSize() + 2 * style.spacing.button_padding.y);
  ComboResponse out;
  out.button = ui::allocate_exact_size(ctx, {width, height}, ui::Sense::clicks(), id);
  const ui::Response& r = out.button;
  const bool open_now = popup_is_open(id);
  const ui::WidgetsVisuals& w = style.visuals.widgets;
  const ui::WidgetVisuals& v = open_now            ? w.open
                               : r.pointer_down_on ? w.active
                               : r.hovered         ? w.hovered
                                                   : w.inactive;
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::Color fill = r.hovered && look.hovered_fill && !v.weak_bg_fill.is_transparent()
                             ? *look.hovered_fill
                             : v.weak_bg_fill;
  painter.rect(r.rect.expand(v.expansion), ui::Rounding::from_points(v.rounding), fill,
               v.bg_stroke);
  const ui::ScreenRect icon_rect{{r.rect.max.x - height, r.rect.min.y}, r.rect.max};
  const ui::FontId font = style.text_style(ui::TextStyle::Button);
  painter.with_clip_rect({r.rect.min, {icon_rect.min.x, r.rect.max.y}})
      .text({r.rect.min.x + style.spacing.button_padding.x, r.rect.center().y},
            ui::Align2::left_center(), preview, font, v.fg_stroke.color);
  if (look.icon) {
    look.icon(painter, icon_rect, v.fg_stroke.color);
  } else {
    const ui::Vec2 c = icon_rect.center();
    const ui::Vec2 tri[] = {{c.x - 4, c.y - 2}, {c.x + 4, c.y - 2}, {c.x, c.y + 3}};
    painter.polygon(tri, v.fg_stroke.color, {});
  }
  widget_info_with_role(ctx, r, ui::Role::ComboBox, preview, false);
  if (r.clicked) open_popup(id);

  ImGui::SetNextWindowPos(ImVec2(r.rect.min.x, r.rect.max.y));
  ImGui::SetNextWindowSizeConstraints(
      ImVec2(width, 0),
      ImVec2(FLT_MAX, look.popup_max_height > 0 ? look.popup_max_height : FLT_MAX));
  ui::Style list_style = ctx.style();
  if (look.popup_style) look.popup_style(list_style);
  ctx.push_style(std::move(list_style));
  if (look.scroll) push_scroll_look(*look.scroll);
  out.open = ImGui::BeginPopup(popup_name(id),
                               ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove);
  if (!out.open) {
    if (look.scroll) pop_scroll_look();
    ctx.pop_style();
    return out;
  }
  combo_scroll_pushed.push_back(look.scroll.has_value());
  return out;
}

void end_combo(ui::Context& ctx) {
  ImGui::EndPopup();
  const bool scroll = !combo_scroll_pushed.empty() && combo_scroll_pushed.back();
  if (!combo_scroll_pushed.empty()) combo_scroll_pushed.pop_back();
  if (scroll) pop_scroll_look();
  ctx.pop_style();
}

ui::Color paint_selectable_backdrop(ui::Context& ctx, const ui::Response& r, bool selected) {
  const ui::Style& style = ctx.style();
  const ui::Painter painter = ui::Painter::current(ctx);
  const ui::WidgetsVisuals& w = style.visuals.widgets;
  if (selected) {
    painter.rect_filled(r.rect, ui::Rounding::same(2), style.visuals.selection.bg_fill);
  } else if (r.hovered) {
    painter.rect_filled(r.rect, ui::Rounding::same(2), w.hovered.weak_bg_fill);
  }
  return selected ? style.visuals.selection.stroke.color : w.inactive.fg_stroke.color;
}

}  // namespace kinu::app::widgets
