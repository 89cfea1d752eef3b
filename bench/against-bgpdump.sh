#!/usr/bin/env bash
# For each MRT dump given, compares the path lines that aspaths reads from it
# directly with those of the converter route: bgpdump -m, its route lines (A
# and B) kept, through aspaths as text. Prints one row per file: the lines
# each route wrote, how many of bgpdump's are missing from aspaths' and how
# many of aspaths' are extra (as multisets of lines), and whether the two
# are identical in order too. Exits 1 if any file differs.
#
# Usage: bench/against-bgpdump.sh [--aspaths BIN] FILE...
set -uo pipefail
aspaths=$(cd "$(dirname "$0")/.." && pwd)/build/aspaths
if [ "${1:-}" = --aspaths ]; then aspaths=$2; shift 2; fi
[ $# -gt 0 ] || { echo "usage: bench/against-bgpdump.sh [--aspaths BIN] FILE..." >&2; exit 2; }
command -v bgpdump > /dev/null || { echo "bgpdump is not installed (Debian package bgpdump)" >&2; exit 2; }
[ -x "$aspaths" ] || { echo "no aspaths at $aspaths: build it first, or name it with --aspaths" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
differ=0
printf '%-60s %9s %9s %8s %8s  %s\n' file bgpdump aspaths missing extra verdict
for f in "$@"; do
  bgpdump -q -m "$f" 2> /dev/null | awk -F'|' '$3 == "A" || $3 == "B"' | "$aspaths" > "$work/via"
  "$aspaths" "$f" > "$work/direct" 2> "$work/err"
  status=$?
  LC_ALL=C sort "$work/via" > "$work/via.sorted"
  LC_ALL=C sort "$work/direct" > "$work/direct.sorted"
  missing=$(LC_ALL=C comm -23 "$work/via.sorted" "$work/direct.sorted" | wc -l)
  extra=$(LC_ALL=C comm -13 "$work/via.sorted" "$work/direct.sorted" | wc -l)
  if cmp -s "$work/via" "$work/direct"; then
    verdict=identical
  else
    at=$(cmp "$work/via" "$work/direct" 2>&1 | sed -nE 's/.*line ([0-9]+).*/\1/p')
    verdict="DIFFERENT (${at:+first at line $at}${at:-one is a prefix of the other})"
    differ=1
  fi
  [ "$status" = 0 ] || verdict="$verdict; aspaths exit $status: $(head -n 1 "$work/err")"
  printf '%-60s %9s %9s %8s %8s  %s\n' "$(basename "$f")" "$(wc -l < "$work/via")" "$(wc -l < "$work/direct")" \
    "$missing" "$extra" "$verdict"
done
exit $differ
