#!/usr/bin/env bash
# Frame gaps on the scene changes a player makes, measured in the window where frames reach the
# screen (a probe loaded with LD_PRELOAD notes every SDL_RenderPresent). Two walks are recorded
# headless by taps and then replayed in a 1280x720 window under Xvfb (a replay steps exactly the
# recorded frames, at the window's 60 frames a second):
#   1. a fresh profile: menu -> garage (its first-visit tip closed) -> menu -> garage -> menu -> Play -> story card -> the map's
#      first entry -> the opening story (behind the loading panel);
#   2. the same profile again: menu -> Play -> story card -> map entry -> loading panel -> ride_1.
# Prints, per walk, the longest gap between presents, each gap over 50 ms with when it came and
# the scene whose first frame came nearest after it. Software drawing unless ZULAN_EXTRA_ARGS say otherwise.
#   bench/scene_changes.sh [build/zulan]
set -euo pipefail
bin="${1:-build/zulan}"
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${DISPLAY:-}" ] && [ -z "${ZULAN_UNDER_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "needs a display or xvfb-run (Debian: xvfb)"; exit 1; }
  ZULAN_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
probe="$work/present_probe.so"
"${CC:-cc}" -O2 -shared -fPIC -o "$probe" "$here/present_probe.c" -ldl
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

menu="Canvas/panel_buttns"
wait_frames=90  # after the last tap: the scene the walk ends in, shown for a while
walk1="--click $menu/btn_shop --click Canvas/garage/popup_tutrial/card/btn_ok --click Canvas/garage/btn_back"
walk1+=" --click $menu/btn_shop"
walk1+=" --click Canvas/garage/btn_back --click $menu/btn_play --click Canvas/panel_choose/card_story"
walk1+=" --click Canvas/Panel_map/map_view/continer/level_0"
walk2="--click $menu/btn_play --click Canvas/panel_choose/card_story"
walk2+=" --click Canvas/Panel_map/map_view/continer/level_0"

i=0
for walk in "$walk1" "$walk2"; do
  i=$((i + 1))
  rec="$work/walk$i.rec"
  # shellcheck disable=SC2086
  "$bin" --headless --scene menu $walk --frames 240 --seed 1 --data-dir "$work/profile" \
    --record "$rec" >"$work/walk$i.headless" 2>&1
  presents="$work/presents$i"
  log="$work/stderr$i"
  # Each scene's first frame, stamped as it is written.
  # shellcheck disable=SC2086
  ZULAN_TRACE_STARTUP=1 ZULAN_PRESENT_LOG="$presents" LD_PRELOAD="$probe" \
    "$bin" --replay "$rec" --data-dir "$work/elsewhere" ${ZULAN_EXTRA_ARGS:-} \
    2> >(while IFS= read -r line; do echo "$(date +%s.%N) $line"; done >"$log") \
    >"$work/replay$i" || true
  sleep 0.2
  result=$(grep -o "replay: .*" "$work/replay$i" || { cat "$work/replay$i"; echo "no replay line"; })
  echo "walk $i: $(grep -o "scene: .*" "$work/walk$i.headless" | head -1); window replay: ${result##* }"
  sort -k2 -n "$presents" | awk '$1 == "present" { print $2 }' >"$presents.t"
  grep "first frame" "$log" | grep -v "first frame presented" | awk '{ sub(/:$/, "", $3); print $1, $3 }' \
    >"$log.scenes" || true
  awk -v scenes="$log.scenes" '
    BEGIN { while ((getline l < scenes) > 0) { split(l, f, " "); st[n] = f[1]; sn[n++] = f[2] } }
    NR == 1 { first = $1 }
    NR > 1 {
      gap = ($1 - last) * 1000
      if (gap > worst) worst = gap
      if (gap > 50) {
        near = "-"; for (k = 0; k < n; ++k) if (st[k] >= last - 0.05) { near = sn[k]; break }
        printf "  gap %.1f ms, %.2f s after the first present (next scene: %s)\n", gap,
               last - first, near; over++
      }
      frames++
    }
    { last = $1 }
    END { printf "  %d presents, longest gap %.1f ms, %d over 50 ms\n", frames + 1, worst, over }
  ' "$presents.t"
done
echo "load average: $(cut -d" " -f1-3 /proc/loadavg) on $(nproc) cores"
