#!/usr/bin/env bash
# What the link table costs asdegree over decoding alone, on RIBs of more
# and fewer links: the benchmark RIB (gen_routes' default graph) and one of
# a larger AS graph (--ases), which names 150,000 links and more.
#
# For each RIB: its distinct links; the instructions (callgrind) of
# asdegree -j 1 and aspaths -j 1 on the raw dump, and their ratio (the aim:
# 1.5 at most); the wall time, interleaved runs, of asdegree on the raw dump
# against cat, and on the gzip'd one against igzip -dc, with every core
# (the aims: 4 and 1.25 at most). The medians and all times in ms.
#
# Usage: bench/table.sh [--runs R] [--bin DIR]
#        (default 5 runs; DIR holds the aspaths and asdegree to measure,
#        by default a Release build of this tree)
set -euo pipefail
runs=5
bin=
source "$(dirname "$0")/common.sh"
bench_options "bench/table.sh [--runs R] [--bin DIR]" "$@"
build_release aspaths asdegree gen_routes
[ -n "$bin" ] || bin=$build
command -v valgrind > /dev/null || { echo "bench/table.sh: valgrind is needed" >&2; exit 1; }
command -v igzip > /dev/null || { echo "bench/table.sh: igzip is needed (Debian: isal)" >&2; exit 1; }

# name, then gen_routes' options
ribs=("rib-4000000.mrt --records 4000000" "rib-6000000-250000.mrt --records 6000000 --ases 250000")

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 > /dev/null |
    awk '/refs:/ {gsub(",", "", $NF); print $NF}'
}

echo "machine: $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo); $runs runs, median ms"
for spec in "${ribs[@]}"; do
  set -- $spec
  rib=$data/$1
  shift
  [ -s "$rib" ] || "$build/bench/gen_routes" --mrt "$@" > "$rib"
  [ -s "$rib.gz" ] || gzip -c "$rib" > "$rib.gz"
  links=$("$bin/asdegree" --links "$rib" | wc -l)
  p=$(instructions "$bin/aspaths" -j 1 "$rib")
  d=$(instructions "$bin/asdegree" -j 1 "$rib")
  declare -A times=()
  cat "$rib" "$rib.gz" > /dev/null # in the page cache
  for ((r = 0; r < runs; r++)); do
    times[cat]+="$(time_ms "cat '$rib' > /dev/null") "
    times[raw]+="$(time_ms "'$bin/asdegree' '$rib' > /dev/null") "
    times[igzip]+="$(time_ms "igzip -dc '$rib.gz' > /dev/null") "
    times[gz]+="$(time_ms "'$bin/asdegree' '$rib.gz' > /dev/null") "
  done
  echo
  echo "$(basename "$rib") ($*): $links links"
  echo "instructions, -j 1: asdegree $d, aspaths $p: $(ratio "$d" "$p")x $(target "$(ratio "$d" "$p")" most 1.5)"
  for n in cat raw igzip gz; do printf '  %-6s %6s  %s\n' "$n" "$(median <<< "${times[$n]}")" "${times[$n]}"; done
  raw=$(median <<< "${times[raw]}") floor=$(median <<< "${times[cat]}")
  gz=$(median <<< "${times[gz]}") inflate=$(median <<< "${times[igzip]}")
  echo "asdegree rib / cat: $(ratio "$raw" "$floor")x $(target "$(ratio "$raw" "$floor")" most 4)"
  echo "asdegree rib.gz / igzip -dc: $(ratio "$gz" "$inflate")x $(target "$(ratio "$gz" "$inflate")" most 1.25)"
  unset times
done
