// A GUI-script run as the shell keeps it: the script's steps read from its JSON file and the
// position reached. Replaying the steps as input events comes with the script player; until
// then a run is read and reported, and no step runs.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "json.hpp"

namespace kinu::app::gui_script {

struct GuiScriptRun {
  std::filesystem::path path;
  std::vector<core::json::Value> steps;
  std::size_t next = 0;
};

// Reads the file (a byte-order mark skipped) as a JSON array of steps. When that fails, writes
// "ERROR could not read the script: {}" to "{script}.log" and the run has no steps.
GuiScriptRun load_gui_script(const std::filesystem::path& path);

}  // namespace kinu::app::gui_script
