// Run Command: a command script chosen in a file dialog, tried on a copy first, then applied to
// the active document as one undo step.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "doc/session.hpp"

namespace kinu::app {

struct ActionContext;

// Notes beyond this many distinct ones are only counted.
inline constexpr std::size_t run_command_notes_shown = 5;

// Runs the script on the session as one step named "Run Command '{name}'". Success: what ran and
// its first notes; failure: why, ending "Nothing was changed." (the session is then unchanged).
std::expected<std::string, std::string> run_command_file(doc::DocSession& session,
                                                         const std::filesystem::path& path);

// The action: the file dialog (never in a scripted run), then run_command_file on the active
// document, reported as an Info or Error notice.
void run_command_action(ActionContext& ac);

}  // namespace kinu::app
