// Playing a GUI script: the loader, the per-frame step, the log, the stage-point mapping and the
// screenshot writer.
#include "gui_script/player.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <span>
#include <system_error>
#include <utility>

#include "archive/fs.hpp"
#include "doc/stage_view.hpp"
#include "util/png.hpp"
#include "util/util.hpp"

namespace kinu::app::gui_script {
namespace {

namespace json = core::json;

// Decimal digits of a float: shortest, fixed or scientific, without an exponent's plus sign or
// leading zeros.
template <class F>
std::string shortest(F v, std::chars_format format) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, format);
  std::string s(buf, ec == std::errc() ? end : buf);
  // to_chars writes at least two exponent digits, so 1e-05 becomes 1e-5 and 1e+16 becomes 1e16.
  if (const auto e = s.find('e'); e != std::string::npos) {
    std::string exp = s.substr(e + 1);
    bool negative = !exp.empty() && exp[0] == '-';
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    s = s.substr(0, e) + "e" + (negative ? "-" : "") + exp;
  }
  return s;
}

template <class F>
std::string number_text(F v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  const F mag = std::fabs(v);
  // The limits are converted to F, so a float holding 0.0001f compares equal to its limit and
  // stays in fixed form. Zero is exempt and ends as "0.0".
  if (mag != 0 && (mag < F(0.0001) || mag >= F(1e16)))
    return shortest(v, std::chars_format::scientific);
  std::string s = shortest(v, std::chars_format::fixed);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

std::string one_decimal(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
  return buf;
}

std::string colour_option(const std::optional<std::string>& text) {
  return text ? "Some(" + log_quoted(*text) + ")" : std::string("None");
}

// Ctrl sets the command flag as well, so a shortcut that tests either one sees it held.
ui::Modifiers mods_of(bool ctrl, bool shift, bool alt) {
  ui::Modifiers m;
  m.ctrl = ctrl;
  m.command = ctrl;
  m.shift = shift;
  m.alt = alt;
  return m;
}

// One call is one frame of input, because play_frame takes a single batch per frame. Steps that
// need the toolkit to see a press and its release apart make separate calls.
void push(GuiScriptRun& run, std::vector<ui::Event> events, ui::Modifiers mods = {}) {
  run.pending.push_back(InputBatch{std::move(events), mods});
}

ui::Event move_to(ui::Vec2 p) { return ui::PointerMovedEvent{p}; }
ui::Event button(ui::Vec2 p, ui::PointerButton b, bool pressed, ui::Modifiers mods) {
  return ui::PointerButtonEvent{p, b, pressed, mods};
}

// Written whole under a temporary name, then moved into place; the error is the system's own
// text ("No such file or directory"), which the state step and the warning show.
std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> bytes) {
  if (auto written = io::write_file_atomically(path, bytes); !written) {
    return std::unexpected(written.error().code.message());
  }
  return {};
}

}  // namespace

// A failure leaves the log line as it is and warns, so that it is not taken for a written file.
void gui_screenshot_writer(const std::filesystem::path& path, ui::WindowImage image) {
  // PNG stores straight alpha, so the premultiplied colours are divided out before encoding.
  unpremultiply(image.rgba);
  auto png = io::encode_png(image.width, image.height, image.rgba, true);
  std::expected<void, std::string> written;
  if (!png) {
    written = std::unexpected(io::io_error_text(png.error()));
  } else {
    written = write_file(path, *png);
  }
  if (!written) {
    std::fprintf(stderr, "[Warn] GUI script screenshot %s: %s\n", path.string().c_str(),
                 written.error().c_str());
  }
}

namespace {

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return std::unexpected(std::generic_category().message(errno));
  std::string out;
  char buf[65536];
  std::size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, got);
  // fread returns 0 both at the end and on an error, and only ferror tells them apart. errno is
  // copied before fclose, which may change it.
  const bool failed = std::ferror(f) != 0;
  const int read_errno = errno;
  std::fclose(f);
  if (failed) return std::unexpected(std::generic_category().message(read_errno));
  return out;
}

using Outcome = std::expected<std::string, std::string>;

// One overload for each kind of step, chosen by std::visit in play_frame. The value is the text of
// the log line and the error is what stops the script. Pointer and keyboard steps only queue input
// for later frames, while colours, zoom and state act at once. An overload that fails does so
// before it queues anything, so no half gesture is left behind.
struct StepPerformer {
  GuiScriptRun& run;
  PlayerHost& host;
  ui::Context& ctx;
  // Pixels per point; play_frame passes 1 when the input has no positive value, so from_px can
  // divide by it.
  float ppp;

  // None both without an active session and for a point outside the stage area, so the steps
  // report the two cases with the same words.
  std::optional<ui::Vec2> map(core::Pt p) const {
    doc::DocSession* s = host.active_session();
    if (s == nullptr) return std::nullopt;
    return gui_step_point_to_window(*s, p);
  }
  ui::Vec2 from_px(WindowPx px) const { return ui::Vec2{px.x / ppp, px.y / ppp}; }
  static std::string off_stage(core::Pt p) {
    return "document point " + log_point(p) + " is not on the visible stage";
  }

  // Press and release go into separate frames. The last, empty batch carries no modifiers and so
  // lets go of those the step held.
  Outcome operator()(const KeyStep& s) {
    const auto key = ui::key_from_name(s.key);
    if (!key) return std::unexpected("unknown key name " + log_quoted(s.key));
    const ui::Modifiers m = mods_of(s.ctrl, s.shift, s.alt);
    push(run, {ui::KeyEvent{*key, std::nullopt, true, false, m}}, m);
    push(run, {ui::KeyEvent{*key, std::nullopt, false, false, m}}, m);
    push(run, {});
    return "key " + s.key;
  }
  Outcome operator()(const TextStep& s) {
    push(run, {ui::TextEvent{s.text}});
    push(run, {});
    return "text " + log_quoted(s.text);
  }
  Outcome operator()(const ClickDocStep& s) {
    // Mapped when the step starts, not when its frames play, so the point follows the view as the
    // earlier steps left it.
    const auto p = map(s.at);
    if (!p) return std::unexpected(off_stage(s.at));
    queue_click(run, *p, s.right ? ui::PointerButton::Secondary : ui::PointerButton::Primary,
                mods_of(s.ctrl, s.shift, false));
    return "click_doc " + log_point(s.at) + " at window point [" + one_decimal(p->x) + " " +
           one_decimal(p->y) + "]";
  }
  Outcome operator()(const DoubleClickDocStep& s) {
    const auto p = map(s.at);
    if (!p) return std::unexpected(off_stage(s.at));
    // The quiet frames go in after the mapping has succeeded and before the first move. Each press
    // and release then has a frame of its own.
    run.pending.push_back(EmptyFrames{double_click_quiet_frames});
    const auto primary = ui::PointerButton::Primary;
    push(run, {move_to(*p)});
    push(run, {button(*p, primary, true, {})});
    push(run, {button(*p, primary, false, {})});
    push(run, {button(*p, primary, true, {})});
    push(run, {button(*p, primary, false, {})});
    push(run, {});
    return "double_click_doc " + log_point(s.at);
  }
  Outcome operator()(const DragDocStep& s) {
    const auto a = map(s.from);
    const auto b = a ? map(s.to) : std::nullopt;
    if (!a || !b) {
      return std::unexpected("document points " + log_point(s.from) + " / " + log_point(s.to) +
                             " are not on the visible stage");
    }
    const ui::Modifiers m = mods_of(s.ctrl, s.shift, false);
    const auto primary = ui::PointerButton::Primary;
    push(run, {move_to(*a)}, m);
    push(run, {button(*a, primary, true, m)}, m);
    // At least one move, because take_pending_batch divides by the number of steps. The last move
    // ends on the release point.
    run.pending.push_back(DragMoves{*a, *b, s.steps == 0 ? 1 : s.steps, 1, m});
    push(run, {button(*b, primary, false, m)}, m);
    push(run, {});
    return "drag_doc " + log_point(s.from) + " -> " + log_point(s.to);
  }
  // Every point is mapped before the press is queued, so one bad point cannot leave the button
  // held down. Each later point gets one move, with nothing filled in between.
  Outcome operator()(const DragPathDocStep& s) {
    std::vector<ui::Vec2> q;
    for (const core::Pt& p : s.points) {
      const auto w = map(p);
      if (!w) return std::unexpected("some drag_path_doc points are not on the visible stage");
      q.push_back(*w);
    }
    if (q.size() < 2) return std::unexpected("drag_path_doc needs at least two points");
    const auto primary = ui::PointerButton::Primary;
    push(run, {move_to(q.front())});
    push(run, {button(q.front(), primary, true, {})});
    for (std::size_t i = 1; i < q.size(); ++i) push(run, {move_to(q[i])});
    push(run, {button(q.back(), primary, false, {})});
    push(run, {});
    return "drag_path_doc " + std::to_string(q.size()) + " points";
  }
  // Window pixels need no open document and are not checked against the stage area.
  Outcome operator()(const ClickPxStep& s) {
    queue_click(run, from_px(s.at),
                s.right ? ui::PointerButton::Secondary : ui::PointerButton::Primary, {});
    return "click_px " + log_point(s.at) + (s.right ? " (right)" : "");
  }
  Outcome operator()(const HoverPxStep& s) {
    push(run, {move_to(from_px(s.at))});
    push(run, {});
    return "hover_px " + log_point(s.at);
  }
  Outcome operator()(const HoverDocStep& s) {
    const auto p = map(s.at);
    if (!p) return std::unexpected(off_stage(s.at));
    push(run, {move_to(*p)});
    push(run, {});
    return "hover_doc " + log_point(s.at);
  }
  Outcome operator()(const ColorsStep& s) {
    // Both texts are parsed before the host is called, so a bad fill leaves the stroke colour
    // unchanged too.
    auto stroke = parse_step_colour(s.stroke);
    auto fill = parse_step_colour(s.fill);
    if (!stroke) return std::unexpected(stroke.error());
    if (!fill) return std::unexpected(fill.error());
    host.set_colours(*stroke, *fill);
    return "colours stroke " + colour_option(s.stroke) + " fill " + colour_option(s.fill);
  }
  Outcome operator()(const ZoomStep& s) {
    const auto area = doc::last_canvas_rect();
    doc::DocSession* session = host.active_session();
    // The negated comparison refuses a NaN percent along with 0 and negative ones.
    if (!area || session == nullptr || !(s.percent > 0))
      return std::unexpected("zoom: no stage yet, or a zoom of 0");
    doc::zoom_about_centre(session->view, *area, s.percent / 100.0);
    doc::centre_stage_point(session->view, *area, s.at);
    return "zoom " + log_percent(s.percent) + "% at " + log_point(s.at);
  }
  Outcome operator()(const WaitStep& s) {
    // A count of 0 must not be queued: take_pending_batch decrements before it tests, and the
    // unsigned count would wrap round to a very long wait.
    if (s.frames > 0) run.pending.push_back(EmptyFrames{s.frames});
    return "wait " + std::to_string(s.frames);
  }
  Outcome operator()(const ScreenshotStep& s) {
    // The flag is shared by the run and the callback, so it outlives a run that is dropped before
    // the image arrives. play_frame starts nothing new until it is true. The callback sets it even
    // when the writing failed, so a failed screenshot does not stall the script.
    auto done = std::make_shared<std::atomic<bool>>(false);
    run.screenshot_done = done;
    ctx.frame().request_screenshot([path = s.path, done](ui::WindowImage image) {
      gui_screenshot_writer(path, std::move(image));
      done->store(true);
    });
    ctx.frame().request_repaint();
    return "screenshot " + s.path.string();
  }
  Outcome operator()(const StateStep& s) {
    const json::Value report = host.state_report();
    const std::string text = json::write(report, json::indented);
    // Written within the step, so a failure here stops the script, whereas a failed screenshot
    // only warns.
    if (auto ok = write_file(s.path, io::bytes_of(text)); !ok)
      return std::unexpected(state_step_error(s.path, ok.error()));
    return "state " + s.path.string();
  }
  // The text goes unused: play_frame recognises this step by its type, logs it and ends the run.
  Outcome operator()(const ExitStep&) { return "exit"; }
};

}  // namespace

std::string log_number(double d) { return number_text(d); }
// A separate float overload keeps the digits short: 0.1f logs as 0.1, where widening to double
// first would give 0.10000000149011612.
std::string log_number(float f) { return number_text(f); }
std::string log_point(core::Pt p) { return "[" + log_number(p.x) + ", " + log_number(p.y) + "]"; }
std::string log_point(WindowPx p) { return "[" + log_number(p.x) + ", " + log_number(p.y) + "]"; }

std::string log_percent(double d) {
  // NaN and the infinities take the words of number_text; finite values skip its ".0", so 150 logs
  // as "150" and 12.5 as "12.5".
  if (!std::isfinite(d)) return number_text(d);
  return shortest(d, std::chars_format::fixed);
}

std::string log_quoted(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // One code point: its length from the lead byte (the script text is valid UTF-8).
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence cut off at the end of the text is shortened, so the loop below does not read past
    // it.
    len = std::min(len, text.size() - i);
    // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For C3 A9 that gives 3, and 3 · 64 + 0x29 is 0xE9.
    char32_t cp = len == 1 ? c : c & (0x3F >> (len - 1));
    for (std::size_t k = 1; k < len; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case 0: out += "\\0"; break;
      default:
        // Controls and the characters that do not print (C1 controls, format marks, separators).
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0xAD ||
            (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
            (cp >= 0x2060 && cp <= 0x2064) || cp == 0xFEFF) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
          out += buf;
        } else {
          out.append(text.substr(i, len));
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

std::expected<std::optional<core::Rgba8>, std::string> parse_step_colour(
    const std::optional<std::string>& text) {
  // An absent text is a success that holds no colour, which keeps it apart from a text that cannot
  // be parsed.
  if (!text) return std::optional<core::Rgba8>();
  if (auto c = core::parse_hex_color(*text)) return std::optional<core::Rgba8>(*c);
  return std::unexpected("colour '" + *text + "' is not #rrggbb");
}

std::string state_step_error(const std::filesystem::path& path, const std::string& error) {
  return "state " + path.string() + ": " + error;
}

void unpremultiply(std::vector<std::uint8_t>& rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const std::uint8_t a = rgba[i + 3];
    if (a == 0 || a == 255) continue;
    // At alpha 128 the scale is 1.9921875, so a stored 64 becomes 127.5 and rounds to 128. The cap
    // below handles a colour larger than its alpha, which would exceed 255.
    const float scale = 255.0f / static_cast<float>(a);
    for (std::size_t k = 0; k < 3; ++k) {
      const float c = static_cast<float>(rgba[i + k]) * scale + 0.5f;
      rgba[i + k] = static_cast<std::uint8_t>(std::min(255.0f, c));
    }
  }
}

std::optional<InputBatch> take_pending_batch(std::deque<PendingInput>& pending) {
  if (pending.empty()) return std::nullopt;
  PendingInput& first = pending.front();
  if (auto* batch = std::get_if<InputBatch>(&first)) {
    // Moved out before pop_front destroys the entry that `batch` points into.
    InputBatch out = std::move(*batch);
    pending.pop_front();
    return out;
  }
  if (auto* empty = std::get_if<EmptyFrames>(&first)) {
    // The entry stays at the front and counts down in place, so a count of 3 yields three empty
    // batches. It must be queued with at least 1.
    if (--empty->count == 0) pending.pop_front();
    return InputBatch{};
  }
  DragMoves& d = std::get<DragMoves>(first);
  // In 32-bit floats, so that the last move lands exactly on `to`.
  const float t = static_cast<float>(d.next) / static_cast<float>(d.steps);
  InputBatch out{
      {move_to(ui::Vec2{d.from.x + (d.to.x - d.from.x) * t, d.from.y + (d.to.y - d.from.y) * t})},
      d.modifiers};
  // Compares the value before the increment, so move number `steps` is still made: with 4 steps, t
  // runs 0.25, 0.5, 0.75, 1.
  if (d.next++ == d.steps) pending.pop_front();
  return out;
}

void gui_script_log(GuiScriptRun& run, const std::string& line) {
  run.log += line;
  run.log += '\n';
  std::filesystem::path log = run.path;
  // Appended to the full name, not put in place of the extension: "a.json" logs to "a.json.log".
  log += ".log";
  (void)write_file(log, io::bytes_of(run.log));
}

void queue_click(GuiScriptRun& run, ui::Vec2 pos, ui::PointerButton b, ui::Modifiers mods) {
  // The pointer arrives a frame before the press, so whatever lies under it can be hovered first.
  push(run, {move_to(pos)}, mods);
  push(run, {button(pos, b, true, mods)}, mods);
  push(run, {button(pos, b, false, mods)}, mods);
  push(run, {});
}

std::optional<ui::Vec2> gui_step_point_to_window(const doc::DocSession& session, core::Pt p) {
  const auto area = doc::last_canvas_rect();
  if (!area) return std::nullopt;
  const ui::Vec2 w = doc::stage_to_screen(session.view, area->min, p);
  // Points on the border count as inside, and the negated test turns away NaN coordinates.
  if (!(w.x >= area->min.x && w.x <= area->max.x && w.y >= area->min.y && w.y <= area->max.y))
    return std::nullopt;
  return w;
}

GuiScriptRun load_gui_script(const std::filesystem::path& path) {
  GuiScriptRun run;
  run.path = path;
  auto bytes = read_whole_file(path);
  std::string error;
  if (!bytes) {
    error = bytes.error();
  } else {
    auto steps = read_gui_script(*bytes);
    if (steps) {
      run.steps.assign(std::make_move_iterator(steps->begin()),
                       std::make_move_iterator(steps->end()));
      return run;
    }
    error = std::move(steps.error());
  }
  // This write replaces any log an earlier run left there. The run has no steps, so after the
  // start delay play_frame adds "finished: 0 steps" and ends it.
  gui_script_log(run, "ERROR could not read the script: " + error);
  return run;
}

// Handles one thing per frame, in a fixed order: the start delay, a screenshot still to be
// written, queued input, then the next step. A step therefore starts only when the input of the
// one before has been played, and its own input begins on the following frame.
bool play_frame(GuiScriptRun& run, PlayerHost& host, ui::Context& ctx, ui::RawInput& input) {
  // Asks for another frame each time, since without user input nothing else need cause one and the
  // script would stand still.
  ctx.frame().request_repaint();
  input.focused = true;
  if (run.delay > 0) {
    --run.delay;
    return true;
  }
  if (run.screenshot_done) {
    // Holding back here keeps later steps from changing the window before the picture is taken.
    // Once it is done, the same frame carries on.
    if (!run.screenshot_done->load()) return true;
    run.screenshot_done.reset();
  }
  if (auto batch = take_pending_batch(run.pending)) {
    // A gesture's next input comes with the next frame, which comes at once, as the window
    // system's input does, and a sixtieth of a second later on the toolkit's clock however slowly
    // a loaded machine draws: a double-click stays one.
    if (!batch->events.empty()) {
      ctx.frame().request_input_frame();
      // If the last time was 10.0 and this frame comes at 10.2, it is stamped about 10.017.
      // Batches without events skip this and keep the real clock, so waits and the quiet before a
      // double click take real time.
      input.time = std::min(input.time, ctx.time() + 1.0 / 60);
    }
    // After the window's own input of this frame, which is kept: the user may still act.
    input.events.push_back(ui::ModifiersEvent{batch->modifiers});
    for (auto& e : batch->events) input.events.push_back(std::move(e));
    return true;
  }
  // Reached only with the queue empty as well, so the input of the last step has been played
  // before the run is called finished.
  if (run.steps.empty()) {
    gui_script_log(run, "finished: " + std::to_string(run.started) + " steps");
    return false;
  }
  Step step = std::move(run.steps.front());
  run.steps.pop_front();
  const std::uint64_t n = ++run.started;
  StepPerformer perform{run, host, ctx, input.pixels_per_point > 0 ? input.pixels_per_point : 1.0f};
  const Outcome outcome = std::visit(perform, step);
  if (std::holds_alternative<ExitStep>(step)) {
    // Logged before the host is asked to close, so the line is already written if the program ends
    // there.
    gui_script_log(run, std::to_string(n) + ": exit");
    host.exit_program();
    return false;
  }
  if (outcome) {
    gui_script_log(run, std::to_string(n) + ": " + *outcome);
  } else {
    gui_script_log(run, std::to_string(n) + ": ERROR " + outcome.error() +
                            "; the remaining steps are skipped");
    host.error_notice("GUI script step " + std::to_string(n) + ": " + outcome.error());
    // Only the steps are dropped and the run goes on, so the next frame logs "finished" with a
    // count that includes the failed step.
    run.steps.clear();
  }
  return true;
}

}  // namespace kinu::app::gui_script
