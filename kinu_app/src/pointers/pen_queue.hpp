// The process-wide pen state: the queue of raw pen samples between the pointer hook and the
// canvas (at most 200,000, the oldest dropped), and what is known about the pen, behind one lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kinu::app::pointers {

// One pen sample as the pointer hook delivers it.
struct RawPenSample {
  std::optional<float> pressure;  // 0..1
  std::optional<float> rotation;  // degrees
  double x = 0;                   // screen pixels (physical, not points)
  double y = 0;
  double time = 0;  // seconds on a monotonic clock; only differences count
  std::optional<std::pair<float, float>> tilt;  // degrees, x and y
  std::uint32_t pointer_id = 0;
  bool eraser = false;
  bool barrel = false;
  bool inverted = false;
  // 0 hover, 1 down, 2 move, 3 lift, 4 cancel, 5 down without contact, 6 up
  std::uint8_t phase = 0;
  bool operator==(const RawPenSample&) const = default;
};

namespace pen_phase {
inline constexpr std::uint8_t hover = 0, down = 1, move = 2, lift = 3, cancel = 4,
                              down_no_contact = 5, up = 6;
}
// The button bytes the "pen_touches" plugin reads; pen_button_pop also answers `none` (nothing
// queued) and `unavailable` (the pen state is broken), which the plugin takes as plain.
namespace pen_button {
inline constexpr std::uint8_t plain = 0, barrel = 1, no_touch = 2, unavailable = 254, none = 255;
}
// What pen_contact_state answers.
namespace pen_contact {
inline constexpr std::uint8_t no = 0, yes = 1, unavailable = 2;
}

inline constexpr std::size_t pen_queue_max = 200'000;
inline constexpr std::size_t pen_pointer_ids_max = 8;
// recent_times keeps the last second of sample times, but never fewer than two.
inline constexpr double pen_recent_secs = 1.0;

// A copy of what readers show about the pen (no queued samples, ids, buttons or contact).
struct PenStats {
  std::string device_name;
  std::vector<double> recent_times;  // oldest first
  std::vector<std::uint32_t> pointer_types;
  std::optional<std::string> hook_error;
  std::optional<RawPenSample> last_sample;
  std::uint64_t pen_messages = 0;
  std::uint64_t samples_total = 0;
  std::uint64_t dropped = 0;
  std::uint64_t pointer_messages = 0;
  std::uint64_t pen_info_failures = 0;
  std::uint64_t messages = 0;
  std::uint64_t mouse_messages = 0;
  std::uint32_t largest_batch = 0;
  bool hook_installed = false;
  bool pressure_reported = false;
  bool tilt_reported = false;
  bool rotation_reported = false;
};

// The whole state; the pointer hook writes its own fields through pen_state_update.
struct PenState {
  std::deque<RawPenSample> samples;
  std::deque<double> recent_times;  // copied into the snapshot's list
  PenStats stats;
  std::vector<std::uint32_t> pen_pointer_ids;  // the last 8 distinct ids, oldest first
  std::deque<std::uint8_t> buttons;
  bool contact = false;
  std::uint32_t contact_pointer = 0;
};

void pen_queue_push(const RawPenSample& sample);
// Every queued sample, oldest first; the queue is empty afterwards.
std::vector<RawPenSample> pen_queue_drain();
PenStats pen_stats_snapshot();
bool is_pen_pointer(std::uint32_t pointer_id);
// The next button byte of a pen contact, removed from the queue; pen_button::none when the
// queue is empty, pen_button::unavailable when the state is broken.
std::uint8_t pen_button_pop();
// Drops the button bytes no contact took in this frame.
void pen_buttons_clear();
// pen_contact::yes when this pointer is the one in contact, pen_contact::unavailable when the
// state is broken.
std::uint8_t pen_contact_state(std::uint32_t pointer_id);

// For the pointer hook's own fields (device, counters, flags): runs `change` under the lock.
template <class F>
void pen_state_update(F&& change);

// The state back to empty, for tests of the process-wide queue.
void pen_state_reset();

namespace detail {
// Runs `f(state)` under the pen lock; false when the lock is broken (a holder ended abnormally
// while holding it), and `f` is then not run.
bool with_pen_state(void (*f)(PenState&, void*), void* arg);
}  // namespace detail

template <class F>
void pen_state_update(F&& change) {
  detail::with_pen_state([](PenState& s, void* a) { (*static_cast<F*>(a))(s); }, &change);
}

}  // namespace kinu::app::pointers
