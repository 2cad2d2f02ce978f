// The pen subclass procedure over the pointer layer, its device-rectangle cache and installer.
#include "pointers/pen_hook.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "text.hpp"

namespace kinu::app::pointers {
namespace {

namespace msg = ui::window_message;
namespace flag = ui::pointer_flag;

// What is known of one device. An entry with `valid` false is cached too, and it makes
// `pointer_message` fall back to whole pixels.
struct PenDeviceRects {
  bool valid = false;
  ui::PointerDeviceRects rects;
};

// The mutex guards the map, whose keys are the source device values that pointer messages carry.
struct DeviceCache {
  std::mutex mutex;
  std::map<std::uint64_t, PenDeviceRects> devices;
};

DeviceCache& device_cache() {
  // Never destroyed, so a message handled while the process exits still finds a live mutex and
  // map.
  static auto* cache = new DeviceCache;  // for the whole process
  return *cache;
}

// Rejects zero width or height, which `refined_position` would otherwise divide by.
bool non_empty(const ui::PixelRect& r) { return r.right > r.left && r.bottom > r.top; }

// The cache entry of the device, asked for once; held across the query, never with the pen lock.
PenDeviceRects device_rects(std::uint64_t device) {
  DeviceCache& cache = device_cache();
  std::lock_guard lock(cache.mutex);
  const auto it = cache.devices.find(device);
  // Returned by value, so the caller keeps nothing that points into the map once the lock is gone.
  if (it != cache.devices.end()) return it->second;
  PenDeviceRects entry;
  if (const auto rects = ui::get_pointer_device_rects(device)) {
    entry.rects = *rects;
    entry.valid = non_empty(rects->device) && non_empty(rects->display);
  }
  // A failed query is stored as well, so the device is not asked again for each sample; only
  // `pen_device_cache_reset` brings a new query.
  cache.devices.emplace(device, entry);
  return entry;
}

std::string product_name(std::uint64_t device) {
  const auto info = ui::get_pointer_device(device);
  if (!info) return {};
  std::u16string_view units = info->product_string;
  // Without a terminator `find` gives `npos`, and the minimum then limits the text to the unit
  // cap.
  units = units.substr(0, std::min(units.find(u'\0'), pen_product_max_units));
  return core::wide_to_string_lossy(units);
}

void pointer_message(std::uintptr_t wparam) {
  // The low 16 bits of wParam carry the pointer id.
  const auto id = static_cast<std::uint32_t>(wparam & 0xffffu);
  const std::optional<std::uint32_t> type = ui::get_pointer_type(id);
  pen_state_update([&](PenState& s) {
    ++s.stats.pointer_messages;
    if (!type) return;
    auto& seen = s.stats.pointer_types;
    if (std::find(seen.begin(), seen.end(), *type) == seen.end()) seen.push_back(*type);
    // Pointer ids are reused, so one that now belongs to another kind of pointer must leave the
    // pen's list.
    if (*type != ui::pointer_type::pen) std::erase(s.pen_pointer_ids, id);
  });
  // An unknown type is an empty optional, which also differs from `pen`, so it stops here too.
  if (type != ui::pointer_type::pen) return;
  const std::optional<ui::PenInfo> info = ui::get_pointer_pen_info(id);
  if (!info) {
    pen_state_update([](PenState& s) { ++s.stats.pen_info_failures; });
    return;
  }
  double frequency = ui::query_performance_frequency();
  // Keeps the division in `pen_entry_sample` finite; times are then plain counter values. The
  // negated test also catches NaN.
  if (!(frequency > 0)) frequency = 1.0;
  // A count of 0 is read as 1, 5 stays 5, and 5000 is cut to 4096. History runs newest first, so a
  // cut loses the oldest entries.
  const std::uint32_t n =
      info->pointer.history_count == 0 ? 1 : std::min(info->pointer.history_count, pen_history_max);
  std::vector<ui::PenInfo> entries;
  if (auto history = ui::get_pointer_pen_info_history(id, n); history && !history->empty()) {
    // Can only shrink the list, so no blank entries are added.
    history->resize(std::min<std::size_t>(n, history->size()));
    entries = std::move(*history);
  } else {
    // Without a history the message's own entry still yields one sample.
    entries.push_back(*info);
  }
  bool name_missing = false;
  // The name is checked in one update, queried outside it and stored in another, so no device
  // query runs inside a state update. An empty result leaves the name missing, and the next pen
  // message tries again.
  pen_state_update([&](PenState& s) { name_missing = s.stats.device_name.empty(); });
  std::string name;
  if (name_missing) name = product_name(info->pointer.source_device);
  pen_state_update([&](PenState& s) {
    ++s.stats.pen_messages;
    s.stats.largest_batch =
        std::max(s.stats.largest_batch, static_cast<std::uint32_t>(entries.size()));
    if (!name.empty()) s.stats.device_name = name;
    // These flags are only raised here, so they tell what has been seen so far, not what the
    // latest entry holds.
    if (info->pen_mask & ui::pen_mask::pressure) s.stats.pressure_reported = true;
    if (info->pen_mask & (ui::pen_mask::tilt_x | ui::pen_mask::tilt_y))
      s.stats.tilt_reported = true;
    if (info->pen_mask & ui::pen_mask::rotation) s.stats.rotation_reported = true;
  });
  // Newest first: push from the last (oldest) entry to entry 0, the message's own.
  for (std::size_t k = entries.size(); k-- > 0;) {
    const ui::PenInfo& entry = entries[k];
    // Asked again for each entry, after the older ones were pushed, rather than once for the
    // batch.
    const bool in_contact = pen_contact_state(entry.pointer.pointer_id) == pen_contact::yes;
    RawPenSample sample = pen_entry_sample(entry, frequency);
    sample.phase = pen_entry_phase(entry.pointer.pointer_flags, k == 0, in_contact);
    const PenDeviceRects rects = device_rects(entry.pointer.source_device);
    const auto [x, y] = refined_position(entry, rects.valid ? &rects.rects : nullptr);
    sample.x = x;
    sample.y = y;
    pen_queue_push(sample);
  }
}

// A pen in contact that loses its pointer ends its stroke with a Cancel copy of its last sample.
void pointer_gone(std::uintptr_t wparam) {
  const auto id = static_cast<std::uint32_t>(wparam & 0xffffu);
  if (ui::get_pointer_type(id) != ui::pointer_type::pen) return;
  std::optional<RawPenSample> last;
  // The sample is copied out during the update and pushed after it. A hovering pen, or a contact
  // held by another pointer, leaves `last` empty and queues nothing.
  pen_state_update([&](PenState& s) {
    if (s.contact && s.contact_pointer == id && s.stats.last_sample) last = s.stats.last_sample;
  });
  if (!last) return;
  last->phase = pen_phase::cancel;
  pen_queue_push(*last);
}

}  // namespace

std::uint8_t pen_entry_phase(std::uint32_t f, bool newest, bool in_contact) {
  // Cancel, down and up are read from the newest entry alone, with cancel first; an older entry
  // carrying the down flag and in contact is a plain move. A newest entry with none of the three
  // flags uses the rule below.
  if (newest) {
    if (f & flag::canceled) return pen_phase::cancel;
    if (f & flag::down)
      return (f & flag::in_contact) ? pen_phase::down : pen_phase::down_no_contact;
    if (f & flag::up) return in_contact ? pen_phase::lift : pen_phase::up;
  }
  if (f & flag::in_contact) return pen_phase::move;
  // Contact gone from the flags but still held by the pen state means the stroke ends here: a
  // lift, not a hover.
  return in_contact ? pen_phase::lift : pen_phase::hover;
}

RawPenSample pen_entry_sample(const ui::PenInfo& entry, double frequency) {
  RawPenSample s;
  if (entry.pen_mask & ui::pen_mask::pressure) {
    // A raw 512 becomes 0.5, and anything above 1024 is held at 1. Without the mask bit the field
    // keeps its default.
    s.pressure = std::min(1.0f, static_cast<float>(entry.pressure) * (1.0f / 1024.0f));
  }
  if (entry.pen_mask & ui::pen_mask::rotation) s.rotation = static_cast<float>(entry.rotation);
  if (entry.pen_mask & (ui::pen_mask::tilt_x | ui::pen_mask::tilt_y)) {
    s.tilt = std::pair{static_cast<float>(entry.tilt_x), static_cast<float>(entry.tilt_y)};
  }
  // Whole pixels for now; `pointer_message` overwrites them with the refined position.
  s.x = entry.pointer.pixel_location.x;
  s.y = entry.pointer.pixel_location.y;
  // A count of 25,000,000 at 10,000,000 counts a second is 2.5 s.
  s.time = static_cast<double>(entry.pointer.performance_count) / frequency;
  s.pointer_id = entry.pointer.pointer_id;
  s.barrel = (entry.pen_flags & ui::pen_flag::barrel) != 0;
  s.inverted = (entry.pen_flags & ui::pen_flag::inverted) != 0;
  s.eraser = (entry.pen_flags & ui::pen_flag::eraser) != 0;
  return s;
}

std::pair<double, double> refined_position(const ui::PenInfo& entry,
                                           const ui::PointerDeviceRects* rects) {
  const double x = entry.pointer.pixel_location.x;
  const double y = entry.pointer.pixel_location.y;
  if (rects == nullptr) return {x, y};
  const auto map = [](double at, std::int32_t dev_lo, std::int32_t dev_hi, std::int32_t dis_lo,
                      std::int32_t dis_hi) {
    // Linear map from the device range to the display range. Device 5005 in 0 to 20000, shown on 0
    // to 1920, gives 480.48. Working in double keeps the 32-bit differences from overflowing; the
    // device range must not be empty.
    return static_cast<double>(dis_lo) + (at - dev_lo) * (static_cast<double>(dis_hi) - dis_lo) /
                                             (static_cast<double>(dev_hi) - dev_lo);
  };
  const ui::PointerDeviceRects& r = *rects;
  const double px = map(entry.pointer.device_location.x, r.device.left, r.device.right,
                        r.display.left, r.display.right);
  const double py = map(entry.pointer.device_location.y, r.device.top, r.device.bottom,
                        r.display.top, r.display.bottom);
  // Both axes must pass, or both fall back: 480.48 against pixel 480 is fine for x, but a y that
  // is 3 pixels off discards the refined x as well. A difference of exactly 2 fails.
  if (std::abs(px - x) < pen_refine_limit_px && std::abs(py - y) < pen_refine_limit_px)
    return {px, py};
  return {x, y};
}

std::intptr_t pen_subclass_proc(ui::NativeWindow window, std::uint32_t message,
                                std::uintptr_t wparam, std::intptr_t lparam, std::uintptr_t,
                                std::uintptr_t) {
  pen_state_update([&](PenState& s) {
    ++s.stats.messages;
    if (message >= msg::mouse_first && message <= msg::mouse_hwheel) ++s.stats.mouse_messages;
  });
  if (message == msg::pointer_update || message == msg::pointer_down ||
      message == msg::pointer_up) {
    pointer_message(wparam);
  } else if (message == msg::pointer_leave || message == msg::pointer_capture_changed) {
    pointer_gone(wparam);
  }
  // Called last, so the samples are queued before the next procedure handles the message.
  return ui::def_subclass_proc(window, message, wparam, lparam);
}

std::expected<void, std::string> install_pen_hook(ui::NativeWindow window) {
  ui::set_window_prop(window, tablet_property_name, tablet_property_flags);
  const auto installed = ui::set_window_subclass(window, pen_subclass_proc, pen_subclass_id, 0);
  std::optional<std::string> error;
  if (!installed) error = "SetWindowSubclass failed: " + installed.error().text;
  pen_state_update([&](PenState& s) {
    s.stats.hook_installed = installed.has_value();
    // On success this stores an empty error, replacing one from an earlier attempt.
    s.stats.hook_error = error;
  });
  if (error) return std::unexpected(*error);
  return {};
}

std::pair<double, double> client_origin_on_screen(ui::NativeWindow window) {
  const auto origin = ui::client_to_screen(window, ui::PixelPoint{0, 0});
  // The caller cannot tell this fallback from a client area that really starts at the screen
  // origin.
  if (!origin) return {0.0, 0.0};
  return {static_cast<double>(origin->x), static_cast<double>(origin->y)};
}

void pen_device_cache_reset() {
  DeviceCache& cache = device_cache();
  std::lock_guard lock(cache.mutex);
  cache.devices.clear();
}

}  // namespace kinu::app::pointers
