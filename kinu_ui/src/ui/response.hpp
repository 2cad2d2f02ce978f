// The one response record of a widget, and the allocation of interaction areas
// that produce it.
#pragma once

#include <optional>

#include "ui/areas.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"

namespace kinu::ui {

class Context;

struct Sense {
  bool click = false;
  bool drag = false;
  bool focusable = false;

  static constexpr Sense hover() { return {}; }
  static constexpr Sense clicks() { return {true, false, true}; }
  static constexpr Sense drags() { return {false, true, true}; }
  static constexpr Sense click_and_drag() { return {true, true, true}; }
};

struct Response {
  Id id;
  ScreenRect rect;
  AreaLayer layer;
  Sense sense;
  bool enabled = true;

  bool contains_pointer = false;  // the pointer is over the widget and nothing lies above it
  bool hovered = false;           // the same, for an enabled widget not blocked by another's drag
  bool clicked = false;           // primary button released over the widget without dragging, or
                         // the widget activated from the keyboard or the accessibility tree
  bool secondary_clicked = false;
  bool middle_clicked = false;
  bool double_clicked = false;  // second press of a double click (primary)
  bool triple_clicked = false;
  bool long_touched = false;     // a touch held still on the widget for `long_touch_secs`
  bool pointer_down_on = false;  // a pointer button went down on the widget and is still down
  bool drag_started = false;
  bool dragged = false;  // a drag is in progress (its first frame included)
  bool drag_released = false;
  bool has_focus = false;
  bool gained_focus = false;
  bool lost_focus = false;
  bool changed = false;  // the widget's value changed in this frame

  std::optional<Vec2> interact_pointer_pos;  // while hovered or held
  std::optional<ScreenRect> clip;            // where the widget's area shows it (a scroll view)

  void mark_changed() { changed = true; }
  // Clicked with the secondary button, or long-touched: what opens a context menu.
  bool secondary_or_long() const { return secondary_clicked || long_touched; }
};

inline constexpr double long_touch_secs = 0.5;

// Senses the pointer over `rect` (screen points) as widget `id`, without taking
// layout space. Disabled inside a disabled scope. Of widgets that overlap in one window, the one
// registered first in the frame takes the pointer (its hover, press and drag): a control lying
// over a larger area that senses the pointer is registered before that area.
Response interact(Context& ctx, ScreenRect rect, Id id, Sense sense);
// Takes exactly `size` of the current layout and senses it under the next
// automatic id of the window being drawn.
Response allocate_exact_size(Context& ctx, Vec2 size, Sense sense);
// The same under a given id.
Response allocate_exact_size(Context& ctx, Vec2 size, Sense sense, Id id);
// The automatic id the next allocation will take, without taking it; and taking it.
Id peek_auto_id(Context& ctx);
Id take_auto_id(Context& ctx);
// Whether widgets added now are enabled (false inside a disabled scope).
bool scope_enabled();
// The response of the library widget submitted last (a button, a check box, a collapsing
// header, ...); `changed` is what the widget returned where it reports a change. It reports a
// secondary click as our own widgets do, also for a widget whose library behaviour senses only
// the primary button.
Response last_item_response(Context& ctx, bool changed = false);
// The response of the row of a library submenu (`ImGui::BeginMenu`) just submitted in the menu of
// `layer`, as widget `id`; `open`: the submenu began, its content follows. The library's row holds
// no press: it counts as held from a primary press on it until the button comes up.
Response library_submenu_row(Context& ctx, Id id, AreaLayer layer, bool open);
// Senses a secondary click over `rect` of the current window and of every area inside it (child
// and scroll areas), whatever widget lies there, unless that widget opened a popup of its own for
// it: what opens the context menu of a whole area. Takes no layout space, no hover and no other
// button.
Response interact_secondary(Context& ctx, ScreenRect rect, Id id);

}  // namespace kinu::ui
