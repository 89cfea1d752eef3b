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

# The content of FILE, its compression (if any) told by its first bytes as
# aspaths tells it, not by its name: bgpdump goes by the name, and reads a
# gzip'd dump named .cache as MRT.
content() {
  local magic
  magic=$(head -c 6 "$1" | od -An -tx1 | tr -d ' \n')
  case "$magic" in
    1f8b*) gzip -dc "$1" ;;
    425a68*) bzip2 -dc "$1" ;;
    fd377a585a00) xz -dc "$1" ;;
    28b52ffd*) zstd -q -dc "$1" ;;
    *) cat "$1" ;;
  esac
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
differ=0
printf '%-60s %9s %9s %8s %8s  %s\n' file bgpdump aspaths missing extra verdict
for f in "$@"; do
  content "$f" | bgpdump -q -m - 2> "$work/bgpdump.err" | awk -F'|' '$3 == "A" || $3 == "B"' | "$aspaths" > "$work/via"
  bgpdump_status=${PIPESTATUS[1]}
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
  # bgpdump's own words, where it failed or read nothing.
  if [ "$bgpdump_status" != 0 ] || { [ ! -s "$work/via" ] && [ -s "$work/bgpdump.err" ]; }; then
    verdict="$verdict; bgpdump exit $bgpdump_status: $(head -n 1 "$work/bgpdump.err")"
  fi
  printf '%-60s %9s %9s %8s %8s  %s\n' "$(basename "$f")" "$(wc -l < "$work/via")" "$(wc -l < "$work/direct")" \
    "$missing" "$extra" "$verdict"
done
exit $differ
