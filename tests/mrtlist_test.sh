#!/usr/bin/env bash
# mrtlist against a mirror of both archives on 127.0.0.1 (archive_mirror.sh):
# every option, each row's lines worked out by hand from the mirror's
# files; listings that fail, names that are no collectors, wrong options.
# Usage: mrtlist_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
source "$source/tests/need.sh"
source "$source/tests/archive_mirror.sh"
need python3 python3
tmp=$(mktemp -d)
mirror_pid=
trap '[ -z "$mirror_pid" ] || kill "$mirror_pid" 2> /dev/null || true; rm -rf "$tmp"' EXIT
make_archive "$tmp" "$build"
start_mirror "$tmp" "$source"
export MRTLIST_RIS_URL=$mirror_url/ris/ MRTLIST_ROUTEVIEWS_URL=$mirror_url/rv/
ris=$mirror_url/ris rv=$mirror_url/rv
passed=0

# row STATUS OUT ERR ARGS...: mrtlist ARGS gives standard output OUT and
# standard error ERR (each line by line, as given), and exit status STATUS.
row() {
  local status=$1 out=$2 err=$3
  shift 3
  set +e
  got=$("$build/mrtlist" "$@" 2> "$tmp/err")
  local s=$?
  set -e
  if [ "$s" != "$status" ] || [ "$got" != "$out" ] || [ "$(cat "$tmp/err")" != "$err" ]; then
    printf 'FAILED: mrtlist %s\nstatus %s, out:\n%s\nerr:\n%s\n' "$*" "$s" "$got" "$(cat "$tmp/err")" >&2
    echo "$passed passed, 1 failed"
    exit 1
  fi
  passed=$((passed + 1))
}

# The last RIB at or before the time: in the month before where the month
# has none by then (amsix, whose RIBs are off the hour); a collector with
# none in the 24 hours before is named; the retired one passed over; sorted
# by time, then collector.
row 0 "$rv/route-views.amsix/bgpdata/2026.11/RIBS/rib.20261130.2312.bz2
$rv/bgpdata/2026.12/RIBS/rib.20261201.0000.bz2
$ris/rrc00/2026.12/bview.20261201.0000.gz" \
  "mrtlist: rrc03: no RIB in the 24 hours before 2026-12-01T00:30" --ribs --at 2026-12-01T00:30
row 0 "$ris/rrc00/2026.12/bview.20261201.0800.gz
$ris/rrc03/2026.12/bview.20261201.0800.gz" "" --ribs --at=2026-12-01T08:00Z --project=ris
row 0 "$rv/route-views.amsix/bgpdata/2026.12/RIBS/rib.20261201.0112.bz2" "" \
  --ribs --at 1796169600 --collectors=route-views.amsix
row 0 "$ris/rrc00/2026.11/bview.20261130.1600.gz
$rv/bgpdata/2026.11/RIBS/rib.20261130.2200.bz2" "" \
  --ribs --at 2026-11-30T23:00 --collectors=rrc00,route-views2
row 1 "" "mrtlist: route-views.amsix: no RIB in the 24 hours before 2026-12-02T12:00
mrtlist: no dump matches" --ribs --at 2026-12-02T12:00 --collectors=route-views.amsix
row 1 "" "mrtlist: rrc01: no RIB in the 24 hours before 2026-12-01
mrtlist: no dump matches" --ribs --at 2026-12-01 --collectors=rrc01
# Updates whose interval meets the window: the one that began before it
# (00:00 on RIS, 5 minutes) included, the one that ends where it begins
# and the one that begins where it ends left out.
row 0 "$rv/bgpdata/2026.12/UPDATES/updates.20261201.0000.bz2
$ris/rrc00/2026.12/updates.20261201.0000.gz
$ris/rrc00/2026.12/updates.20261201.0005.gz" "" --updates --since 2026-12-01T00:03 --until 2026-12-01T00:10
row 0 "$rv/bgpdata/2026.11/UPDATES/updates.20261130.2345.bz2
$rv/bgpdata/2026.12/UPDATES/updates.20261201.0000.bz2" "" \
  --updates --since 2026-11-30T23:58 --until 2026-12-01T00:01 --project=routeviews
"$build/mrtlist" --updates --since 2026-11-30T23:58 --until 2026-12-01T00:01 --project=ris --null > "$tmp/null"
cmp -s "$tmp/null" <(printf '%s\0' "$ris/rrc00/2026.11/updates.20261130.2355.gz" \
  "$ris/rrc00/2026.12/updates.20261201.0000.gz") || { echo "FAILED: --null" >&2; exit 1; }
passed=$((passed + 1))
# Every collector: a RouteViews one is any folder of the root that holds
# bgpdata/, whatever its name; docs/, images/ and route-views3/ hold none.
collectors="rrc00 ris 2001.01 2026.12
rrc01 ris 2019.01 2019.01
rrc03 ris 2026.12 2026.12
route-views2 routeviews 2026.11 2026.12
crix.sjo routeviews 2026.11 2026.11
route-views.amsix routeviews 2026.11 2026.12"
row 0 "$collectors" "" --list-collectors
row 0 "rrc00 ris 2001.01 2026.12" "" --list-collectors --collectors rrc00 --routeviews-url "$mirror_url/nothing/"
row 0 "$rv/crix.sjo/bgpdata/2026.11/RIBS/rib.20261115.0000.bz2" "" --ribs --at 2026-11-15T01:00 --collectors=crix.sjo
# The roots as options, over the environment.
row 0 "route-views2 routeviews 2026.11 2026.12
crix.sjo routeviews 2026.11 2026.11
route-views.amsix routeviews 2026.11 2026.12" "" --list-collectors --project=routeviews \
  --ris-url "$mirror_url/nothing" --routeviews-url "$rv"
# A dump spans until the next of its collector: RIS's 2001 updates, 15
# minutes apart, cover a window that falls between two of them; the last
# spans as long as the gap before it; one that ends where the window begins
# is not listed.
row 0 "$ris/rrc00/2001.01/updates.20010131.2236.gz" "" --updates --since 2001-01-31T22:42 --until 2001-01-31T22:50
row 0 "$ris/rrc00/2001.01/updates.20010131.2251.gz" "" --updates --since 2001-01-31T23:05 --until 2001-01-31T23:10
row 1 "" "mrtlist: no dump matches" --updates --since 2001-01-31T23:06 --until 2001-01-31T23:10
row 0 "$ris/rrc00/2026.12/updates.20261201.0005.gz" "" --updates --since 2026-12-01T00:05 --until 2026-12-01T00:10 \
  --project=ris
# Listings as archives write them: links in single quotes after "./", or
# each shown many times, read alike; each listing fetched once; and as
# many at once as asked, or one by one, the same lines.
fetched=()
requests() { python3 -c "import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).read().decode())" "$mirror_url/_requests"; }
for fault in none quotes repeat:2000; do
  before=$(requests)
  row 0 "$collectors" "" --list-collectors --ris-url "$mirror_url/_fault/$fault/ris/" \
    --routeviews-url "$mirror_url/_fault/$fault/rv/"
  fetched+=($(($(requests) - before)))
done
[ "${fetched[0]}" = "${fetched[2]}" ] ||
  { echo "FAILED: links shown 2000 times: ${fetched[2]} requests, not ${fetched[0]}" >&2; exit 1; }
passed=$((passed + 1))
# Each listing once: no path of those runs was asked for twice.
for fault in none quotes repeat:2000; do
  most=$(python3 -c "import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).read().decode())" \
    "$mirror_url/_most?$fault")
  [ "$most" = 1 ] || { echo "FAILED: a listing fetched $most times ($fault)" >&2; exit 1; }
done
passed=$((passed + 1))
for n in 1 3 8; do
  "$build/mrtlist" --listings=$n --updates --since 2026-11-30T23:50 --until 2026-12-01T00:20 > "$tmp/at$n"
done
cmp -s "$tmp/at1" "$tmp/at3" && cmp -s "$tmp/at1" "$tmp/at8" && [ -s "$tmp/at1" ] ||
  { echo "FAILED: --listings changes the lines" >&2; exit 1; }
passed=$((passed + 1))
# Bounds: a listing larger than 64 MiB, to the byte; one that drips a byte
# at a time.
row 1 "" "mrtlist: $mirror_url/_fault/big:70000000/ris/: not a directory listing: larger than 64 MiB" \
  --list-collectors --project=ris --ris-url "$mirror_url/_fault/big:70000000/ris/"
page=$(python3 -c "import sys, urllib.request; print(len(urllib.request.urlopen(sys.argv[1]).read()))" \
  "$mirror_url/_fault/big:0/ris/")
edge=$(( (64 << 20) - page ))
"$build/mrtlist" --list-collectors --project=ris > "$tmp/ris-collectors"
row 0 "$(cat "$tmp/ris-collectors")" "" --list-collectors --project=ris --ris-url "$mirror_url/_fault/big:$edge/ris/"
row 1 "" "mrtlist: $mirror_url/_fault/big:$((edge + 1))/ris/: not a directory listing: larger than 64 MiB" \
  --list-collectors --project=ris --ris-url "$mirror_url/_fault/big:$((edge + 1))/ris/"
set +e
ASPATHS_MIN_RATE=1000 ASPATHS_MIN_RATE_SECONDS=1 timeout 60 "$build/mrtlist" --list-collectors --project=ris \
  --ris-url "$mirror_url/_fault/drip:0.2/ris/" > "$tmp/out" 2> "$tmp/err"
status=$?
set -e
[ "$status" = 1 ] && [ ! -s "$tmp/out" ] &&
  [[ "$(cat "$tmp/err")" =~ ^mrtlist:\ $mirror_url/_fault/drip:0\.2/ris/:\ the\ connection\ stalled:\ below\ 1000\ bytes/s\ for\ 1\ s,\ at\ byte\ [0-9]+$ ]] ||
  { echo "FAILED: a dripping listing: status $status, $(cat "$tmp/err")" >&2; exit 1; }
passed=$((passed + 1))
# A server that takes the request and never answers: a stall at byte 0.
set +e
ASPATHS_STALL_SECONDS=1 timeout 60 "$build/mrtlist" --list-collectors --project=ris \
  --ris-url "$mirror_url/_fault/silent/ris/" > "$tmp/out" 2> "$tmp/err"
status=$?
set -e
[ "$status" = 1 ] && [ "$(cat "$tmp/err")" = "mrtlist: $mirror_url/_fault/silent/ris/: the connection stalled: no byte for 1 s, at byte 0" ] ||
  { echo "FAILED: a silent server: status $status, $(cat "$tmp/err")" >&2; exit 1; }
passed=$((passed + 1))
# --every: the RIBs each step finds, from --since to --until both
# included; a dump two steps find (route-views2's of 00:00, at 00:00 and
# 08:00) listed once, with the first; each step that finds none for a
# collector said, as --at says it; rrc03 passed over quietly before its
# archive begins, and rrc01, retired, at every step.
every="2026-11-30T16:00:00Z	$ris/rrc00/2026.11/bview.20261130.1600.gz
2026-12-01T00:00:00Z	$rv/route-views.amsix/bgpdata/2026.11/RIBS/rib.20261130.2312.bz2
2026-12-01T00:00:00Z	$rv/bgpdata/2026.12/RIBS/rib.20261201.0000.bz2
2026-12-01T00:00:00Z	$ris/rrc00/2026.12/bview.20261201.0000.gz
2026-12-01T08:00:00Z	$rv/route-views.amsix/bgpdata/2026.12/RIBS/rib.20261201.0112.bz2
2026-12-01T08:00:00Z	$ris/rrc00/2026.12/bview.20261201.0800.gz
2026-12-01T08:00:00Z	$ris/rrc03/2026.12/bview.20261201.0800.gz"
every_err="mrtlist: rrc03: no RIB in the 24 hours before 2026-12-01T00:00:00Z
mrtlist: route-views2: no RIB in the 24 hours before 2026-11-30T16:00:00Z
mrtlist: crix.sjo: no RIB in the 24 hours before 2026-11-30T16:00:00Z
mrtlist: route-views.amsix: no RIB in the 24 hours before 2026-11-30T16:00:00Z"
row 0 "$every" "$every_err" --ribs --every=8h --since 2026-11-30T16:00 --until 2026-12-01T08:00 --format=tsv
row 0 "$(cut -f2 <<< "$every")" "$every_err" --ribs --every 8h --since 2026-11-30T16:00 --until 1796112000
# Steps of the calendar: a month on from 2026-11-01 is 2026-12-01, the
# last step at --until itself; a step past every dump is said, and only a
# run in which no step finds one fails. Each listing fetched once.
row 0 "2026-12-01T00:00:00Z	$mirror_url/_fault/repeat:3/ris/rrc00/2026.12/bview.20261201.0000.gz" \
  "mrtlist: rrc00: no RIB in the 24 hours before 2026-11-01T00:00:00Z" \
  --ribs --every=1mo --since 2026-11-01 --until 2026-12-01 --collectors=rrc00 --format=tsv \
  --ris-url "$mirror_url/_fault/repeat:3/ris/"
most=$(python3 -c "import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).read().decode())" \
  "$mirror_url/_most?repeat:3")
[ "$most" = 1 ] || { echo "FAILED: a listing fetched $most times under --every" >&2; exit 1; }
passed=$((passed + 1))
row 0 "2026-12-01T00:00:00Z	$ris/rrc00/2026.12/bview.20261201.0000.gz" "" --ribs --every=1y --since 2026-12-01 \
  --until 2026-12-01 --collectors=rrc00 --format=tsv
row 1 "" "mrtlist: rrc03: no RIB in the 24 hours before 2026-11-01T00:00:00Z
mrtlist: rrc03: no RIB in the 24 hours before 2026-12-01T00:00:00Z
mrtlist: no dump matches" --ribs --every=1mo --since 2026-11-01 --until 2026-12-01T07:00 --collectors=rrc03
row 0 "2026-12-01T00:30:00Z	$rv/bgpdata/2026.12/RIBS/rib.20261201.0000.bz2" "" --ribs --at 2026-12-01T00:30 \
  --collectors=route-views2 --format=tsv
# Failures.
row 1 "" "mrtlist: $mirror_url/nothing/: HTTP status 404" --list-collectors --ris-url "$mirror_url/nothing"
row 1 "" "mrtlist: $mirror_url/_fault/500/ris/: HTTP status 500" --ribs --at 2026-12-01 \
  --ris-url "$mirror_url/_fault/500/ris/"
row 1 "" "mrtlist: $mirror_url/ris/docs/README/: not a directory listing: no link in it" --list-collectors --project=ris \
  --ris-url "$mirror_url/ris/docs/README"
row 1 "" "mrtlist: $mirror_url/_fault/html/ris/: not a directory listing: no link in it" --list-collectors \
  --project=ris --ris-url "$mirror_url/_fault/html/ris/"
row 1 "" "mrtlist: rrc09: no such collector in the archives' listings" --ribs --at 2026-12-01 --collectors=rrc09
usage=$'\nTry \'mrtlist --help\' for more information.'
row 2 "" "mrtlist: --ribs needs --at=TIME, or --every=STEP with --since and --until$usage" --ribs
row 2 "" "mrtlist: --every needs --since=TIME and --until=TIME$usage" --ribs --every=1d --since 2026-12-01
row 2 "" "mrtlist: options '--at' and '--every' cannot be given together: give the steps' first and last time as --since and --until$usage" \
  --ribs --every=1d --at 2026-12-01
row 2 "" "mrtlist: --every goes with --ribs$usage" --updates --every=1d --since 2026-12-01 --until 2026-12-02
row 2 "" "mrtlist: invalid step: '1m' (a count and h, d, w, mo or y: 8h, 1d, 1mo)$usage" --ribs --every=1m \
  --since 2026-12-01 --until 2026-12-02
row 2 "" "mrtlist: no step: --since is after --until$usage" --ribs --every=1d --since 2026-12-02 --until 2026-12-01
row 2 "" "mrtlist: more than 100000 steps from --since to --until: give a longer step$usage" --ribs --every=1h \
  --since 2000-01-01 --until 2026-12-01
row 2 "" "mrtlist: --format=tsv goes with --ribs$usage" --updates --since 2026-12-01 --until 2026-12-02 --format=tsv
row 2 "" "mrtlist: invalid format: 'csv' (urls or tsv)$usage" --ribs --at 2026-12-01 --format=csv
row 2 "" "mrtlist: --since and --until go with --updates, or with --ribs --every$usage" --ribs --at 2026-12-01 \
  --since 2026-12-01
row 2 "" "mrtlist: give one of --ribs, --updates and --list-collectors$usage" --at 2026-12-01
row 2 "" "mrtlist: --updates needs --since=TIME and --until=TIME$usage" --updates --since 2026-12-01
row 2 "" "mrtlist: invalid time: '2026-13-01' (Unix seconds, or UTC as 2026-12-01, 2026-12-01T06:00 or 2026-12-01T06:00:00)$usage" \
  --ribs --at 2026-13-01
row 2 "" "mrtlist: invalid collector name: '../x' (rrcNN, route-views2, or the folder of a RouteViews collector)$usage" \
  --list-collectors --collectors=../x
row 2 "" "mrtlist: invalid number of listings: '0' (1 to 64)$usage" --list-collectors --listings=0
row 2 "" "mrtlist: invalid project: 'pch' (ris or routeviews)$usage" --list-collectors --project=pch
row 2 "" "mrtlist: not an http:// or https:// URL: 'ftp://x/'$usage" --list-collectors --ris-url ftp://x/
"$build/mrtlist" --help | grep -q -- --list-collectors > /dev/null && passed=$((passed + 1))
[ "$("$build/mrtlist" --version)" = "$("$build/aspaths" --version | sed 's/^aspaths/mrtlist/')" ] && passed=$((passed + 1))
echo "$passed passed, 0 failed"
