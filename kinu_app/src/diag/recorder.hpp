// What the shell asks of the diagnostics recorder: whether a recording runs, appending an event,
// finishing it, and the text a recording leaves when it stops by itself. This version has no
// recorder yet: no recording is ever running, so events go nowhere and nothing is finished.
#pragma once

#include <optional>
#include <string_view>

#include "json.hpp"

namespace kinu::app::diag {

bool diag_is_recording();
// Does nothing while no recording runs.
void diag_record(std::string_view kind, core::json::Value payload);
void diag_finish();
// Once, the text of a recording that stopped by itself.
std::optional<std::string_view> diag_take_stop_message();

// What starting a recording reports while this version has no recorder.
inline constexpr std::string_view recording_unavailable = "diagnostic recording is not available in this version yet.";

}  // namespace kinu::app::diag
