// The autosave worker over the recovery files of the archive library.
#include "jobs/autosave.hpp"

#include <system_error>
#include <unistd.h>

#include "archive/recovery.hpp"
#include "codec/manifest.hpp"
#include "jobs/job.hpp"
#include "jobs/thread.hpp"
#include "util/util.hpp"

namespace kinu::app::jobs {

AutosaveResult write_autosave(const std::filesystem::path& folder, std::string_view session,
                              const core::Document& document, const std::optional<std::filesystem::path>& file_path) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  auto written = io::write_recovery_meta(folder, session, document, file_path);
  if (!written) return std::unexpected(io::io_error_text(written.error()));
  return *written;
}

AutosaveHandle spawn_autosave(std::filesystem::path folder, std::string session, core::Document document,
                              std::optional<std::filesystem::path> file_path) {
  auto [sender, receiver] = make_channel<AutosaveResult>();
  auto discard = std::make_shared<std::atomic<bool>>(false);
  spawn_worker(std::string(autosave_thread_name), autosave_spawn_failure,
               [sender = std::move(sender), discard, folder = std::move(folder), session = std::move(session),
                document = std::move(document), file_path = std::move(file_path)](WorkerControl& control) mutable {
                 // The writer's temporary names: ".{clean}.kinu.tmp-{pid}-…" and ".{clean}.json.tmp-{pid}-…".
                 const std::string clean = io::sanitize_session_id(session);
                 const std::string pid = std::to_string(static_cast<long long>(::getpid()));
                 control.own_temp_files(folder, "." + clean + ".kinu.tmp-" + pid + "-");
                 control.own_temp_files(folder, "." + clean + ".json.tmp-" + pid + "-");
                 AutosaveResult result = write_autosave(folder, session, document, file_path);
                 if (discard->load()) io::delete_recovery_files(folder, session);
                 sender.send(std::move(result));
               });
  return AutosaveHandle{std::move(receiver), std::move(discard)};
}

std::string autosave_failure_text(std::string_view error) {
  return "Autosave failed: your recent work is not protected yet. " + std::string(error);
}

}  // namespace kinu::app::jobs
