// The windows of the dialogs: a modal dialog anchored at the centre (or the job window at the
// bottom-right corner), sized by its contents and not movable, with the toolkit's title bar or,
// in the Classic look, a bare rounded frame with a shadow for the dialog's own title bar; a
// body margin; and the progress bar of the job window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ui/context.hpp"
#include "ui/geometry.hpp"
#include "ui/id.hpp"
#include "ui/style.hpp"

namespace kinu::app::widgets {

// Centre: the middle of the work area, under the menu bar; ScreenCentre: the middle of the whole
// screen.
enum class DialogAnchor : std::uint8_t { Centre, ScreenCentre, BottomRight, Free };

struct DialogWindow {
  ui::Id id;
  std::string title;
  DialogAnchor anchor = DialogAnchor::Centre;
  ui::Vec2 offset;  // from the anchor, points
  // The bare Classic frame: no title bar, 6-point corners and a shadow, and no padding but
  // `classic_side_margin` on the left and the right (the frame's own bar spans the window).
  bool classic_frame = false;
  float classic_side_margin = 16;
  // A resizable window placed once at `first_pos` (none: the toolkit's place) with `first_size`.
  bool resizable = false;
  std::optional<ui::Vec2> first_pos;
  ui::Vec2 first_size;
};

// Shows the window for this frame; with `open` its title bar has a close button that clears
// it. End it whatever begin returned.
bool begin_dialog_window(ui::Context& ctx, const DialogWindow& window, bool* open);
void end_dialog_window();

// The current window's rectangle (its size as of the last frame's contents).
ui::ScreenRect dialog_window_rect();

// While it lives, drawing and sensing reach the whole window, its side margins included (the
// Classic frame's bar and close button).
class DialogWindowClip {
 public:
  DialogWindowClip();
  ~DialogWindowClip();
  DialogWindowClip(const DialogWindowClip&) = delete;
  DialogWindowClip& operator=(const DialogWindowClip&) = delete;
};

// A bar without text filled to `fraction` (0 to 1), as wide as the room left.
void progress_bar(float fraction);

}  // namespace kinu::app::widgets
