// The layout glue for interface code that does not include the toolkit's library: where
// the next widget goes, spacing, id, disabled and group scopes, child areas, popups and
// context menus, scroll areas and combo boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/color.hpp"
#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/response.hpp"
#include "ui/style.hpp"

namespace kinu::app::widgets {

// Selectable rows and labels.

// Paints the backdrop of a selectable item (the selection fill when selected, the hover fill
// when hovered) and gives the colour its text takes.
ui::Color paint_selectable_backdrop(ui::Context& ctx, const ui::Response& r, bool selected);

// Placement in the current layout (screen points).

ui::Vec2 cursor_screen_pos();
void set_cursor_screen_pos(ui::Vec2 at);
// The space left to the right of and below the cursor in the current area.
ui::Vec2 available_size();
// The rectangle the current area lets its content fill.
ui::ScreenRect content_max_rect();
// The next widget on the same line, `gap` points after the last one (negative: the style's
// spacing).
void same_line(float gap = -1);
void add_vertical_space(float points);
// Takes `size` of the layout without sensing anything, so that widgets placed over it get the
// pointer.
ui::ScreenRect reserve_space(ui::Vec2 size);
// Space on the current line; the next widget follows it on the same line.
void add_horizontal_space(float points);

// Widgets added while this lives are disabled when `disabled` is true.
class DisabledScope {
 public:
  explicit DisabledScope(bool disabled);
  ~DisabledScope();
  DisabledScope(const DisabledScope&) = delete;
  DisabledScope& operator=(const DisabledScope&) = delete;
};

// Widget ids made while this lives are made under `id`.
class IdScope {
 public:
  explicit IdScope(ui::Id id);
  ~IdScope();
  IdScope(const IdScope&) = delete;
  IdScope& operator=(const IdScope&) = delete;
};

// The spacing between widgets while this lives; the earlier spacing comes back after it.
class SpacingScope {
 public:
  explicit SpacingScope(ui::Vec2 spacing);
  ~SpacingScope();
  SpacingScope(const SpacingScope&) = delete;
  SpacingScope& operator=(const SpacingScope&) = delete;
};

// A group: the widgets between begin and end count as one item; end returns its rectangle.
void begin_group();
ui::ScreenRect end_group();

// A child area of `size` at the cursor (a zero side: what is left), without scroll bars; its
// content is clipped to it. End it whatever begin returned.
bool begin_child(ui::Id id, ui::Vec2 size);
void end_child();

// A collapsible section header titled `title` (open by default; the toolkit keeps the state
// under `id`); whether its body is open. Its response is that of the header.
bool collapsing_section(ui::Context& ctx, ui::Id id, std::string_view title,
                        ui::Response* header = nullptr);

// A floating window with a title bar and a close button, at `pos` with `size` unless the user
// moved or resized it (with `impose` both are set exactly for this frame). `open` turns false
// when its close button is clicked. End it whatever begin returned; `rect` is the window's
// rectangle when it was drawn.
struct FloatingWindow {
  ui::Id id;
  std::string title;
  ui::Vec2 pos;
  ui::Vec2 size;
  bool impose = false;
};
bool begin_floating_window(const FloatingWindow& window, bool& open,
                           std::optional<ui::ScreenRect>& rect);
void end_floating_window();

// Popups, keyed by an id.

void open_popup(ui::Id id);
bool popup_is_open(ui::Id id);
// Shows the popup when it is open, where the pointer was when it opened; end_popup only after
// true.
bool begin_popup(ui::Id id);
// Which side of the widget that opens it a popup lies on: below it, left edges level, or right of
// it, tops level.
enum class PopupSide : std::uint8_t { Below, Right };
// Shows the popup when it is open against `anchor` on that side; where it would leave the screen
// it moves along the anchor, or to the anchor's other side, to stay on it. End_popup only after
// true.
bool begin_popup_beside(ui::Id id, ui::ScreenRect anchor, PopupSide side);
void end_popup();
void close_current_popup();
// A widget's context menu: opens on a secondary click (or a long touch) on it; end_popup only after
// true.
bool begin_context_menu(const ui::Response& widget);

// Scroll areas.

struct ScrollLook {
  float bar_width = 10;
  float min_handle = 12;
  ui::Color track;
  ui::Color handle;
  ui::Color handle_hovered;
  ui::Color handle_dragged;
  float rounding = 0;
  // A floating bar lies over the content at the area's right edge, `outer_margin` inside it:
  // `floating_width` wide while the pointer is away from it, `bar_width` while the pointer is on
  // that wider strip or drags the handle. While the content overflows it gives up only
  // `floating_room` of its width to the bar. The track is `track_dragged` during a drag.
  bool floating = false;
  float floating_width = 3.2f;
  float floating_room = 6.0f;
  float outer_margin = 0;
  ui::Color track_dragged;
};
// A vertically scrolling area of `size` (a zero side: what is left); end it whatever begin
// returned. A floating look needs the form with the context, which senses the bar.
bool begin_scroll_area(ui::Id id, ui::Vec2 size, const ScrollLook& look);
bool begin_scroll_area(ui::Context& ctx, ui::Id id, ui::Vec2 size, const ScrollLook& look);
void end_scroll_area();
// Inside a scroll area: its vertical offset and the largest useful one (content height minus
// visible height, at least 0); and a scroll to `offset` in this frame.
struct ScrollOffsets {
  float offset = 0;
  float max_offset = 0;
};
ScrollOffsets scroll_offsets();
void scroll_to(float offset);

// Combo boxes: a button showing the current choice that opens a list.

struct ComboLook {
  // Paints the drop-down mark into its square in the colour given; none: the toolkit's arrow.
  std::function<void(const ui::Painter&, ui::ScreenRect, ui::Color)> icon;
  ui::StyleModifier popup_style;          // the list's look
  float popup_max_height = 0;             // 0: the toolkit's
  std::optional<ScrollLook> scroll;       // the list's scroll bar
  std::optional<ui::Color> hovered_fill;  // none: the style's hovered fill
};
// The response of the button; `open` says whether the list is shown (end_combo only then).
struct ComboResponse {
  ui::Response button;
  bool open = false;
};
// The list's style stays in force until end_combo.
ComboResponse begin_combo(ui::Context& ctx, ui::Id id, const std::string& preview, float width,
                          const ComboLook& look);
void end_combo(ui::Context& ctx);

}  // namespace kinu::app::widgets
