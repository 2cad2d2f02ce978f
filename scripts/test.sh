#!/usr/bin/env bash
# Sets up, builds and runs every test: in a release tree, or under CI (and KINU_SANITIZE=1) in a
# tree built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
# The include levels first: a forbidden edge fails before anything is built.
python3 "$root/scripts/check_layers.py"
# Then the layout of every C++ source, as .clang-format gives it; the check changes nothing
# (`clang-format -i FILE` lays a file out).
if git -C "$root" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git -C "$root" ls-files -z '*.cpp' '*.hpp' '*.h' '*.cc' | (cd "$root" && xargs -0 -P "$(nproc)" -n 64 clang-format --dry-run --Werror)
fi

# Four tests a core: most of a window-driving test's time is its frames' pacing, not the
# processor's (on two cores the release tree's tests other than the window cases took 255 s at two
# at once, 144 at eight). But no more than one a GiB of the memory available: a sanitizer tree's
# shard holds up to about 0.8 GiB. The window cases still run alone (RUN_SERIAL): they time what
# they show.
run_ctest() {
  local dir=$1; shift
  # No session bus: without one the window library's start has libdbus launch one, forking while
  # other threads run, and under the address checker the child could hang in its allocator before
  # it ran the launcher, with the studio waiting on it for good.
  export DBUS_SESSION_BUS_ADDRESS=disabled:
  local jobs; jobs=$((4 * $(nproc)))
  local gib; gib=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo)
  if [ "${gib:-0}" -ge 1 ] && [ "$gib" -lt "$jobs" ]; then jobs=$gib; fi
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
  else
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
  fi
}

sanitize=false
if [ "${CI:-}" = "true" ] || [ "${KINU_SANITIZE:-}" = "1" ]; then sanitize=true; fi

if ! $sanitize; then
  # run.sh builds the program in this tree with the same settings: only the rest of what the
  # tests run is built here (the benchmarks and tools when asked for; CI builds them all).
  KINU_TARGETS=kinu_tested bash "$root/scripts/build.sh" release
  run_ctest "$root/build/release"
  exit 0
fi

# Then, while the sanitizer tree builds and its tests run, in the background at the lowest
# priority: the thread checker's tree (below) with the benchmarks, which no test runs and which
# compile there in half the sanitizer tree's time, and every source compiled on its own as a
# plain cmake builds it (scripts/check_alone.sh, which compiles those that scripts/alone.sums
# does not record as compiled so). The window cases, run one at a time, leave the processors
# idle for most of their time, and the other tests for part of theirs; at priority 19 the
# background takes only what they leave (a frame of the studio that wakes takes its processor
# back at once), and once the tests are done it runs at the usual priority. Its output comes
# after the tests'.
thread_programs=(kinu_render_tests kinu_audio_tests kinu_app_tests)
thread_sources='bitmap_decodes_test|frame_test|kept_memory_test|cache_test|mix_test|playback_test|stream_test|canvas_stage_ahead_test|jobs_test|jobs_export_test|program_test'
# A process group of its own (job control for the one command), in the run's own session: a
# session of its own would also be a scheduling group of its own (autogroup), which the
# scheduler gives as much time as the run's whatever the nice of its processes.
background_log=$(mktemp)
set -m
nice -n 19 bash -c '
  set -euo pipefail
  KINU_TARGETS="$1" bash "$2/scripts/build.sh" tsan -DKINU_TESTS="kinu_render;kinu_audio;kinu_app" \
    -DKINU_TEST_SOURCES="$3"
  bash "$2/scripts/check_alone.sh"
' background "${thread_programs[*]} kinu_benchmarks" "$root" "$thread_sources" > "$background_log" 2>&1 &
background=$!
set +m
# A failure before the wait below ends the background with the run.
trap 'kill -- -"$background" 2> /dev/null || true' EXIT

# Every test runs in the sanitizer tree, which also builds every program (scripts/build.sh), and
# each test runs once: a test that fails one time in two fails the run.
bash "$root/scripts/build.sh" sanitize
# LeakSanitizer's tracer crashed at a studio's exit ("Tracer caught signal 11") reading a range of
# thread-local storage it had recorded from __tls_get_addr that no longer held (the GL driver's
# libraries, loaded at run time, allocate theirs that way). Not intercepting the call, it scans
# the static thread-local storage, where all of ours is, and not those libraries' blocks: no exit
# has crashed since, so nothing is left for a second run to hide.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest "$root/build/sanitize"

# Then the tests that run threads of ours, under ThreadSanitizer in a tree of their own that
# compiles their sources alone: the band workers with one and several callers, the bitmap decodes
# ahead, the mixer, the sound caches and the playback clock, the renders ahead, background jobs and
# autosave, and the studio itself (its shader warm-up thread, beside the GL driver's own threads).
# Each test's process reads scripts/tsan.supp and ends at the first report. The one-band table of
# every scene is left out here (two minutes under the thread checker, and the sanitizer tree runs
# it): the bands drawn on several threads at once are the two callers', the drawing scenes' and
# the renders ahead's cases.
# Its tree was built in the background (above), after which every source was compiled on its own.
renice -n 0 -g "$background" > /dev/null 2>&1 || true
background_status=0
wait "$background" || background_status=$?
cat "$background_log"
rm -f "$background_log"
if [ "$background_status" -ne 0 ]; then
  echo "test.sh: the thread checker's tree or the sources compiled on their own failed" >&2
  exit "$background_status"
fi
run_ctest "$root/build/tsan" -L "^($(IFS='|'; echo "${thread_programs[*]}"))\$" \
  -E '^Bands\.MatchTheOneBandRender$' --no-tests=error
