// The status bar: its texts, and the row of read-outs with the clickable latest notice.
#include "workspace/status_bar.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actions/menu_command.hpp"
#include "ui/context.hpp"
#include "ui/id.hpp"
#include "ui/response.hpp"
#include "widgets/hover.hpp"
#include "workspace/bar_row.hpp"

namespace kinu::app::workspace {
namespace {

// Turns playback, pen, render and notice state into short texts and lays them out as one row. The
// text functions depend only on their arguments, and those for playback and pen return nothing
// when their item should be left out. The row function draws the items in a fixed order, ends with
// the newest notice, and reports a click on it to the caller.
constexpr ui::Color warn_colour = ui::Color::from_rgb(230, 170, 40);
constexpr ui::Color error_colour = ui::Color::from_rgb(235, 80, 80);

// The arguments go through C varargs, so each must match its conversion exactly, which is why
// callers cast 64-bit values to unsigned long long. Results longer than 127 bytes are cut.
template <class... Args>
std::string printed(const char* format, Args... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

std::string frame_status_text(std::uint32_t frame, core::Fps fps) {
  // Whole frames per second: the rate rounded up, at least one.
  const std::uint64_t whole = std::max<std::uint64_t>(
      1, (std::uint64_t{fps.num} + fps.den - 1) / std::max<std::uint32_t>(fps.den, 1));
  const std::uint64_t frames = frame % whole;
  const std::uint64_t seconds = frame / whole;
  // The frame number counts from one but the time from zero: frame 1800 at 30 fps reads "Frame
  // 1801 · 00:01:00:00". Hours don't wrap at 24.
  return printed(
      "Frame %llu \u00b7 %02llu:%02llu:%02llu:%02llu", static_cast<unsigned long long>(frame) + 1,
      static_cast<unsigned long long>(seconds / 3600),
      static_cast<unsigned long long>(seconds / 60 % 60),
      static_cast<unsigned long long>(seconds % 60), static_cast<unsigned long long>(frames));
}

std::string fps_status_text(core::Fps fps) {
  // A whole rate needs no fraction; 30000/1001 reads "30000/1001 (29.970) fps".
  if (fps.den == 1) return printed("%u fps", fps.num);
  return printed("%u/%u (%.3f) fps", fps.num, fps.den, static_cast<double>(fps.num) / fps.den);
}

std::string zoom_status_text(double zoom) { return printed("Zoom %.0f%%", zoom * 100.0); }

std::optional<std::string> playback_status_text(const PlaybackClockStatus& playback) {
  if (!playback.playing) return std::nullopt;
  std::string text = "\u25b6 ";
  text += playback.audio_clock ? "audio clock" : "wall clock";
  if (playback.skipped_frames > 0) {
    text += printed(" \u00b7 %llu frame(s) skipped",
                    static_cast<unsigned long long>(playback.skipped_frames));
  }
  return text;
}

std::optional<std::string> pen_status_text(const PenStatus& pen) {
  if (!pen.seen) return std::nullopt;
  std::string text = "Pen ";
  // A pressure of zero still prints "0%"; only an absent value reads "no pressure".
  text += pen.pressure ? printed("%.0f%%", static_cast<double>(*pen.pressure) * 100.0)
                       : std::string("no pressure");
  if (pen.eraser) text += " (eraser)";
  return text;
}

std::string render_status_text(double render_ms) { return printed("Render %.1f ms", render_ms); }

std::string notices_hover(std::span<const notices::Notice> messages) {
  std::string text;
  const std::size_t shown = std::min(messages.size(), status_hover_notices_max);
  for (std::size_t i = 0; i < shown; ++i) {
    // Walks back from the end, newest first: of three messages, i = 0 takes index 2. `shown` never
    // exceeds the size, so the index can't wrap, and an empty list leaves just the footer.
    const notices::Notice& n = messages[messages.size() - 1 - i];
    text += notices::display_text(n.level);
    text += ": ";
    text += n.text;
    text += '\n';
  }
  text += status_hover_footer;
  return text;
}

ui::Color notice_colour(notices::NoticeLevel level, ui::Color text) {
  switch (level) {
    case notices::NoticeLevel::Warn: return warn_colour;
    case notices::NoticeLevel::Error: return error_colour;
    case notices::NoticeLevel::Done:
    // Levels without a colour of their own leave the switch and take the caller's text colour.
    case notices::NoticeLevel::Info: break;
  }
  return text;
}

bool status_bar_contents(ui::Context& ctx, const StatusInputs& in) {
  const ui::Color text = ctx.style().visuals.text_color();
  BarRow row;
  // Every label and every separator takes its own step of the row; only the first item goes
  // without a separator.
  const auto item = [&](const std::string& label, bool separated) {
    if (separated) {
      row.next();
      bar_separator(ctx);
    }
    row.next();
    bar_label(ctx, label, text);
  };
  item(frame_status_text(in.frame, in.fps), false);
  item(fps_status_text(in.fps), true);
  item(zoom_status_text(in.zoom), true);
  item(std::string(actions::tool_display_name(in.tool)), true);
  if (auto playing = playback_status_text(in.playback)) item(*playing, true);
  if (auto pen = pen_status_text(in.pen)) item(*pen, true);
  item(render_status_text(in.render_ms), true);
  // Must come before back(), which is undefined on an empty span; with no notice there is nothing
  // to click.
  if (in.messages.empty()) return false;
  row.next();
  bar_separator(ctx);
  row.next();
  const notices::Notice& latest = in.messages.back();
  // The id is fixed rather than taken from the text, so it stays the same when a newer notice
  // replaces this one.
  const ui::Response notice = bar_label(ctx, latest.text, notice_colour(latest.level, text),
                                        ui::Sense::clicks(), ui::make_id("status_notice"));
  widgets::hover_text_owned(ctx, notice, notices_hover(in.messages));
  return notice.clicked;
}

}  // namespace kinu::app::workspace
