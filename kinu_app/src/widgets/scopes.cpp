// Framed scopes and shortcut capture.
#include "widgets/scopes.hpp"

#include <imgui.h>

#include "ui/style.hpp"
#include "widgets/access.hpp"

namespace kinu::app::widgets {
namespace {

// Puts drawn content into framed floating areas, and turns a frame's input events into a key
// combination. The three scopes follow one pattern: they take the area options by value, replace
// the frame, begin the area, draw, and return what end_area gives, so a frame set by the caller
// has no effect. The drag label's options come from classic_library_drag_area and are then passed
// to its scope. Shortcut capture is independent of the areas and only reads events.
constexpr ui::Vec2 drag_label_offset{14, 10};
constexpr ui::Margin toast_margin{8, 8, 4, 4};
const ui::Shadow flyout_shadow{{0, 3}, 12, 0, ui::Color::black_alpha(110)};

ui::Modifiers command_only() {
  ui::Modifiers m;
  m.command = true;
  return m;
}

// A modifier's own key: the window reports its press before the key it modifies, so a
// combination is the first other key pressed while it is held.
bool modifier_key(ui::Key k) {
  switch (k) {
    case ui::Key::ShiftLeft:
    case ui::Key::ShiftRight:
    case ui::Key::ControlLeft:
    case ui::Key::ControlRight:
    case ui::Key::AltLeft:
    case ui::Key::AltRight:
    case ui::Key::SuperLeft:
    case ui::Key::SuperRight: return true;
    default: return false;
  }
}

}  // namespace

std::optional<Shortcut> capture_shortcut_in(std::span<const ui::Event> events) {
  // The first match ends the search. A press of ShiftLeft followed by K with shift held gives K
  // with shift; a frame with ShiftLeft alone gives none.
  for (const ui::Event& ev : events) {
    if (std::holds_alternative<ui::CopyEvent>(ev)) return Shortcut{ui::Key::C, command_only()};
    if (std::holds_alternative<ui::CutEvent>(ev)) return Shortcut{ui::Key::X, command_only()};
    if (std::holds_alternative<ui::PasteEvent>(ev)) return Shortcut{ui::Key::V, command_only()};
    if (const auto* k = std::get_if<ui::KeyEvent>(&ev)) {
      if (modifier_key(k->key)) continue;
      if (k->pressed) return Shortcut{k->key, k->modifiers};
      // Reached only by releases. Any release other than V with command and neither alt nor shift
      // is passed over, and the search goes on.
      const ui::Modifiers& m = k->modifiers;
      if (k->key == ui::Key::V && m.command && !m.alt && !m.shift)
        return Shortcut{ui::Key::V, command_only()};
    }
  }
  return std::nullopt;
}

std::optional<Shortcut> capture_pressed_shortcut(ui::Context& ctx) {
  return capture_shortcut_in(ctx.input().events);
}

ui::Response classic_strip_flyout_scope(ui::Context& ctx, ui::AreaOptions area,
                                        const FlyoutContent& content) {
  area.frame = ui::FrameStyle{ui::Margin{}, ui::Rounding{}, flyout_shadow,
                              ctx.style().visuals.panel_fill, ui::Stroke{1, content.border}};
  // The area is begun and ended even when there is no draw function, so the calls stay paired and
  // a response is returned.
  ui::begin_area(ctx, area);
  if (content.draw) content.draw(ctx);
  return ui::end_area(ctx);
}

ui::Color toast_border_color(const ui::Style& style, notices::NoticeLevel level) {
  switch (level) {
    case notices::NoticeLevel::Warn: return ui::Color::from_rgb(230, 170, 40);
    case notices::NoticeLevel::Error: return ui::Color::from_rgb(235, 80, 80);
    // Done and Info take the style's own border colour, as would a value outside the enumeration.
    case notices::NoticeLevel::Done:
    case notices::NoticeLevel::Info: break;
  }
  return style.visuals.widgets.noninteractive.bg_stroke.color;
}

ui::Live toast_live(notices::NoticeLevel level) {
  return level == notices::NoticeLevel::Warn || level == notices::NoticeLevel::Error
             ? ui::Live::Assertive
             : ui::Live::Polite;
}

ui::Role toast_role(notices::NoticeLevel level) {
  return level == notices::NoticeLevel::Warn || level == notices::NoticeLevel::Error
             ? ui::Role::Alert
             : ui::Role::Status;
}

ui::Response toast_scope(ui::Context& ctx, ui::AreaOptions area, ToastContent& content) {
  // Only the border follows from the level here. The caller sets `live` and `role` in the content,
  // for which toast_live and toast_role give the matching values.
  const ui::Color border = toast_border_color(ctx.style(), content.level);
  // The menu frame must be assigned first, since it would overwrite the margin and stroke set
  // after it.
  area.frame = ui::FrameStyle::menu(ctx.style());
  area.frame.inner_margin = toast_margin;
  area.frame.stroke = ui::Stroke{1, border};
  ui::begin_area(ctx, area);
  // A group, so that the rectangle the content took is known afterwards.
  ImGui::BeginGroup();
  // The content is passed as mutable, so the callback can set `dismissed` for the caller to read
  // once the scope returns. `live` and `role` are read after this call and include its changes.
  if (content.draw) content.draw(ctx, content, border);
  ImGui::EndGroup();
  // EndGroup makes the whole group the last item; another item submitted before these reads would
  // replace its rectangle.
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  const ui::Id node = ui::make_id(area.id);
  toast_accessibility_props(ctx, node, content.live,
                            ui::ScreenRect{{min.x, min.y}, {max.x, max.y}});
  // The area's node is a window until told otherwise; a reader treats a notice by its role.
  if (ui::AccessNode* n = ctx.access().node(node)) n->role = content.role;
  return ui::end_area(ctx);
}

ui::AreaOptions classic_library_drag_area(ui::Vec2 pointer) {
  ui::AreaOptions area;
  area.id = "classic_library_drag";
  area.order = ui::Order::Tooltip;
  area.fixed_pos = pointer + drag_label_offset;
  // The label stays close to the pointer during the drag, so it must not take the pointer from
  // what lies beneath it.
  area.interactable = false;
  return area;
}

ui::Response classic_library_drag_scope(ui::Context& ctx, ui::AreaOptions area,
                                        std::string_view label) {
  area.frame = ui::FrameStyle::menu(ctx.style());
  ui::begin_area(ctx, area);
  // Passing both ends prints exactly the view's characters without needing a terminator, and a
  // percent sign in a name is plain text.
  ImGui::TextUnformatted(label.data(), label.data() + label.size());
  return ui::end_area(ctx);
}

}  // namespace kinu::app::widgets
