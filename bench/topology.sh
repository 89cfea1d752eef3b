#!/usr/bin/env bash
# What each route selection and path sanitizing option removes from the
# dumps given, read together: the routes written (and how many of them have
# an empty path), and the ASes, links and transit ASes of the graph they
# draw, for each choice beside none at all.
#
# Then the options of asdegree that judge sessions and links, on the RIBs
# among the dumps; --assigned FILE, a statistics file in the registries'
# format, adds the rows of --sanitize --assigned.
#
# Usage: bench/topology.sh [--bin DIR] [--assigned FILE] DUMP...
set -euo pipefail
bin=$(cd "$(dirname "$0")/.." && pwd)/build
assigned=
while [ $# -gt 0 ]; do
  case "$1" in
    --bin) bin=$2; shift 2 ;;
    --assigned) assigned=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: bench/topology.sh [--bin DIR] [--assigned FILE] DUMP..." >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-22s %10s %12s %8s %9s %13s\n' options routes "empty paths" ASes links "transit ASes"
for options in "" "-4" "-6" "--sanitize" "-4 --sanitize" "-6 --sanitize"; do
  # shellcheck disable=SC2086
  "$bin/aspaths" -q $options "$@" > "$work/paths" 2> /dev/null || true
  printf '%-22s %10s %12s %8s %9s %13s\n' "${options:-(none)}" "$(wc -l < "$work/paths")" "$(grep -c '^$' "$work/paths" || true)" \
    "$("$bin/asdegree" -n 0 "$work/paths" | wc -l)" "$("$bin/asdegree" --links "$work/paths" | wc -l)" \
    "$("$bin/asdegree" --transit -n 0 "$work/paths" | wc -l)"
done

# The options of asdegree, on the RIBs among the dumps (those it can judge
# full feeds in: an update dump has no RIB record, and a dump cut short is
# no input), read together: the ASes and links of each graph, and the
# sessions --full-feed took. --assigned FILE adds its rows.
ribs=()
for dump in "$@"; do
  "$bin/asdegree" -q --full-feed "$dump" > /dev/null 2>&1 && ribs+=("$dump")
done
[ "${#ribs[@]}" -gt 0 ] || exit 0
echo
echo "asdegree on the ${#ribs[@]} RIBs among them:"
printf '%-56s %8s %9s %22s\n' options ASes links "sessions taken"
choices=("" "--full-feed" "--min-peers=2" "--min-peers=3" "--sanitize")
[ -z "$assigned" ] || choices+=("--sanitize --assigned=$assigned")
choices+=("--full-feed --min-peers=2 --sanitize${assigned:+ --assigned=$assigned}")
for options in "${choices[@]}"; do
  # shellcheck disable=SC2086
  "$bin/asdegree" -q --stats -n 0 $options "${ribs[@]}" > "$work/ranking" 2> "$work/stats"
  taken=$(awk -F'full-feed sessions taken: ' 'NF > 1 {split($2, n, " "); s4 += n[1]; s6 += n[3]; seen = 1}
                                      END {print seen ? s4 " IPv4, " s6 " IPv6" : "-"}' "$work/stats")
  shown=${options//$assigned/FILE}
  # A link adds one to the degree of each of its ASes.
  printf '%-56s %8s %9s %22s\n' "${shown:-(none)}" "$(wc -l < "$work/ranking")" \
    "$(awk '{sum += $2} END {print sum / 2}' "$work/ranking")" "$taken"
done
