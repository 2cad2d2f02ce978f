// The entry of every harness: under the fuzzer, one input file read again at each persistent
// run; by hand, each file named on the command line run once (to replay a finding).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "afl_hook.hpp"
#include "harness.hpp"

namespace kinu::fuzz {

void finding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

// The harnesses that have state define their own.
[[gnu::weak]] void fuzz_prepare() {}

}  // namespace kinu::fuzz

namespace {

// A fresh process now and then keeps what one input leaves behind from hiding another's fault.
constexpr unsigned runs_per_process = 10'000;

std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s INPUT...\n", argv[0]);
    return 2;
  }
  // Before the fork server starts, so that every process it forks begins with what it built.
  kinu::fuzz::fuzz_prepare();
  kinu::fuzz::afl_start();
  if (std::getenv("__AFL_SHM_ID")) {
    while (kinu::fuzz::afl_next_run(runs_per_process)) kinu::fuzz::fuzz_one(read_file(argv[1]));
    return 0;
  }
  for (int i = 1; i < argc; ++i) kinu::fuzz::fuzz_one(read_file(argv[i]));
  return 0;
}
