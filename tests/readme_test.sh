#!/usr/bin/env bash
# The README's first recipes, run as printed: each code block is taken from
# the README itself and run line by line in a folder where the dumps it
# names are samples of the tests. The first block's lines must agree with
# each other, the converter's text must rank as the dump does, and the
# topology recipe must print the rankings its sample gives.
# Usage: readme_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
source "$(dirname "$0")/need.sh"
source "$(dirname "$0")/recipe.sh"
need bzip2 bzip2
need bgpdump bgpdump
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
PATH=$bin:$PATH

cd "$work"
# From a dump to the top ten: a RIB, a day's updates, a bzip2'd RIB.
"$bin/bench/gen_routes" --records 20000 --seed 11 --mrt | gzip -c > bview.20261201.0000.gz
"$bin/bench/gen_routes" --records 20000 --seed 12 --mrt | bzip2 -c > rib.20261201.0000.bz2
for t in 0000 0005 0010; do "$bin/tests/mrt_sample" updates | gzip -c > "updates.20261201.$t.gz"; done
mapfile -t lines < <(recipe first)
[ "${#lines[@]}" = 4 ] || { echo "the first recipe shows ${#lines[@]} lines, not 4" >&2; exit 1; }
outs=()
for line in "${lines[@]}"; do
  outs+=("$(bash -o pipefail -c "$line")")
  [ -n "${outs[-1]}" ] || { echo "no ranking from: $line" >&2; exit 1; }
  echo "ran: $line"
done
[ "${outs[0]}" = "${outs[1]}" ] || { echo "asdegree on a dump and aspaths | asdegree differ" >&2; exit 1; }
[ "$(wc -l <<< "${outs[0]}")" = 10 ]
[ "${outs[2]}" = "$(aspaths updates.20261201.*.gz | asdegree -n 20)" ]
[ "${outs[3]}" = "$(bzip2 -dc rib.20261201.0000.bz2 | asdegree)" ]
echo "the first recipe runs as printed"

# The converter's text, through both programs: the ranking of the dump.
"$bin/tests/mrt_sample" rib > rib.mrt
line=$(recipe text)
[ -n "$line" ] || { echo "no text recipe in the README" >&2; exit 1; }
out=$(bash -o pipefail -c "$line")
[ "$out" = "$(asdegree rib.mrt)" ] && [ -n "$out" ] || { echo "the text recipe gave: $out" >&2; exit 1; }
echo "ran: $line"

# A topology fit to publish, on the selection sample.
"$bin/tests/mrt_sample" select | bzip2 -c > rib.20261201.0000.bz2
mapfile -t lines < <(recipe topology)
expected=(
  $'1299: 2\n2914: 1\n3356: 1\n6939: 1\n196615: 1' # IPv4: 64512, 65001 and 23456 cut, the loop dropped
  $'6939: 1\n196615: 1'                              # IPv6: 0 cut
  '1299: 2'                                          # 1299 between 3356 and 2914
)
[ "${#lines[@]}" = "${#expected[@]}" ] || { echo "the README shows ${#lines[@]} lines, not ${#expected[@]}" >&2; exit 1; }
for i in "${!lines[@]}"; do
  out=$(bash -o pipefail -c "${lines[$i]}")
  [ "$out" = "${expected[$i]}" ] || { printf 'README line: %s\ngave:\n%s\n' "${lines[$i]}" "$out" >&2; exit 1; }
  echo "ran: ${lines[$i]}"
done
echo "the topology recipe runs as printed"
