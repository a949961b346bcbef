#!/usr/bin/env bash
# The edit loop: how long from saving a widely used engine source to the first test's result.
# bench/edit_loop.sh [source file] [build folder]   (default: engine/core/world.cpp, build)
# Brings the build up to date first, then touches the file, rebuilds and runs the first test of
# the test binary; prints the seconds each step took. Target: under 12 s in all.
set -euo pipefail
cd "$(dirname "$0")/.."
file="${1:-engine/core/world.cpp}"
build="${2:-build}"
[ -f "$file" ] || { echo "edit_loop: no file $file" >&2; exit 2; }
[ -f "$build/build.ninja" ] || { echo "edit_loop: $build is not configured (scripts/build)" >&2; exit 2; }
cmake --build "$build" -j "$(nproc)" >/dev/null
first=$("$build/tests/zulan_tests" --gtest_list_tests | awk '/^[^ ]/ {suite=$1} /^  / {print suite $1; exit}')
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
now() { date +%s.%N; }
touch "$file"
t0=$(now)
# What the first test needs: the test binary (the game and the benchmarks relink after).
cmake --build "$build" -j "$(nproc)" --target zulan_tests >/dev/null
t1=$(now)
"$build/tests/zulan_tests" --gtest_filter="$first" >/dev/null
t2=$(now)
awk -v a="$t0" -v b="$t1" -v c="$t2" -v f="$file" -v t="$first" 'BEGIN {
  printf "edit_loop: touched %s\n  rebuild %.1f s, first test (%s) %.1f s, total %.1f s\n",
         f, b - a, t, c - b, c - a }'
