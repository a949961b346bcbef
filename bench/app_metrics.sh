#!/usr/bin/env bash
# Measures the windowed game from outside the process. Runs under Xvfb (1280x720) when there is
# no display. ZULAN_EXTRA_ARGS are passed to the game (e.g. --gpu).
#
#   bench/app_metrics.sh [build/zulan] [scene]
#       one scene at rest (the demo unless told): time from start to the first presented frame,
#       resident memory after 10 s, and CPU over the next 5 s.
#   bench/app_metrics.sh [build/zulan] <ride scene> --autopilot
#       a story ride played to its result by the autopilot in the window (`--scene N
#       --autopilot`): frames per second counted at SDL_RenderPresent (a probe loaded with
#       LD_PRELOAD notes each present), the gaps between presents (p50, p95, p99, max) and the
#       share over 20 ms, the time from start to the first present, the first frame's drawing
#       (its SDL_RenderClear to its present), CPU as % of one core and resident memory, all from
#       2 s after the first frame to the result. Needs a C compiler for the probe.
#       e.g. bench/app_metrics.sh build/zulan ride_18 --autopilot
set -euo pipefail
bin="${1:-build/zulan}"
scene="${2:-demo}"
mode="${3:-}"
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${DISPLAY:-}" ] && [ -z "${ZULAN_UNDER_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "needs a display or xvfb-run (Debian: xvfb)"; exit 1; }
  ZULAN_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
log="$data/stderr"
out="$data/stdout"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" ZULAN_TRACE_STARTUP=1
hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
wait_first_frame() {
  until grep -q "first frame presented" "$log" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { echo "game exited early:"; cat "$log"; exit 1; }
    sleep 0.002
  done
}
renderer_line() { grep -o "renderer: .*" "$log" | head -1 || true; }
# The game logs each scene's first frame (from its switch to its present): a level start must not
# hitch.
first_frames() { grep -o "scene .*: first frame .*" "$log" || true; }

if [ "$mode" != "--autopilot" ]; then
  t0=$(date +%s.%N)
  # shellcheck disable=SC2086
  "$bin" --data-dir "$data" --scene "$scene" ${ZULAN_EXTRA_ARGS:-} 2>"$log" &
  pid=$!
  wait_first_frame
  t1=$(date +%s.%N)
  sleep 10
  rss_kb=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  c0=$(cpu_ticks "$pid")
  sleep 5
  c1=$(cpu_ticks "$pid")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  awk -v a="$t0" -v b="$t1" -v r="$rss_kb" -v c0="$c0" -v c1="$c1" -v hz="$hz" 'BEGIN {
    printf "first frame: %.3f s\nresident memory after 10 s: %.1f MiB\nCPU over 5 s: %.1f %% of one core\n",
           b - a, r / 1024, (c1 - c0) / hz / 5 * 100 }'
  renderer_line
  first_frames
  exit 0
fi

# A ride played by the autopilot, frames counted where they are presented.
probe="$data/present_probe.so"
"${CC:-cc}" -O2 -shared -fPIC -o "$probe" "$here/present_probe.c" -ldl
presents="$data/presents"
t0=$(date +%s.%N)
# shellcheck disable=SC2086
ZULAN_PRESENT_LOG="$presents" LD_PRELOAD="$probe" \
  "$bin" --data-dir "$data" --scene "$scene" --autopilot ${ZULAN_EXTRA_ARGS:-} >"$out" 2>"$log" &
pid=$!
wait_first_frame
sleep 2
a=$(date +%s.%N)
c0=$(cpu_ticks "$pid")
peak_kb=0
until grep -q "^result:" "$out" 2>/dev/null; do
  if ! kill -0 "$pid" 2>/dev/null; then
    grep -q "^result:" "$out" && break
    echo "game exited before a result:"; cat "$log"; exit 1
  fi
  kb=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$kb" ] && [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
  sleep 0.5
done
b=$(date +%s.%N)
# The game stays 4 s on its end panels: the CPU time is read while it is still there.
c1=$(cpu_ticks "$pid" 2>/dev/null || echo "$c0")
wait "$pid" 2>/dev/null || true
echo "$(grep "^result:" "$out")  ($scene, $(renderer_line))"
sort -k2 -n "$presents" >"$presents.sorted"
# The gaps between presents inside the measured stretch, and the first frame's figures.
awk -v a="$a" -v b="$b" '
  $1 == "present" && $2 >= a && $2 <= b { if (last) print ($2 - last) * 1000; last = $2 }' \
  "$presents.sorted" | sort -n >"$data/gaps"
awk -v t0="$t0" '
  $1 == "clear" && !c { c = $2 }
  $1 == "present" { printf "start to the first present: %.3f s; the first frame drawn in %.1f ms\n",
                           $2 - t0, ($2 - c) * 1000; exit }' "$presents.sorted"
awk -v a="$a" -v b="$b" -v c0="$c0" -v c1="$c1" -v hz="$hz" -v peak="$peak_kb" '
  { s[n++] = $1; if ($1 > 20) over++ }
  END {
    if (n < 2) { print "too few frames presented"; exit 1 }
    printf "%.1f s of ride: %.1f frames per second presented\n", b - a, n / (b - a)
    printf "frame gaps: p50 %.1f ms, p95 %.1f ms, p99 %.1f ms, max %.1f ms; %.1f %% over 20 ms\n",
           s[int(n * 0.50)], s[int(n * 0.95)], s[int(n * 0.99)], s[n - 1], 100 * over / n
    printf "CPU: %.1f %% of one core\nresident memory: at most %.1f MiB\n",
           (c1 - c0) / hz / (b - a) * 100, peak / 1024
  }' "$data/gaps"
first_frames
