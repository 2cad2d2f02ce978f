// The autosave worker over the recovery files of the archive library.
#include "jobs/autosave.hpp"

#include <algorithm>
#include <system_error>
#include <unistd.h>

#include "archive/recovery.hpp"
#include "codec/manifest.hpp"
#include "jobs/job.hpp"
#include "jobs/thread.hpp"
#include "util/util.hpp"

namespace kinu::app::jobs {

// Writes a recovery copy of a document snapshot on a worker thread and hands back its outcome
// through a channel. spawn_autosave moves the snapshot into the worker, which calls write_autosave
// and sends the written path or an error text. Caller and worker share only that channel and the
// discard flag; a test of the elapsed interval and the wording of a failure serve the same caller.
AutosaveResult write_autosave(const std::filesystem::path& folder, std::string_view session,
                              const core::Document& document,
                              const std::optional<std::filesystem::path>& file_path) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // A folder that already exists leaves ec clear, so only one that is missing and cannot be made
  // stops the write here.
  if (ec) return std::unexpected(ec.message());
  auto written = io::write_recovery_meta(folder, session, document, file_path);
  if (!written) return std::unexpected(io::io_error_text(written.error()));
  return *written;
}

AutosaveHandle spawn_autosave(std::filesystem::path folder, std::string session,
                              core::Document document,
                              std::optional<std::filesystem::path> file_path) {
  auto [sender, receiver] = make_channel<AutosaveResult>();
  auto discard = std::make_shared<std::atomic<bool>>(false);
  spawn_worker(std::string(autosave_thread_name), autosave_spawn_failure,
               [sender = std::move(sender), discard, folder = std::move(folder),
                session = std::move(session), document = std::move(document),
                file_path = std::move(file_path)](WorkerControl& control) mutable {
                 // The writer's temporary names: ".{clean}.kinu.tmp-{pid}-…" and
                 // ".{clean}.json.tmp-{pid}-…".
                 const std::string clean = io::sanitize_session_id(session);
                 const std::string pid = std::to_string(static_cast<long long>(::getpid()));
                 // Both prefixes are registered before the write begins, so a shutdown that
                 // interrupts it can already find the temporary files.
                 control.own_temp_files(folder, "." + clean + ".kinu.tmp-" + pid + "-");
                 control.own_temp_files(folder, "." + clean + ".json.tmp-" + pid + "-");
                 AutosaveResult result = write_autosave(folder, session, document, file_path);
                 // The flag is read after the write, so a discard raised meanwhile still counts;
                 // deleting before the send means the worker has finished with the files once its
                 // result arrives.
                 if (discard->load()) io::delete_recovery_files(folder, session);
                 sender.send(std::move(result));
               });
  return AutosaveHandle{std::move(receiver), std::move(discard)};
}

bool autosave_interval_passed(std::chrono::steady_clock::duration since_last,
                              std::uint64_t autosave_secs) {
  // Compared in whole seconds as unsigned numbers: 2^64 − 1 s fits no duration of the clock's
  // own ticks, and a converted one would wrap.
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since_last).count();
  // Without this test the cast below would turn −1 into a huge unsigned number that passes.
  if (secs < 0) return false;
  // With a preference of 3 the limit is max(3, 10) = 10: 9.9 s was cut to 9 and fails, 10 s
  // passes.
  return static_cast<std::uint64_t>(secs) >= std::max(autosave_secs, autosave_min_secs);
}

std::string autosave_failure_text(std::string_view error) {
  return "Autosave failed: your recent work is not protected yet. " + std::string(error);
}

}  // namespace kinu::app::jobs
