// The Classic dialog frame: the light title bar with the title and a close button drawn over a
// bare window, the body laid out inside a margin below it, and the headed form of the unsaved
// changes prompts (the title in a heading row with an information icon, inside the body).
#pragma once

#include <functional>
#include <string_view>

#include "ui/context.hpp"
#include "ui/style.hpp"

namespace kinu::app::dialogs {

inline constexpr ui::Margin dialog_margin = ui::Margin::same(16);
inline constexpr ui::Margin headed_margin{40, 40, 22, 28};
// The room above the body, and the bar painted in it.
inline constexpr float frame_reserved_height = 30.40625f;
inline constexpr float frame_bar_height = 30.4f;
inline constexpr float frame_close_width = 36.0f;

// The left and right margins are the window's side padding (widgets::DialogWindow); the frame
// adds the top and bottom ones.
struct DialogFrameSpec {
  ui::Margin margin = dialog_margin;
  bool show_title = true;
  std::string_view title;
  bool* open = nullptr;  // none: no close button; its click clears it
};

// One frame of the dialog inside a window without a title bar of its own. The body draws with
// the item spacing it would have had outside the frame.
void draw_dialog_frame(ui::Context& ctx, const DialogFrameSpec& spec,
                       const std::function<void()>& body);

// The frame of the unsaved changes prompts: no title in the bar, the headed margin, and the
// heading row (the title, the information icon at its right end, a separator) before the body.
void draw_headed_dialog_frame(ui::Context& ctx, std::string_view title, bool* open,
                              const std::function<void()>& body);

}  // namespace kinu::app::dialogs
