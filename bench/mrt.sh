#!/usr/bin/env bash
# Measures aspaths on the benchmark corpus written as an MRT TABLE_DUMP_V2
# RIB, raw, gzip'd and bzip2'd, beside what it competes with: bgpdump -m
# for the raw dump, zcat and igzip -dc for gzip, bzip2 -dc for bzip2; and
# the whole way from the dump to the top ten, through bgpdump and direct;
# and what choosing IPv4 routes and sanitizing their paths costs.
# Commands are interleaved; prints medians, ratios and peak memory.
#
# Usage: bench/mrt.sh [--records N] [--runs R]   (default 4000000 records, 5 runs)
set -euo pipefail
records=4000000
runs=5

source "$(dirname "$0")/common.sh"
bench_options "bench/mrt.sh [--records N] [--runs R]" "$@"
build_release aspaths asdegree gen_routes
bin=$build
rib=$data/rib-$records.mrt
if [ ! -s "$rib" ]; then
  echo "making the MRT corpus: $records routes" >&2
  "$bin/bench/gen_routes" --records "$records" --mrt > "$rib.part" && mv "$rib.part" "$rib"
fi
[ -s "$rib.gz" ] || gzip -c "$rib" > "$rib.gz"
[ -s "$rib.bz2" ] || bzip2 -c "$rib" > "$rib.bz2"

# The converter route and the direct one give the same lines and report.
via() { bgpdump -q -m "$1" | "$bin/aspaths"; }
[ "$("$bin/aspaths" "$rib" | cksum)" = "$(via "$rib" | cksum)" ] ||
  { echo "aspaths differs from the bgpdump route" >&2; exit 1; }
for f in "$rib.gz" "$rib.bz2"; do
  [ "$("$bin/aspaths" "$f" | cksum)" = "$("$bin/aspaths" "$rib" | cksum)" ] ||
    { echo "aspaths on $f differs from the raw dump" >&2; exit 1; }
done

names=(floor aspaths aspaths_j1 bgpdump zcat igzip aspaths_gz aspaths_gz_j1 aspaths_gz_select bzip2 lbzip2_pipe aspaths_bz2
       aspaths_bz2_j1 top_via_bgpdump top_direct top_gz top_gz_j1 top_bz2 top_bz2_j1 top_raw top_raw_j1)
declare -A cmd=(
  [floor]="cat '$rib' > /dev/null"
  [aspaths]="'$bin/aspaths' < '$rib' > /dev/null"
  [aspaths_j1]="'$bin/aspaths' -j 1 < '$rib' > /dev/null"
  [bgpdump]="bgpdump -q -m '$rib' > /dev/null"
  [zcat]="zcat '$rib.gz' > /dev/null"
  [igzip]="igzip -dc '$rib.gz' > /dev/null"
  [aspaths_gz]="'$bin/aspaths' < '$rib.gz' > /dev/null"
  [aspaths_gz_j1]="'$bin/aspaths' -j 1 < '$rib.gz' > /dev/null"
  [aspaths_gz_select]="'$bin/aspaths' -4 --sanitize < '$rib.gz' > /dev/null"
  [bzip2]="bzip2 -dc '$rib.bz2' > /dev/null"
  [aspaths_bz2]="'$bin/aspaths' < '$rib.bz2' > /dev/null"
  [aspaths_bz2_j1]="'$bin/aspaths' -j 1 < '$rib.bz2' > /dev/null"
  [lbzip2_pipe]="lbzip2 -n 2 -dc '$rib.bz2' | '$bin/aspaths' | '$bin/asdegree' > /dev/null"
  [top_via_bgpdump]="bgpdump -q -m '$rib.gz' | '$bin/aspaths' | '$bin/asdegree' > /dev/null"
  [top_direct]="'$bin/aspaths' '$rib.gz' | '$bin/asdegree' > /dev/null"
  [top_gz]="'$bin/asdegree' '$rib.gz' > /dev/null"
  [top_gz_j1]="'$bin/asdegree' -j 1 '$rib.gz' > /dev/null"
  [top_bz2]="'$bin/asdegree' '$rib.bz2' > /dev/null"
  [top_bz2_j1]="'$bin/asdegree' -j 1 '$rib.bz2' > /dev/null"
  [top_raw]="'$bin/asdegree' '$rib' > /dev/null"
  [top_raw_j1]="'$bin/asdegree' -j 1 '$rib' > /dev/null"
)
command -v igzip > /dev/null || { names=("${names[@]/igzip/}"); }
command -v lbzip2 > /dev/null || { names=("${names[@]/lbzip2_pipe/}"); }

declare -A times
cat "$rib" "$rib.gz" "$rib.bz2" > /dev/null # in the page cache
for ((r = 1; r <= runs; r++)); do
  for n in "${names[@]}"; do
    [ -n "$n" ] && times[$n]+="$(time_ms "${cmd[$n]}") "
  done
  echo "run $r of $runs done" >&2
done

declare -A med
for n in "${names[@]}"; do [ -n "$n" ] && med[$n]=$(echo "${times[$n]}" | median); done
peak() { /usr/bin/time -f %M sh -c "$1" 2>&1 >/dev/null | tail -n 1; }

echo "MRT corpus: $records routes; raw $(( $(stat -c %s "$rib") / 1048576 )) MiB, gzip $(( $(stat -c %s "$rib.gz") / 1048576 )) MiB, bzip2 $(( $(stat -c %s "$rib.bz2") / 1048576 )) MiB; $runs runs, median ms"
echo "machine: $(nproc) cores, $(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)"
printf '%-16s %8s  %s\n' command ms "all times (ms)"
for n in "${names[@]}"; do [ -n "$n" ] && printf '%-16s %8s  %s\n' "$n" "${med[$n]}" "${times[$n]}"; done
echo
echo "bgpdump / aspaths on the raw dump:   $(ratio "${med[bgpdump]}" "${med[aspaths]}")x  $(target "$(ratio "${med[bgpdump]}" "${med[aspaths]}")" least 40)"
echo "aspaths on gzip / zcat:              $(ratio "${med[aspaths_gz]}" "${med[zcat]}")x  $(target "$(ratio "${med[aspaths_gz]}" "${med[zcat]}")" most 0.75)"
echo "-4 --sanitize / plain, on gzip:      $(ratio "${med[aspaths_gz_select]}" "${med[aspaths_gz]}")x  $(target "$(ratio "${med[aspaths_gz_select]}" "${med[aspaths_gz]}")" most 1.1)"
echo "aspaths on bzip2 / bzip2 -dc:        $(ratio "${med[aspaths_bz2]}" "${med[bzip2]}")x  $(target "$(ratio "${med[aspaths_bz2]}" "${med[bzip2]}")" most 1.1)"
echo "dump to top ten, via bgpdump / direct: $(ratio "${med[top_via_bgpdump]}" "${med[top_direct]}")x"
# The targets of reading a dump straight to its ranking, on every core.
if [ -n "${med[igzip]:-}" ]; then
  echo "asdegree rib.gz / igzip -dc:          $(ratio "${med[top_gz]}" "${med[igzip]}")x  $(target "$(ratio "${med[top_gz]}" "${med[igzip]}")" most 1.25)"
  echo "aspaths rib.gz / igzip -dc:           $(ratio "${med[aspaths_gz]}" "${med[igzip]}")x  $(target "$(ratio "${med[aspaths_gz]}" "${med[igzip]}")" most 1.15)"
fi
echo "asdegree rib.bz2 / bzip2 -dc:         $(ratio "${med[top_bz2]}" "${med[bzip2]}")x  $(target "$(ratio "${med[top_bz2]}" "${med[bzip2]}")" most 0.6)"
[ -z "${med[lbzip2_pipe]:-}" ] ||
  echo "asdegree rib.bz2 / lbzip2 -n 2 pipe:  $(ratio "${med[top_bz2]}" "${med[lbzip2_pipe]}")x  $(target "$(ratio "${med[top_bz2]}" "${med[lbzip2_pipe]}")" most 1)"
echo "asdegree rib.mrt / cat:               $(ratio "${med[top_raw]}" "${med[floor]}")x  $(target "$(ratio "${med[top_raw]}" "${med[floor]}")" most 4)"
echo "dump to top ten, pipe / asdegree alone: $(ratio "${med[top_direct]}" "${med[top_gz]}")x (gzip)"
echo "peak memory of aspaths: raw $(peak "'$bin/aspaths' < '$rib'") KiB, gzip $(peak "'$bin/aspaths' < '$rib.gz'") KiB, bzip2 $(peak "'$bin/aspaths' < '$rib.bz2'") KiB"
echo "peak memory of asdegree: raw $(peak "'$bin/asdegree' '$rib'") KiB, gzip $(peak "'$bin/asdegree' '$rib.gz'") KiB, bzip2 $(peak "'$bin/asdegree' '$rib.bz2'") KiB (target: under 65536 each)"
