#!/usr/bin/env bash
# Sets up, builds the program with the libraries it links (in the release tree that test.sh
# builds the tests in) and starts the studio; arguments go to the program. Without a display the
# program runs under a virtual X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
KINU_TARGETS=VelmoraZizuvora bash "$root/scripts/build.sh" release
bin="$root/build/release/VelmoraZizuvora"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$bin" "$@"
fi
exec "$bin" "$@"
