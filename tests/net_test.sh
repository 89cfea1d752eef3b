#!/usr/bin/env bash
# URLs as operands, against a mirror of the test's own on 127.0.0.1
# (http_mirror.py), stopped by its pid: a URL gives the lines of the file
# it serves, also when its connection drops at several points and is
# resumed; asdegree ranks many URLs the same for any number of downloads
# at once; and every fault of a server gives a message naming the URL,
# status 1 and no ranking.
# Usage: net_test.sh BUILD_DIR SOURCE_DIR [FAULTS [SANITIZED]]   (FAULTS 1: a
# build with the failures made on purpose, whose rows then run too;
# SANITIZED 1: a build whose memory figures mean nothing, not checked)
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
source "$source/tests/need.sh"
need python3 python3
tmp=$(mktemp -d)
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2> /dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
passed=0
fail() { echo "FAILED: $*" >&2; echo "$passed passed, 1 failed"; exit 1; }

mkdir "$tmp/mirror"
"$build/bench/gen_routes" --records 40000 --seed 11 --mrt | gzip -c > "$tmp/mirror/rib.gz"
"$build/bench/gen_routes" --records 40000 --seed 12 --mrt | bzip2 -c > "$tmp/mirror/rib.bz2"
"$build/bench/gen_routes" --records 3000 --seed 13 > "$tmp/mirror/routes.txt"
python3 "$source/tests/http_mirror.py" "$tmp/mirror" "$tmp/port" &
server=$!
for _ in $(seq 100); do [ -s "$tmp/port" ] && break; sleep 0.1; done
[ -s "$tmp/port" ] || fail "the mirror did not start"
url=http://127.0.0.1:$(cat "$tmp/port")
export ASPATHS_STALL_SECONDS=1 ASPATHS_RETRY_PAUSE=0.05
gz=$(stat -c %s "$tmp/mirror/rib.gz") bz=$(stat -c %s "$tmp/mirror/rib.bz2")

# The lines of a URL are those of its file: whole, and resumed after drops
# at several points (in a bzip2 block and across blocks, on one thread and
# on every core).
same() { # same NAME FILE URL ARGS...
  local name=$1 file=$2 link=$3
  shift 3
  cmp -s <("$build/aspaths" "$@" "$file") <("$build/aspaths" "$@" "$link") || fail "aspaths: $name"
  passed=$((passed + 1))
}
same "gzip whole" "$tmp/mirror/rib.gz" "$url/rib.gz"
same "bzip2 whole" "$tmp/mirror/rib.bz2" "$url/rib.bz2"
same "text whole" "$tmp/mirror/routes.txt" "$url/routes.txt"
same "gzip dropped thrice" "$tmp/mirror/rib.gz" "$url/_fault/drop:1000,$((gz / 2)),$((gz - 10))/rib.gz"
same "bzip2 dropped thrice, one thread" "$tmp/mirror/rib.bz2" \
  "$url/_fault/drop:7,$((bz / 3)),$((bz - 1))/rib.bz2" -j 1
same "bzip2 dropped thrice, every core" "$tmp/mirror/rib.bz2" \
  "$url/_fault/drop:7,$((bz / 3)),$((bz - 1))/rib.bz2" -j 2
same "text dropped" "$tmp/mirror/routes.txt" "$url/_fault/drop:5000,9000/routes.txt"
same "selection" "$tmp/mirror/rib.gz" "$url/_fault/drop:3000/rib.gz" -6 --sanitize

# asdegree over several URLs, any number at once, from operands or a list:
# the ranking of the files; --stats in operand order.
files=("$tmp/mirror/rib.gz" "$tmp/mirror/rib.bz2" "$tmp/mirror/routes.txt")
links=("$url/_fault/rate:400000/rib.gz" "$url/_fault/drop:9000/rib.bz2" "$url/routes.txt")
want=$("$build/asdegree" -n 0 "${files[@]}")
for n in 1 2 4; do
  [ "$("$build/asdegree" -n 0 --downloads="$n" "${links[@]}")" = "$want" ] || fail "asdegree --downloads=$n"
  passed=$((passed + 1))
done
printf '%s\0' "${links[@]}" > "$tmp/list"
[ "$("$build/asdegree" -n 0 --files0-from="$tmp/list")" = "$want" ] || fail "asdegree --files0-from"
passed=$((passed + 1))
stats=$("$build/asdegree" --stats -q "${links[@]}" 2>&1 > /dev/null | cut -d: -f1-4)
[ "$stats" = "$(printf 'asdegree: %s: mrt\nasdegree: %s: mrt\nasdegree: %s: records\n' \
  "${links[0]}" "${links[1]}" "${links[2]}" | cut -d: -f1-4)" ] || fail "--stats in operand order: $stats"
passed=$((passed + 1))

# Downloads ahead of their turn hold 8 MB each in memory, the rest in a
# temporary file under TMPDIR: four dumps of 116 MB, the first read slowly
# so that the others run far ahead, rank as the files do in well under the
# 256 MiB the manual promises (all of them held in memory took 350 MB).
# The file is unlinked when made: a run ended by SIGTERM while one is in
# use leaves nothing in TMPDIR.
"$build/bench/gen_routes" --records 2000000 --seed 14 --mrt > "$tmp/mirror/big0.mrt"
for i in 1 2 3; do ln "$tmp/mirror/big0.mrt" "$tmp/mirror/big$i.mrt"; done
big=("$url/_fault/rate:40000000/big0.mrt" "$url/big1.mrt" "$url/big2.mrt" "$url/big3.mrt")
mkdir "$tmp/scratch"
peak() { # peak FILE COMMAND...: COMMAND's output into FILE; prints its peak memory in KiB
  python3 -c 'import resource, subprocess, sys
with open(sys.argv[1], "wb") as out:
    status = subprocess.run(sys.argv[2:], stdout=out).returncode
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss if status == 0 else -1)' "$@"
}
# (Four big downloads at once from one mirror, which reads each file whole
# before its first byte, on a machine busy with other tests: a second
# without a byte is no stall here.)
kib=$(ASPATHS_STALL_SECONDS=30 TMPDIR=$tmp/scratch peak "$tmp/out" "$build/asdegree" -q --downloads=4 "${big[@]}")
[ "$(cat "$tmp/out")" = "$("$build/asdegree" "$tmp/mirror"/big?.mrt)" ] || fail "downloads ahead: another ranking"
[ "$kib" -gt 0 ] && { [ "${4:-0}" = 1 ] || [ "$kib" -lt $((256 * 1024)) ]; } ||
  fail "downloads ahead held $kib KiB at their peak"
passed=$((passed + 1))
ASPATHS_STALL_SECONDS=30 TMPDIR=$tmp/scratch "$build/asdegree" -q --downloads=4 "$url/_fault/rate:2000000/big0.mrt" \
  "${big[@]:1}" > /dev/null &
run=$!
spilled=
for _ in $(seq 200); do
  if ls -l /proc/$run/fd 2> /dev/null | grep -q "$tmp/scratch/asdegree.* (deleted)"; then spilled=1; break; fi
  sleep 0.05
done
[ -z "$(ls -A "$tmp/scratch")" ] || fail "a temporary file in TMPDIR under its name"
kill -TERM "$run"
status=0
wait "$run" || status=$?
[ -n "$spilled" ] && [ "$status" = 143 ] && [ -z "$(ls -A "$tmp/scratch")" ] ||
  fail "downloads ahead ended by SIGTERM: spilled '$spilled', status $status, left $(ls -A "$tmp/scratch")"
passed=$((passed + 1))

# The progress line of a download, on a terminal: bytes so far, of the total
# the server gave, and the rate.
if command -v script > /dev/null; then
  slow="$url/_fault/rate:$((gz / 3))/rib.gz"
  shown=$(script -qec "'$build/asdegree' -j 1 '$slow'" /dev/null)
  [[ "$shown" == *"asdegree: $slow: "*" of $(awk -v n="$gz" 'BEGIN {printf "%.1f", n / 1e6}') MB ("*"MB/s"* ]] ||
    fail "the progress line of a download: $shown"
  passed=$((passed + 1))
fi

# Every fault: its message, naming the URL, status 1, no ranking. aspaths
# writes the routes before the fault, and no more.
while IFS='|' read -r path message; do
  [ -n "$path" ] || continue
  set +e
  err=$("$build/asdegree" "$url/$path" 2>&1 > "$tmp/out")
  status=$?
  set -e
  [ "$status" = 1 ] || fail "$path: status $status"
  [ ! -s "$tmp/out" ] || fail "$path: a ranking"
  [[ "$err" =~ ^asdegree:\ $url/${path//./\\.}:\ $message$ ]] || fail "$path: '$err'"
  "$build/aspaths" "$url/$path?aspaths" > "$tmp/some" 2> /dev/null && fail "$path: aspaths status 0"
  whole=$tmp/mirror/${path##*/}
  cmp -s "$tmp/some" <("$build/aspaths" "$whole" | head -c "$(stat -c %s "$tmp/some")") ||
    fail "$path: aspaths wrote what the file does not hold"
  passed=$((passed + 1))
done << EOF
_fault/404/rib.gz|HTTP status 404
_fault/500/rib.bz2|HTTP status 500
_fault/cut:20000/rib.gz|the connection dropped at byte 20000 \(.*\), and 3 tries to resume it failed
_fault/drop:100,200,300,400/rib.bz2|the connection dropped at byte 400 \(.*\), and 3 tries to resume it failed
_fault/norange:5000/rib.gz|the server would not resume the download at byte 5000: status 200 where a range was asked
_fault/changed:5000/rib.gz|the server would not resume the download at byte 5000: status 200 where a range was asked
_fault/grown:5000/rib.gz|the server would not resume the download at byte 5000: the file is $((gz + 4)) bytes long now, $gz before
_fault/badrange:5000/rib.gz|the server would not resume the download at byte 5000: it answered with the range 'bytes 0-$((gz - 1))/$gz'
_fault/ftp/rib.gz|redirected to a scheme other than http or https \(.*\)
_fault/stall:3000/rib.gz|the connection stalled: no byte for 1 s, at byte 3000, and 3 tries to resume it failed
_fault/silent/rib.gz|the connection stalled: no byte for 1 s, at byte 0, and 3 tries to resume it failed
_fault/replaced:5000/rib.gz|the server would not resume the download at byte 5000: status 200 where a range was asked
_fault/html/rib.gz|named as gzip, but holds an HTML page
_fault/html/routes.txt|not route data: it looks like an HTML page
nothing/rib.gz|HTTP status 404
EOF
# slow FAULT REST: asdegree on rib.gz served with FAULT, at a bound of 1000
# bytes/s over a second, fails with no report, its message "URL: the
# connection stalled: below 1000 bytes/s for 1 s, at byte " and then what
# the regular expression REST matches; a pair of numbers it captures must be
# equal.
slow() {
  local fault=$1 rest=$2 err status
  set +e
  err=$(ASPATHS_MIN_RATE=1000 ASPATHS_MIN_RATE_SECONDS=1 timeout 120 "$build/asdegree" "$url/_fault/$fault/rib.gz" 2>&1 > "$tmp/out")
  status=$?
  set -e
  [ "$status" = 1 ] && [ ! -s "$tmp/out" ] &&
    [[ "$err" =~ ^asdegree:\ $url/_fault/$fault/rib\.gz:\ the\ connection\ stalled:\ below\ 1000\ bytes/s\ for\ 1\ s,\ at\ byte\ $rest$ ]] &&
    [ "${BASH_REMATCH[1]:-}" = "${BASH_REMATCH[2]:-}" ] ||
    fail "$fault: $status '$err'"
  passed=$((passed + 1))
}
# A transfer too slow for too long is a stall too, retried as one.
slow drip:0.2 '[0-9]+, and 3 tries to resume it failed'
# One that brings its first bytes fast, then drips, stalls all the same:
# the rate is measured over each window, not since the start.
[ "$gz" -gt 100000 ] || fail "rib.gz is too small for fastdrip:100000"
slow fastdrip:100000 '1[0-9]{5}, and 3 tries to resume it failed'
# A stall that a server will not resume says both.
slow dripnorange:0.2 '([0-9]+), and the server would not resume the download at byte ([0-9]+): status 200 where a range was asked'
# A bad setting of the environment is a usage error, before any download.
for setting in ASPATHS_MIN_RATE=abc ASPATHS_MIN_RATE_SECONDS=0; do
  set +e
  err=$(env "$setting" "$build/asdegree" "$url/rib.gz" 2>&1 > "$tmp/out")
  status=$?
  set -e
  [ "$status" = 2 ] && [ ! -s "$tmp/out" ] && [[ "$err" == "asdegree: invalid ${setting%%=*}: '${setting#*=}' "* ]] ||
    fail "a bad $setting: $status '$err'"
  passed=$((passed + 1))
done
# A name is held to the path of its URL, not its query.
set +e
err=$("$build/asdegree" "$url/_fault/html/rib.gz?token=x" 2>&1 > "$tmp/out")
status=$?
set -e
[ "$status" = 1 ] && [ "$err" = "asdegree: $url/_fault/html/rib.gz?token=x: named as gzip, but holds an HTML page" ] ||
  fail "a URL's query: $status '$err'"
passed=$((passed + 1))

# TLS spoken to a server that has none: a TLS failure, not a ranking.
set +e
err=$("$build/asdegree" "https://127.0.0.1:$(cat "$tmp/port")/rib.gz" 2>&1 > "$tmp/out")
status=$?
set -e
[ "$status" = 1 ] && [ ! -s "$tmp/out" ] && [[ "$err" == *": TLS failed: "* ]] || fail "TLS: $status '$err'"
passed=$((passed + 1))

# A mirror with a certificate of its own: refused as a TLS failure, and read
# once CURL_CA_BUNDLE (or SSL_CERT_FILE) names the certificate.
if command -v openssl > /dev/null || [ "${CI:-}" = true ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/key.pem" -out "$tmp/cert.pem" -days 2 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2> /dev/null
  python3 "$source/tests/http_mirror.py" "$tmp/mirror" "$tmp/tlsport" "$tmp/cert.pem" "$tmp/key.pem" &
  tls=$!
  for _ in $(seq 100); do [ -s "$tmp/tlsport" ] && break; sleep 0.1; done
  secure=https://127.0.0.1:$(cat "$tmp/tlsport")
  set +e
  err=$(CURL_CA_BUNDLE= SSL_CERT_FILE= "$build/asdegree" "$secure/rib.gz" 2>&1 > "$tmp/out")
  status=$?
  set -e
  [ "$status" = 1 ] && [ ! -s "$tmp/out" ] && [[ "$err" == "asdegree: $secure/rib.gz: TLS failed: "* ]] ||
    { kill "$tls"; fail "a certificate of its own, unknown: $status '$err'"; }
  for variable in CURL_CA_BUNDLE SSL_CERT_FILE; do
    out=$(env -u CURL_CA_BUNDLE -u SSL_CERT_FILE "$variable=$tmp/cert.pem" "$build/asdegree" -n 0 "$secure/rib.gz") ||
      { status=$?; kill "$tls"; fail "$variable: status $status"; }
    [ "$out" = "$("$build/asdegree" -n 0 "$tmp/mirror/rib.gz")" ] || { kill "$tls"; fail "$variable: another ranking"; }
    passed=$((passed + 2))
  done
  kill "$tls"
fi

# libcurl is loaded only where a URL is read: not by a run over a file.
if [ "$(uname)" = Linux ]; then
  LD_DEBUG=libs "$build/asdegree" "$tmp/mirror/routes.txt" 2> "$tmp/libs" > /dev/null
  ! grep -q "libcurl" "$tmp/libs" || fail "libcurl loaded with no URL to read"
  LD_DEBUG=libs "$build/asdegree" "$url/routes.txt" 2> "$tmp/libs" > /dev/null
  grep "libcurl" "$tmp/libs" > /dev/null || fail "libcurl not loaded for a URL"
  passed=$((passed + 1))
fi

# Memory that runs out on the downloading thread, where the build can make
# it: said as such, status 1, no ranking, no hang.
if [ "${3:-0}" = 1 ]; then
  # Between tries, and inside libcurl's callback for the body, where what
  # is thrown must not go through libcurl.
  # libcurl that cannot be loaded: the URL's failure, said as such.
  set +e
  err=$(ASPATHS_FAULT=curl:load timeout 60 "$build/asdegree" "$url/rib.gz" 2>&1 > "$tmp/out")
  status=$?
  set -e
  [ "$status" = 1 ] && [ ! -s "$tmp/out" ] &&
    [ "$err" = "asdegree: $url/rib.gz: cannot load libcurl, which reading a URL needs: libcurl.so.4: made to fail on purpose" ] ||
    fail "libcurl that cannot be loaded: $status '$err'"
  passed=$((passed + 1))
  # Any other exception that ends the downloading thread, between tries
  # or once the last try is done, is the download's failure: never an end.
  for fault in download:error:1 download:error:2 download:end; do
    set +e
    err=$(ASPATHS_FAULT=$fault timeout 60 "$build/asdegree" "$url/_fault/drop:5000/rib.gz?$fault" 2>&1 > "$tmp/out")
    status=$?
    set -e
    [ "$status" = 1 ] && [ ! -s "$tmp/out" ] &&
      [ "$err" = "asdegree: $url/_fault/drop:5000/rib.gz?$fault: the download failed: made to fail on purpose" ] ||
      fail "an exception on the downloading thread, $fault: $status '$err'"
    passed=$((passed + 1))
  done
  # A disk that fills under a download ahead: its failure, said as such.
  set +e
  err=$(ASPATHS_FAULT=temp:full ASPATHS_STALL_SECONDS=30 TMPDIR=$tmp/scratch timeout 60 "$build/asdegree" "${big[@]:0:2}" \
    2>&1 > "$tmp/out")
  status=$?
  set -e
  [ "$status" = 1 ] && [ ! -s "$tmp/out" ] &&
    [ "$err" = "asdegree: ${big[1]}: temporary file in $tmp/scratch: No space left on device" ] ||
    fail "a full disk under a download ahead: $status '$err'"
  passed=$((passed + 1))
  for fault in download:memory:1 download:memory:2 body:memory:1 body:memory:5; do
    set +e
    err=$(ASPATHS_FAULT=$fault timeout 60 "$build/asdegree" "$url/_fault/drop:5000/rib.gz" 2>&1 > "$tmp/out")
    status=$?
    set -e
    [ "$status" = 1 ] && [ ! -s "$tmp/out" ] && [ "$err" = "asdegree: $url/_fault/drop:5000/rib.gz: out of memory" ] ||
      fail "memory on the downloading thread, $fault: $status '$err'"
    passed=$((passed + 1))
  done
fi
echo "$passed passed, 0 failed"
