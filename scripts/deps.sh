#!/usr/bin/env bash
# The one list of what building and testing need. On Debian and Ubuntu it
# installs whatever of it is missing (with sudo when not root); elsewhere it
# prints the list, with the package names of Fedora, Alpine and Homebrew.
#
# Usage: scripts/deps.sh [--build | --test | --ci]
#   --build  compile the programs (the default)
#   --test   also run every test
#   --ci     also the sanitizer, fuzz, valgrind and libc++ builds of CI
set -euo pipefail
level=${1:---build}
case "$level" in
  --build | --test | --ci) ;;
  *) echo "usage: scripts/deps.sh [--build | --test | --ci]" >&2; exit 2 ;;
esac

# Debian name, Fedora, Alpine, Homebrew ("-" where there is none to name).
build=(
  "cmake cmake cmake cmake"
  "g++ gcc-c++ g++ -"
  "make make make make"
  "libbz2-dev bzip2-devel bzip2-dev bzip2"
  "zlib1g-dev zlib-devel zlib-dev zlib"
  "liblzma-dev xz-devel xz-dev xz"
  "libzstd-dev libzstd-devel zstd-dev zstd"
  "libisal-dev isa-l-devel isa-l-dev isa-l"
  "libcurl4-openssl-dev libcurl-devel curl-dev curl"
)
test=(
  "libgtest-dev gtest-devel gtest-dev googletest"
  "gzip gzip gzip gzip"
  "bzip2 bzip2 bzip2 bzip2"
  "xz-utils xz xz xz"
  "zstd zstd zstd zstd"
  "lbzip2 lbzip2 lbzip2 -"
  "bgpdump bgpdump - -"
  "parallel parallel parallel parallel"
  "gnuplot-nox gnuplot gnuplot gnuplot"
  "python3-pandas python3-pandas py3-pandas -"
  "dpkg-dev dpkg dpkg dpkg"
  "groff-base groff groff groff"
  "iproute2 iproute iproute2 -"
  "rsync rsync rsync rsync"
  "wget wget wget wget"
  "openssl openssl openssl openssl"
  "python3 python3 python3 python"
  "openssh-client openssh-clients openssh-client -"
  "openssh-server openssh-server openssh-server -"
  "munge munge munge -"
  "slurm-client slurm slurm -"
  "slurmctld slurm-slurmctld slurm -"
  "slurmd slurm-slurmd slurm -"
)
ci=(
  "clang clang clang llvm"
  "libclang-rt-14-dev compiler-rt compiler-rt -"
  "libc++-dev libcxx-devel libc++-dev -"
  "libc++abi-dev libcxxabi-devel libc++-dev -"
  "valgrind valgrind valgrind -"
  "time time - gnu-time"
)
wanted=("${build[@]}")
[ "$level" = --build ] || wanted+=("${test[@]}")
[ "$level" != --ci ] || wanted+=("${ci[@]}")

if command -v apt-get > /dev/null && command -v dpkg > /dev/null; then
  missing=()
  for row in "${wanted[@]}"; do
    read -r debian _ <<< "$row"
    # Installed, not merely removed with its configuration kept.
    [ "$(dpkg-query -W -f='${Status}' "$debian" 2> /dev/null)" = "install ok installed" ] || missing+=("$debian")
  done
  [ ${#missing[@]} -eq 0 ] && exit 0
  sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo)
  echo "installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  # Packages of servers (sshd, munged, the Slurm daemons) start their
  # services, on every address, as they install: a policy that refuses
  # every start holds for the length of the install. The tests start their
  # own, on 127.0.0.1 alone.
  policy=/usr/sbin/policy-rc.d
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" > /dev/null
    "${sudo[@]}" chmod 755 "$policy"
    trap '"${sudo[@]}" rm -f "$policy"' EXIT
  fi
  # Wait for another apt (an unattended upgrade) rather than fail at once.
  lock=(-o DPkg::Lock::Timeout=600)
  "${sudo[@]}" apt-get "${lock[@]}" update -qq
  "${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
  exit 0
fi

echo "Not Debian or Ubuntu: install these yourself (\"-\": none there; bgpdump,"
echo "ISA-L and the tools of the tests are optional, and their tests skip):"
printf '%-20s %-18s %-18s %s\n' Debian Fedora Alpine Homebrew
for row in "${wanted[@]}"; do
  read -r debian fedora alpine brew <<< "$row"
  printf '%-20s %-18s %-18s %s\n' "$debian" "$fedora" "$alpine" "$brew"
done
