// The diagnostics recorder behind its process-wide lock, with its own write buffer so that the
// fatal-signal path can empty it with write(2) alone.
#include "diag/recorder.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "archive/fs.hpp"
#include "diag/folder.hpp"
#include "prefs/value_tree.hpp"

namespace kinu::app::diag {
namespace fs = std::filesystem;
namespace json = core::json;

namespace {

// How long the panic hook waits for a lock another thread holds before it gives the event up.
constexpr auto panic_lock_wait = std::chrono::milliseconds(500);

// The state of one running recording, reached through recorder_slot. Lines gather in buffer, whose
// first `buffered` bytes are not yet in the file behind fd. seq and started belong to the whole
// session and run on across part files, while part_bytes counts only the current part. parts is
// the number of continuations opened so far, so 0 means the first file.
struct Recorder {
  fs::path folder;
  std::string session;
  io::UniqueFd fd;
  std::array<char, write_buffer_bytes> buffer{};
  std::size_t buffered = 0;
  std::chrono::steady_clock::time_point started;
  std::uint64_t part_bytes = 0;
  std::uint64_t seq = 0;
  std::uint32_t parts = 0;
  // CLOCK_MONOTONIC at `started`, in nanoseconds, for the signal path.
  std::int64_t started_mono_ns = 0;
};

// Timed, because diag_record_panic waits for it with a limit. It is not recursive: code that runs
// while it is held must not call diag_record, diag_current_session or another function that locks
// it.
std::timed_mutex recorder_lock;
Recorder* recorder_slot = nullptr;  // guarded by recorder_lock
std::mutex stop_lock;
std::optional<std::string> stop_message;  // guarded by stop_lock
// Set while this thread runs inside a recorder operation: a panic raised there must not wait
// for the lock its own thread holds.
thread_local bool inside_recorder = false;

// Declared after the lock guard, so the flag clears before the lock is released. The destructor
// sets false rather than the former value, so these must not nest.
struct InsideRecorder {
  InsideRecorder() { inside_recorder = true; }
  ~InsideRecorder() { inside_recorder = false; }
  InsideRecorder(const InsideRecorder&) = delete;
  InsideRecorder& operator=(const InsideRecorder&) = delete;
};

std::int64_t monotonic_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Async-signal-safe: write(2) until everything is written or it fails.
bool write_fully(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Empties the buffer even when the write fails, so the flush in stop_with_message that follows a
// failure does not send the same bytes again.
bool flush_buffer(Recorder& r) {
  const bool ok = write_fully(r.fd.get(), r.buffer.data(), r.buffered);
  r.buffered = 0;
  return ok;
}

// Copies the line into the buffer, making room first if needed. With 8000 of 8192 bytes used, a
// line of 191 bytes still fits, while one of 192 flushes the buffer and then starts it anew. A
// line of 8192 bytes or more goes straight to the file, after the flush, so lines keep their
// order.
bool append_line(Recorder& r, std::string_view line) {
  if (line.size() < r.buffer.size() - r.buffered) {
    std::memcpy(r.buffer.data() + r.buffered, line.data(), line.size());
    r.buffered += line.size();
    return true;
  }
  if (!flush_buffer(r)) return false;
  if (line.size() < r.buffer.size()) {
    std::memcpy(r.buffer.data(), line.data(), line.size());
    r.buffered = line.size();
    return true;
  }
  return write_fully(r.fd.get(), line.data(), line.size());
}

double elapsed_secs(const Recorder& r) {
  const auto elapsed = std::chrono::steady_clock::now() - r.started;
  const double secs = std::max(0.0, std::chrono::duration<double>(elapsed).count());
  return std::round(secs * 1000.0) / 1000.0;
}

// Builds the text of one event: time, number and name, with the payload's members beside them at
// the top level. The number is used up here, even if writing the line fails later. A payload that
// is not an object adds nothing.
std::string event_line(Recorder& r, std::string_view event, json::Value payload) {
  json::Value line{json::Value::Object{}};
  line.insert("t", json::Value(elapsed_secs(r)));
  line.insert("seq", json::Value(r.seq));
  line.insert("ev", json::Value(event));
  ++r.seq;
  if (payload.kind() == json::Kind::object) {
    for (json::Member& m : payload.as_object()) line.insert(std::move(m.key), std::move(m.value));
  }
  std::string text;
  text.reserve(128);
  text = json::write(line);
  text.push_back('\n');
  return text;
}

void store_stop_message(std::string_view message) {
  std::lock_guard stop(stop_lock);
  stop_message = std::string(message);
}

// Recorder lock held: empties the slot and leaves the message for the application.
void stop_with_message(std::string_view message) {
  if (recorder_slot != nullptr) {
    flush_buffer(*recorder_slot);
    // Callers that hold a reference to the recorder, as write_line does, must return without
    // touching it again.
    delete recorder_slot;
    recorder_slot = nullptr;
  }
  store_stop_message(message);
}

std::expected<io::UniqueFd, io::IoError> open_for_append(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(io::os_error(errno));
  return io::UniqueFd(fd);
}

// Recorder lock held, the line built: writes it and moves on to the next part or stops.
void write_line(std::string_view event, const std::string& line) {
  Recorder& r = *recorder_slot;
  if (!append_line(r, line)) {
    stop_with_message(disk_stop_message);
    return;
  }
  r.part_bytes += line.size();
  // These events reach the file at once; others may wait in the buffer until it fills, the part
  // changes or something flushes it.
  if (event == "doc" || event == "panic" || event == "notice" || event == "session") {
    if (!flush_buffer(r)) {
      stop_with_message(disk_stop_message);
      return;
    }
  }
  // Checked after the line is in, so a line is never split between parts, and a part may pass the
  // limit by its last line. Eight files of 8,388,608 bytes make 67,108,864, the folder budget.
  if (r.part_bytes < part_limit_bytes) return;
  if (r.parts < max_continuations) {
    // The buffered lines belong to the old part, so they must go out before fd changes.
    if (!flush_buffer(r)) {
      stop_with_message(disk_stop_message);
      return;
    }
    ++r.parts;
    auto next = open_for_append(recording_part_path(r.folder, r.session, r.parts));
    if (!next) {
      stop_with_message(disk_stop_message);
      return;
    }
    r.fd = std::move(*next);
    r.part_bytes = 0;
    // The session name comes from the recorder because the lock is held here, and
    // diag_current_session would lock it a second time. Passing it keeps the running session's own
    // files from being deleted.
    prune_recordings(r.folder, r.session);
    return;
  }
  json::Value why{json::Value::Object{}};
  why.insert("why", "size limit");
  // This last line skips write_line, which would find the limit still passed and come back here.
  const std::string stop = event_line(r, "stop", std::move(why));
  append_line(r, stop);
  flush_buffer(r);
  prune_recordings(r.folder, r.session);
  stop_with_message(size_stop_message);
}

void record_locked(std::string_view event, json::Value payload) {
  if (recorder_slot == nullptr) return;
  const std::string line = event_line(*recorder_slot, event, std::move(payload));
  write_line(event, line);
}

// Async-signal-safe decimal digits of n into out; answers the length.
std::size_t format_unsigned(std::uint64_t n, char* out) {
  char digits[24];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  for (std::size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

}  // namespace

fs::path recording_part_path(const fs::path& folder, std::string_view session,
                             std::uint32_t parts) {
  if (parts == 0) return folder / (std::string(session) + ".jsonl");
  return folder /
         (std::string(session) + "-part" + std::to_string(std::uint64_t{parts} + 1) + ".jsonl");
}

std::string format_utc_date_time(std::uint64_t unix_secs, char separator) {
  // Days to the civil date in the proleptic Gregorian calendar, years starting in March.
  const std::int64_t days = static_cast<std::int64_t>(unix_secs / 86'400);
  const std::uint64_t day_secs = unix_secs % 86'400;
  // 719468 days lie between 0000-03-01 and 1970-01-01, and 146097 days make a 400-year cycle. For
  // day 19675, z is 739143, era 5, doe 8658, yoe 23 and doy 258; mp 8 then gives day 14 and month
  // 11 of year 2023. Starting years in March puts the leap day last, so the month lengths follow
  // one formula.
  const std::int64_t z = days + 719'468;
  const std::int64_t era = z / 146'097;
  const std::int64_t doe = z - era * 146'097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02llu%c%02llu%c%02lluZ",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<unsigned long long>(day_secs / 3600),
                separator, static_cast<unsigned long long>(day_secs / 60 % 60), separator,
                static_cast<unsigned long long>(day_secs % 60));
  return text;
}

std::uint64_t unix_now_secs() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

// The old recording ends first, and any stop message still waiting is discarded so that it is not
// shown for the new one. If the folder or the file then cannot be created, the old recording stays
// ended.
std::expected<fs::path, io::IoError> diag_start(const fs::path& folder, json::Value environment) {
  diag_finish();
  (void)diag_take_stop_message();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(io::IoError::system(ec));
  const std::string session = "session-" + format_utc_date_time(unix_now_secs(), '-') + "-" +
                              std::to_string(static_cast<long long>(::getpid()));
  const fs::path path = recording_part_path(folder, session, 0);
  auto fd = open_for_append(path);
  if (!fd) return std::unexpected(fd.error());
  auto* r = new Recorder;
  r->folder = folder;
  r->session = session;
  r->fd = std::move(*fd);
  // Both clocks are read together so that the times written by the signal path line up with those
  // of ordinary events.
  r->started = std::chrono::steady_clock::now();
  r->started_mono_ns = monotonic_ns();
  {
    std::lock_guard lock(recorder_lock);
    InsideRecorder inside;
    // The lock was free after diag_finish, so another start may have filled the slot meanwhile.
    if (recorder_slot != nullptr) {
      flush_buffer(*recorder_slot);
      delete recorder_slot;
    }
    recorder_slot = r;
  }
  if (environment.kind() == json::Kind::object) {
    environment.insert("started_utc", format_utc_date_time(unix_now_secs(), ':'));
    environment.insert("format", json::Value(1));
  }
  diag_record("session", std::move(environment));
  // Runs after the first event and without the lock, which diag_current_session takes itself. The
  // name is empty when writing that event already stopped the recording.
  prune_recordings(folder, diag_current_session().value_or(std::string()));
  return path;
}

void diag_record(std::string_view event, json::Value payload) {
  std::lock_guard lock(recorder_lock);
  InsideRecorder inside;
  record_locked(event, std::move(payload));
}

void diag_flush() {
  std::lock_guard lock(recorder_lock);
  InsideRecorder inside;
  if (recorder_slot != nullptr && !flush_buffer(*recorder_slot))
    stop_with_message(disk_stop_message);
}

void diag_finish() {
  std::lock_guard lock(recorder_lock);
  InsideRecorder inside;
  if (recorder_slot == nullptr) return;
  flush_buffer(*recorder_slot);
  delete recorder_slot;
  recorder_slot = nullptr;
}

bool diag_is_recording() {
  std::lock_guard lock(recorder_lock);
  return recorder_slot != nullptr;
}

std::optional<std::string> diag_current_session() {
  std::lock_guard lock(recorder_lock);
  if (recorder_slot == nullptr) return std::nullopt;
  return recorder_slot->session;
}

std::optional<std::string> diag_take_stop_message() {
  std::lock_guard stop(stop_lock);
  return std::exchange(stop_message, std::nullopt);
}

doc::JournalSink& recorder_journal() {
  static RecorderJournal journal;
  return journal;
}

bool diag_record_panic(std::string_view event, json::Value payload) {
  if (inside_recorder) return false;
  std::unique_lock lock(recorder_lock, std::defer_lock);
  if (!lock.try_lock_for(panic_lock_wait)) return false;
  InsideRecorder inside;
  if (recorder_slot == nullptr) return false;
  record_locked(event, std::move(payload));
  if (recorder_slot == nullptr) return false;
  // write_line flushes "panic" by itself but not "decoder_panic", so that event needs the flush
  // here.
  if (!flush_buffer(*recorder_slot)) {
    stop_with_message(disk_stop_message);
    return false;
  }
  return true;
}

// Sets the flag too, so a panic on this thread is given up at once; one on another thread waits
// out panic_lock_wait.
HeldRecorderLock::HeldRecorderLock() {
  recorder_lock.lock();
  inside_recorder = true;
}

HeldRecorderLock::~HeldRecorderLock() {
  inside_recorder = false;
  recorder_lock.unlock();
}

bool diag_record_signal_panic(const char* message) {
  if (inside_recorder) return false;
  // Neither waiting nor allocating is allowed here: the lock is tried once, the line is
  // assembled in a stack buffer, and the file is written with write(2).
  if (!recorder_lock.try_lock()) return false;
  Recorder* r = recorder_slot;
  bool written = false;
  if (r != nullptr) {
    char line[512];
    std::size_t n = 0;
    auto put = [&](const char* s) {
      while (*s != '\0' && n < sizeof line - 64) line[n++] = *s++;
    };
    put("{\"at\":\"\",\"ev\":\"panic\",\"message\":\"");
    // Only quotes and backslashes are escaped, so message must hold no control characters.
    for (const char* s = message; *s != '\0' && n < sizeof line - 64; ++s) {
      if (*s == '"' || *s == '\\') line[n++] = '\\';
      line[n++] = *s;
    }
    put("\",\"seq\":");
    n += format_unsigned(r->seq++, line + n);
    put(",\"t\":");
    // Adding half a millisecond rounds to the nearest one: 12,339,600,000 ns gives 12340 ms,
    // written below as 12.34.
    const std::int64_t ms =
        std::max<std::int64_t>(0, (monotonic_ns() - r->started_mono_ns + 500'000) / 1'000'000);
    n += format_unsigned(static_cast<std::uint64_t>(ms / 1000), line + n);
    line[n++] = '.';
    // The shortest text of a value rounded to 1/1000: trailing zeros dropped, one digit kept.
    char frac[3] = {static_cast<char>('0' + ms % 1000 / 100),
                    static_cast<char>('0' + ms % 100 / 10), static_cast<char>('0' + ms % 10)};
    std::size_t keep = 3;
    while (keep > 1 && frac[keep - 1] == '0') --keep;
    for (std::size_t i = 0; i < keep; ++i) line[n++] = frac[i];
    put("}\n");
    written = write_fully(r->fd.get(), r->buffer.data(), r->buffered) &&
              write_fully(r->fd.get(), line, n);
    // Marks the lines as written so that a later flush does not repeat them. The recorder itself
    // stays in the slot even after a failed write, since freeing memory is not allowed in a signal
    // handler.
    r->buffered = 0;
  }
  recorder_lock.unlock();
  return written;
}

// Value builders

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_alnum(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9'); }

bool drive_at(std::string_view t, std::size_t p) {
  return p + 2 < t.size() && is_ascii_letter(t[p]) && t[p + 1] == ':' &&
         (t[p + 2] == '\\' || t[p + 2] == '/');
}
bool unc_at(std::string_view t, std::size_t p) {
  return p + 1 < t.size() && t[p] == '\\' && t[p + 1] == '\\';
}
// A path from the root: a '/' that starts the text or follows a space, quote or bracket, and
// is followed by a name, so that "a/b" and a lone "/" stay as they are.
bool posix_root_at(std::string_view t, std::size_t p) {
  if (t[p] != '/' || p + 1 >= t.size() || t[p + 1] == '/' || t[p + 1] == ' ') return false;
  if (p == 0) return true;
  const char before = t[p - 1];
  return before == ' ' || before == '\'' || before == '"' || before == '(' || before == '[' ||
         before == '=' || before == '\t';
}

double round_to(double v, double scale) { return std::round(v * scale) / scale; }

json::Value rounded_number(double v, double scale) {
  return prefs::field_value(round_to(v, scale));
}

}  // namespace

// Cuts from the start of the first path to the last separator of the whole text: "cannot open
// /home/u/a.kinu now" becomes "cannot open .../a.kinu now". With two paths, the words between them
// go as well, so "/a/b to /c/d" becomes ".../d". A text without an absolute path comes back
// unchanged.
std::string redact_paths(std::string_view text) {
  if (text.size() < 2) return std::string(text);
  std::optional<std::size_t> start;
  if (drive_at(text, 0) || unc_at(text, 0) || posix_root_at(text, 0)) {
    start = 0;
  } else {
    for (std::size_t p = 1; p < text.size(); ++p) {
      if (unc_at(text, p) || (drive_at(text, p) && !is_ascii_alnum(text[p - 1])) ||
          posix_root_at(text, p)) {
        start = p;
        break;
      }
    }
  }
  if (!start) return std::string(text);
  const std::size_t last = text.find_last_of("\\/");
  if (last == std::string_view::npos || last < *start) return std::string(text);
  return std::string(text.substr(0, *start)) + "..." + std::string(text.substr(last));
}

json::Value diag_point_json(double x, double y) {
  return json::Value(json::Value::Array{rounded_number(x, 1000.0), rounded_number(y, 1000.0)});
}

json::Value diag_affine_json(const core::Affine& t) {
  json::Value::Array values;
  for (const double v : {t.a, t.b, t.c, t.d, t.tx, t.ty})
    values.push_back(rounded_number(v, 1'000'000.0));
  return json::Value(std::move(values));
}

std::string modifiers_text(const ui::Modifiers& m) {
  std::string text;
  auto add = [&](std::string_view part) {
    if (!text.empty()) text += '+';
    text += part;
  };
  // Either key gives a single "Ctrl", so command with shift reads "Ctrl+Shift".
  if (m.ctrl || m.command) add("Ctrl");
  if (m.alt) add("Alt");
  if (m.shift) add("Shift");
  return text;
}

}  // namespace kinu::app::diag
