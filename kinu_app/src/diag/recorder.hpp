// The process-wide diagnostics recorder: a session file of JSON lines in the diagnostics folder,
// numbered and timed events, continuation files, the size stop, and the value builders and path
// redaction that event payloads use.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "doc/session.hpp"
#include "model.hpp"
#include "json.hpp"
#include "ui/input.hpp"
#include "util/util.hpp"

namespace kinu::app::diag {

// A file reaching this many bytes of event lines moves the recording to its next part file.
inline constexpr std::uint64_t part_limit_bytes = 8'388'608;
// The first file and at most seven continuations.
inline constexpr std::uint32_t max_continuations = 7;
inline constexpr std::size_t write_buffer_bytes = 8'192;

inline constexpr std::string_view disk_stop_message =
    "Diagnostic recording stopped: its file could not be written (the disk may be full). What was recorded so far is kept.";
inline constexpr std::string_view size_stop_message =
    "Diagnostic recording stopped: it reached the size limit. Export it now if you need it (Help \u203a Diagnostics): a new recording replaces it.";

// Ends a running recording, starts one in `folder` whose first event "session" carries the
// environment object, prunes the folder, and answers the new file's path.
std::expected<std::filesystem::path, io::IoError> diag_start(const std::filesystem::path& folder,
                                                             core::json::Value environment);
// Appends one event when a recording runs; drops the payload otherwise.
void diag_record(std::string_view event, core::json::Value payload);
void diag_flush();
// Flushes and closes the running recording; writes no event.
void diag_finish();
bool diag_is_recording();
std::optional<std::string> diag_current_session();
// Once, the text of a recording that stopped by itself.
std::optional<std::string> diag_take_stop_message();

// The file of part `parts` + 1 of a session: `{session}.jsonl`, then `{session}-part2.jsonl` ...
std::filesystem::path recording_part_path(const std::filesystem::path& folder,
                                          std::string_view session, std::uint32_t parts);

// 1700000000 with '-' gives 2023-11-14T22-13-20Z.
std::string format_utc_date_time(std::uint64_t unix_secs, char separator);
// Seconds since 1970 now; 0 for a clock set before 1970.
std::uint64_t unix_now_secs();

// The session journal of the document sessions goes to the recorder.
class RecorderJournal final : public doc::JournalSink {
 public:
  bool is_recording() const override { return diag_is_recording(); }
  void record(std::string_view kind, core::json::Value payload) override {
    diag_record(kind, std::move(payload));
  }
};
doc::JournalSink& recorder_journal();

// Hides the folders of the first absolute path in a text: drive and UNC paths, and on this
// system also paths from the root ("/home/u/a.kinu" becomes ".../a.kinu").
std::string redact_paths(std::string_view text);
// [x, y], each rounded to 1/1000 (halves away from zero), null where not finite.
core::json::Value diag_point_json(double x, double y);
// [a, b, c, d, tx, ty], each rounded to 1/1000000.
core::json::Value diag_affine_json(const core::Affine& t);
// "Ctrl", "Alt", "Shift", those held in that order, joined by "+".
std::string modifiers_text(const ui::Modifiers& m);

// Only for the panic hook: records the event without waiting when the recorder's lock is held
// by the failing thread itself or cannot be had within a short wait; answers whether it was
// written and flushed.
bool diag_record_panic(std::string_view event, core::json::Value payload);
// Only for the fatal-signal handler, async-signal-safe: writes the buffered lines and one
// prepared "panic" line whose text is `message` straight to the file, when the lock is free.
bool diag_record_signal_panic(const char* message);

// Only for tests of the panic paths: holds the recorder's lock on the constructing thread, as a
// recorder operation stuck on that thread would.
class HeldRecorderLock {
 public:
  HeldRecorderLock();
  ~HeldRecorderLock();
  HeldRecorderLock(const HeldRecorderLock&) = delete;
  HeldRecorderLock& operator=(const HeldRecorderLock&) = delete;
};

}  // namespace kinu::app::diag
