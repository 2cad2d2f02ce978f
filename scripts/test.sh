#!/usr/bin/env bash
# Sets up, builds and runs every test: in a release tree, or under CI (and KINU_SANITIZE=1) in a
# tree built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
# The include levels first: a forbidden edge fails before anything is built.
python3 "$root/scripts/check_layers.py"

run_ctest() {
  local dir=$1; shift
  local jobs; jobs=$(nproc)
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
  else
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
  fi
}

# Both trees precompile the standard headers per target and compile the libraries' sources and
# the tests eight to a unit: every source parses the same toolkit, model and framework headers
# and emits the same inline code, so a unit of eight costs far less than eight units. Each source
# therefore keeps its file-local names apart from its neighbours' (a shared helper belongs in a
# header of its module, a shared test helper in a fixture header). The
# compiler cache accepts the precompiled header only with these allowances (CMake writes it
# just before the units).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
sanitize=false
if [ "${CI:-}" = "true" ] || [ "${KINU_SANITIZE:-}" = "1" ]; then sanitize=true; fi

if ! $sanitize; then
  bash "$root/scripts/build.sh" "$root/build/release" Release -DKINU_PCH=ON -DKINU_UNITY=8 -DKINU_UNITY_TESTS=8
  run_ctest "$root/build/release"
  exit 0
fi

# Every test runs in one tree built with AddressSanitizer and UndefinedBehaviorSanitizer, which
# also builds every program (the studio, the benchmarks, the fuzz harnesses, the tools): a
# release tree beside it would compile everything a second time. Debugging optimisation and
# line tables only: the sanitizers need no more to report, and their instrumentation makes -O1
# cost nearly twice the compile time of -Og. Each test program runs in shards, two per core:
# starting an instrumented process per case would cost several times the cases themselves.
bash "$root/scripts/build.sh" "$root/build/sanitize" RelWithDebInfo -DKINU_SANITIZE=ON -DKINU_PCH=ON -DKINU_UNITY=8 -DKINU_UNITY_TESTS=8 \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-Og -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Og -g1" \
  -DKINU_TEST_SHARDS=$((2 * $(nproc)))
# LeakSanitizer's own tracer now and then crashes at a shard's exit ("Tracer caught signal
# 11") after every case of it passed; such a shard runs once more, and a real failure fails
# both runs.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest "$root/build/sanitize" --repeat until-pass:2
