#!/usr/bin/env bash
# The README's recipe for many dumps on one machine, run as printed through
# GNU parallel: dumps of every kind (raw MRT, gzip, bzip2, xz, zstd, text;
# one named with blanks and quotes, one in a subfolder), whose merged
# ranking must equal byte for byte the ranking of one asdegree over all
# their path lines, for the ten best and for every AS, on a first and a
# second run. One broken dump must fail the run with no ranking printed,
# and the reduce line alone after it must fail too, and so must failed
# downloads kept under dumps' names, leaving no .part behind, also for a
# job that the halt kills mid-write. Transit degree merges the same way.
# Usage: parallel_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
src=$(cd "${2:-$(dirname "$0")/..}" && pwd)
source "$(dirname "$0")/need.sh"
source "$(dirname "$0")/recipe.sh"
need parallel parallel
need xz xz-utils
need zstd zstd
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
PATH=$bin:$PATH
block=$(recipe one-machine)
[ -n "$block" ] || { echo "no one-machine recipe in the README" >&2; exit 1; }

cd "$work"
make_dumps
asdegree -n 0 all.paths > single-0
for run in first second; do
  bash -c "$block" > merged
  cmp merged single
  echo "$run run: the merged ranking equals the single run's"
done
# Every AS, from the same links.
bash -c "$(tail -n 1 <<< "$block") -n 0" > merged-0
cmp merged-0 single-0
echo "every AS: $(wc -l < single-0) ASes, links $(cat links/* | wc -c) bytes against paths $(wc -c < all.paths) bytes"

# Transit degree: the same recipe with --transit after both asdegrees.
transit=$(sed 's/asdegree -j 1 --links/asdegree -j 1 --links --transit/; s/asdegree --files0-from=-/asdegree --files0-from=- --transit/' <<< "$block")
[ "$transit" != "$block" ]
bash -c "$transit" > merged-transit
asdegree --transit all.paths > single-transit
cmp merged-transit single-transit
[ -s single-transit ]
echo "transit degree: the merged ranking equals the single run's"

# A broken dump fails the run: no ranking, and the reduce alone fails too.
fails_on_a_broken_dump "$block"
grep -q "broken.gz: gzip data cut short" failed.err
if bash -c "$(tail -n 1 <<< "$block")" > failed 2> /dev/null; then
  echo "the reduce alone ranked the links of a failed run" >&2
  exit 1
fi
[ ! -s failed ]
echo "a broken dump fails the run, and the reduce alone after it"

# Failed downloads under dumps' names fail the run, with no ranking.
rm dumps/broken.gz
fails_on_failed_downloads "$block"
echo "failed downloads fail the run: $(head -n 1 failed.err)"

# --halt now kills the jobs under way when one fails: a job killed while
# it writes its links leaves no .part. Its dump and a failed download start
# together (-j 2); the job of the dump is held before its rename.
mkdir -p hold
cat > hold/asdegree << HOLD
#!/bin/sh
"$bin/asdegree" "\$@" || exit
case "\$*" in *held*) sleep 30 ;; esac
HOLD
chmod +x hold/asdegree
rm -rf dumps && mkdir dumps
"$bin/bench/gen_routes" --records 1000 --seed 3 --mrt > dumps/held.mrt
start=$SECONDS
PATH=$work/hold:$PATH fails_on_failed_downloads "$block"
[ $((SECONDS - start)) -lt 25 ] || { echo "the held job was not stopped by the halt" >&2; exit 1; }
echo "a job the halt kills mid-write leaves no .part"

# ...also on a machine so loaded that the job's shell takes a second to run
# its trap (an rm that waits a second stands in for the load): the halt
# gives it the time before it kills.
mkdir -p slow
cat > slow/rm << SLOW
#!/bin/sh
case "\$*" in *.part*) sleep 1 ;; esac
exec $(command -v rm) "\$@"
SLOW
chmod +x slow/rm
start=$SECONDS
PATH=$work/slow:$work/hold:$PATH fails_on_failed_downloads "$block"
[ $((SECONDS - start)) -lt 25 ] || { echo "the held job was not stopped by the halt" >&2; exit 1; }
echo "a job whose trap is slow to run leaves no .part"
