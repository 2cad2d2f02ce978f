// The link between the harnesses and the fuzzer: edge coverage from g++'s
// -fsanitize-coverage=trace-pc into the fuzzer's shared map, its fork server, and its persistent
// loop.
#pragma once

namespace kinu::fuzz {

// Starts the fork server when the program runs under the fuzzer; otherwise does nothing.
void afl_start();
// True while the fuzzer has another input for this process (at most `max_runs` in a row before
// a fresh process); outside the fuzzer, true once.
bool afl_next_run(unsigned max_runs);

}  // namespace kinu::fuzz
