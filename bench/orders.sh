#!/usr/bin/env bash
# Ranking path lines against extracting them, on corpora other than the
# bench corpus: other seeds, and the routes peer by peer or in a random
# order, where the paths to one prefix no longer come together and the
# ranker cannot skip the tail a path shares with the one before. For each,
# the medians of interleaved runs of `aspaths < routes` and `asdegree <
# paths` (default threads, and -j 1) and their ratio (target: at most 0.6).
#
# Usage: bench/orders.sh [--records N] [--runs R]   (default 4000000 records, 5 runs)
set -euo pipefail
records=4000000
runs=5

source "$(dirname "$0")/common.sh"
bench_options "bench/orders.sh [--records N] [--runs R]" "$@"
build_release aspaths asdegree gen_routes
bin=$build

for corpus in "7 random" "11 peer" "1 prefix"; do
  set -- $corpus
  seed=$1 order=$2
  routes=$data/routes-$records-s$seed-$order.txt
  paths=$data/paths-$records-s$seed-$order.txt
  [ -s "$routes" ] || { echo "making the corpus: seed $seed, $order order" >&2
    "$bin/bench/gen_routes" --records "$records" --seed "$seed" --order "$order" > "$routes.part" &&
      mv "$routes.part" "$routes"; }
  "$bin/aspaths" < "$routes" > "$paths"
  [ "$("$bin/asdegree" < "$paths")" = "$("$bin/asdegree" -j 1 < "$paths")" ] ||
    { echo "asdegree differs with -j 1 on $paths" >&2; exit 1; }
  declare -A times=()
  names=(aspaths asdegree asdegree_j1)
  declare -A cmd=(
    [aspaths]="'$bin/aspaths' < '$routes' > /dev/null"
    [asdegree]="'$bin/asdegree' < '$paths' > /dev/null"
    [asdegree_j1]="'$bin/asdegree' -j 1 < '$paths' > /dev/null"
  )
  cat "$routes" "$paths" > /dev/null
  for ((r = 1; r <= runs; r++)); do
    for n in "${names[@]}"; do times[$n]+="$(time_ms "${cmd[$n]}") "; done
  done
  declare -A med=()
  for n in "${names[@]}"; do med[$n]=$(echo "${times[$n]}" | median); done
  echo "seed $seed, $order order: aspaths ${med[aspaths]} ms, asdegree ${med[asdegree]} ms (-j 1: ${med[asdegree_j1]} ms);" \
    "asdegree / aspaths $(ratio "${med[asdegree]}" "${med[aspaths]}")x $(target "$(ratio "${med[asdegree]}" "${med[aspaths]}")" most 0.6)" \
    "(-j 1: $(ratio "${med[asdegree_j1]}" "${med[aspaths]}")x)"
done
