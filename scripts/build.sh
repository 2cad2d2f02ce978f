#!/usr/bin/env bash
# Configures and builds one tree: build.sh release|sanitize|tsan [extra cmake args...] for the trees
# of run.sh and test.sh, whose settings are kept here alone, or build.sh DIR BUILD_TYPE [extra cmake
# args...] for any other. KINU_TARGETS, when set, names the targets to build instead of all of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The trees of the scripts precompile the standard headers for each target of several units
# (cmake/kinu.cmake) and compile the libraries' sources sixteen and the tests thirty-two to a
# unit: every source parses the same toolkit, model and framework headers and emits the same
# inline code, so a unit of sixteen costs far less than sixteen units (the program's build takes
# about a sixth less processor time than at eight). The tests, compiled without optimisation,
# spend more of their time on those headers: at thirty-two the studio's and the core's tests take
# about a sixth less processor time than at sixteen. Each source therefore keeps its file-local
# names apart from its neighbours' (a shared helper belongs in a header of its module, a shared
# test helper in a fixture header).
# All of them also fail on any compiler warning (-DKINU_WERROR=ON), so that none enters unseen: the
# studio's own build on a fresh clone prints none.
clean_build=(-DKINU_PCH=ON -DKINU_UNITY=16 -DKINU_UNITY_TESTS=32 -DKINU_WERROR=ON)
# The trees of the scripts run each test program in shards, four per core as test.sh runs them.
test_shards=$((4 * $(nproc)))
# The sanitizer trees' units hold GCC's garbage collector off until 1 GB (CMakeLists.txt: about a
# sixth less processor time, half as much memory again) where the machine has 3 GiB for each
# compile at once; reckoned from the whole memory, so that a tree keeps its flags from run to run.
jobs=${KINU_JOBS:-$(nproc)}
total_gib=$(awk '/^MemTotal:/ { print int($2 / 1048576) }' /proc/meminfo)
compiler_heap=()
if [ "${total_gib:-0}" -ge $((3 * jobs)) ]; then compiler_heap=(-DKINU_COMPILER_HEAP_MB=1024); fi
case $1 in
  release)
    # run.sh builds the program here and test.sh everything else on top, with the same settings,
    # so neither compiles what the other has. Its tests run in shards: a process per case would
    # load the GL driver once per case (a GUI case spent about half its processor time on that),
    # and on two cores the tests other than the window cases took 171 s instead of 118. One case
    # or suite runs from its program: build/release/kinu_core/kinu_core_tests
    # --gtest_filter='JsonParse.*'.
    shift
    set -- "$root/build/release" Release "${clean_build[@]}" -DKINU_TEST_SHARDS=$test_shards "$@"
    ;;
  sanitize)
    # Every test under AddressSanitizer and UndefinedBehaviorSanitizer, in one tree that also
    # builds the programs the tests run (the studio, the fuzz harnesses, the tools): a release
    # tree beside it would compile everything a second time. The benchmarks, which no test runs,
    # are built in the thread checker's tree, at half the compile time. Debugging optimisation
    # and line tables only: the sanitizers need no more to report, and their instrumentation makes
    # -O1 cost nearly twice the compile time of -Og. Its tests run in shards: starting an
    # instrumented process per case would cost several times the cases themselves.
    shift
    set -- "$root/build/sanitize" RelWithDebInfo -DKINU_SANITIZE=ON -DKINU_BENCH=OFF "${clean_build[@]}" "${compiler_heap[@]}" \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-Og -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Og -g1" \
      -DKINU_TEST_SHARDS=$test_shards "$@"
    ;;
  tsan)
    # The tests that run threads under ThreadSanitizer (test.sh names them and builds only their
    # programs and the benchmarks through KINU_TARGETS): its shadow memory cannot share a process
    # with the address checker's, so it has a tree of its own, on the same unit and optimisation
    # settings as the sanitizer tree. One CTest test per case, so that a run can pick the cases by
    # name.
    shift
    set -- "$root/build/tsan" RelWithDebInfo -DKINU_SANITIZE_THREAD=ON "${clean_build[@]}" "${compiler_heap[@]}" \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-Og -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Og -g1" "$@"
    ;;
esac
dir=$1; type=$2; shift 2

launcher=()
# A compiler cache makes rebuilds of unchanged units free; a fresh machine gains nothing and loses
# nothing. It accepts a precompiled header only with these allowances (CMake writes the header just
# before the units).
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@" >/dev/null
targets=()
for t in ${KINU_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" --parallel "$jobs" "${targets[@]}"
