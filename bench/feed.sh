#!/usr/bin/env bash
# What each option of a topology to publish costs asdegree on the gzip'd
# benchmark RIB (4 million routes from 40 full-feed peers), beside a plain
# run: the median wall time and the median peak memory of R runs, the
# commands taken in turn, and each one's ratio to the plain run.
#
# Usage: bench/feed.sh [--records N] [--runs R]
set -euo pipefail
source "$(dirname "$0")/common.sh"
records=4000000
runs=5
bench_options "bench/feed.sh [--records N] [--runs R]" "$@"
build_release asdegree gen_routes
bin=$build
rib=$data/rib-$records.mrt.gz
[ -s "$rib" ] || { "$bin/bench/gen_routes" --records "$records" --mrt | gzip -c > "$rib.part" && mv "$rib.part" "$rib"; }
# A statistics file in the registries' format that gives out every ASN
# the generator draws: --assigned looks each one up, and cuts nothing.
stats=$data/delegated-bench-extended
printf '%s\n' "2|bench|20261201|2|19830101|20261201|+0000" "bench|*|asn|*|2|summary" \
  "bench|ZZ|asn|1|64495|20000101|assigned|a" "bench|ZZ|asn|131072|4199868928|20000101|allocated|b" > "$stats"
options=("" "--full-feed" "--min-peers=2" "--sanitize" "--sanitize --assigned=$stats"
         "--full-feed --min-peers=2 --sanitize --assigned=$stats")
declare -A times memory
for ((r = 0; r < runs; r++)); do
  for i in "${!options[@]}"; do
    # shellcheck disable=SC2086
    read -r ms kib < <( { /usr/bin/time -f '%e %M' "$bin/asdegree" ${options[$i]} "$rib" > /dev/null; } 2>&1 |
                         awk '{printf "%d %d\n", $1 * 1000, $2}')
    times[$i]+=" $ms"
    memory[$i]+=" $kib"
  done
done
printf '%-40s %10s %8s %10s %8s\n' options "median ms" ratio "peak MiB" ratio
plain_ms=$(median <<< "${times[0]}")
plain_kib=$(median <<< "${memory[0]}")
for i in "${!options[@]}"; do
  ms=$(median <<< "${times[$i]}")
  kib=$(median <<< "${memory[$i]}")
  shown=${options[$i]//$stats/FILE}
  printf '%-40s %10s %8s %10s %8s\n' "${shown:-(none)}" "$ms" "$(ratio "$ms" "$plain_ms")" \
    "$(awk -v k="$kib" 'BEGIN {printf "%.1f", k / 1024}')" "$(ratio "$kib" "$plain_kib")"
done
