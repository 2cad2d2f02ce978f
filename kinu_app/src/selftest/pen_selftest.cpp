// The pen self test's steps, its plan, its worker with the desktop checks and the injection,
// and the measurement of the stroke it produced.
#include "selftest/pen_selftest.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <system_error>
#include <thread>

#include "text.hpp"

namespace kinu::app::selftest {
namespace {

namespace flag = ui::pointer_flag;
// Plays a planned pen stroke into the program's own window through synthetic input and judges the
// vector stroke that results. Each call of run_pen_self_test counts one frame and moves through
// Prepare, Launch, Wait and Evaluate. Launch plans the samples and gives them to
// pen_selftest_worker on another thread, which checks the desktop, injects the frames and posts
// what it sent. The threads share the SharedOutcome, read and written under its mutex, and its
// `done` ends the wait. Evaluate compares the document's stroke with the injected samples and
// writes the report.
constexpr std::uint32_t hover_flags = flag::in_range | flag::update;
constexpr std::uint32_t first_contact_flags = flag::in_range | flag::in_contact | flag::down;
constexpr std::uint32_t contact_flags = flag::in_range | flag::in_contact | flag::update;
constexpr std::uint32_t lift_flags = flag::in_range | flag::up;
constexpr std::uint32_t leave_flags = flag::update;
// The desktop name is read into 64 UTF-16 units.
constexpr std::size_t desktop_name_units = 64;

// Runs `f(outcome.value)` under the outcome's lock; false when the lock is unusable.
template <class F>
bool with_outcome(SharedOutcome& outcome, F&& f) {
  // If `f` throws, the lock is released but `broken` stays set, so later callers get false instead
  // of a half-written outcome.
  std::lock_guard lock(outcome.mutex);
  if (outcome.broken) return false;
  outcome.broken = true;  // cleared again when f returns normally
  f(outcome.value);
  outcome.broken = false;
  return true;
}

std::int32_t saturated_pixel(double v) {
  // Casting a double outside the int32 range is undefined, so the limits are tested before the
  // cast, and NaN first because it would pass both tests. 2.5 gives 3, -2.5 gives -3, and 1e12
  // gives the largest int32.
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // half away from zero
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

std::expected<void, std::string> start_detached(std::function<void()> body) {
  try {
    // A detached thread cannot be joined, so `body` must own or share everything it uses.
    // std::thread reports a failed start by throwing, which becomes the error text here.
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    return std::unexpected(ui::system_error_text(e.code().value()));
  }
  return {};
}

// Writes the report; a failure goes to standard error and makes the program's exit status 1.
void write_report(const std::filesystem::path& path, const PenSelfTestReport& report,
                  SelfTestStep& step) {
  if (auto written = write_pen_selftest_report(path, report); !written) {
    const std::string line = report_write_error_text(path, written.error());
    std::fprintf(stderr, "%s\n", line.c_str());
    step.exit_status = 1;
  }
}

// The early report of the Launch step, with its error notice.
SelfTestStep write_blocked_selftest_report(const std::filesystem::path& path,
                                           const std::string& reason) {
  SelfTestStep step;
  // Ends the test at once, without Wait and Evaluate. The report is written last, as a failure
  // there still has to set the exit status of this same step.
  step.finished = true;
  step.error_notice = "Pen self-test: " + reason;
  write_report(path, blocked_report(reason), step);
  return step;
}

std::string wait_limit_text(std::chrono::steady_clock::duration limit) {
  // Whole seconds, cut off: a limit of 2500 ms reads as 2 seconds.
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  return "the pen self-test thread did not finish within " + std::to_string(secs) +
         " seconds; no result was measured";
}

}  // namespace

std::vector<PlannedPenSample> plan_pen_stroke(const doc::DocView& view, ui::Vec2 corner,
                                              ui::PixelPoint origin, double ppp) {
  std::vector<PlannedPenSample> plan;
  plan.reserve(stroke_sample_count);
  for (std::uint32_t j = 0; j < stroke_sample_count; ++j) {
    // Dividing by one less than the count makes t run from exactly 0 to exactly 1. The path goes
    // from (500, 540) to (1400, 540) along one full sine wave; t = 0.25 gives (725, 660).
    const double t = static_cast<double>(j) / (stroke_sample_count - 1);
    const core::Pt s{500.0 + 900.0 * t, 540.0 + 120.0 * std::sin(2.0 * std::numbers::pi * t)};
    const ui::Vec2 w = doc::stage_to_screen(view, corner, s);
    PlannedPenSample p;
    // Points times `ppp` are client pixels, and the origin shifts them to the desktop: origin 100,
    // ppp 1.5 and w.x 200 give 400.
    p.pixel_x = saturated_pixel(origin.x + ppp * static_cast<double>(w.x));
    p.pixel_y = saturated_pixel(origin.y + ppp * static_cast<double>(w.y));
    // Truncated toward zero; the range is -30 to 30, so no saturation is needed.
    p.tilt_x = static_cast<std::int32_t>(std::trunc(60.0 * t - 30.0));
    p.tilt_y = 15;
    // Rises from 64 to 1024, with 544 halfway. The evaluation divides by 1024 and expects the
    // stroke to end wider than it began, so the pressure must grow along the path.
    p.pressure = static_cast<std::uint32_t>(std::round(64.0 + 960.0 * t));
    // The rounded pixel is mapped back to the stage, so the expected position is that of the pixel
    // really sent and rounding does not count as an error of the stroke.
    const ui::Vec2 at{static_cast<float>((p.pixel_x - static_cast<double>(origin.x)) / ppp),
                      static_cast<float>((p.pixel_y - static_cast<double>(origin.y)) / ppp)};
    const core::Pt stage = doc::screen_to_stage(view, corner, at);
    p.stage_x = stage.x;
    p.stage_y = stage.y;
    plan.push_back(p);
  }
  return plan;
}

std::optional<std::string> pen_injection_blocker(ui::NativeWindow window) {
  const auto desktop = ui::input_desktop_name();
  if (!desktop) {
    return "the interactive desktop is not accessible (workstation locked or secure desktop active: " +
           desktop.error().text + "); no input was injected";
  }
  std::u16string_view units = *desktop;
  // Without a terminator find gives npos, and the minimum then caps the name at the buffer size.
  units = units.substr(0, std::min(units.find(u'\0'), desktop_name_units));
  const std::string name = core::wide_to_string_lossy(units);
  if (name != "Default") {
    return "the interactive desktop is '" + name +
           "', not 'Default' (locked or secure desktop); no input was injected";
  }
  const ui::NativeWindow front = ui::foreground_window();
  // The foreground window's root is compared, so `window` must itself be a top-level window.
  if (front == nullptr || ui::root_ancestor(front) != window)
    return std::string(not_foreground_text);
  return std::nullopt;
}

std::expected<void, std::string> inject_pen_frame(ui::SyntheticPointerDevice* device,
                                                  ui::PixelPoint desktop,
                                                  const PlannedPenSample& sample,
                                                  std::uint32_t pointer_flags) {
  ui::PointerTypeInfo frame;
  frame.type = ui::pointer_type::pen;
  ui::PointerInfo& p = frame.pen.pointer;
  p.pointer_type = ui::pointer_type::pen;
  p.pointer_flags = pointer_flags;
  // The device takes positions relative to the virtual screen's corner, which is negative with a
  // monitor left of the primary one: pixel 100 with desktop.x -1920 becomes 2020.
  p.pixel_location = {sample.pixel_x - desktop.x, sample.pixel_y - desktop.y};
  // The mask says which pen fields carry data, so a field added below needs its bit here.
  frame.pen.pen_mask = ui::pen_mask::pressure | ui::pen_mask::tilt_x | ui::pen_mask::tilt_y;
  frame.pen.pressure = sample.pressure;
  frame.pen.tilt_x = sample.tilt_x;
  frame.pen.tilt_y = sample.tilt_y;
  if (auto injected = ui::inject_synthetic_pointer_input(device, std::span(&frame, 1)); !injected) {
    return std::unexpected("InjectSyntheticPointerInput failed: " + injected.error().text);
  }
  return {};
}

void finish_pen_selftest(SharedOutcome& outcome, std::string text) {
  // The reason and `done` change under one lock, so the polling side cannot see the end without
  // its reason.
  with_outcome(outcome, [&](PenSelfTestOutcome& o) {
    o.blocker = std::move(text);
    o.done = true;
  });
}

// Runs on its own thread and shares ownership of `outcome`, which therefore stays alive even if
// the waiting side has given up. Each way out posts a result with `done` set.
void pen_selftest_worker(std::vector<PlannedPenSample> plan, std::shared_ptr<SharedOutcome> outcome,
                         ui::NativeWindow window) {
  if (auto blocker = pen_injection_blocker(window)) {
    finish_pen_selftest(*outcome, std::move(*blocker));
    return;
  }
  // All pixels are checked before the first frame is sent, so a covered one stops the test with no
  // input injected.
  for (const PlannedPenSample& s : plan) {
    const ui::NativeWindow at = ui::window_from_point(ui::PixelPoint{s.pixel_x, s.pixel_y});
    if (at == nullptr || ui::root_ancestor(at) != window) {
      finish_pen_selftest(
          *outcome, "target pixel (" + std::to_string(s.pixel_x) + ", " +
                        std::to_string(s.pixel_y) +
                        ") is not covered by the KINU window (another window is on top); no input "
                        "was injected");
      return;
    }
  }
  auto created =
      ui::create_synthetic_pointer_device(ui::pointer_type::pen, 1, ui::pointer_feedback_none);
  if (!created) {
    finish_pen_selftest(*outcome, "CreateSyntheticPointerDevice failed: " + created.error().text);
    return;
  }
  ui::SyntheticPointerDevice* device = *created;
  const ui::PixelPoint desktop = ui::virtual_screen_origin();
  std::vector<PlannedPenSample> injected;
  std::optional<std::string> error;
  if (!plan.empty()) {
    // Taken before the hover frame, so that a message caused by it raises the count above `base`.
    const std::uint64_t base = pointers::pen_stats_snapshot().pointer_messages;
    if (auto hover = inject_pen_frame(device, desktop, plan.front(), hover_flags); !hover)
      error = hover.error();
    bool received = false;
    for (int poll = 0; poll < hover_polls && !received; ++poll) {
      std::this_thread::sleep_for(hover_poll_pause);
      received = pointers::pen_stats_snapshot().pointer_messages > base;
    }
    // Without a pen message after the hover, contact is not attempted; the pen leaves range and
    // the device is destroyed first. A failed hover injection keeps its own error and skips the
    // contact loop instead.
    if (!received && !error) {
      (void)inject_pen_frame(device, desktop, plan.front(), leave_flags);
      ui::destroy_synthetic_pointer_device(device);
      finish_pen_selftest(*outcome, hover_missed_text);
      return;
    }
    for (std::size_t i = 0; i < plan.size() && !error; ++i) {
      auto sent =
          inject_pen_frame(device, desktop, plan[i], i == 0 ? first_contact_flags : contact_flags);
      if (sent) {
        // Only frames that were accepted are kept, since the evaluation expects a stroke sample
        // for each of them.
        injected.push_back(plan[i]);
      } else {
        error = sent.error();
      }
      std::this_thread::sleep_for(contact_pause);
    }
    // The lift is sent even after a failed contact frame, so the pen is not left down. The first
    // error is the one reported.
    auto lifted = inject_pen_frame(device, desktop, plan.back(), lift_flags);
    if (!error && !lifted) error = lifted.error();
    std::this_thread::sleep_for(lift_pause);
    (void)inject_pen_frame(device, desktop, plan.back(), leave_flags);
  }
  ui::destroy_synthetic_pointer_device(device);
  // A run without errors leaves `blocker` empty, which sends the evaluation on to the measurement.
  with_outcome(*outcome, [&](PenSelfTestOutcome& o) {
    o.injected = std::move(injected);
    o.blocker = std::move(error);
    o.done = true;
  });
}

const core::VectorPath* find_self_test_stroke(const doc::DocSession& session) {
  for (const core::SharedLayer& layer : session.current_timeline()) {
    if (!layer || layer->kind == core::LayerKind::Audio || layer->kind == core::LayerKind::Folder)
      continue;
    // Only the first layer that is neither audio nor folder is searched, and only its key at 0;
    // when that key is absent, later layers are not tried.
    const auto key = layer->keys.find(0);
    if (key == layer->keys.end() || !key->second) return nullptr;
    const core::ElementList& elements = key->second->elements;
    // Walks backwards, so the path latest in the list wins over earlier ones. The returned pointer
    // borrows from the document and is not owned by the caller.
    for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
      if (*e == nullptr) continue;
      if (const auto* path = std::get_if<core::VectorPath>(&(*e)->type)) return path;
    }
    return nullptr;
  }
  return nullptr;
}

PenSelfTestReport evaluate_pen_self_test(const std::optional<std::string>& blocker,
                                         const std::vector<PlannedPenSample>& injected,
                                         const core::VectorPath* stroke, double zoom,
                                         const pointers::PenStats& stats) {
  PenSelfTestReport r;
  // Filled before the early returns, so blocked and failed reports carry the pen statistics too.
  fill_pen_stats(r, stats);
  r.injected_samples = injected.size();
  if (blocker) {
    r.status = status_blocked;
    r.reason = *blocker;
    return r;
  }
  if (stroke == nullptr) {
    r.status = status_fail;
    r.reason = no_stroke_text;
    return r;
  }
  const core::PenSamples empty;
  const core::PenSamples& samples = stroke->samples ? *stroke->samples : empty;
  r.stroke_samples = samples.size();
  for (const core::Contour& c : stroke->contours) r.nodes += c.nodes.size();
  // The widths come from the two ends of the first contour; with no nodes there they keep their
  // initial values.
  if (!stroke->contours.empty() && !stroke->contours.front().nodes.empty()) {
    r.first_width_factor = stroke->contours.front().nodes.front().w;
    r.last_width_factor = stroke->contours.front().nodes.back().w;
  }
  // Samples are paired by index over the shorter length; a stroke with too few of them fails on
  // the count below.
  const std::size_t n = std::min(samples.size(), injected.size());
  for (std::size_t i = 0; i < n; ++i) {
    const double d =
        std::hypot(samples[i].x - injected[i].stage_x, samples[i].y - injected[i].stage_y);
    const double p =
        std::abs(static_cast<double>(samples[i].pressure) - injected[i].pressure / 1024.0);
    // A NaN term leaves a maximum as it is.
    if (d > r.max_position_error_px) r.max_position_error_px = d;
    if (p > r.max_pressure_error) r.max_pressure_error = p;
  }
  // The position error is in stage units, and the zoom turns it into screen units: 0.4 at zoom 2
  // counts as 0.8. Extra stroke samples are allowed, and equal widths at both ends fail.
  const bool pass = r.stroke_samples >= injected.size() &&
                    r.max_position_error_px * zoom <= position_tolerance &&
                    r.max_pressure_error <= pressure_tolerance &&
                    r.last_width_factor > r.first_width_factor && stats.pressure_reported;
  if (pass) {
    r.status = status_pass;
    return r;
  }
  r.status = status_fail;
  r.reason = measurement_reason(r.stroke_samples, injected.size(), r.max_position_error_px, zoom,
                                r.max_pressure_error, r.first_width_factor, r.last_width_factor,
                                stats.pressure_reported);
  return r;
}

SelfTestStep run_pen_self_test(PenSelfTest& run, ui::WindowFrame& frame,
                               const SelfTestScene& scene) {
  SelfTestStep step;
  // Asked for on every call, so frames keep coming while the test waits without user input.
  frame.request_repaint();
  ++run.frames;
  // `frames` counts the calls within the current state, so each change of state must reset it.
  const auto go_to = [&](PenSelfTestState next) {
    run.state = static_cast<std::uint32_t>(next);
    run.frames = 0;
  };
  switch (static_cast<PenSelfTestState>(run.state)) {
    case PenSelfTestState::Prepare:
      // With a limit of 3, calls one to three return here and the fourth goes on.
      if (run.frames <= prepare_frames) return step;
      frame.set_always_on_top(true);
      frame.focus();
      step.prepare_brush = true;
      go_to(PenSelfTestState::Launch);
      return step;
    case PenSelfTestState::Launch: {
      if (run.frames <= launch_frames) return step;
      if (scene.window == nullptr)
        return write_blocked_selftest_report(run.report_path, no_window_text);
      if (!scene.canvas_rect) return write_blocked_selftest_report(run.report_path, no_canvas_text);
      if (scene.session == nullptr)
        return write_blocked_selftest_report(run.report_path, "no document is open");
      const ui::PixelPoint origin =
          ui::client_to_screen(scene.window, ui::PixelPoint{0, 0}).value_or(ui::PixelPoint{});
      std::vector<PlannedPenSample> plan = plan_pen_stroke(
          scene.session->view, scene.canvas_rect->min, origin, scene.pixels_per_point);
      // The closure owns the plan and a share of the outcome, and nothing in it refers to `run` or
      // `scene`, which the thread may outlive. It is mutable so that the call can move both out.
      auto body = [plan = std::move(plan), outcome = run.outcome, window = scene.window]() mutable {
        pen_selftest_worker(std::move(plan), std::move(outcome), window);
      };
      const auto started =
          run.start_thread ? run.start_thread(std::move(body)) : start_detached(std::move(body));
      if (!started) {
        return write_blocked_selftest_report(
            run.report_path, "could not start the pen self-test thread: " + started.error());
      }
      go_to(PenSelfTestState::Wait);
      run.wait_started = std::chrono::steady_clock::now();
      return step;
    }
    case PenSelfTestState::Wait: {
      bool done = false;
      // A broken outcome counts as done; otherwise its `done` could never be read and the wait
      // would last until the limit.
      if (!with_outcome(*run.outcome, [&](PenSelfTestOutcome& o) { done = o.done; })) done = true;
      // The limit ends the waiting, not the worker, which may still be running afterwards.
      if (!done && std::chrono::steady_clock::now() - run.wait_started >= run.wait_limit) {
        run.wait_timed_out = true;
        done = true;
      }
      if (done) go_to(PenSelfTestState::Evaluate);
      return step;
    }
    case PenSelfTestState::Evaluate: {
      if (run.frames <= evaluate_frames) return step;
      std::optional<std::string> blocker;
      std::vector<PlannedPenSample> injected;
      // Copied under the lock rather than referenced, because after a timeout the worker may still
      // write its result.
      if (!with_outcome(*run.outcome, [&](PenSelfTestOutcome& o) {
            blocker = o.blocker;
            injected = o.injected;
          })) {
        blocker = lock_text;
        injected.clear();
      }
      // The timeout replaces any reason found above, even if the worker has finished since.
      if (run.wait_timed_out) blocker = wait_limit_text(run.wait_limit);
      const pointers::PenStats stats = pointers::pen_stats_snapshot();
      const core::VectorPath* stroke =
          scene.session ? find_self_test_stroke(*scene.session) : nullptr;
      const double zoom = scene.session ? scene.session->view.zoom : 1.0;
      PenSelfTestReport report = evaluate_pen_self_test(blocker, injected, stroke, zoom, stats);
      report.window_dpi = scene.window ? ui::dpi_for_window(scene.window) : 0;
      report.pixels_per_point = scene.pixels_per_point;
      write_report(run.report_path, report, step);
      frame.set_always_on_top(false);
      step.finished = true;
      return step;
    }
  }
  // Every state returns inside the switch, so this is reached only when `run.state` holds no known
  // value.
  return step;
}

}  // namespace kinu::app::selftest
