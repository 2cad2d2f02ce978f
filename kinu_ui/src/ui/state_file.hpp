// The window-state file on disk: read bounded and only when it is a plain file, trimmed to the
// entries the interface can use before the library reads it, written whole under a temporary name
// of its own, and kept up to date while the window runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct ImGuiSettingsHandler;

namespace kinu::ui {

// A real session's geometry and interface memory take a few KB.
inline constexpr std::size_t state_file_max_bytes = 1 << 20;  // 1 MiB
// The library looks up each entry among those read before it, so its read takes the square of
// their count; the interface saves a handful of each kind.
inline constexpr std::size_t state_entries_per_kind_max = 256;

// Adds a kind of entry ("[TypeName][...]") to those the library reads from and writes to the
// state file, filed under the hash the library finds it by. Every kind of ours comes in here.
void add_state_entry_kind(ImGuiSettingsHandler handler);

// The text of `file` when it is a regular file (a link to one is followed) of at most `max_bytes`;
// else, and when it cannot be read, nothing. A named pipe, a device or a folder is never read, and
// opening never waits.
std::string read_state_file(const std::filesystem::path& file,
                            std::size_t max_bytes = state_file_max_bytes);

// `text` with every entry ("[Kind][Name]" and its lines) past the first `max_per_kind` of its
// kind left out, everything else as it was. Lines end at '\n' or '\r' and a heading and its kind
// are told as the library tells them (a NUL ends the kind), so each line that stays goes to the
// same entry as before.
std::string without_surplus_entries(std::string_view text,
                                    std::size_t max_per_kind = state_entries_per_kind_max);

// `text` when it holds at most `max_bytes`, else without its largest entries (and the lines
// before the first, counted as one) until it does: a file written is never one the next start
// refuses, and the small entries, the window's geometry among them, come back.
std::string within_read_limit(std::string_view text, std::size_t max_bytes = state_file_max_bytes);

// Removes the temporaries that writes of `file` left beside it when their process was killed:
// those named for a process that no longer runs. A temporary of a running process is left alone.
void remove_stale_temporaries(const std::filesystem::path& file);

// Writes `text` whole under a temporary name of this process's own beside `file`, then moves it
// into place; `durable` syncs the file before the move and the folder after it. False when it
// failed, which leaves the old file and no temporary. The toolkit may not include the file layer
// of kinu_io (LAYERS.txt), whose writer does this for every other file, so this is its own copy.
bool write_state_file(const std::filesystem::path& file, std::string_view text,
                      bool durable = true);

// Writes the window-state file when its text changed since it was read or last written: at most
// once an interval while the window runs, and once more when it closes. It asks to be woken only
// when a frame drawn since its last look may have changed the text.
class StateFileKeeper {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds interval{30};

  // `read_text`: the library's text of the state as read at the start.
  StateFileKeeper(std::filesystem::path file, std::string read_text, Clock::time_point now);

  void frame_drawn() { frames_unseen_ = true; }
  // When the window must wake to look again; none while no frame was drawn since it last looked.
  std::optional<Clock::time_point> wake_at() const;
  // Looks when the interval has passed since the last look; `text` makes the state's text now.
  template <class MakeText>
  void keep_if_due(Clock::time_point now, MakeText&& text) {
    if (!frames_unseen_ || now < next_look_) return;
    keep(text());
    frames_unseen_ = false;
    next_look_ = now + interval;
  }
  // Writes `text` (within the reading limit) when it differs from what this keeper last read or
  // wrote; a failure is tried again next time.
  void keep(const std::string& text);
  // The last write as the window closes: `text` (within the reading limit) when it differs from
  // what the file holds now, which another window on the same file may have written.
  void keep_at_close(const std::string& text);

 private:
  std::filesystem::path file_;
  std::string kept_;  // the text last read or written
  Clock::time_point next_look_;
  bool frames_unseen_ = false;  // a frame was drawn since the last look
};

}  // namespace kinu::ui
