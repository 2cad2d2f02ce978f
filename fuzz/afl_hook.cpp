// The fuzzer's side of the harnesses, small enough to read: coverage, fork server and persistent
// loop as the fuzzer's own compiler runtime provides them, over g++'s trace-pc callback (the
// fuzzer's runtime only knows clang's guard callback). Built without coverage or sanitizers:
// the callback runs at every basic block.
#include "afl_hook.hpp"

#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t map_size = 1 << 16;  // the fuzzer's default map
constexpr int control_fd = 198;            // fuzzer to fork server; the status pipe is the next one

std::uint8_t local_map[map_size];
std::uint8_t* area = local_map;
__thread std::uintptr_t previous __attribute__((tls_model("initial-exec")));
bool under_fuzzer = false;

// The fuzzer recognises a persistent harness by this text in its binary.
[[gnu::used]] const char persistent_signature[] = "##SIG_AFL_PERSISTENT##";

}  // namespace

// Each block's address, mixed, gives its place; the edge is the pair of the last two places.
extern "C" __attribute__((no_sanitize_coverage, no_sanitize("address", "undefined"))) void
__sanitizer_cov_trace_pc() {
  auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  pc = (pc ^ (pc >> 13)) * 0x9E3779B1u;
  const std::uintptr_t here = (pc >> 8) & (map_size - 1);
  ++area[here ^ previous];
  previous = here >> 1;
}

namespace kinu::fuzz {

__attribute__((no_sanitize_coverage)) void afl_start() {
  const char* id = std::getenv("__AFL_SHM_ID");
  if (!id) return;
  void* shared = shmat(std::atoi(id), nullptr, 0);
  if (shared == reinterpret_cast<void*>(-1)) std::_Exit(1);
  area = static_cast<std::uint8_t*>(shared);
  under_fuzzer = true;

  // The old fork-server protocol: a hello, then per run the fuzzer's word (whether it killed the
  // last child), the child's id, and its wait status. A child that stopped itself after a run
  // is resumed instead of forking a new one.
  std::uint32_t hello = 0;
  if (write(control_fd + 1, &hello, 4) != 4) return;  // no fork server wanted: run directly
  pid_t child = -1;
  bool child_stopped = false;
  for (;;) {
    std::uint32_t was_killed = 0;
    if (read(control_fd, &was_killed, 4) != 4) std::_Exit(1);
    int status = 0;
    if (child_stopped && was_killed) {
      child_stopped = false;
      if (waitpid(child, &status, 0) < 0) std::_Exit(1);
    }
    if (!child_stopped) {
      child = fork();
      if (child < 0) std::_Exit(1);
      if (child == 0) {
        close(control_fd);
        close(control_fd + 1);
        return;
      }
    } else {
      kill(child, SIGCONT);
      child_stopped = false;
    }
    if (write(control_fd + 1, &child, 4) != 4) std::_Exit(1);
    if (waitpid(child, &status, WUNTRACED) < 0) std::_Exit(1);
    if (WIFSTOPPED(status)) child_stopped = true;
    if (write(control_fd + 1, &status, 4) != 4) std::_Exit(1);
  }
}

__attribute__((no_sanitize_coverage)) bool afl_next_run(unsigned max_runs) {
  static bool first = true;
  static unsigned left = 0;
  if (first) {
    first = false;
    left = max_runs;
    if (under_fuzzer) {
      std::memset(area, 0, map_size);  // what ran before the first input is no part of it
      area[0] = 1;
      previous = 0;
    }
    return true;
  }
  if (!under_fuzzer || --left == 0) {
    area = local_map;  // exit code must not count
    return false;
  }
  raise(SIGSTOP);  // the run is over; the fork server resumes us with the next input
  area[0] = 1;
  previous = 0;
  return true;
}

}  // namespace kinu::fuzz
