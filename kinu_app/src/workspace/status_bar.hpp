// The status bar's read-outs (frame and timecode, frame rate, zoom, tool, playback clock, pen,
// render time, the latest notice) as texts, and the bar that shows them in one row. Only the
// notice reacts to the pointer: its hover lists the recent notices, a click asks for the
// Messages window.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "color.hpp"
#include "notices/notices.hpp"
#include "tools/tool_kind.hpp"
#include "ui/color.hpp"

namespace kinu::ui {
class Context;
}

namespace kinu::app::workspace {

struct PlaybackClockStatus {
  bool playing = false;
  bool audio_clock = false;  // the playhead follows the sound output
  std::uint64_t skipped_frames = 0;
};

// The last pen sample's state; none seen: no Pen item.
struct PenStatus {
  bool seen = false;
  std::optional<float> pressure;  // 0 to 1, when the sample carried one
  bool eraser = false;
};

// What the bar shows, captured by the shell for the frame.
struct StatusInputs {
  std::uint32_t frame = 0;  // the active session's current frame, 0-based
  core::Fps fps;
  double zoom = 1.0;
  tools::ToolKind tool = tools::ToolKind::Selection;
  PlaybackClockStatus playback;
  PenStatus pen;
  double render_ms = 0.0;
  std::span<const notices::Notice> messages;  // in posting order
};

inline constexpr std::size_t status_hover_notices_max = 15;
inline constexpr std::string_view status_hover_footer =
    "Click for all messages (Window \u203a Messages).";

// "Frame {n} · {hh:mm:ss:ff}", counting whole seconds of ⌈num ÷ den⌉ frames.
std::string frame_status_text(std::uint32_t frame, core::Fps fps);
// "24 fps", or "30000/1001 (29.970) fps".
std::string fps_status_text(core::Fps fps);
// "Zoom 100%".
std::string zoom_status_text(double zoom);
// "▶ wall clock · 3 frame(s) skipped" while playback runs; none otherwise.
std::optional<std::string> playback_status_text(const PlaybackClockStatus& playback);
// "Pen 57%" or "Pen no pressure (eraser)" once a pen sample was seen; none before.
std::optional<std::string> pen_status_text(const PenStatus& pen);
// "Render 4.2 ms".
std::string render_status_text(double render_ms);
// The latest notices (at most 15, newest first) as "{level}: {text}", one per line, then the
// footer line.
std::string notices_hover(std::span<const notices::Notice> messages);
// Done and Info in the text colour, Warn amber, Error red.
ui::Color notice_colour(notices::NoticeLevel level, ui::Color text);

// The bar's items in the current row; true when the notice was clicked.
bool status_bar_contents(ui::Context& ctx, const StatusInputs& in);

}  // namespace kinu::app::workspace
