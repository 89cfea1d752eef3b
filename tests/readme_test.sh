#!/usr/bin/env bash
# The README's recipe for a topology fit to publish, run as printed: its
# code block is taken from the README itself and run line by line in a
# folder where the dump it names is the selection sample, bzip2'd; each
# line must succeed and print the ranking that sample gives.
# Usage: readme_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
source "$(dirname "$0")/need.sh"
source "$(dirname "$0")/recipe.sh"
need bzip2 bzip2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
PATH=$bin:$PATH

cd "$work"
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
