#!/usr/bin/env bash
# The degree distribution picture, drawn from the bundled sample as the
# README shows, from a file and from a pipe: a PNG must come out each time,
# and not an empty one.
# Usage: plot_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
bin=$1 src=$2
source "$(dirname "$0")/need.sh"
need gnuplot gnuplot-nox
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/aspaths" "$src/samples/routes.txt" | "$bin/asdegree" -n 0 > "$work/degrees.txt"
gnuplot -e "in='$work/degrees.txt'; out='$work/ccdf.png'" "$src/plot/degree-ccdf.gp"
"$bin/aspaths" "$src/samples/routes.txt" | "$bin/asdegree" -n 0 |
  gnuplot -e "out='$work/piped.png'" "$src/plot/degree-ccdf.gp"
for png in "$work/ccdf.png" "$work/piped.png"; do
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    { echo "no PNG came out: $png" >&2; exit 1; }
  size=$(stat -c %s "$png")
  [ "$size" -gt 5000 ] || { echo "the PNG is only $size bytes: $png" >&2; exit 1; }
done
cmp "$work/ccdf.png" "$work/piped.png"
# The same picture from the CSV form, and from one family of both.
"$bin/asdegree" -n 0 --format=csv "$src/samples/routes.txt" > "$work/degrees.csv"
gnuplot -e "in='$work/degrees.csv'; out='$work/csv.png'" "$src/plot/degree-ccdf.gp"
cmp "$work/ccdf.png" "$work/csv.png"
"$bin/asdegree" -n 0 --each-family --format=csv "$src/samples/routes.txt" > "$work/both.csv"
"$bin/asdegree" -n 0 -4 "$src/samples/routes.txt" > "$work/ipv4.txt"
gnuplot -e "in='$work/both.csv'; family=4; out='$work/family.png'" "$src/plot/degree-ccdf.gp"
gnuplot -e "in='$work/ipv4.txt'; out='$work/ipv4.png'" "$src/plot/degree-ccdf.gp"
cmp "$work/family.png" "$work/ipv4.png"
# The series figure, from a file and from a pipe, with names and without.
for y in 1 2 3; do
  "$bin/bench/gen_routes" --records $((y * 3000)) --seed 50 --ases 600 --time $((1704067200 + y * 31622400)) \
    > "$work/year$y.txt"
done
"$bin/asdegree" --by=1y -n 0 --format=csv "$work"/year*.txt > "$work/series.csv"
[ "$(cut -d, -f1 "$work/series.csv" | sort -u | wc -l)" = 4 ] # the header, and three years
printf '%s Big Transit\n' "$(sed -n 2p "$work/series.csv" | cut -d, -f3)" > "$work/names.txt"
"$bin/asdegree" --by=1y -n 0 --format=csv --names="$work/names.txt" "$work"/year*.txt > "$work/named.csv"
gnuplot -e "in='$work/series.csv'; out='$work/series.png'" "$src/plot/degree-series.gp"
gnuplot -e "in='$work/named.csv'; top=5; out='$work/named.png'" "$src/plot/degree-series.gp"
gnuplot -e "names=1; top=5; out='$work/piped.png'" "$src/plot/degree-series.gp" < "$work/named.csv"
cmp "$work/named.png" "$work/piped.png"
for png in "$work/series.png" "$work/named.png"; do
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] && [ "$(stat -c %s "$png")" -gt 5000 ] ||
    { echo "no series figure came out: $png" >&2; exit 1; }
done
echo "a $size-byte PNG of $(wc -l < "$work/degrees.txt") ASes, from a file and from a pipe"
