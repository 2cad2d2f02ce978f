// The process-wide panic hook: an uncaught exception or a fatal signal writes a "panic" event
// into a running recording before the usual report, and a trigger only the tests set.
#pragma once

#include <string_view>

namespace kinu::app::diag {

// Installs the terminate handler and the fatal-signal handlers; the program entry calls it
// first thing. Calling it again changes nothing.
void install_panic_hook();

// The environment variable only tests set: "exception" ends the process through an uncaught
// exception, "signal" through a segmentation fault.
inline constexpr const char* crash_for_test_env = "KINU_CRASH_FOR_TEST";
// Crashes as the variable asks; does nothing when it is unset or names no crash.
void crash_for_test_when_asked();

}  // namespace kinu::app::diag
