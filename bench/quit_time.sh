#!/usr/bin/env bash
# How long the windowed game takes to quit on SIGTERM (the same path as closing its window),
# measured from outside: the signal sent to the process gone, with a sound device open. Runs
# under Xvfb when there is no display. Target: under 0.2 s, with the progress saved.
#
#   bench/quit_time.sh [build/zulan] [scene] [runs]
#       scene defaults to ride_1 (engine loop, music and effects playing), runs to 10. Sound goes
#       to SDL_AUDIODRIVER when set; else to a PulseAudio server of its own with a null sink when
#       `pulseaudio` is installed (Debian: pulseaudio), else to SDL's default device.
#       Prints each run, then the median and the slowest.
set -euo pipefail
bin="${1:-build/zulan}"
scene="${2:-ride_1}"
runs="${3:-10}"
if [ -z "${DISPLAY:-}" ] && [ -z "${ZULAN_UNDER_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "needs a display or xvfb-run (Debian: xvfb)"; exit 1; }
  ZULAN_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi
work=$(mktemp -d)
pulse_pid=""
cleanup() {
  if [ -n "$pulse_pid" ]; then kill "$pulse_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${SDL_AUDIODRIVER:-}" ] && command -v pulseaudio >/dev/null; then
  export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
  mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --load=module-null-sink \
    --load=module-native-protocol-unix --log-target=file:"$work/pulse.log" &
  pulse_pid=$!
  for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break; sleep 0.05; done
  export SDL_AUDIODRIVER=pulseaudio
fi
echo "sound: ${SDL_AUDIODRIVER:-the default device}"
export ZULAN_TRACE_STARTUP=1

times=()
for i in $(seq "$runs"); do
  data="$work/data$i"
  log="$work/stderr$i"
  "$bin" --data-dir "$data" --scene "$scene" 2>"$log" &
  pid=$!
  until grep -q "first frame presented" "$log" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { echo "game exited early:"; cat "$log"; exit 1; }
    sleep 0.01
  done
  sleep 2
  grep -q "playing silently" "$log" && echo "run $i: no sound device opened (see $log)"
  t0=$EPOCHREALTIME
  kill -TERM "$pid"
  rc=0
  wait "$pid" || rc=$?
  t1=$EPOCHREALTIME
  saved=no
  [ -s "$data/progress.json" ] && saved=yes
  t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
  echo "run $i: quit in $t s  exit $rc  progress saved: $saved"
  times+=("$t")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END {
  printf "median %.3f s  slowest %.3f s  (target under 0.200 s)\n", t[int((NR + 1) / 2)], t[NR] }'
