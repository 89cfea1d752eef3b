#!/usr/bin/env bash
# mrtlist against archives on the loopback mirror of the tests
# (tests/http_mirror.py) whose every page comes DELAY seconds late, as a
# far archive's do: eight listings at once (the default) against one after
# another (--listings=1), interleaved: medians, and their ratio (the aim:
# about a quarter). The lines must be the same.
#
# The archives have the shape of the real ones: 26 RIS collectors and 40
# RouteViews ones besides the root's own, each with a year of months, and
# folders of the roots that are no collectors.
#
# Usage: bench/listings.sh [--runs R] [--delay SECONDS]   (default 3 runs, 0.1 s)
set -euo pipefail
records=0
runs=3
delay=0.1
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --delay) delay=$2; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
source "$(dirname "$0")/common.sh"
bench_options "bench/listings.sh [--runs R] [--delay SECONDS]" ${args[@]+"${args[@]}"}
build_release mrtlist
source "$root/tests/archive_mirror.sh"
mirror=$(mktemp -d)
mirror_pid=
trap '[ -z "$mirror_pid" ] || kill "$mirror_pid" 2> /dev/null || true; rm -rf "$mirror"' EXIT
months() { for m in 01 02 03 04 05 06 07 08 09 10 11 12; do mkdir -p "$1/2026.$m"; done; }
for i in $(seq -w 0 25); do months "$mirror/ris/rrc$i"; done
mkdir -p "$mirror/ris/docs" "$mirror/rv/docs" "$mirror/rv/images"
months "$mirror/rv/bgpdata"
for i in $(seq 1 40); do months "$mirror/rv/collector$i.example/bgpdata"; done
start_mirror "$mirror" "$root"
declare -A times
want=
for ((r = 0; r < runs; r++)); do
  for n in 8 1; do
    # A query of its own each run: the mirror counts requests by it.
    out=$("$build/mrtlist" --listings=$n --list-collectors --ris-url "$mirror_url/_fault/delay:$delay/ris/" \
      --routeviews-url "$mirror_url/_fault/delay:$delay/rv/" | cksum)
    [ -z "$want" ] && want=$out
    [ "$out" = "$want" ] || { echo "--listings=$n lists otherwise" >&2; exit 1; }
    times[$n]+="$(time_ms "'$build/mrtlist' --listings=$n --list-collectors \
      --ris-url '$mirror_url/_fault/delay:$delay/ris/' --routeviews-url '$mirror_url/_fault/delay:$delay/rv/' \
      > /dev/null") "
  done
done
printf 'mrtlist --list-collectors: 26 + 41 collectors, every page %s s late\n' "$delay"
printf '%-24s %8s\n' command ms
o=$(median <<< "${times[1]}") w=$(median <<< "${times[8]}")
printf '%-24s %8s\n' "--listings=1" "$o" "--listings=8" "$w"
printf 'at once / one by one: %s %s\n' "$(ratio "$w" "$o")" "$(target "$(ratio "$w" "$o")" most 0.3)"
