#!/usr/bin/env bash
# What a process costs before it reads anything: each program on an empty
# input, the instructions it runs (callgrind, where valgrind is installed)
# and its wall time, the median of R runs of 100 processes each. The map
# step of the many-dump recipes starts one process per dump.
#
# Usage: bench/startup.sh [--runs R]   (default 5)
set -euo pipefail
records=0
runs=5
source "$(dirname "$0")/common.sh"
bench_options "bench/startup.sh [--runs R]" "$@"
build_release aspaths asdegree
empty=$(mktemp)
trap 'rm -f "$empty"' EXIT
printf '%-10s %14s %16s\n' program instructions "ms / 100 runs"
for program in aspaths asdegree; do
  instructions=-
  if command -v valgrind > /dev/null; then
    instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/$program" < "$empty" 2>&1 |
      awk '/refs:/ {gsub(",", "", $NF); print $NF}')
  fi
  times=
  for ((r = 0; r < runs; r++)); do
    times+="$(time_ms "for i in \$(seq 100); do '$build/$program' < '$empty'; done") "
  done
  printf '%-10s %14s %16s\n' "$program" "$instructions" "$(median <<< "$times")"
done
