#!/usr/bin/env bash
# The cost of a series: 36 monthly RIBs (3 years, gzip'd as RIS writes
# them, their records dated on the first of their month) served by the
# loopback mirror of the tests (tests/http_mirror.py), ranked
#   - by month in one run (asdegree --by=1mo: 36 buckets),
#   - by year in one run (--by=1y: 3 buckets, the same inputs),
#   - each alone (36 runs of asdegree, one per URL), summed,
#   - as one ranking (no --by), for reference;
# interleaved: medians, and the ratios (the aims: a series costs the sum of
# its per-dump runs within 5 %, and 36 buckets what 3 do, within 5 %: no
# cost per bucket that grows with their number). Each month of the series
# must rank as its dump alone does.
#
# Usage: bench/series.sh [--records N] [--runs R] [--bin DIR]
#        (default 200000 records a dump, 3 runs, this tree's Release build)
set -euo pipefail
records=200000
runs=3
bin=
source "$(dirname "$0")/common.sh"
bench_options "bench/series.sh [--records N] [--runs R] [--bin DIR]" "$@"
build_release asdegree gen_routes
[ -n "$bin" ] || bin=$build
source "$root/tests/archive_mirror.sh"
mirror=$(mktemp -d)
mirror_pid=
trap '[ -z "$mirror_pid" ] || kill "$mirror_pid" 2> /dev/null || true; rm -rf "$mirror"' EXIT
months=()
for y in 2024 2025 2026; do
  for m in 01 02 03 04 05 06 07 08 09 10 11 12; do
    t=$(date -u -d "$y-$m-01" +%s)
    mkdir -p "$mirror/rrc00/$y.$m"
    # One graph, grown month by month: the same seed, more routes.
    "$build/bench/gen_routes" --records $((records + ${#months[@]} * records / 50)) --seed 60 --time "$t" --mrt |
      gzip -c > "$mirror/rrc00/$y.$m/bview.$y${m}01.0000.gz"
    months+=("$y.$m")
  done
done
start_mirror "$mirror" "$root"
urls() { for m in "${months[@]}"; do echo "$mirror_url/rrc00/$m/bview.${m/./}01.0000.gz?$1"; done; }

# Each month of the series is its dump ranked alone.
mapfile -t list < <(urls check)
"$bin/asdegree" -q --by=1mo "${list[@]}" > "$mirror/series"
for i in "${!months[@]}"; do
  label=${months[$i]/./-}
  [ "$(grep "^$label " "$mirror/series" | cut -d' ' -f2-)" = "$("$bin/asdegree" -q "${list[$i]}")" ] ||
    { echo "the series' $label is not its dump's ranking" >&2; exit 1; }
done

declare -A times
for ((r = 0; r < runs; r++)); do
  mapfile -t list < <(urls "$r")
  times[month]+="$(time_ms "'$bin/asdegree' -q --by=1mo $(printf '%q ' "${list[@]}") > /dev/null") "
  times[year]+="$(time_ms "'$bin/asdegree' -q --by=1y $(printf '%q ' "${list[@]}") > /dev/null") "
  sum=0
  for u in "${list[@]}"; do
    sum=$((sum + $(time_ms "'$bin/asdegree' -q $(printf '%q' "$u") > /dev/null")))
  done
  times[alone]+="$sum "
  times[one]+="$(time_ms "'$bin/asdegree' -q $(printf '%q ' "${list[@]}") > /dev/null") "
done
size=$(find "$mirror" -name '*.gz' -exec cat {} + | wc -c)
printf '36 monthly RIBs over loopback, %s bytes in all, %s runs\n' "$size" "$runs"
printf '%-36s %8s\n' command ms
for k in month year alone one; do
  case $k in
    month) what="asdegree --by=1mo (36 buckets)" ;;
    year) what="asdegree --by=1y (3 buckets)" ;;
    alone) what="36 runs of asdegree, summed" ;;
    one) what="asdegree, one ranking" ;;
  esac
  printf '%-36s %8s\n' "$what" "$(median <<< "${times[$k]}")"
done
m=$(median <<< "${times[month]}") y=$(median <<< "${times[year]}") a=$(median <<< "${times[alone]}")
printf 'by month / the runs alone: %s %s\n' "$(ratio "$m" "$a")" "$(target "$(ratio "$m" "$a")" most 1.05)"
printf 'by month / by year:        %s %s\n' "$(ratio "$m" "$y")" "$(target "$(ratio "$m" "$y")" most 1.05)"
