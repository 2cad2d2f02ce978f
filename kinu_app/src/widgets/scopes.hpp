// Framed floating scopes around content the caller draws (the Classic strip's flyout,
// the message toast, the label following a dragged library item), and the capture of
// the key combination pressed in a frame for the shortcuts dialog.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "notices/notices.hpp"
#include "ui/access.hpp"
#include "ui/areas.hpp"
#include "ui/color.hpp"
#include "ui/context.hpp"
#include "ui/input.hpp"
#include "ui/response.hpp"

namespace kinu::app::widgets {

struct Shortcut {
  ui::Key key;
  ui::Modifiers modifiers;
  bool operator==(const Shortcut&) const = default;
};

// The first combination among the frame's events, in arrival order: copy, cut and paste
// events are Ctrl+C, Ctrl+X and Ctrl+V again; a key press (repeats too) with its modifiers,
// the modifier keys' own presses passed over;
// the release of V with only the command key held (Ctrl+V with nothing on the clipboard
// leaves just that). None when the frame has no such event.
std::optional<Shortcut> capture_pressed_shortcut(ui::Context& ctx);
std::optional<Shortcut> capture_shortcut_in(std::span<const ui::Event> events);

// The flyout of a Classic panel strip: a 1 px border in the given colour, the style's panel
// fill, square corners, no margin.
struct FlyoutContent {
  ui::Color border;
  std::function<void(ui::Context&)> draw;  // the flyout's panel
};
ui::Response classic_strip_flyout_scope(ui::Context& ctx, ui::AreaOptions area,
                                        const FlyoutContent& content);

// The message toast: the menu frame with 8, 8, 4, 4 margins and a border in the level's
// colour; its content is announced as a live region.
struct ToastContent {
  notices::NoticeLevel level = notices::NoticeLevel::Info;
  std::string_view text;
  float width_limit = 0;
  bool dismissed = false;  // set by the content
  ui::Live live = ui::Live::Polite;
  ui::Role role = ui::Role::Status;
  // Lays out the toast's text row with the level's border colour.
  std::function<void(ui::Context&, ToastContent&, ui::Color border)> draw;
};
ui::Color toast_border_color(const ui::Style& style, notices::NoticeLevel level);
// Polite for Done and Info, assertive for Warn and Error.
ui::Live toast_live(notices::NoticeLevel level);
// A status message for Done and Info, an alert for Warn and Error.
ui::Role toast_role(notices::NoticeLevel level);
ui::Response toast_scope(ui::Context& ctx, ui::AreaOptions area, ToastContent& content);

// The label following the pointer while a library item is dragged: the tooltip order, 14
// points right of and 10 below the pointer, in the menu frame.
ui::AreaOptions classic_library_drag_area(ui::Vec2 pointer);
ui::Response classic_library_drag_scope(ui::Context& ctx, ui::AreaOptions area,
                                        std::string_view label);

}  // namespace kinu::app::widgets
