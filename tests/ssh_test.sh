#!/usr/bin/env bash
# The README's recipe for many dumps across machines, run as printed: GNU
# parallel sends each dump over ssh to one of two "hosts", which are two
# logins to an sshd that this test starts on 127.0.0.1 alone, on a port it
# picks, with keys it makes (named host1 and host2 in its own ssh
# configuration). The merged ranking must equal the single run's; nothing
# sent or made may be left on the hosts; one broken dump must fail the run
# with no ranking printed. The sshd is stopped by its process id.
# Usage: ssh_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
source "$(dirname "$0")/need.sh"
source "$(dirname "$0")/recipe.sh"
source "$(dirname "$0")/archive_mirror.sh"
need parallel parallel
need python3 python3
need rsync rsync
need ssh openssh-client
need ssh-keygen openssh-client
need xz xz-utils
need zstd zstd
sshd=$(command -v sshd || echo /usr/sbin/sshd)
[ -x "$sshd" ] || need sshd openssh-server
work=$(mktemp -d)
pid=
mirror_pid=
stop() {
  [ -z "$pid" ] || { kill "$pid" 2> /dev/null; wait "$pid" 2> /dev/null || true; }
  [ -z "$mirror_pid" ] || kill "$mirror_pid" 2> /dev/null || true
  rm -rf "$work"
}
trap stop EXIT
PATH=$bin:$PATH

# The server: loopback only, keys of its own, the programs on its PATH.
cd "$work"
ssh-keygen -q -t ed25519 -N '' -f host_key
ssh-keygen -q -t ed25519 -N '' -f id
cp id.pub authorized_keys
chmod 600 authorized_keys
[ "$(id -u)" != 0 ] || mkdir -p /run/sshd # its privilege separation folder, as root
port_free() { ! (exec 3<> "/dev/tcp/127.0.0.1/$1") 2> /dev/null; }
for try in 1 2 3 4 5 6 7 8 9 10; do
  port=$(free_port) || exit 1
  cat > sshd_config << CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $work/host_key
PidFile $work/sshd.pid
AuthorizedKeysFile $work/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
SetEnv PATH=$bin:/usr/local/bin:/usr/bin:/bin
CONFIG
  "$sshd" -D -e -f "$work/sshd_config" 2> sshd.log &
  pid=$!
  for wait in $(seq 50); do port_free "$port" || break; sleep 0.1; done
  kill -0 "$pid" 2> /dev/null && ! port_free "$port" && break
  wait "$pid" 2> /dev/null || true
  pid=
done
[ -n "$pid" ] || { cat sshd.log >&2; echo "sshd did not start" >&2; exit 1; }
cat > ssh_config << CONFIG
Host host1 host2
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $work/id
  IdentitiesOnly yes
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  LogLevel ERROR
  BatchMode yes
CONFIG
export PARALLEL_SSH="ssh -F $work/ssh_config"
[ "$(ssh -F ssh_config host2 'command -v aspaths')" = "$bin/aspaths" ]
echo "sshd on 127.0.0.1:$port, pid $pid"

block=$(recipe across-machines)
[ -n "$block" ] || { echo "no across-machines recipe in the README" >&2; exit 1; }
make_dumps

# What the hosts hold of parallel's before: the same must be there after.
remote=$(ssh -F ssh_config host1 'echo $HOME')/.parallel/tmp
before=$(find "$remote" -mindepth 1 -maxdepth 1 -not -name sshlogin 2> /dev/null | sort)
bash -c "$block" > merged
cmp merged single
echo "across two hosts: the merged ranking equals the single run's"
after=$(find "$remote" -mindepth 1 -maxdepth 1 -not -name sshlogin 2> /dev/null | sort)
[ "$before" = "$after" ] || { echo "left on the hosts: $(comm -13 <(echo "$before") <(echo "$after"))" >&2; exit 1; }
echo "nothing sent or made is left on the hosts"

fails_on_a_broken_dump "$block"
grep -q "broken.gz: gzip data cut short" failed.err
after=$(find "$remote" -mindepth 1 -maxdepth 1 -not -name sshlogin 2> /dev/null | sort)
[ "$before" = "$after" ] || { echo "left on the hosts by the failed run: $(comm -13 <(echo "$before") <(echo "$after"))" >&2; exit 1; }
echo "a broken dump fails the run, with no ranking, and leaves nothing on the hosts"

# Failed downloads kept under dumps' names fail it too, and leave nothing.
rm dumps/broken.gz
fails_on_failed_downloads "$block"
after=$(find "$remote" -mindepth 1 -maxdepth 1 -not -name sshlogin 2> /dev/null | sort)
[ "$before" = "$after" ] || { echo "left on the hosts by the failed downloads: $(comm -13 <(echo "$before") <(echo "$after"))" >&2; exit 1; }
echo "failed downloads fail the run, with no ranking, and leave nothing on the hosts"

# From the archives across machines: mrtlist's list on a mirror of both
# archives on 127.0.0.1, each host downloading its own dumps; the ranking of
# the files the mirror serves, and a listing that fails gives none, and
# leaves nothing on the hosts.
block=$(recipe archive-machines)
[ -n "$block" ] || { echo "no archive-machines recipe in the README" >&2; exit 1; }
mkdir archive
make_archive "$work/archive" "$bin"
start_mirror "$work/archive" "$src"
export MRTLIST_RIS_URL=$mirror_url/ris/ MRTLIST_ROUTEVIEWS_URL=$mirror_url/rv/
asdegree -4 --sanitize archive/ris/rrc00/2026.12/bview.20261201.0000.gz \
  archive/rv/bgpdata/2026.12/RIBS/rib.20261201.0000.bz2 \
  archive/rv/route-views.amsix/bgpdata/2026.11/RIBS/rib.20261130.2312.bz2 > single.archive
bash -c "$block" > merged 2> /dev/null
cmp merged single.archive
echo "from the archives across two hosts: the ranking of the files served"
status=0
MRTLIST_RIS_URL=$mirror_url/nothing/ bash -c "$block" > merged 2> failed.err || status=$?
[ "$status" != 0 ] && [ ! -s merged ] && grep -q "nothing/: HTTP status 404" failed.err ||
  { echo "a listing that failed gave status $status and: $(cat merged)" >&2; exit 1; }
after=$(find "$remote" -mindepth 1 -maxdepth 1 -not -name sshlogin 2> /dev/null | sort)
[ "$before" = "$after" ] || { echo "left on the hosts: $(comm -13 <(echo "$before") <(echo "$after"))" >&2; exit 1; }
echo "a listing that fails gives no ranking, and leaves nothing on the hosts"
