# Sourced by the tests that run the README's recipes as printed, from a
# work folder: $bin is the build folder (its programs on the PATH), $src
# the source folder.

# recipe NAME: the code block that follows the line <!-- recipe: NAME -->
# in the README.
recipe() {
  awk -v marker="<!-- recipe: $1 -->" '
    $0 == marker {found = 1; next}
    found && /^```/ {if (inside) exit; inside = 1; next}
    inside' "$src/README.md"
}

# make_dumps: dumps/ holding a generated dump of every kind (text, raw MRT,
# gzip, bzip2, xz, zstd; one named with blanks and quotes, one in a
# subfolder), and in the file single the ranking of them all from one
# asdegree over all their path lines.
make_dumps() {
  mkdir -p dumps/sub
  local gen=("$bin/bench/gen_routes" --records 10000 --seed)
  "${gen[@]}" 3 > "dumps/shard 'odd' name.txt"
  "${gen[@]}" 4 --mrt > dumps/rib.mrt
  "${gen[@]}" 5 --mrt | gzip -c > dumps/bview.gz
  "${gen[@]}" 6 --mrt | bzip2 -c > dumps/sub/rib.bz2
  "${gen[@]}" 7 --mrt | xz -c > dumps/updates.xz
  "${gen[@]}" 8 | zstd -q -c > dumps/text.zst
  find dumps -type f -print0 | xargs -0 aspaths > all.paths
  asdegree all.paths > single
  [ "$(wc -l < single)" = 10 ]
}

# fails_on_a_broken_dump BLOCK: adds a gzip'd dump cut short to dumps/ and
# runs BLOCK, which must fail and print no ranking; its messages are left in
# failed.err.
fails_on_a_broken_dump() {
  "$bin/bench/gen_routes" --records 10000 --seed 9 --mrt | gzip -c > whole.gz
  head -c 20000 whole.gz > dumps/broken.gz
  if bash -c "$1" > failed 2> failed.err; then
    echo "a broken dump went unnoticed" >&2
    return 1
  fi
  [ ! -s failed ] || { echo "a ranking was printed for a failed run" >&2; return 1; }
}

# fails_on_failed_downloads BLOCK: adds to dumps/ two failed downloads kept
# under dumps' names (a text page saved as a gzip'd RIB, and an empty
# update file) and runs BLOCK, which must fail, print no ranking and leave
# no .part file in links/; its messages are left in failed.err (a
# cluster's tasks write theirs to slurm-*.out, which are read too). Removes
# the two after.
fails_on_failed_downloads() {
  printf 'AccessDenied: Access Denied\nRequestId: 4442587FB7D0A2F9\n' > dumps/bview.20020723.0000.gz
  : > dumps/updates.20210101.0500.gz
  local status=0
  bash -c "$1" > failed 2> failed.err || status=$?
  rm -f dumps/bview.20020723.0000.gz dumps/updates.20210101.0500.gz
  [ "$status" != 0 ] || { echo "failed downloads went unnoticed" >&2; return 1; }
  [ ! -s failed ] || { echo "a ranking was printed for a run with failed downloads" >&2; return 1; }
  grep -Eqs 'bview.20020723.0000.gz: named as gzip, but holds text \("AccessDenied|updates.20210101.0500.gz: empty, but named as a gzip dump' \
    failed.err slurm-*.out ||
    { echo "no message names a failed download:" >&2; cat failed.err >&2; return 1; }
  no_parts
}

# no_parts: fails if a .part file is left under links/.
no_parts() {
  local parts
  parts=$(find links -name '*.part' 2> /dev/null)
  [ -z "$parts" ] || { echo "part files left behind: $parts" >&2; return 1; }
}

# output NAME: the code block that follows <!-- output: NAME --> in the
# README: what a recipe is shown to write.
output() {
  awk -v marker="<!-- output: $1 -->" '
    $0 == marker {found = 1; next}
    found && /^```/ {if (inside) exit; inside = 1; next}
    inside' "$src/README.md"
}

# A port of 127.0.0.1 for a server of a test, drawn at random below the
# kernel's range of ephemeral ports (a port there may be bound by some
# client's connection, which no probe by connecting sees) and used by no
# socket at all; with COUNT, that many ports in a row. Prints the first.
free_port() {
  local count=${1:-1} low high first p used
  read -r low high < /proc/sys/net/ipv4/ip_local_port_range 2> /dev/null || low=32768
  for try in $(seq 50); do
    first=$((10000 + RANDOM % (low - 10000 - count)))
    used=
    for ((p = first; p < first + count; p++)); do
      if command -v ss > /dev/null; then
        [ -z "$(ss -Htan "( sport = :$p )")" ] || used=1
      elif (exec 3<> "/dev/tcp/127.0.0.1/$p") 2> /dev/null; then
        used=1 # without ss, only a listener is seen
      fi
    done
    [ -n "$used" ] || { echo "$first"; return 0; }
  done
  echo "no free port below $low" >&2
  return 1
}
