#!/usr/bin/env bash
# Measures the windowed game from outside the process, on one scene (the demo unless told):
# time from start to the first presented frame, resident memory after 10 s, and CPU over the
# next 5 s. Runs under Xvfb when there is no display.
# Usage: bench/app_metrics.sh [build/zulan] [scene]     e.g. bench/app_metrics.sh build/zulan menu
set -euo pipefail
bin="${1:-build/zulan}"
scene="${2:-demo}"
if [ -z "${DISPLAY:-}" ] && [ -z "${ZULAN_UNDER_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "needs a display or xvfb-run (Debian: xvfb)"; exit 1; }
  ZULAN_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi
data=$(mktemp -d)
log="$data/stderr"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" ZULAN_TRACE_STARTUP=1
t0=$(date +%s.%N)
"$bin" --data-dir "$data" --scene "$scene" ${ZULAN_EXTRA_ARGS:-} 2>"$log" &
pid=$!
until grep -q "first frame presented" "$log" 2>/dev/null; do
  kill -0 "$pid" 2>/dev/null || { echo "game exited early:"; cat "$log"; exit 1; }
  sleep 0.002
done
t1=$(date +%s.%N)
sleep 10
rss_kb=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
hz=$(getconf CLK_TCK)
c0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
sleep 5
c1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
kill "$pid"; wait "$pid" 2>/dev/null || true
renderer=$(grep -o "drawing in software" "$log" | head -1 || true)
awk -v a="$t0" -v b="$t1" -v r="$rss_kb" -v c0="$c0" -v c1="$c1" -v hz="$hz" -v sw="$renderer" 'BEGIN {
  printf "first frame: %.3f s\nresident memory after 10 s: %.1f MiB\nCPU over 5 s: %.1f %% of one core%s\n",
         b - a, r / 1024, (c1 - c0) / hz / 5 * 100, (sw != "" ? " (software drawing)" : "") }'
rm -rf "$data"
