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
source "$(dirname "$0")/archive_mirror.sh"
need bzip2 bzip2
need bgpdump bgpdump
need python3 python3
need wget wget
work=$(mktemp -d)
mirror_pid=
trap '[ -z "$mirror_pid" ] || kill "$mirror_pid" 2> /dev/null || true; rm -rf "$work"' EXIT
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

# A table for a paper: the bundled sample in place of the RIB, and a names
# file in CAIDA's form (real organizations of the sample's ASes; AS 6762's
# entry names none, so its own name stands).
bzip2 -c "$src/samples/routes.txt" > rib.20261201.0000.bz2
cat > as-org2info.txt << 'NAMES'
# format:aut|changed|aut_name|org_id|opaque_id|source
3356|20240101|LEVEL3|LPL-141-ARIN|x|ARIN
6939|20240101|HURRICANE|HURC-ARIN|x|ARIN
174|20240101|COGENT-174|COGC-ARIN|x|ARIN
1299|20240101|TWELVE99|ORG-TCS1-RIPE|x|RIPE
2914|20240101|NTT-DATA-2914|NTTAM-1-ARIN|x|ARIN
3257|20240101|GTT-BACKBONE|GC-294-ARIN|x|ARIN
6762|20240101|SEABONE-NET||x|RIPE
# format:org_id|changed|org_name|country|source
LPL-141-ARIN|20240101|Level 3 Parent, LLC|US|ARIN
HURC-ARIN|20240101|Hurricane Electric LLC|US|ARIN
COGC-ARIN|20240101|Cogent Communications|US|ARIN
ORG-TCS1-RIPE|20240101|Arelion Sweden AB|SE|RIPE
NTTAM-1-ARIN|20240101|NTT America, Inc.|US|ARIN
GC-294-ARIN|20240101|GTT Communications Inc.|US|ARIN
NAMES
gzip -f as-org2info.txt
mapfile -t lines < <(recipe paper)
[ "${#lines[@]}" = 2 ] || { echo "the paper recipe shows ${#lines[@]} lines, not 2" >&2; exit 1; }
bash -o pipefail -c "${lines[0]}"
echo "ran: ${lines[0]}"
shown=$(output paper)
[ -n "$shown" ] || { echo "no output shown for the paper recipe" >&2; exit 1; }
[ "$(tr -d '\r' < ranking.csv | head -n "$(wc -l <<< "$shown")")" = "$shown" ] ||
  { echo "ranking.csv begins otherwise than the README shows:" >&2; head ranking.csv >&2; exit 1; }
# The pandas line, with a Python that has pandas (Debian's python3-pandas).
python=
for p in python3 /usr/bin/python3; do
  if "$p" -c 'import pandas' 2> /dev/null; then python=$(command -v "$p"); break; fi
done
if [ -n "$python" ]; then
  mkdir -p py && ln -sf "$python" py/python3
  out=$(PATH=$PWD/py:$PATH bash -o pipefail -c "${lines[1]}")
  grep -q "Level 3 Parent, LLC" <<< "$out" && [ "$(wc -l <<< "$out")" = 6 ] ||
    { printf 'the pandas line gave:\n%s\n' "$out" >&2; exit 1; }
  echo "ran: ${lines[1]}"
elif [ "${CI:-}" = true ]; then
  echo "no Python with pandas (Debian python3-pandas) under CI" >&2
  exit 1
else
  echo "untested here, pandas missing (Debian python3-pandas): ${lines[1]}"
fi
echo "the paper recipe runs as printed"

# The Internet's ranking on a date: every collector's RIB at 00:00 from a
# mirror of both archives on 127.0.0.1 (rrc00's, route-views2's, and
# route-views.amsix's from the day before), ranked as the files it serves
# rank; a listing that fails, and a dump that does, give no ranking.
mkdir archive
make_archive "$work/archive" "$bin"
start_mirror "$work/archive" "$src"
export MRTLIST_RIS_URL=$mirror_url/ris/ MRTLIST_ROUTEVIEWS_URL=$mirror_url/rv/
ribs=(archive/ris/rrc00/2026.12/bview.20261201.0000.gz archive/rv/bgpdata/2026.12/RIBS/rib.20261201.0000.bz2
      archive/rv/route-views.amsix/bgpdata/2026.11/RIBS/rib.20261130.2312.bz2)
want4=$(asdegree -4 --sanitize "${ribs[@]}")
mapfile -t lines < <(recipe archive)
[ "${#lines[@]}" = 2 ] || { echo "the archive recipe shows ${#lines[@]} lines, not 2" >&2; exit 1; }
wants=("$want4" "$(asdegree --each-family --sanitize "${ribs[@]}")")
for i in 0 1; do
  out=$(bash -o pipefail -c "${lines[$i]}" 2> /dev/null)
  [ "$out" = "${wants[$i]}" ] && [ -n "$out" ] || { printf 'README line: %s\ngave:\n%s\n' "${lines[$i]}" "$out" >&2; exit 1; }
  echo "ran: ${lines[$i]}"
done
mapfile -t mirrored < <(recipe archive-mirror)
[ "${#mirrored[@]}" = 2 ] || { echo "the archive-mirror recipe shows ${#mirrored[@]} lines, not 2" >&2; exit 1; }
bash -o pipefail -c "${mirrored[0]}" 2> /dev/null
out=$(bash -o pipefail -c "${mirrored[1]}")
[ "$out" = "$want4" ] || { printf 'the local mirror ranked:\n%s\n' "$out" >&2; exit 1; }
echo "ran: ${mirrored[0]}"
echo "ran: ${mirrored[1]}"
fails() { # fails LINE WHY: LINE exits non-zero with nothing on standard output
  local status=0
  out=$(bash -o pipefail -c "$1" 2> failed.err) || status=$?
  [ "$status" != 0 ] && [ -z "$out" ] || { echo "with $2, status $status and: $out" >&2; exit 1; }
}
MRTLIST_RIS_URL=$mirror_url/nothing/ fails "${lines[0]}" "a listing that fails"
grep -q "nothing/: HTTP status 404" failed.err
gzip -dc "${ribs[0]}" > whole.mrt && head -c 5000 whole.mrt | gzip -c > "${ribs[0]}"
fails "${lines[0]}" "a dump cut short"
grep -q "bview.20261201.0000.gz: cut short" failed.err
echo "the archive recipes run as printed; a listing or a dump that fails gives no ranking"

# What a referee asks: the recipe as printed, the NRO's statistics file
# fetched from the mirror in its stead (made here in the registries' form:
# every ASN of the dumps but every seventh given out), against the map and
# reduce over each RIB's links; a statistics file it cannot read gives no
# ranking.
gzip -c whole.mrt > "${ribs[0]}"
stats_dir=archive/pub/stats/ripencc/nro-stats/latest
mkdir -p "$stats_dir"
{
  echo "2|nro|20261201|3|19830101|20261130|+0000"
  echo "nro|*|asn|*|3|summary"
  echo "nro|*|ipv4|*|1|summary"
  echo "arin|US|ipv4|8.0.0.0|16777216|19921201|allocated|e"
  aspaths -q "${ribs[@]}" | tr ' ' '\n' | grep . | sort -nu |
    awk 'NR % 7 != 0 {print "ripencc|EU|asn|" $1 "|1|20000101|" (NR % 2 ? "allocated" : "assigned") "|e"}'
} > "$stats_dir/nro-delegated-stats"
mapfile -t lines < <(recipe referee)
[ "${#lines[@]}" = 2 ] || { echo "the referee recipe shows ${#lines[@]} lines, not 2" >&2; exit 1; }
bash -o pipefail -c "${lines[0]//https:\/\/ftp.ripe.net/$mirror_url}"
cmp nro-delegated-stats "$stats_dir/nro-delegated-stats"
out=$(bash -o pipefail -c "${lines[1]}" 2> /dev/null)
options=(-4 --sanitize --assigned=nro-delegated-stats --full-feed --min-peers=2)
for rib in "${ribs[@]}"; do asdegree "${options[@]}" --links "$rib"; done > referee.links
want=$(asdegree --min-peers=2 referee.links)
plain=$(asdegree -4 --sanitize "${ribs[@]}")
[ "$out" = "$want" ] && [ -n "$out" ] && [ "$out" != "$plain" ] ||
  { printf 'README line: %s\ngave:\n%s\nthe map and reduce:\n%s\n' "${lines[1]}" "$out" "$want" >&2; exit 1; }
echo "ran: ${lines[0]}"
echo "ran: ${lines[1]}"
echo "ripencc|EU|asn|17x|1|20000101|assigned" >> nro-delegated-stats
fails "${lines[1]}" "a statistics line it cannot read"
grep -q "nro-delegated-stats:$(wc -l < nro-delegated-stats): the start is not an AS number: '17x'" failed.err
echo "the referee recipe runs as printed; a statistics file it cannot read gives no ranking"

# The top ten, year by year: RIBs of rrc00 and route-views2 on the first of
# three years, their records dated so, the graph growing; each year's rows
# of the series are those of asdegree over that year's dumps alone, the map
# and reduce give the same file, and a dump that fails gives no series.
need gnuplot gnuplot-nox
need parallel parallel
for y in 2024 2025 2026; do
  n=$(( (y - 2023) * 3000 ))
  t=$(date -u -d "$y-01-01" +%s)
  mkdir -p "archive/ris/rrc00/$y.01" "archive/rv/bgpdata/$y.01/RIBS"
  "$bin/bench/gen_routes" --records "$n" --seed 50 --ases 600 --time "$t" --mrt | gzip -c > "archive/ris/rrc00/$y.01/bview.${y}0101.0000.gz"
  "$bin/bench/gen_routes" --records "$((n + 1000))" --seed 50 --ases 600 --time "$t" --mrt |
    bzip2 -c > "archive/rv/bgpdata/$y.01/RIBS/rib.${y}0101.0000.bz2"
done
ln -sf "$src/plot" plot
bash -o pipefail -c "$(recipe series)"
[ "$(head -c 8 series.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "no figure of the series" >&2; exit 1; }
for y in 2024 2025 2026; do
  alone=$(asdegree -n 0 --format=csv --sanitize "archive/ris/rrc00/$y.01/bview.${y}0101.0000.gz" \
    "archive/rv/bgpdata/$y.01/RIBS/rib.${y}0101.0000.bz2")
  rows=$(head -n 1 series.csv | sed 's/^time,//'; grep "^$y," series.csv | sed "s/^$y,//")
  [ "$rows" = "$alone" ] && [ "$(wc -l <<< "$rows")" -gt 100 ] ||
    { echo "the series' rows of $y are not those of its dumps alone" >&2; exit 1; }
done
echo "ran: $(recipe series)"
mv series.csv series.one
bash -o pipefail -c "$(recipe series-machines)"
cmp series.csv series.one || { echo "the map and reduce give another series" >&2; exit 1; }
no_parts
echo "ran: $(recipe series-machines)"
bzip2 -dc archive/rv/bgpdata/2025.01/RIBS/rib.20250101.0000.bz2 > whole.rib
head -c 30000 whole.rib | bzip2 -c > archive/rv/bgpdata/2025.01/RIBS/rib.20250101.0000.bz2
fails "$(recipe series | head -n 2)" "a dump cut short in a series"
grep -q "rib.20250101.0000.bz2: cut short" failed.err
fails "$(recipe series-machines)" "a dump cut short in a mapped series"
no_parts
echo "the series recipes run as printed; a dump that fails gives no series"
