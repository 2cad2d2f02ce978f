// The GUI-script player: a run loaded from the script file, played one frame of synthetic input
// at a time through the toolkit's raw-input hook, with its log file beside the script.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "color.hpp"
#include "doc/session.hpp"
#include "gui_script/script.hpp"
#include "json.hpp"
#include "ui/context.hpp"
#include "ui/input.hpp"
#include "ui/window.hpp"

namespace kinu::app::gui_script {

// Frames that pass before the first step, so that the window and the canvas are laid out.
inline constexpr std::uint32_t start_delay_frames = 30;
// Empty frames before a double click, so that a click before it is not taken as its first half.
inline constexpr std::uint32_t double_click_quiet_frames = 40;

// The synthetic input of one frame.
struct InputBatch {
  std::vector<ui::Event> events;
  ui::Modifiers modifiers;
};

// Queued input: one batch, or a run of frames made one at a time as they play, so that counts up
// to the 32-bit limit take no memory: frames without events, or the moves of a drag from `from`
// to `to` in `steps` even parts, the next being move `next` (from 1).
struct EmptyFrames {
  std::uint32_t count = 0;
};
struct DragMoves {
  ui::Vec2 from;
  ui::Vec2 to;
  std::uint32_t steps = 1;
  std::uint32_t next = 1;
  ui::Modifiers modifiers;
};
using PendingInput = std::variant<InputBatch, EmptyFrames, DragMoves>;

// Takes the first frame's batch off the queue; none when it is empty.
std::optional<InputBatch> take_pending_batch(std::deque<PendingInput>& pending);

struct GuiScriptRun {
  std::filesystem::path path;
  std::deque<Step> steps;  // not yet started
  std::deque<PendingInput> pending;
  std::string log;                                     // every line so far, each with its line feed
  std::shared_ptr<std::atomic<bool>> screenshot_done;  // set from a screenshot step until written
  std::uint64_t started = 0;
  std::uint32_t delay = start_delay_frames;
};

// What the player reaches of the application.
class PlayerHost {
 public:
  virtual ~PlayerHost() = default;
  // The active session; none when no document is open.
  virtual doc::DocSession* active_session() = 0;
  // The given colours become the current stroke and fill colours.
  virtual void set_colours(std::optional<core::Rgba8> stroke, std::optional<core::Rgba8> fill) = 0;
  virtual core::json::Value state_report() = 0;
  virtual void error_notice(std::string text) = 0;
  // Closes the program without asking about unsaved documents.
  virtual void exit_program() = 0;
};

// Reads the script; a file that cannot be read or parsed gives a run without steps and the
// log line "ERROR could not read the script: {error}".
GuiScriptRun load_gui_script(const std::filesystem::path& path);

// One frame: adds at most one batch of input to `input`, or starts the next step. False when
// the run has ended (after its last step or at an exit step) and should be dropped.
bool play_frame(GuiScriptRun& run, PlayerHost& host, ui::Context& ctx, ui::RawInput& input);

// Appends the line and writes the whole log to "{script}.log"; a failed write is retried with
// the next line.
void gui_script_log(GuiScriptRun& run, const std::string& line);

// Move, press, release and a frame without modifiers.
void queue_click(GuiScriptRun& run, ui::Vec2 pos, ui::PointerButton button, ui::Modifiers mods);

// The window position of a stage point through the session's view and the canvas's last stage
// area; none before the canvas was laid out, or when the point falls outside that area.
std::optional<ui::Vec2> gui_step_point_to_window(const doc::DocSession& session, core::Pt p);

// Straight alpha from premultiplied, in place; alpha 0 and 255 are kept as they are.
void unpremultiply(std::vector<std::uint8_t>& rgba);
// The screenshot callback's work: the image as a PNG file at `path`, created or replaced. A
// failure to encode or write leaves the run going and warns on standard error with "[Warn]".
void gui_screenshot_writer(const std::filesystem::path& path, ui::WindowImage image);

// A colors step's text: none when absent, else the colour or "colour '{text}' is not #rrggbb".
std::expected<std::optional<core::Rgba8>, std::string> parse_step_colour(
    const std::optional<std::string>& text);
// "state {path}: {error}".
std::string state_step_error(const std::filesystem::path& path, const std::string& error);

// The log forms: shortest digits with ".0" for whole numbers and exponents outside
// [0.0001, 1e16); a quoted text with its escapes; a percent without ".0" and never in exponents.
std::string log_number(double d);
std::string log_number(float f);
std::string log_point(core::Pt p);
std::string log_point(WindowPx p);
std::string log_quoted(std::string_view text);
std::string log_percent(double d);

}  // namespace kinu::app::gui_script
