// Save checkpoints driven by KINU_FAULT_INJECT: a test names one, and the save either ends the
// process there or sees an injected I/O error there.
#pragma once

#include <expected>
#include <string_view>

#include "util/util.hpp"

namespace kinu::io {

inline constexpr const char* fault_inject_env = "KINU_FAULT_INJECT";

// Returns unless KINU_FAULT_INJECT equals `name` exactly; then writes
// "KINU fault injection: aborting at checkpoint '{name}'" to standard error and aborts at once,
// with no unwinding and no clean-up, so every intermediate file stays on disk.
void fault_checkpoint(std::string_view name);

// An Io error "injected I/O error at '{name}'" when KINU_FAULT_INJECT equals `name` exactly.
// The caller treats it like an error the system reported at that point.
std::expected<void, IoError> fault_io_error(std::string_view name);

}  // namespace kinu::io
