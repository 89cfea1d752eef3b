#!/usr/bin/env bash
# The README's Slurm recipe, run as printed on a one-node cluster that this
# test starts on this machine: munged, slurmctld and slurmd on 127.0.0.1
# alone, with ports, a munge socket and a slurm.conf of its own, run as
# root as CI runs. The merged ranking must equal the single run's; with a
# broken dump, its task must fail, the reduce must never run, and the wait
# must say so. Every daemon is stopped by its process id.
# Usage: slurm_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
source "$(dirname "$0")/need.sh"
source "$(dirname "$0")/recipe.sh"
PATH=$bin:$PATH:/usr/sbin:/sbin
need munged munge
need slurmctld slurmctld
need slurmd slurmd
need sbatch slurm-client
need xz xz-utils
need zstd zstd
if [ "$(id -u)" != 0 ]; then
  [ -z "${CI:-}" ] || { echo "slurmd runs as root, and so must this test" >&2; exit 1; }
  echo "skipped: slurmd runs as root, and so must this test"
  exit 77
fi
work=$(mktemp -d)
pids=()
stop() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  for p in "${pids[@]}"; do
    for wait in $(seq 100); do kill -0 "$p" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$p" 2> /dev/null || true
    wait "$p" 2> /dev/null || true
  done
  rm -rf "$work"
}
trap stop EXIT
cd "$work"
mkdir -p state spool log

# munge, on a socket of its own.
dd if=/dev/urandom of=munge.key bs=1024 count=1 2> /dev/null
chmod 600 munge.key
munged --force --foreground --socket="$work/munge.sock" --key-file="$work/munge.key" \
  --log-file="$work/log/munged.log" --pid-file="$work/munged.pid" --seed-file="$work/munged.seed" 2> log/munged.err &
pids+=($!)
for wait in $(seq 50); do [ -S munge.sock ] && break; sleep 0.1; done

# Slurm, on two free ports of 127.0.0.1.
ctld=$(free_port 2)
cat > slurm.conf << CONFIG
ClusterName=aspathstest
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld
SlurmdPort=$((ctld + 1))
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.sock
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MinJobAge=600
KillWait=5
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONFIG
export SLURM_CONF=$work/slurm.conf
slurmctld -D -i 2> log/slurmctld.err &
pids+=($!)
slurmd -D -N localhost 2> log/slurmd.err &
pids+=($!)
for wait in $(seq 300); do [ "$(sinfo -h -o %T 2> /dev/null)" = idle ] && break; sleep 0.2; done
[ "$(sinfo -h -o %T)" = idle ] || { tail log/*.log log/*.err >&2; echo "the cluster did not come up" >&2; exit 1; }
if ss -ltn 2> /dev/null | grep -E ":($ctld|$((ctld + 1))) " | grep -v 127.0.0.1 | grep . > /dev/null; then
  echo "Slurm listens beyond 127.0.0.1" >&2
  exit 1
fi
echo "a one-node cluster on 127.0.0.1:$ctld, daemons ${pids[*]}"

block=$(recipe slurm)
[ -n "$block" ] || { echo "no Slurm recipe in the README" >&2; exit 1; }
ln -s "$src/scripts" scripts
make_dumps

timeout 300 bash -c "$block" > merged
cmp merged single
echo "a job array and its reduce: the merged ranking equals the single run's"

# A broken dump: its task fails, the reduce is cancelled unrun, the wait
# says so and fails, and no ranking is printed.
rm -f ranking.txt
fails_on_a_broken_dump "timeout 300 bash -c $(printf '%q' "$block")"
[ ! -e ranking.txt ] || { echo "the reduce ran after a failed task" >&2; exit 1; }
grep -q "ended CANCELLED" failed.err || { cat failed.err >&2; exit 1; }
scontrol -o show job | grep "JobState=FAILED" | grep "ArrayTaskId=" > /dev/null ||
  { echo "no task of the array failed" >&2; exit 1; }
grep -l "broken.gz: gzip data cut short" slurm-*.out > /dev/null
echo "a broken dump fails its task; the reduce never runs; the wait says: $(cat failed.err)"

# Failed downloads kept under dumps' names: the same, and no part left.
rm -f dumps/broken.gz ranking.txt slurm-*.out
fails_on_failed_downloads "timeout 300 bash -c $(printf '%q' "$block")"
[ ! -e ranking.txt ] || { echo "the reduce ran after failed downloads" >&2; exit 1; }
echo "failed downloads fail their tasks; the reduce never runs"
