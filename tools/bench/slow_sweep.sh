#!/bin/bash
# Slow-service sweep: a user's session with the real VelaMusic.exe (automatic sign-in, a track
# played, next, previous, a seek, a download, the share dialog, sign-out, sign-in through the
# dialog, exit) while the stand-in answers every request after 1, 2 and 3 s; then one path at a
# time after 5 s and with a trickle, and an exit during each step at the 3 s delay. Prints a
# line a step: whether its result came, how long it took, and the longest time the main window
# took to answer a message meanwhile (tools/bench/slow_sweep.cpp).
# Not a test: nothing fails on slow figures.
# Environment: VELA_BUILD_DIR (default build/), VELA_STANDIN_PORT (the stand-in's port, also the
# one compiled into the player), SWEEP_RUNS (which runs: all, delays, paths, exits, or one: the
# arguments in SWEEP_ARGS; default all). Screenshots of failed steps: test-results/sweep-<step>.bmp.
set -uo pipefail
source "$(dirname "$0")/../harness.sh"
trap 'harness_cleanup' EXIT

SWEEP_RUNS=${SWEEP_RUNS:-all}
read -r -a SWEEP_ARGS <<<"${SWEEP_ARGS:-}"

VELA_BUILD_TARGETS="slow_sweep" VELA_DELIVER_TARGETS=none harness_build tests || exit 1
harness_start_display
harness_start_wine
harness_start_standin || exit 1
source "$ROOT_DIR/tools/wine-env.sh"

sweep() {
  echo "== $*"
  vela_wine "$RUN_DIR/tests/bin/slow_sweep.exe" "$@" 2>&1 | tr -d '\r' | grep -E '^step=|usage|slow_sweep'
}

rest='/api/rest/?method=Sylk42.'
if [[ $SWEEP_RUNS == all || $SWEEP_RUNS == delays ]]; then
  for ms in 1000 2000 3000; do sweep "delay=$ms" "*"; done
fi
if [[ $SWEEP_RUNS == one ]]; then sweep "${SWEEP_ARGS[@]}"; fi
if [[ $SWEEP_RUNS == all || $SWEEP_RUNS == paths ]]; then
  for path in "${rest}User.Login" "${rest}User.GetPlayLists" "${rest}Track.GetTrackPlayUrl" \
              "${rest}Track.GetTrackDownUrl" "${rest}User.Logout" /files/ /trackfile/ /share/ /datasta/; do
    sweep "delay=5000" "$path"
    sweep "trickle=200" "$path"
  done
fi
if [[ $SWEEP_RUNS == all || $SWEEP_RUNS == exits ]]; then
  for step in autosignin play next download share signout signin; do sweep "delay=3000" "*" exit-during "$step"; done
fi
