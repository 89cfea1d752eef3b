#!/usr/bin/env bash
# Waits for the Slurm job JOB to end, SECONDS at most (default a day), and
# succeeds only if it completed with exit code 0. A job cancelled because a
# job it depends on failed, or one that never ran, is a failure; so is
# running out of time, and a job that Slurm no longer knows.
#
# Usage: slurm-wait.sh JOB [SECONDS]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: slurm-wait.sh JOB [SECONDS]" >&2; exit 2; }
job=$1
limit=${2:-86400}
start=$SECONDS
while :; do
  if ! info=$(scontrol show job "$job" 2> /dev/null); then
    echo "slurm-wait.sh: job $job is not known to Slurm" >&2
    exit 1
  fi
  state=$(sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' <<< "$info" | head -n 1)
  code=$(sed -n 's/.* ExitCode=\([0-9:]*\).*/\1/p' <<< "$info" | head -n 1)
  case "$state" in
    PENDING | CONFIGURING | RUNNING | COMPLETING | SUSPENDED | REQUEUED | RESIZING) ;;
    COMPLETED)
      [ "$code" = 0:0 ] && exit 0
      echo "slurm-wait.sh: job $job completed with exit code $code" >&2
      exit 1
      ;;
    *)
      reason=$(sed -n 's/.* Reason=\([^ ]*\).*/\1/p' <<< "$info" | head -n 1)
      echo "slurm-wait.sh: job $job ended $state (exit code $code, reason $reason)" >&2
      exit 1
      ;;
  esac
  if [ $((SECONDS - start)) -ge "$limit" ]; then
    echo "slurm-wait.sh: job $job still $state after $limit seconds" >&2
    exit 1
  fi
  sleep 2
done
