// The work that runs beside the interface: the job slot and the autosaves being written, with the
// clock their interval is measured on. The update starts and collects them; closing a document
// discards its autosave.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jobs/autosave.hpp"
#include "jobs/job.hpp"

namespace kinu::app {

// Keyed by session id, so that closing or reordering tabs never points one at another document.
struct PendingAutosave {
  std::string session_id;
  jobs::AutosaveHandle autosave;
};

struct BackgroundJobs {
  std::optional<jobs::JobHandle> job;
  std::vector<PendingAutosave> pending_autosaves;
  // The clock the autosave interval is measured on; tests move it forward. It keeps the steady
  // clock's epoch: a new session starts its first interval at steady_clock::now().
  std::function<std::chrono::steady_clock::time_point()> clock = [] {
    return std::chrono::steady_clock::now();
  };
};

}  // namespace kinu::app
