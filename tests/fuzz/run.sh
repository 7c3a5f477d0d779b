#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS, two at a time.
# Usage: tests/fuzz/run.sh SECONDS [TARGET...]
#   TARGET is one of: object scene key_map script image raster (all of them by default).
# The build folder is build-fuzz (FUZZ_BUILD overrides it). The seed corpus of each target is
# made from the show the content generator writes into the build folder plus the small files
# the tests build; new inputs the fuzzer finds are kept in build-fuzz/fuzz-corpus/<target>.
# Crashes are written to build-fuzz/fuzz-findings/<target>/ (copy each into
# tests/fuzz/regressions/<target>/ once fixed); logs and a summary go to build-fuzz/fuzz-logs/.
# FUZZ_NO_BUILD=1 skips the build and runs the targets as they were last built.
# FUZZ_JOBS sets the build's parallel jobs (1: the machine is shared); FUZZ_PARALLEL=N runs N
# targets at a time (2 by default).
#
# Exit status: 0 only when every target fuzzed for its whole time and found nothing. A target
# that found something (crash, leak, timeout, out of memory) or stopped early for any other
# reason (missing folder, bad option, a target that exits) gets one line on stderr and makes
# the script exit 1.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:?usage: tests/fuzz/run.sh SECONDS [TARGET...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(object scene key_map script image raster)
# Absolute paths: the targets change their working folder to a scratch folder of their own.
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
fuzz_dir=$PWD/tests/fuzz

declare -A max_len=([object]=65536 [scene]=16384 [key_map]=4096 [script]=16384 [image]=65536
                    [raster]=8192)
declare -A dict=([object]=object [scene]=scene [script]=script [raster]=raster)
# A raster program needs tens of bytes per draw: libFuzzer's slowly growing length limit kept
# it to a few hundred bytes, so it starts at max_len (60 s from the seeds: 16036 edges against
# 14040).
declare -A extra=([raster]=-len_control=0)
step=${FUZZ_PARALLEL:-2}
if ! [[ $step =~ ^[1-9][0-9]*$ ]]; then
  echo "run.sh: FUZZ_PARALLEL=$step is not a count" >&2
  exit 2
fi
for target in "${targets[@]}"; do
  if [ -z "${max_len[$target]:-}" ]; then
    echo "run.sh: unknown target $target" >&2
    exit 2
  fi
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSHOWREEL_FUZZ=ON -DSHOWREEL_BENCH=OFF >/dev/null
fi
# The content generator runs during the build, instrumented too: excuse the font library's
# lasting allocations.
export LSAN_OPTIONS=suppressions=$PWD/tests/robustness/lsan.supp
if [ -z "${FUZZ_NO_BUILD:-}" ]; then  # FUZZ_NO_BUILD=1 runs the targets as last built
  cmake --build "$build" -j"${FUZZ_JOBS:-1}" --target showreel-content fuzz_seed_writer \
    $(printf 'fuzz_%s ' "${targets[@]}")
fi

corpus=$build/fuzz-corpus
seeds=$build/fuzz-seeds
rm -rf "$seeds"
"$build/tests/fuzz/fuzz_seed_writer" "$seeds"
for target in "${targets[@]}"; do mkdir -p "$seeds/$target"; done
show=$build/show
copy_seeds() {  # target, then find's name patterns
  local target=$1
  shift
  [ -d "$seeds/$target" ] || return 0
  find "$show" -type f \( "$@" \) -exec cp {} "$seeds/$target/" \;
}
copy_seeds object -iname '*.lwo'
copy_seeds scene -iname '*.lws'
copy_seeds key_map -iname 'glyphs.txt'
copy_seeds image -iname '*.png' -o -iname '*.jpg'
[ ! -d "$seeds/script" ] || cp examples/*.script "$seeds/script/"

logs=$build/fuzz-logs
mkdir -p "$logs"
summary=$logs/summary.txt
: >"$summary"
for target in "${targets[@]}"; do rm -f "$logs/$target.result"; done

# Runs one target and writes its summary line to $logs/<target>.result: exec/s, edges and
# findings, then "ok" or why the run failed.
run_one() {
  local target=$1
  local findings=$build/fuzz-findings/$target
  mkdir -p "$corpus/$target" "$findings"
  local log=$logs/$target.log result=$logs/$target.result
  local binary=$build/tests/fuzz/fuzz_$target
  if [ ! -x "$binary" ]; then
    echo "$target: FAILED: $binary is not built" >"$result"
    return
  fi
  local options=(-max_total_time="$seconds" -max_len="${max_len[$target]}" -timeout=30
                 -rss_limit_mb=3072 -print_final_stats=1
                 -artifact_prefix="$findings/")
  [ -z "${dict[$target]:-}" ] || options+=(-dict="$fuzz_dir/dicts/${dict[$target]}.dict")
  [ -z "${extra[$target]:-}" ] || options+=("${extra[$target]}")
  # Only folders that exist: libFuzzer gives up on a missing one without fuzzing at all.
  local inputs=("$corpus/$target")
  local folder
  for folder in "$seeds/$target" "$fuzz_dir/regressions/$target"; do
    [ ! -d "$folder" ] || inputs+=("$folder")
  done
  local marker=$logs/$target.started
  : >"$marker"
  local started=$SECONDS
  # The processor time beside the wall time: a shared machine gives a niced fuzzer less.
  local cpu_file=$logs/$target.cpu status
  set +e
  {
    TIMEFORMAT='%U %S'
    time "$binary" "${options[@]}" "${inputs[@]}" >"$log" 2>&1
    status=$?
  } 2>"$cpu_file"
  set -e
  local took=$((SECONDS - started)) cpu
  cpu=$(awk '{printf "%d", $1 + $2}' "$cpu_file" 2>/dev/null || true)

  # Findings of this run: every file libFuzzer wrote to the findings folder since it started,
  # except the slow inputs it keeps for information.
  local found slow
  found=$(find "$findings" -type f -newer "$marker" ! -name 'slow-unit-*' | sort)
  slow=$(find "$findings" -type f -newer "$marker" -name 'slow-unit-*' | wc -l)
  local count=0
  [ -z "$found" ] || count=$(printf '%s\n' "$found" | wc -l)

  # (Each search may find nothing: "|| true" keeps pipefail from ending the function.)
  local execs rate cov done_after
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1 || true)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1 || true)
  # A run cut short has no final stats: its last status line still tells the rate.
  [ -n "$rate" ] || rate=$(grep -o 'exec/s: [0-9]*' "$log" | tail -1 | sed 's/exec\/s: //' || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | sed 's/cov: //' || true)
  # libFuzzer ends a run that used up its time with "Done N runs in S second(s)".
  done_after=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1 || true)

  local line="$target: ${rate:-?} exec/s, ${cov:-?} edges, ${execs:-?} runs in ${took}s"
  line+=" (${cpu:-?} s of processor time),"
  line+=" findings: $count"
  [ "$slow" -eq 0 ] || line+=" (and $slow slow inputs)"
  if [ "$count" -gt 0 ]; then
    line+=" -> FAILED: finding $(printf '%s\n' "$found" | head -1) (log $log)"
  elif [ "$status" -ne 0 ] || [ -z "$done_after" ] || [ "$done_after" -lt "$seconds" ]; then
    local reason
    reason=$(grep -m1 -E 'ERROR|exiting|No such file|Unknown flag|INFO: fuzzing was' "$log" || true)
    line+=" -> FAILED: stopped after ${took}s of ${seconds}s (exit $status${reason:+: $reason}) (log $log)"
  else
    line+=" -> ok"
  fi
  echo "$line" >"$result"
}

# Two at a time by default: the machine has two shared cores. More at once share the cores
# evenly, which spreads what else the machine does over every target's processor time.
for ((i = 0; i < ${#targets[@]}; i += step)); do
  for ((j = i; j < i + step && j < ${#targets[@]}; j++)); do run_one "${targets[j]}" & done
  wait
done

failed=0
for target in "${targets[@]}"; do
  result=$logs/$target.result
  [ -f "$result" ] || echo "$target: FAILED: no result" >"$result"
  cat "$result" >>"$summary"
  if ! grep -q -- '-> ok$' "$result"; then
    grep -o '^[^:]*: .*FAILED.*' "$result" | sed 's/^/run.sh: /' >&2
    failed=1
  fi
done
cat "$summary"
exit "$failed"
