#!/bin/bash
# Exit benchmark: the time from the tray menu's exit (its message) to the end of the real
# VelaMusic.exe's process, with three tracks in its list: idle, while a track plays, and while the
# player waits for a track's play URL whose answer trickles in; also when its window was hidden
# and when it was destroyed. Prints the median and slowest of each figure.
# Under Wine in a display without a window manager (as here), the process end includes Wine's
# own wait for its hidden windows. Not a test: nothing fails on slow figures.
# Environment: VELA_BUILD_DIR (default build/), VELA_STANDIN_PORT (the stand-in's port, also the
# one compiled into the player), BENCH_RUNS (runs of each mode, default 5).
set -uo pipefail
source "$(dirname "$0")/../harness.sh"
trap 'harness_cleanup' EXIT

BENCH_RUNS=${BENCH_RUNS:-5}

VELA_BUILD_TARGETS="exit_bench" VELA_DELIVER_TARGETS=none harness_build tests || exit 1
harness_start_display
harness_start_wine
harness_start_standin || exit 1
source "$ROOT_DIR/tools/wine-env.sh"

for mode in idle playing waiting; do
  vela_wine "$RUN_DIR/tests/bin/exit_bench.exe" "$mode" "$BENCH_RUNS" 2>&1 | tr -d '\r' | tee "$RUN_DIR/exit-bench-$mode.log" |
    grep '^run=' >/dev/null || echo "exit_bench: no figures for $mode (see $RUN_DIR/exit-bench-$mode.log)" >&2
  python3 - "$mode" "$RUN_DIR/exit-bench-$mode.log" <<'PY'
import re, statistics, sys
mode, path = sys.argv[1], sys.argv[2]
runs = [dict(re.findall(r'(\w+)=(\S+)', line)) for line in open(path) if line.startswith('run=')]
if not runs:
    sys.exit(0)
parts = []
for key, name in (('hidden_ms', 'hidden'), ('destroyed_ms', 'destroyed'), ('ended_ms', 'process ended')):
    values = [float(r[key]) for r in runs if float(r[key]) >= 0]
    if values:
        parts.append('%s %.0f ms (slowest %.0f)' % (name, statistics.median(values), max(values)))
    else:
        parts.append('%s: never' % name)
print('exit, %-7s median of %d runs: %s' % (mode + ',', len(runs), ', '.join(parts)))
PY
done
