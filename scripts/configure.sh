#!/usr/bin/env bash
# Configures a build folder: with Ninja when the folder is new (it starts the test programs'
# sources while the engine's longest sources still compile), with the generator it already has
# otherwise.
# Usage: scripts/configure.sh BUILD_DIR [cmake option...]
set -euo pipefail
build=$1
shift
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S "$(dirname "$0")/.." -B "$build" "${generator[@]}" "$@" >/dev/null
