#!/usr/bin/env bash
# Random input for hours: monkey.sh [HOURS [SECONDS_PER_SEED]] builds the studio (release) and
# sends it random input from new seeds, the two workspaces in turn, SECONDS_PER_SEED (default 180)
# each, for HOURS (default 1), with the checks of the window cases' monkey
# (kinu_app/tests/window/monkey.py). It exits with 1 when a seed found a fault; each failure's
# input log and error output stay in build/monkey, and `monkey.py PROGRAM --replay LOG` replays one.
# KINU_MONKEY_FIRST_SEED sets the first seed (default: from the clock).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
hours=${1:-1}
per_seed=${2:-180}
bash "$root/scripts/setup.sh"
KINU_TARGETS=VelmoraZizuvora bash "$root/scripts/build.sh" release
# As the tests run the studio: no session bus for the window library to launch.
export DBUS_SESSION_BUS_ADDRESS=disabled:
args=(--hours "$hours" --seconds-per-seed "$per_seed" --artefacts "$root/build/monkey")
if [ -n "${KINU_MONKEY_FIRST_SEED:-}" ]; then args+=(--first-seed "$KINU_MONKEY_FIRST_SEED"); fi
exec python3 "$root/kinu_app/tests/window/monkey.py" "$root/build/release/VelmoraZizuvora" "${args[@]}"
