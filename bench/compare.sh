#!/usr/bin/env bash
# Two builds of the programs side by side: OLD_BIN and NEW_BIN (folders
# holding aspaths and asdegree, say a build of the main before a change and
# one after), each command run with one build then the other, interleaved,
# on the benchmark corpus as an MRT RIB (raw and gzip'd), its text and its
# path lines. Prints the medians in ms and new / old.
#
# Usage: bench/compare.sh OLD_BIN NEW_BIN [--records N] [--runs R]
#        (default 4000000 records, 5 runs)
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: bench/compare.sh OLD_BIN NEW_BIN [--records N] [--runs R]" >&2; exit 2; }
old=$(cd "$1" && pwd) new=$(cd "$2" && pwd)
shift 2
records=4000000
runs=5

source "$(dirname "$0")/common.sh"
bench_options "bench/compare.sh OLD_BIN NEW_BIN [--records N] [--runs R]" "$@"
build_release gen_routes
rib=$data/rib-$records.mrt text=$data/text-$records.txt
[ -s "$rib" ] || "$build/bench/gen_routes" --records "$records" --mrt > "$rib"
[ -s "$rib.gz" ] || gzip -c "$rib" > "$rib.gz"
[ -s "$text" ] || "$build/bench/gen_routes" --records "$records" > "$text"
[ -s "$text.paths" ] || "$old/aspaths" "$text" > "$text.paths"

names=(aspaths aspaths_j1 aspaths_gz aspaths_gz_select asdegree asdegree_j1 asdegree_gz aspaths_text asdegree_text
       asdegree_text_j1 asdegree_paths asdegree_paths_j1 asdegree_paths_transit)
declare -A cmd=(
  [aspaths]="BIN/aspaths '$rib'"
  [aspaths_j1]="BIN/aspaths -j 1 '$rib'"
  [aspaths_gz]="BIN/aspaths '$rib.gz'"
  [aspaths_gz_select]="BIN/aspaths -4 --sanitize '$rib.gz'"
  [asdegree]="BIN/asdegree '$rib'"
  [asdegree_j1]="BIN/asdegree -j 1 '$rib'"
  [asdegree_gz]="BIN/asdegree '$rib.gz'"
  [aspaths_text]="BIN/aspaths '$text'"
  [asdegree_text]="BIN/asdegree '$text'"
  [asdegree_text_j1]="BIN/asdegree -j 1 '$text'"
  [asdegree_paths]="BIN/asdegree '$text.paths'"
  [asdegree_paths_j1]="BIN/asdegree -j 1 '$text.paths'"
  [asdegree_paths_transit]="BIN/asdegree --transit '$text.paths'"
)
declare -A times
for ((r = 0; r < runs; r++)); do
  for n in "${names[@]}"; do
    for side in old new; do
      bin=$old
      [ "$side" = new ] && bin=$new
      times[$n.$side]+="$(time_ms "${cmd[$n]//BIN/$bin} > /dev/null") "
    done
  done
done
printf '%-24s %8s %8s %7s\n' command old new new/old
for n in "${names[@]}"; do
  o=$(median <<< "${times[$n.old]}") w=$(median <<< "${times[$n.new]}")
  printf '%-24s %8s %8s %7s\n' "$n" "$o" "$w" "$(ratio "$w" "$o")"
done
