#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS, two at a time.
# Usage: tests/fuzz/run.sh SECONDS [TARGET...]
#   TARGET is one of: object scene key_map script image (all of them by default).
# The build folder is build-fuzz (FUZZ_BUILD overrides it). The seed corpus of each target is
# made from the show the content generator writes into the build folder plus the small files
# the tests build; new inputs the fuzzer finds are kept in build-fuzz/fuzz-corpus/<target>.
# Crashes are written to build-fuzz/fuzz-findings/<target>/ (copy each into
# tests/fuzz/regressions/<target>/ once fixed); logs and a summary go to build-fuzz/fuzz-logs/.
# FUZZ_NO_BUILD=1 skips the build and runs the targets as they were last built.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:?usage: tests/fuzz/run.sh SECONDS [TARGET...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(object scene key_map script image)
# Absolute paths: the targets change their working folder to a scratch folder of their own.
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
fuzz_dir=$PWD/tests/fuzz

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSHOWREEL_FUZZ=ON -DSHOWREEL_BENCH=OFF >/dev/null
fi
# The content generator runs during the build, instrumented too: excuse the font library's
# lasting allocations.
export LSAN_OPTIONS=suppressions=$PWD/tests/robustness/lsan.supp
if [ -z "${FUZZ_NO_BUILD:-}" ]; then  # FUZZ_NO_BUILD=1 runs the targets as last built
  cmake --build "$build" -j2 --target showreel-content fuzz_seed_writer \
    $(printf 'fuzz_%s ' "${targets[@]}")
fi

corpus=$build/fuzz-corpus
seeds=$build/fuzz-seeds
rm -rf "$seeds"
"$build/tests/fuzz/fuzz_seed_writer" "$seeds"
show=$build/show
copy_seeds() {  # target, then find's name patterns
  local target=$1
  shift
  find "$show" -type f \( "$@" \) -exec cp {} "$seeds/$target/" \;
}
copy_seeds object -iname '*.lwo'
copy_seeds scene -iname '*.lws'
copy_seeds key_map -iname 'glyphs.txt'
copy_seeds image -iname '*.png' -o -iname '*.jpg'
cp examples/*.script "$seeds/script/"

declare -A max_len=([object]=65536 [scene]=16384 [key_map]=4096 [script]=16384 [image]=65536)
declare -A dict=([object]=object [scene]=scene [script]=script)
mkdir -p "$build/fuzz-logs"
summary=$build/fuzz-logs/summary.txt
: >"$summary"

run_one() {
  local target=$1
  mkdir -p "$corpus/$target" "$build/fuzz-findings/$target"
  local options=(-max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=30
                 -rss_limit_mb=3072 -print_final_stats=1
                 -artifact_prefix="$build/fuzz-findings/$target/")
  [ -z "${dict[$target]:-}" ] || options+=(-dict="$fuzz_dir/dicts/${dict[$target]}.dict")
  local log=$build/fuzz-logs/$target.log
  set +e
  "$build/tests/fuzz/fuzz_$target" "${options[@]}" "$corpus/$target" "$seeds/$target" \
    "$fuzz_dir/regressions/$target" >"$log" 2>&1
  local status=$?
  set -e
  local execs rate cov
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  echo "$target: exit $status, ${seconds}s, ${execs:-?} runs, ${rate:-?} exec/s, ${cov:-cov: ?} edges," \
    "findings: $(ls "$build/fuzz-findings/$target" | wc -l)" >>"$summary"
}

# Two at a time: the machine has two shared cores.
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  run_one "${targets[i]}" &
  if [ $((i + 1)) -lt ${#targets[@]} ]; then run_one "${targets[i + 1]}" & fi
  wait
done
cat "$summary"
