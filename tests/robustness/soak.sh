#!/usr/bin/env bash
# The soak: the whole built-in show drawn headless from time 0 to its exit time (5320) at step
# 0.25, under the address and undefined-behaviour sanitizers with leak checking. It passes
# when the tool ends with exit code 0 and prints nothing on stderr (every sanitizer report,
# leaks included, goes there). It reports the run's wall time and peak memory.
# Usage: tests/robustness/soak.sh [STEP]   (the build folder is build-sanitize, as ./test.sh
# --sanitize makes it; SOAK_BUILD overrides it). It takes minutes, so ctest does not run it.
# STEP 1.0 draws every fourth of those frames for a quicker pass over the whole show.
set -euo pipefail
cd "$(dirname "$0")/../.."
step=${1:-0.25}
build=${SOAK_BUILD:-build-sanitize}
export LSAN_OPTIONS=suppressions=$PWD/tests/robustness/lsan.supp:print_suppressions=0
if [ -z "${SOAK_NO_BUILD:-}" ]; then  # SOAK_NO_BUILD=1 runs the tool as last built
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHOWREEL_SANITIZE=ON \
    -DSHOWREEL_BENCH=OFF >/dev/null
  cmake --build "$build" -j2 --target showreel-tool showreel-content >/dev/null
fi

logs=$build/soak
mkdir -p "$logs"
status=0
# Only the font configuration library's lasting allocations are excused (lsan.supp).
ASAN_OPTIONS=detect_leaks=1 \
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  /usr/bin/time -v -o "$logs/time.txt" \
  "$build/tools/showreel-tool/showreel-tool" bench --from 0 --to 5320 --step "$step" \
  --data "$build/show" >"$logs/stdout.txt" 2>"$logs/stderr.txt" || status=$?

echo "soak: exit code $status"
grep -E 'Elapsed \(wall clock\)|Maximum resident set size' "$logs/time.txt" | sed 's/^\s*/soak: /'
tail -n 1 "$logs/stdout.txt" | sed 's/^/soak: bench: /'
if [ "$status" -ne 0 ] || [ -s "$logs/stderr.txt" ]; then
  echo "soak: FAILED; stderr follows (also in $logs/stderr.txt)"
  head -n 60 "$logs/stderr.txt"
  exit 1
fi
echo "soak: passed"
