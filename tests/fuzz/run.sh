#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 60),
# two at a time, starting from the committed seed corpus. A finding fails
# the run; its input is left in the current folder as crash-* for the seed
# corpus.
# Usage: tests/fuzz/run.sh [SECONDS]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-fuzz
CXX=clang++ cmake -S "$root" -B "$build" -DASPATHS_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j 2 --target fuzz_asn fuzz_aspaths fuzz_asdegree fuzz_mrt fuzz_input fuzz_bzip2 > /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One target: its findings and its statistics in $work/TARGET.log.
fuzz() {
  mkdir -p "$work/$1"
  "$build/tests/fuzz/fuzz_$1" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 "$work/$1" "$root/tests/fuzz/corpus/$1" 2> "$work/$1.log"
}
# Two at a time, each on a core of its own: every target still runs its
# SECONDS, and the run takes half as long on a machine of two cores.
targets=(asn aspaths asdegree mrt input bzip2)
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pair=("${targets[@]:i:2}")
  pids=()
  for target in "${pair[@]}"; do
    echo "fuzzing $target for ${seconds}s" >&2
    fuzz "$target" &
    pids+=($!)
  done
  failed=()
  for k in "${!pair[@]}"; do
    wait "${pids[k]}" || failed+=("${pair[k]}")
  done
  for target in ${failed[@]+"${failed[@]}"}; do
    tail -n 40 "$work/$target.log" >&2
    echo "fuzz_$target found a fault" >&2
  done
  [ ${#failed[@]} -eq 0 ] || exit 1
  for target in "${pair[@]}"; do
    grep -E "stat::number_of_executed_units|stat::new_units_added" "$work/$target.log" >&2
  done
done
