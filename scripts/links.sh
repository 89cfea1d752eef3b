#!/usr/bin/env bash
# The map and the reduce of many dumps, for a cluster's job array.
#
#   links.sh map LIST LINKS [ASDEGREE_OPTION]...
#     The dump named by entry $SLURM_ARRAY_TASK_ID (from 1) of LIST, whose
#     names each end with a NUL byte (find -print0), reduced to its links
#     in LINKS/N.links by asdegree on one thread (the task's core). The
#     file appears only once asdegree has succeeded: a failed task leaves
#     no links behind.
#   links.sh reduce LIST LINKS [ASDEGREE_OPTION]...
#     The ranking over the links of every dump of LIST. It fails, with no
#     ranking, if the links of any dump are missing.
#
# Give --transit to both for transit degree; route selection options (-4,
# --sanitize...) to the map, where the paths are whole; -n to the reduce
# alone.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: links.sh map|reduce LIST LINKS [ASDEGREE_OPTION]..." >&2; exit 2; }
step=$1 list=$2 links=$3
shift 3
case "$step" in
  map)
    n=${SLURM_ARRAY_TASK_ID:?links.sh map runs as a task of a job array}
    mapfile -d '' -t names < "$list"
    [ "$n" -ge 1 ] && [ "$n" -le "${#names[@]}" ] ||
      { echo "links.sh: task $n, but $list names ${#names[@]} dumps" >&2; exit 1; }
    # A task that fails or is cancelled leaves no part behind either.
    trap 'rm -f "$links/$n.links.part"' EXIT
    asdegree -j 1 --links "$@" "${names[n - 1]}" > "$links/$n.links.part"
    mv "$links/$n.links.part" "$links/$n.links"
    ;;
  reduce)
    count=$(tr -cd '\0' < "$list" | wc -c)
    seq -f "$links/%.0f.links" "$count" | tr '\n' '\0' | asdegree --files0-from=- "$@"
    ;;
  *)
    echo "usage: links.sh map|reduce LIST LINKS [ASDEGREE_OPTION]..." >&2
    exit 2
    ;;
esac
