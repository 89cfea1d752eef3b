#!/usr/bin/env bash
# What each method option of a ranking costs beside the plain run, counted
# in instructions (callgrind, asdegree -j 1) and in peak memory (the
# default threads), on two raw RIBs: the benchmark RIB (gen_routes --mrt,
# 4 million routes of 40 full-feed peers) and one of another shape and seed
# (5 million routes, 200,000 ASes, seed 7). Prints a table per RIB:
# options, instructions, x plain, instructions a route ranked, peak MiB,
# x plain. The options: each method option alone, their combinations (the
# referee's among them), and the same beside a selection of sessions
# (--peer-as of two peers, --peer-ip of one), whose rows compare with the
# selection alone, a route kept at a time. Instructions repeat run after
# run, whatever else the machine does; memory is one run's.
#
# Usage: bench/methods.sh [--bin DIR] [--records N]
#        (DIR holds asdegree and aspaths, default a Release build of this
#        tree; N the routes of the benchmark RIB, the other RIB 5/4 as many)
set -euo pipefail
source "$(dirname "$0")/common.sh"
records=4000000
bin=
bench_options "bench/methods.sh [--bin DIR] [--records N]" "$@"
command -v valgrind > /dev/null || { echo "valgrind is not installed (Debian package valgrind)" >&2; exit 2; }
build_release asdegree aspaths gen_routes
[ -n "$bin" ] || bin=$build
other=$((records / 4 * 5))
ribs=("$data/rib-$records.mrt" "$data/rib-$other-200000-7.mrt")
[ -s "${ribs[0]}" ] || "$build/bench/gen_routes" --records "$records" --mrt > "${ribs[0]}"
[ -s "${ribs[1]}" ] || "$build/bench/gen_routes" --records "$other" --ases 200000 --seed 7 --mrt > "${ribs[1]}"
# A statistics file that gives out every ASN the generator draws: each is
# looked up, and none cut.
stats=$data/delegated-bench-extended
printf '%s\n' "2|bench|20261201|2|19830101|20261201|+0000" "bench|*|asn|*|2|summary" \
  "bench|ZZ|asn|1|64495|20000101|assigned|a" "bench|ZZ|asn|131072|4199868928|20000101|allocated|b" > "$stats"
# The options, each list a table of its own: plain first, what the rest are
# compared with. SELECT stands for the selection of sessions.
plain=("" "--sanitize" "--sanitize --assigned=$stats" "--transit" "--full-feed" "--min-peers=2" "--min-peers=5"
       "--transit --sanitize" "--transit --full-feed" "--full-feed --sanitize" "--min-peers=2 --sanitize"
       "--full-feed --min-peers=2" "--full-feed --min-peers=2 --sanitize"
       "-4 --sanitize --assigned=$stats --full-feed --min-peers=2")
selected=("SELECT" "SELECT --sanitize" "SELECT --transit" "SELECT --full-feed" "SELECT --min-peers=2"
          "SELECT --full-feed --min-peers=2 --sanitize")

# instructions OPTIONS RIB: what asdegree -j 1 OPTIONS RIB executes.
instructions() {
  local out
  out=$(mktemp)
  # shellcheck disable=SC2086
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin/asdegree" -j 1 $1 "$2" 2> "$out" > /dev/null
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out"
  rm -f "$out"
}

# commas N: N with a comma between each three digits.
commas() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<< "$1"; }

# peak OPTIONS RIB: the most memory asdegree OPTIONS RIB holds, in KiB.
peak() {
  # shellcheck disable=SC2086
  { /usr/bin/time -f '%M' "$bin/asdegree" $1 "$2" > /dev/null; } 2>&1 | tail -n 1
}

# routes OPTIONS RIB: how many routes asdegree OPTIONS ranks of RIB.
routes() {
  # shellcheck disable=SC2086
  "$bin/asdegree" --stats $1 "$2" 2>&1 > /dev/null | sed -n 's/.* \([0-9]*\) routes ranked.*/\1/p'
}

# table RIB OPTIONS...: a row for each of OPTIONS, the first the base.
table() {
  local rib=$1 o ir kib n shown base_ir= base_kib= base_n=
  shift
  printf '| %-62s | %15s | %7s | %9s | %9s | %7s |\n' options instructions "x base" "a route" "peak MiB" "x base"
  printf '| %-62s | %15s | %7s | %9s | %9s | %7s |\n' --- ---: ---: ---: ---: ---:
  for o in "$@"; do
    o=${o//SELECT/$select}
    ir=$(instructions "$o" "$rib")
    kib=$(peak "$o" "$rib")
    n=$(routes "$o" "$rib")
    [ -n "$base_ir" ] || { base_ir=$ir; base_kib=$kib; base_n=$n; }
    shown=${o//$stats/FILE}
    printf '| %-62s | %15s | %7s | %9s | %9s | %7s |\n' "${shown:-(none)}" "$(commas "$ir")" \
      "$(awk -v a="$ir" -v b="$base_ir" 'BEGIN {printf "%.2f", a / b}')" \
      "$(awk -v a="$ir" -v n="$n" 'BEGIN {printf "%.0f", (n > 0 ? a / n : 0)}')" \
      "$(awk -v k="$kib" 'BEGIN {printf "%.1f", k / 1024}')" \
      "$(awk -v a="$kib" -v b="$base_kib" 'BEGIN {printf "%.2f", a / b}')"
  done
}

for rib in "${ribs[@]}"; do
  # Two peers of the RIB, and the address of a third, for the selections.
  mapfile -t peers < <("$bin/aspaths" --peers "$rib" | awk -F'\t' 'NR > 1 && NR <= 4 { print $1 "\t" $2 }')
  select="--peer-as=${peers[0]%%$'\t'*},${peers[1]%%$'\t'*}"
  echo "$(basename "$rib")"
  table "$rib" "${plain[@]}"
  echo
  echo "$(basename "$rib"), sessions selected ($select)"
  table "$rib" "${selected[@]}"
  echo
  echo "$(basename "$rib"), one session selected (--peer-ip=${peers[2]#*$'\t'})"
  select="--peer-ip=${peers[2]#*$'\t'}"
  table "$rib" "${selected[@]}"
  echo
done
