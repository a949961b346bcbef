#!/usr/bin/env bash
# How fast the headless game plays: the whole story (`--headless --autopilot --story`) run on one
# core (taskset), each run on a fresh profile folder. Prints each run's wall and CPU time, then the
# best and the median of the runs, the game time played (the sum of the scenes' times) and how
# many times faster than real time that is, with the load average before and after.
#   bench/story_speed.sh [build/zulan] [runs=5] [core=last] [seed=1]
set -euo pipefail
bin="${1:-build/zulan}"
runs="${2:-5}"
core="${3:-$(($(nproc) - 1))}"
seed="${4:-1}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"
echo "load average before: $(cut -d" " -f1-3 /proc/loadavg) on $(nproc) cores; core $core"
walls=()
for i in $(seq 1 "$runs"); do
  /usr/bin/time -f "%e %U %S" -o "$work/time$i" taskset -c "$core" "$bin" --headless --autopilot \
    --story --seed "$seed" --data-dir "$work/profile$i" >"$work/out$i" 2>/dev/null || true
  tail -1 "$work/out$i" | grep -q "story: complete" || { echo "run $i: the story did not complete"; tail -3 "$work/out$i"; exit 1; }
  read -r wall user sys <"$work/time$i"
  walls+=("$wall")
  echo "run $i: $wall s wall, $user s user + $sys s system"
done
game=$(grep -o "time: [0-9.]*" "$work/out1" | awk '{ s += $2 } END { printf "%.1f", s }')
sorted=$(printf "%s\n" "${walls[@]}" | sort -n)
best=$(echo "$sorted" | head -1)
median=$(echo "$sorted" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
echo "game time played: $game s"
awk -v g="$game" -v b="$best" -v m="$median" 'BEGIN {
  printf "best %.2f s wall (%.0fx real time), median %.2f s (%.0fx)\n", b, g / b, m, g / m }'
echo "load average after: $(cut -d" " -f1-3 /proc/loadavg)"
