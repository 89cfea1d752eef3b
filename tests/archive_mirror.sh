# Sourced by the tests of mrtlist and of the README's recipes from the
# archives: a mirror of RIS and RouteViews of the tests' own, served on
# 127.0.0.1 by http_mirror.py and stopped by its pid.
#
# make_archive DIR BIN: the two archives under DIR/ris and DIR/rv, from the
# dumps that BIN/bench/gen_routes makes (two of them, gzip'd for RIS and
# bzip2'd for RouteViews): collectors of both projects, one retired
# (rrc01), one of RouteViews not named route-views* (crix.sjo, retired
# too), RouteViews RIB times off the hour (route-views.amsix), a month
# boundary, RIS updates 15 minutes apart as in 2001, and folders that are
# no collectors.
make_archive() {
  local dir=$1 bin=$2 f
  "$bin/bench/gen_routes" --records 2000 --seed 21 --mrt > "$dir/a.mrt"
  "$bin/bench/gen_routes" --records 2000 --seed 22 --mrt > "$dir/b.mrt"
  put() { # put PATH a|b: the dump, compressed as PATH's name says
    mkdir -p "$dir/$(dirname "$1")"
    case "$1" in
      *.gz) gzip -c < "$dir/$2.mrt" > "$dir/$1" ;;
      *.bz2) bzip2 -c < "$dir/$2.mrt" > "$dir/$1" ;;
    esac
  }
  for f in 2026.11/bview.20261130.0800.gz 2026.11/bview.20261130.1600.gz 2026.11/updates.20261130.2355.gz \
           2026.12/bview.20261201.0000.gz 2026.12/bview.20261201.0800.gz 2026.12/updates.20261201.0000.gz \
           2026.12/updates.20261201.0005.gz 2026.12/updates.20261201.0010.gz; do
    put "ris/rrc00/$f" a
  done
  put ris/rrc00/2001.01/updates.20010131.2236.gz b
  put ris/rrc00/2001.01/updates.20010131.2251.gz b
  put ris/rrc03/2026.12/bview.20261201.0800.gz b
  put ris/rrc01/2019.01/bview.20190101.0000.gz b
  mkdir -p "$dir/ris/docs" "$dir/ris/rrc04?x"
  echo "not a collector" > "$dir/ris/docs/README"
  for f in 2026.11/RIBS/rib.20261130.2200.bz2 2026.11/UPDATES/updates.20261130.2345.bz2 \
           2026.12/RIBS/rib.20261201.0000.bz2 2026.12/UPDATES/updates.20261201.0000.bz2 \
           2026.12/UPDATES/updates.20261201.0015.bz2; do
    put "rv/bgpdata/$f" b
  done
  put rv/route-views.amsix/bgpdata/2026.11/RIBS/rib.20261130.2312.bz2 a
  put rv/route-views.amsix/bgpdata/2026.12/RIBS/rib.20261201.0112.bz2 b
  put rv/crix.sjo/bgpdata/2026.11/RIBS/rib.20261115.0000.bz2 a
  put rv/crix.sjo/bgpdata/2026.11/UPDATES/updates.20261115.0000.bz2 a
  mkdir -p "$dir/rv/route-views3" "$dir/rv/images" "$dir/rv/docs"
  echo "no bgpdata here" > "$dir/rv/route-views3/README"
  echo "no collector" > "$dir/rv/docs/README"
  rm "$dir/a.mrt" "$dir/b.mrt"
}

# start_mirror DIR SOURCE: serves DIR; sets mirror_url (no '/' at its end)
# and mirror_pid, which the caller kills.
start_mirror() {
  local dir=$1 source=$2 port=$1.port
  rm -f "$port"
  python3 "$source/tests/http_mirror.py" "$dir" "$port" &
  mirror_pid=$!
  for _ in $(seq 100); do [ -s "$port" ] && break; sleep 0.1; done
  [ -s "$port" ] || { echo "the mirror did not start" >&2; return 1; }
  mirror_url=http://127.0.0.1:$(cat "$port")
}
