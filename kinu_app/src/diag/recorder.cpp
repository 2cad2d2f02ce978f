// The recorder's interface while this version records nothing.
#include "diag/recorder.hpp"

namespace kinu::app::diag {

bool diag_is_recording() { return false; }
void diag_record(std::string_view, core::json::Value) {}
void diag_finish() {}
std::optional<std::string_view> diag_take_stop_message() { return std::nullopt; }

}  // namespace kinu::app::diag
