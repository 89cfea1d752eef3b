#!/usr/bin/env bash
# What each route selection and path sanitizing option removes from the
# dumps given, read together: the routes written (and how many of them have
# an empty path), and the ASes, links and transit ASes of the graph they
# draw, for each choice beside none at all.
#
# Usage: bench/topology.sh [--bin DIR] DUMP...
set -euo pipefail
bin=$(cd "$(dirname "$0")/.." && pwd)/build
if [ "${1:-}" = --bin ]; then bin=$2; shift 2; fi
[ $# -gt 0 ] || { echo "usage: bench/topology.sh [--bin DIR] DUMP..." >&2; exit 2; }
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
