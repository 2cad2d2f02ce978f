// The pen self test: a synthetic pen stroke injected over the canvas through the pointer layer,
// turned into a brush stroke by the ordinary input path, measured against what was injected and
// reported. One step per frame on the GUI thread; a worker thread does the desktop checks, the
// device, the injection and the pauses.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "doc/session.hpp"
#include "doc/stage_view.hpp"
#include "pointers/pen_queue.hpp"
#include "selftest/report.hpp"
#include "ui/geometry.hpp"
#include "ui/pointer_os.hpp"
#include "ui/window.hpp"

namespace kinu::app::selftest {

// Frames a state waits before it acts (it acts in the next one).
inline constexpr std::uint32_t prepare_frames = 30;
inline constexpr std::uint32_t launch_frames = 30;
inline constexpr std::uint32_t evaluate_frames = 40;
inline constexpr std::uint32_t stroke_sample_count = 120;
inline constexpr int hover_polls = 30;
inline constexpr auto hover_poll_pause = std::chrono::milliseconds(10);
inline constexpr auto contact_pause = std::chrono::milliseconds(4);
inline constexpr auto lift_pause = std::chrono::milliseconds(10);
// Largest position error times the view zoom, screen points.
inline constexpr double position_tolerance = 1.0;
// 1.5 on the pen's 1024 scale.
inline constexpr double pressure_tolerance = 0.00146484375;
// The worker never takes this long; past it the run is reported as blocked instead of waiting on.
inline constexpr std::chrono::seconds worker_wait_limit{60};

inline constexpr const char* no_window_text = "no native window handle";
inline constexpr const char* no_canvas_text = "canvas not laid out";
inline constexpr const char* no_stroke_text = "no stroke was created from the injected pen input";
inline constexpr const char* hover_missed_text =
    "hover probe was not received by the KINU window; no contact input was injected";
inline constexpr const char* not_foreground_text =
    "the KINU window is not the foreground window; no input was injected";
inline constexpr const char* lock_text = "lock";

struct PlannedPenSample {
  double stage_x = 0;  // where the canvas is expected to put this pixel
  double stage_y = 0;
  std::int32_t pixel_x = 0;  // physical screen pixel
  std::int32_t pixel_y = 0;
  std::int32_t tilt_x = 0;  // degrees
  std::int32_t tilt_y = 0;
  std::uint32_t pressure = 0;  // 0..1024
  bool operator==(const PlannedPenSample&) const = default;
};

struct PenSelfTestOutcome {
  std::vector<PlannedPenSample> injected;  // contact samples that went in, in order
  std::optional<std::string> blocker;
  bool done = false;
};

// The outcome shared by the GUI thread and the worker. `broken` stands for a lock left unusable
// by a thread that failed while holding it.
struct SharedOutcome {
  std::mutex mutex;
  PenSelfTestOutcome value;
  bool broken = false;
};

enum class PenSelfTestState : std::uint32_t { Prepare = 0, Launch = 1, Wait = 2, Evaluate = 3 };

// Starts the worker's body on a thread of its own (never joined); an error when it cannot.
using ThreadStarter = std::function<std::expected<void, std::string>(std::function<void()>)>;

struct PenSelfTest {
  std::filesystem::path report_path;
  std::shared_ptr<SharedOutcome> outcome = std::make_shared<SharedOutcome>();
  std::uint32_t state = static_cast<std::uint32_t>(PenSelfTestState::Prepare);
  std::uint32_t frames = 0;
  std::chrono::steady_clock::time_point wait_started{};
  std::chrono::steady_clock::duration wait_limit = worker_wait_limit;
  bool wait_timed_out = false;
  ThreadStarter start_thread;  // empty: a detached std::thread
};

// What a step reads of the application.
struct SelfTestScene {
  ui::NativeWindow window = nullptr;
  std::optional<ui::ScreenRect> canvas_rect;
  const doc::DocSession* session = nullptr;  // the active document; null when none is open
  float pixels_per_point = 1.0f;
};

// What a step asks of the application.
struct SelfTestStep {
  bool finished = false;  // close in order now
  // Select the Brush with smoothing and minimum width 0, its strokes not made as fills (in memory
  // only).
  bool prepare_brush = false;
  std::optional<std::string> error_notice;
  int exit_status = 0;  // non-zero: the report could not be written
};

// One frame of the run.
SelfTestStep run_pen_self_test(PenSelfTest& run, ui::WindowFrame& frame,
                               const SelfTestScene& scene);

// The 120 planned samples over the canvas whose corner is `canvas_corner` (points), with the
// client corner `origin` (screen pixels); their stage points as the canvas will compute them.
std::vector<PlannedPenSample> plan_pen_stroke(const doc::DocView& view, ui::Vec2 canvas_corner,
                                              ui::PixelPoint origin, double pixels_per_point);

std::optional<std::string> pen_injection_blocker(ui::NativeWindow window);
std::expected<void, std::string> inject_pen_frame(ui::SyntheticPointerDevice* device,
                                                  ui::PixelPoint desktop_origin,
                                                  const PlannedPenSample& sample,
                                                  std::uint32_t pointer_flags);
void finish_pen_selftest(SharedOutcome& outcome, std::string text);
void pen_selftest_worker(std::vector<PlannedPenSample> plan, std::shared_ptr<SharedOutcome> outcome,
                         ui::NativeWindow window);

// The stroke the test examines: the last vector path at frame 0 of the first layer from the top
// that is neither audio nor folder, in the session's current timeline.
const core::VectorPath* find_self_test_stroke(const doc::DocSession& session);

// The report of a finished run (status, reason, measured figures; the pen state's counters).
PenSelfTestReport evaluate_pen_self_test(const std::optional<std::string>& blocker,
                                         const std::vector<PlannedPenSample>& injected,
                                         const core::VectorPath* stroke, double zoom,
                                         const pointers::PenStats& stats);

}  // namespace kinu::app::selftest
