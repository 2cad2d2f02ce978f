#!/usr/bin/env bash
# Fuzzes the readers of outside input: fuzz.sh [SECONDS [HARNESS...]] runs each harness of fuzz/
# (or those named) for SECONDS (default 60) under the sanitizers, KINU_JOBS at a time, and exits
# with 1 when any found a crash, a sanitizer report or a hang; findings stay in build/fuzz/out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in "$root"/fuzz/fuzz_*.cpp; do harnesses+=("$(basename "$f" .cpp | sed 's/^fuzz_//')"); done
fi

bash "$root/scripts/setup.sh" --fuzz
dir="$root/build/fuzz"
targets="fuzz_seeds"
for h in "${harnesses[@]}"; do targets+=" fuzz_$h"; done
# Light optimisation as in the sanitizer tests; coverage on every library the harnesses link.
KINU_TARGETS="$targets" bash "$root/scripts/build.sh" "$dir" RelWithDebInfo \
  -DKINU_SANITIZE=ON -DKINU_FUZZ_COVERAGE=ON -DKINU_BENCH=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"

rm -rf "$dir/seeds"
"$dir/fuzz/fuzz_seeds" "$dir/seeds" >/dev/null

# The fuzzer wants these settings of the sanitizers; leaks are reported when a process ends.
export ASAN_OPTIONS="abort_on_error=1:symbolize=0:detect_leaks=1:malloc_context_size=0:detect_odr_violation=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:symbolize=0"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:symbolize=0"
# Cores are shared and the kernel's core handling is not the fuzzer's business here.
export AFL_NO_AFFINITY=1 AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1
export AFL_FORKSRV_INIT_TMOUT=20000
export TMPDIR="$dir/tmp"
mkdir -p "$TMPDIR"

fuzz_one() {
  local h=$1 out="$dir/out/$1"
  local inputs="$dir/seeds/$h"
  [ -d "$inputs" ] || { echo "fuzz: no seeds for $h" >&2; return 1; }
  rm -rf "$out"
  afl-fuzz -V "$seconds" -t 2000 -m none -i "$inputs" -o "$out" -- "$dir/fuzz/fuzz_$h" @@ \
    >"$dir/out-$h.log" 2>&1 || { echo "fuzz: $h: the fuzzer failed, see $dir/out-$h.log" >&2; return 1; }
}

mkdir -p "$dir/out"
running=0
failed=0
for h in "${harnesses[@]}"; do
  fuzz_one "$h" &
  running=$((running + 1))
  if [ "$running" -ge "${KINU_JOBS:-3}" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

for h in "${harnesses[@]}"; do
  stats="$dir/out/$h/default/fuzzer_stats"
  [ -f "$stats" ] || { echo "$h: no statistics"; failed=1; continue; }
  runs=$(awk -F' *: *' '$1 == "execs_done" {print $2}' "$stats")
  crashes=$(find "$dir/out/$h/default/crashes" -type f ! -name README.txt | wc -l)
  hangs=$(find "$dir/out/$h/default/hangs" -type f | wc -l)
  echo "$h: $runs runs, $crashes crashes, $hangs hangs"
  if [ "$crashes" -gt 0 ] || [ "$hangs" -gt 0 ]; then failed=1; fi
done
exit "$failed"
