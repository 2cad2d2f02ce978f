// Layout, scopes, popups, scroll areas and combo boxes over the toolkit's library.
#include "widgets/layout.hpp"

#include <imgui.h>

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cstdio>
#include <optional>
#include <vector>

#include "ui/memory.hpp"
#include "ui/painter.hpp"
#include "ui/response.hpp"
#include "widgets/access.hpp"

namespace kinu::app::widgets {
namespace {

ImVec2 im(ui::Vec2 v) { return ImVec2(v.x, v.y); }
ui::Vec2 vec(ImVec2 v) { return {v.x, v.y}; }
ImVec4 im_color(ui::Color c) { return ImGui::ColorConvertU32ToFloat4(c.to_imgui()); }

// The result points into one buffer per thread that the next call overwrites, so pass it on at
// once and do not keep it. An id of 0x1a2b gives "##p00001a2b". Because the library hashes the
// name with the current id stack, a popup must be opened, queried and begun under the same window
// and pushed ids.
const char* popup_name(ui::Id id) {
  // The library keys popups by a string under the window's id stack; a pushed id keeps ours.
  static thread_local char name[24];
  std::snprintf(name, sizeof name, "##p%08x", id.imgui_id());
  return name;
}

// Pushes three style variables and four colours; pop_scroll_look takes off exactly these counts,
// so a push added here needs its pop there.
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

// The floating bar of an open scroll area, painted over the content when the area ends.
struct FloatingBar {
  ui::Context* ctx = nullptr;  // none: the toolkit's own bar beside the content
  ScrollLook look;
  ui::Id id;
  // Set by sense_floating_bar when the area begins and read when the bar is painted at its end.
  bool wide = false;
  bool dragged = false;
};
// One entry per open scroll area, innermost last.
thread_local std::vector<FloatingBar> open_scroll_bars;

// Kept in the enclosing window from one frame to the next: whether the area's content overflowed.
ImGuiID overflow_key(ui::Id id) { return id.with("overflowed").imgui_id(); }

// Both rectangles are in screen points; the handle has the track's left and right edges and lies
// within its height.
struct BarGeometry {
  ui::ScreenRect track;
  ui::ScreenRect handle;
};

// The bar `width` wide at the current scroll area's right edge, for its current offset; the handle
// is as long as the visible part is of the content, but at least the look's minimum.
BarGeometry bar_geometry(const ScrollLook& look, float width) {
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  const float right = pos.x + size.x - look.outer_margin;
  const ui::ScreenRect track{{right - width, pos.y}, {right, pos.y + size.y}};
  const float visible = size.y;
  const float max_offset = std::max(0.0f, ImGui::GetScrollMaxY());
  // With 200 points visible and 600 more to scroll, the handle is 200 * 200 / 800 = 50 long. The
  // outer minimum keeps a large `min_handle` from making it longer than the track.
  const float length =
      std::min(visible, std::max(look.min_handle, visible * visible / (visible + max_offset)));
  // The test avoids dividing by zero when the content fits. In the example above, an offset of 300
  // gives 0.5, which puts the handle's top 75 points down the 150 it can travel.
  const float along =
      max_offset > 0 ? std::clamp(ImGui::GetScrollY() / max_offset, 0.0f, 1.0f) : 0.0f;
  const float top = track.min.y + (visible - length) * along;
  return {track, {{track.min.x, top}, {track.max.x, top + length}}};
}

// The bar senses the pointer on its whole width before the content does, so that the content under
// it does not take a press meant for the bar. A press beside the handle first centres the handle
// on the pointer; then the handle follows the pointer.
void sense_floating_bar(FloatingBar& bar) {
  ui::Context& ctx = *bar.ctx;
  // Sensing uses the full width even while the bar is painted narrow, so the pointer widens it by
  // reaching the strip, not just the thin bar.
  const BarGeometry wide = bar_geometry(bar.look, bar.look.bar_width);
  const ui::Id id = bar.id.with("floating_bar");
  const ui::Response r = ui::interact(ctx, wide.track, id, ui::Sense::drags());
  const ui::Id grab_key = id.with("grab");
  bar.dragged = r.pointer_down_on && r.interact_pointer_pos.has_value();
  if (bar.dragged) {
    const float y = r.interact_pointer_pos->y;
    // The grab is the distance from the handle's top to the pointer, fixed at the start of a press
    // and kept in memory for the frames that follow. Pressing 20 points below the top stores 20;
    // pressing beside a handle 50 long stores 25, its middle.
    std::optional<float> grab = ctx.memory().get<float>(grab_key);
    if (!grab) {
      grab = y >= wide.handle.min.y && y <= wide.handle.max.y ? y - wide.handle.min.y
                                                              : wide.handle.height() / 2;
      ctx.memory().insert(grab_key, *grab);
    }
    // The handle's top can travel only the track's length less its own. With a track from 100 to
    // 300, a handle of 50 and a grab of 25, a pointer at 200 gives (200 - 25 - 100) / 150 = 0.5,
    // half of the largest offset. A handle that fills the track leaves no room and gives 0.
    const float room = wide.track.height() - wide.handle.height();
    const float along =
        room > 0 ? std::clamp((y - *grab - wide.track.min.y) / room, 0.0f, 1.0f) : 0.0f;
    ImGui::SetScrollY(along * ImGui::GetScrollMaxY());
  } else {
    // Once the press ends the grab is forgotten, so that the next press measures its own.
    ctx.memory().remove<float>(grab_key);
  }
  // A drag keeps the bar wide even when the pointer has left the strip.
  bar.wide = r.hovered || bar.dragged;
}

// Works on the library's current window, so it must run before the area's child is ended. The
// right edge stays fixed, so a wider bar grows to the left.
void paint_floating_bar(const FloatingBar& bar) {
  const BarGeometry g =
      bar_geometry(bar.look, bar.wide ? bar.look.bar_width : bar.look.floating_width);
  const ui::Painter painter = ui::Painter::current(*bar.ctx);
  const ui::Rounding rounding = ui::Rounding::same(bar.look.rounding);
  painter.rect_filled(g.track, rounding, bar.dragged ? bar.look.track_dragged : bar.look.track);
  painter.rect_filled(g.handle, rounding,
                      bar.dragged ? bar.look.handle_dragged
                      : bar.wide  ? bar.look.handle_hovered
                                  : bar.look.handle);
}

}  // namespace

ui::Vec2 cursor_screen_pos() { return vec(ImGui::GetCursorScreenPos()); }
void set_cursor_screen_pos(ui::Vec2 at) { ImGui::SetCursorScreenPos(im(at)); }
// The library can report a negative remainder when the cursor is past the edge; callers get 0
// instead.
ui::Vec2 available_size() {
  const ImVec2 a = ImGui::GetContentRegionAvail();
  return {std::max(0.0f, a.x), std::max(0.0f, a.y)};
}
// The library gives the content region relative to the window, so the window's position is added
// to reach screen points.
ui::ScreenRect content_max_rect() {
  const ImVec2 origin = ImGui::GetWindowPos();
  return {vec(ImGui::GetWindowContentRegionMin()) + vec(origin),
          vec(ImGui::GetWindowContentRegionMax()) + vec(origin)};
}
void same_line(float gap) { ImGui::SameLine(0, gap); }
void add_vertical_space(float points) { ImGui::Dummy(ImVec2(0, points)); }
ui::ScreenRect reserve_space(ui::Vec2 size) {
  // Read before the dummy item, which moves the cursor on.
  const ui::Vec2 at = cursor_screen_pos();
  ImGui::Dummy(im(size));
  return ui::ScreenRect::from_min_size(at, size);
}
void add_horizontal_space(float points) {
  ImGui::Dummy(ImVec2(points, 0));
  // The zero gap leaves out the style's item spacing, so the next widget starts exactly `points`
  // after the old cursor.
  ImGui::SameLine(0, 0);
}

// Begins a scope even for false, so that the destructor can end one unconditionally. Passing false
// inside a disabled scope does not enable the widgets again.
DisabledScope::DisabledScope(bool disabled) { ImGui::BeginDisabled(disabled); }
DisabledScope::~DisabledScope() { ImGui::EndDisabled(); }

IdScope::IdScope(ui::Id id) { ImGui::PushID(static_cast<int>(id.imgui_id())); }
IdScope::~IdScope() { ImGui::PopID(); }

SpacingScope::SpacingScope(ui::Vec2 spacing) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, im(spacing));
}
SpacingScope::~SpacingScope() { ImGui::PopStyleVar(); }

void begin_group() { ImGui::BeginGroup(); }
// Ending the group makes it the library's last item, which is why its rectangle can be read
// straight afterwards.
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
  // The child has taken its padding by now; popping here keeps the zero padding away from windows
  // begun inside it.
  ImGui::PopStyleVar();
  return shown;
}
void end_child() { ImGui::EndChild(); }

bool collapsing_section(ui::Context& ctx, ui::Id id, std::string_view title, ui::Response* header) {
  ImGui::PushID(static_cast<int>(id.imgui_id()));
  // The library needs a terminated string, which a view does not promise.
  const std::string label(title);
  const bool open = ImGui::CollapsingHeader(label.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
  // Must directly follow the header, since it reads whichever item was added last.
  const ui::Response response = ui::last_item_response(ctx);
  widget_info_section_header(ctx, response, title);
  if (header != nullptr) *header = response;
  // The id is popped before the caller adds the body, so widgets in the body are not made under
  // it.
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
  // A window that is not shown leaves `rect` empty instead of holding the rectangle of an earlier
  // frame.
  rect.reset();
  if (shown)
    rect = ui::ScreenRect::from_min_size(vec(ImGui::GetWindowPos()), vec(ImGui::GetWindowSize()));
  return shown;
}
void end_floating_window() { ImGui::End(); }

void open_popup(ui::Id id) { ImGui::OpenPopup(popup_name(id)); }
bool popup_is_open(ui::Id id) { return ImGui::IsPopupOpen(popup_name(id)); }
bool begin_popup(ui::Id id) { return ImGui::BeginPopup(popup_name(id)); }

bool begin_popup_beside(ui::Id id, ui::ScreenRect anchor, PopupSide side) {
  if (!popup_is_open(id)) return false;
  // The popup's size is known only once it has been laid out: the one of the frame before is
  // kept by the window that opens it. A popup is hidden in the frame it first appears in.
  ImGuiStorage* opener = ImGui::GetStateStorage();
  const ImGuiID width_key = id.with("popup_width").imgui_id();
  const ImGuiID height_key = id.with("popup_height").imgui_id();
  const ImVec2 size(opener->GetFloat(width_key, 0), opener->GetFloat(height_key, 0));
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  ImVec2 pos;
  // The horizontal position slides and the vertical one flips. On a 1000 by 800 screen, a popup of
  // 120 by 200 under an anchor at x 950, y 700 to 720 moves to x 880 and, as 720 + 200 passes 800,
  // up to y 500. It flips only when the room above holds its whole height.
  if (side == PopupSide::Below) {
    pos = ImVec2(anchor.min.x, anchor.max.y);
    if (pos.x + size.x > screen.x) pos.x = std::max(0.0f, screen.x - size.x);
    if (pos.y + size.y > screen.y && anchor.min.y >= size.y) pos.y = anchor.min.y - size.y;
  } else {
    // The same rules with the axes exchanged: it flips to the anchor's left if it fits there, and
    // slides up to stay on the screen.
    pos = ImVec2(anchor.max.x, anchor.min.y);
    if (pos.x + size.x > screen.x && anchor.min.x >= size.x) pos.x = anchor.min.x - size.x;
    if (pos.y + size.y > screen.y) pos.y = std::max(0.0f, screen.y - size.y);
  }
  ImGui::SetNextWindowPos(pos);
  if (!ImGui::BeginPopup(popup_name(id))) return false;
  // The current window is now the popup, so this is its own size, while `opener` still points to
  // the storage of the window that opened it.
  const ImVec2 shown = ImGui::GetWindowSize();
  opener->SetFloat(width_key, shown.x);
  opener->SetFloat(height_key, shown.y);
  return true;
}
void end_popup() { ImGui::EndPopup(); }
void close_current_popup() { ImGui::CloseCurrentPopup(); }

bool begin_context_menu(const ui::Response& widget) {
  const ui::Id id = widget.id.with("context_menu");
  // Opening comes first, so the begin below already finds the popup open in the frame of the
  // click.
  if (widget.secondary_or_long()) open_popup(id);
  return begin_popup(id);
}

bool begin_scroll_area(ui::Id id, ui::Vec2 size, const ScrollLook& look) {
  assert(!look.floating && "a floating bar needs the context: begin_scroll_area(ctx, …)");
  push_scroll_look(look);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  const bool shown =
      ImGui::BeginChild(id.imgui_id(), im(size), false, ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleVar();
  // An entry without a context is pushed even though there is no bar to paint, because
  // end_scroll_area takes one off for each area.
  open_scroll_bars.push_back({});
  return shown;
}
bool begin_scroll_area(ui::Context& ctx, ui::Id id, ui::Vec2 size, const ScrollLook& look) {
  if (!look.floating) return begin_scroll_area(id, size, look);
  // The content narrows by the bar's room only while it overflowed in the frame before: a
  // content that fits keeps its whole width.
  if (ImGui::GetStateStorage()->GetBool(overflow_key(id), false)) {
    // A size of zero or less counts from the available width: with 300 available, 0 gives 300 and
    // -20 gives 280. A room of 6 then leaves 294 for the content in the first case.
    const float width = size.x > 0 ? size.x : std::max(0.0f, available_size().x + size.x);
    ImGui::SetNextWindowContentSize(ImVec2(std::max(0.0f, width - look.floating_room), 0));
  }
  push_scroll_look(look);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  const bool shown = ImGui::BeginChild(
      id.imgui_id(), im(size), false, ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
  ImGui::PopStyleVar();
  // The look is copied, but the context is held by pointer and must live until the area ends.
  FloatingBar bar{&ctx, look, id};
  // Runs after the child has begun, because the bar's geometry and the scroll range are those of
  // the current window, and before the push, which stores a copy of what was sensed.
  if (ImGui::GetScrollMaxY() > 0) sense_floating_bar(bar);
  open_scroll_bars.push_back(bar);
  return shown;
}
void end_scroll_area() {
  assert(!open_scroll_bars.empty() && "end_scroll_area without begin_scroll_area");
  const FloatingBar bar = open_scroll_bars.back();
  open_scroll_bars.pop_back();
  // Measured while the child is still the current window; after EndChild the call would answer for
  // the enclosing one.
  const bool overflowed = ImGui::GetScrollMaxY() > 0;
  if (bar.ctx != nullptr && overflowed) paint_floating_bar(bar);
  ImGui::EndChild();
  // Written only after EndChild, so that it lands in the enclosing window's storage, where the
  // next begin_scroll_area looks for it.
  if (bar.ctx != nullptr) ImGui::GetStateStorage()->SetBool(overflow_key(bar.id), overflowed);
  pop_scroll_look();
}

ScrollOffsets scroll_offsets() {
  return {ImGui::GetScrollY(), std::max(0.0f, ImGui::GetScrollMaxY())};
}
void scroll_to(float offset) { ImGui::SetScrollY(offset); }

ComboResponse begin_combo(ui::Context& ctx, ui::Id id, const std::string& preview, float width,
                          const ComboLook& look) {
  const ui::Style& style = ctx.style();
  // The height is also the side of the square kept for the icon. With a font of 14 and a vertical
  // padding of 3 it is 20, unless the style's interaction height is larger.
  const float height = std::max(style.spacing.interact_size.y,
                                ImGui::GetFontSize() + 2 * style.spacing.button_padding.y);
  ComboResponse out;
  out.button = ui::allocate_exact_size(ctx, {width, height}, ui::Sense::clicks(), id);
  const ui::Response& r = out.button;
  // Taken before the click is handled, so the button takes its open look only in the frame after
  // the click.
  const bool open_now = popup_is_open(id);
  const ui::WidgetsVisuals& w = style.visuals.widgets;
  // The first state that holds wins: open, then pressed, then hovered.
  const ui::WidgetVisuals& v = open_now            ? w.open
                               : r.pointer_down_on ? w.active
                               : r.hovered         ? w.hovered
                                                   : w.inactive;
  const ui::Painter painter = ui::Painter::current(ctx);
  // The look's hover fill replaces only a visible fill; a style whose fill is transparent stays
  // without one under the pointer.
  const ui::Color fill = r.hovered && look.hovered_fill && !v.weak_bg_fill.is_transparent()
                             ? *look.hovered_fill
                             : v.weak_bg_fill;
  painter.rect(r.rect.expand(v.expansion), ui::Rounding::from_points(v.rounding), fill,
               v.bg_stroke);
  const ui::ScreenRect icon_rect{{r.rect.max.x - height, r.rect.min.y}, r.rect.max};
  const ui::FontId font = style.text_style(ui::TextStyle::Button);
  // The clip ends at the icon's square, so a long preview is cut off there instead of running
  // under the mark.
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
  // The list is at least as wide as the button, and its height is unlimited unless the look sets a
  // maximum.
  ImGui::SetNextWindowSizeConstraints(
      ImVec2(width, 0),
      ImVec2(FLT_MAX, look.popup_max_height > 0 ? look.popup_max_height : FLT_MAX));
  ui::Style list_style = ctx.style();
  if (look.popup_style) look.popup_style(list_style);
  // The list's style and scroll look have to be in force before the popup begins. Both stay pushed
  // while the list is open, and end_combo removes them.
  ctx.push_style(std::move(list_style));
  if (look.scroll) push_scroll_look(*look.scroll);
  out.open = ImGui::BeginPopup(popup_name(id),
                               ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove);
  // A closed list undoes both pushes here, in reverse order, so calling end_combo after it would
  // pop too much.
  if (!out.open) {
    if (look.scroll) pop_scroll_look();
    ctx.pop_style();
    return out;
  }
  // One entry per open list, false included, so that with nested lists each end_combo knows
  // whether its own scroll look was pushed.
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

// Call it before drawing the item's text, which would otherwise be covered by the fill. Selection
// wins over hover, and hovering alone does not change the text colour returned.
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
