#!/usr/bin/env bash
# Installs what is missing, builds in Release and plays the show.
# Usage: ./run.sh [window]
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/configure.sh build -DCMAKE_BUILD_TYPE=Release -DSHOWREEL_BENCH=OFF
cmake --build build --target showreel showreel-content -j"$(nproc)" 2>&1 | grep -E 'error|warning' || true
[ -x build/showreel ] || { echo "run.sh: the build failed" >&2; exit 1; }
cd build/show
exec ../showreel "$@"
