// The pen lock and the four operations on the pen state.
#include "pointers/pen_queue.hpp"

#include <algorithm>
#include <mutex>

namespace kinu::app::pointers {
namespace {

// Keeps one process-wide pen state behind one mutex. Pushes, drains and queries pass a closure to
// pen_state_update, which runs it through with_pen_state while the lock is held. A closure that
// throws leaves `broken` set; later closures are then skipped and callers get their preset answers
// until pen_state_reset. The mutex is not recursive, so a closure must not call back into these
// functions.
struct Guarded {
  std::mutex mutex;
  PenState state;
  // Set when an operation ended abnormally while it held the lock; the state may be half done.
  bool broken = false;
};

Guarded& guarded() {
  static Guarded* g = new Guarded;  // for the whole process, also past static destruction
  return *g;
}

void push_locked(PenState& s, const RawPenSample& sample) {
  // Evicting before the append holds the queue at its limit: with 200,000 waiting, the oldest
  // goes, `dropped` rises by one and the new sample still gets in.
  if (s.samples.size() >= pen_queue_max) {
    s.samples.pop_front();
    ++s.stats.dropped;
  }
  s.samples.push_back(sample);
  auto& ids = s.pen_pointer_ids;
  if (std::find(ids.begin(), ids.end(), sample.pointer_id) == ids.end()) {
    if (ids.size() >= pen_pointer_ids_max) ids.erase(ids.begin());
    ids.push_back(sample.pointer_id);
  }
  if (sample.phase == pen_phase::down || sample.phase == pen_phase::move) {
    s.contact = true;
    s.contact_pointer = sample.pointer_id;
  } else if (sample.phase == pen_phase::lift || sample.phase == pen_phase::cancel) {
    // contact_pointer keeps its old id here, so it means something only while `contact` is true.
    s.contact = false;
  }
  if (sample.phase == pen_phase::down)
    s.buttons.push_back(sample.barrel ? pen_button::barrel : pen_button::plain);
  if (sample.phase == pen_phase::down_no_contact) {
    s.buttons.push_back(sample.barrel ? pen_button::barrel : pen_button::no_touch);
  }
  ++s.stats.samples_total;
  s.stats.last_sample = sample;
  auto& times = s.recent_times;
  // Two times stay however far apart they are: 0.0, 0.5 and 1.2 lose 0.0, because 1.2 - 0.0
  // exceeds one second, and the loop then stops at two.
  times.push_back(sample.time);
  while (times.size() >= 3 && times.back() - times.front() > pen_recent_secs) times.pop_front();
}

}  // namespace

namespace detail {
bool with_pen_state(void (*f)(PenState&, void*), void* arg) {
  Guarded& g = guarded();
  std::lock_guard lock(g.mutex);
  if (g.broken) return false;
  g.broken = true;  // cleared again when f returns normally
  f(g.state, arg);
  g.broken = false;
  return true;
}
}  // namespace detail

void pen_queue_push(const RawPenSample& sample) {
  pen_state_update([&](PenState& s) { push_locked(s, sample); });
}

std::vector<RawPenSample> pen_queue_drain() {
  std::vector<RawPenSample> out;
  pen_state_update([&](PenState& s) {
    out.assign(std::make_move_iterator(s.samples.begin()),
               std::make_move_iterator(s.samples.end()));
    s.samples.clear();
  });
  return out;
}

PenStats pen_stats_snapshot() {
  PenStats stats;
  pen_state_update([&](PenState& s) {
    stats = s.stats;
    // The times live in a deque beside the stats, so they are filled in separately.
    stats.recent_times.assign(s.recent_times.begin(), s.recent_times.end());
  });
  return stats;
}

bool is_pen_pointer(std::uint32_t pointer_id) {
  bool found = false;
  pen_state_update([&](PenState& s) {
    found = std::find(s.pen_pointer_ids.begin(), s.pen_pointer_ids.end(), pointer_id) !=
            s.pen_pointer_ids.end();
  });
  return found;
}

std::uint8_t pen_button_pop() {
  // This preset survives when the closure is skipped, which tells a broken state from an empty
  // queue.
  std::uint8_t byte = pen_button::unavailable;
  pen_state_update([&](PenState& s) {
    if (s.buttons.empty()) {
      byte = pen_button::none;
      return;
    }
    byte = s.buttons.front();
    s.buttons.pop_front();
  });
  return byte;
}

void pen_buttons_clear() {
  pen_state_update([](PenState& s) { s.buttons.clear(); });
}

std::uint8_t pen_contact_state(std::uint32_t pointer_id) {
  std::uint8_t answer = pen_contact::unavailable;
  pen_state_update([&](PenState& s) {
    answer = s.contact && s.contact_pointer == pointer_id ? pen_contact::yes : pen_contact::no;
  });
  return answer;
}

void pen_state_reset() {
  // Locks directly, because with_pen_state refuses a broken state and this call has to clear it.
  Guarded& g = guarded();
  std::lock_guard lock(g.mutex);
  g.state = PenState{};
  g.broken = false;
}

}  // namespace kinu::app::pointers
