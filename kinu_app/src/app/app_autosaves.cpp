// The per-frame update's work beside the interface: autosaves started and collected, the job's
// result, and how soon the next frame comes while either runs.
#include <algorithm>
#include <chrono>
#include <utility>

#include "app/app.hpp"
#include "app/background_jobs.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "archive/recovery.hpp"
#include "ui/frame_settle.hpp"

namespace kinu::app {
namespace {

constexpr auto busy_repaint = std::chrono::milliseconds(100);

}  // namespace

void App::schedule_autosaves() {
  if (!documents().recovery_folder) return;
  const auto now = jobs().clock();
  for (doc::DocSession& s : documents().docs) {
    if (s.history.is_saved() || s.history.revision() == s.autosave_revision) continue;
    if (!jobs::autosave_interval_passed(now - s.last_autosave, settings().prefs.autosave_secs))
      continue;
    const bool pending =
        std::any_of(jobs().pending_autosaves.begin(), jobs().pending_autosaves.end(),
                    [&](const PendingAutosave& p) { return p.session_id == s.session_id; });
    if (pending) continue;
    s.last_autosave = now;
    s.autosave_revision = s.history.revision();
    jobs().pending_autosaves.push_back(PendingAutosave{
        s.session_id, jobs::spawn_autosave(*documents().recovery_folder, s.session_id,
                                           s.history.document(), s.file_path)});
  }
}

void App::collect_autosaves() {
  for (auto it = jobs().pending_autosaves.begin(); it != jobs().pending_autosaves.end();) {
    auto message = it->autosave.result.try_recv();
    if (!message && message.error() == jobs::RecvError::Empty) {
      ++it;
      continue;
    }
    // A copy of a document closed or saved after its snapshot, or written while the program
    // ends, is nobody's unsaved work: it must not be offered at the next start.
    const bool open =
        std::any_of(documents().docs.begin(), documents().docs.end(),
                    [&](const doc::DocSession& s) { return s.session_id == it->session_id; });
    if ((it->autosave.discard->load() || !open) && documents().recovery_folder) {
      io::delete_recovery_files(*documents().recovery_folder, it->session_id);
    } else if (!message) {
      // A worker gone without its result counts as a failed autosave; the next change retries.
      notice(notices::NoticeLevel::Error, jobs::autosave_failure_text(jobs::worker_ended_text));
    } else if (!*message) {
      notice(notices::NoticeLevel::Error, jobs::autosave_failure_text(message->error()));
    }
    it = jobs().pending_autosaves.erase(it);
  }
}

void App::poll_job() {
  if (!jobs().job) return;
  auto reported = jobs::poll_job(*jobs().job);
  if (!reported) return;
  jobs().job.reset();
  notice(reported->level, std::move(reported->text));
}

std::chrono::milliseconds App::idle_repaint_delay() const {
  return jobs().job || !jobs().pending_autosaves.empty() ? busy_repaint : ui::idle_repaint_delay();
}

}  // namespace kinu::app
