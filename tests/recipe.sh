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
