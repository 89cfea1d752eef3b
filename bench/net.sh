#!/usr/bin/env bash
# asdegree over 8 URLs, each throttled to the same rate by the loopback
# mirror of the tests (tests/http_mirror.py), with the downloads kept going
# at once (--downloads=4, the default) against one after another
# (--downloads=1), interleaved: medians, and their ratio (the aim: 0.4 at
# most). The rankings must be the same.
#
# Usage: bench/net.sh [--records N] [--runs R] [--rate BYTES_PER_SECOND]
#        (default 200000 records a dump, 3 runs, 2000000 bytes a second)
set -euo pipefail
records=200000
runs=3
rate=2000000
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rate) rate=$2; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
source "$(dirname "$0")/common.sh"
bench_options "bench/net.sh [--records N] [--runs R] [--rate BYTES_PER_SECOND]" ${args[@]+"${args[@]}"}
build_release asdegree gen_routes
source "$root/tests/archive_mirror.sh"
mirror=$(mktemp -d)
mirror_pid=
trap '[ -z "$mirror_pid" ] || kill "$mirror_pid" 2> /dev/null || true; rm -rf "$mirror"' EXIT
for i in 1 2 3 4 5 6 7 8; do
  "$build/bench/gen_routes" --records "$records" --seed "$i" --mrt | gzip -c > "$mirror/rib$i.gz"
done
start_mirror "$mirror" "$root"
# Each run asks with a query of its own: the mirror counts requests by it.
urls() { for i in 1 2 3 4 5 6 7 8; do echo "$mirror_url/_fault/rate:$rate/rib$i.gz?$1"; done; }
want=$("$build/asdegree" -n 0 "$mirror"/rib*.gz | cksum)
declare -A times
for ((r = 0; r < runs; r++)); do
  for n in 4 1; do
    mapfile -t list < <(urls "$n.$r")
    [ "$("$build/asdegree" -n 0 --downloads="$n" "${list[@]}" | cksum)" = "$want" ] ||
      { echo "--downloads=$n ranks otherwise" >&2; exit 1; }
    times[$n]+="$(time_ms "'$build/asdegree' --downloads=$n $(printf '%q ' "${list[@]}") > /dev/null") "
  done
done
size=$(cat "$mirror"/rib*.gz | wc -c)
printf '8 dumps, %s bytes in all, each at %s bytes/s\n' "$size" "$rate"
printf '%-24s %8s\n' command ms
o=$(median <<< "${times[1]}") w=$(median <<< "${times[4]}")
printf '%-24s %8s\n' "--downloads=1" "$o" "--downloads=4" "$w"
printf 'at once / one by one: %s %s\n' "$(ratio "$w" "$o")" "$(target "$(ratio "$w" "$o")" most 0.4)"
