#!/bin/bash
# The instant send of a generated file through the real window (offscreen) against
# the simulator process, beside FreeTDS's bsqldb sending the identical statements in
# the identical 100-line batches to a fresh simulator. Whole-process figures.
#
#   bench/instant/run-instant-bench.sh BUILD_DIR [RECIPIENTS...]    (default: 100000 1000000)
set -euo pipefail

build=$(cd "${1:?usage: run-instant-bench.sh BUILD_DIR [RECIPIENTS...]}" && pwd)
shift
if [ $# -gt 0 ]; then sizes=("$@"); else sizes=(100000 1000000); fi
here=$(cd "$(dirname "$0")" && pwd)
sim="$build/tools/message-store-sim/message-store-sim"
driver="$build/bench/instant/instant-send-driver"
python=/usr/bin/python3
for tool in "$sim" "$driver" /usr/bin/bsqldb /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool (build the targets message-store-sim and instant-send-driver)" >&2; exit 1; }
done

. "$here/../simulator-run.sh"

printf "%-10s %-8s %10s %12s %12s %10s\n" recipients client seconds "msgs/s" "max RSS MB" stored
for n in "${sizes[@]}"; do
  "$python" "$here/make_batch.py" "$n" "$work/batch.txt" "$work/peer.sql" "$codigo_cliente" "$codigo"

  # Ours: the window on the offscreen platform, settings in a private configuration folder.
  start_sim "$work/ours.sqlite"
  write_settings
  XDG_CONFIG_HOME="$work/xdg" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen /usr/bin/time -v -o "$work/ours.time" \
    "$driver" "$work/batch.txt" "$api_login" "$api_password" > "$work/ours.out"
  stop_sim
  ours_s=$(seconds "$(figure 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/ours.time")")
  ours_kb=$(figure 'Maximum resident set size (kbytes)' "$work/ours.time")
  ours_n=$(stored "$work/ours.sqlite")

  # bsqldb: the same statements, the same batches ("go" after each), a fresh store.
  start_sim "$work/peer.sqlite"
  printf '[msgstore]\n\thost = 127.0.0.1\n\tport = %s\n\ttds version = 7.4\n' "$port" > "$work/freetds.conf"
  FREETDSCONF="$work/freetds.conf" /usr/bin/time -v -o "$work/peer.time" \
    bsqldb -S msgstore -U "$login" -P "$password" -D "$database" -i "$work/peer.sql" -o /dev/null -e "$work/peer.err"
  stop_sim
  peer_s=$(seconds "$(figure 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/peer.time")")
  peer_kb=$(figure 'Maximum resident set size (kbytes)' "$work/peer.time")
  peer_n=$(stored "$work/peer.sqlite")

  for row in "ours $ours_s $ours_kb $ours_n" "bsqldb $peer_s $peer_kb $peer_n"; do
    set -- $row
    awk -v n="$n" -v c="$1" -v s="$2" -v kb="$3" -v st="$4" \
      'BEGIN { printf "%-10d %-8s %10.2f %12.0f %12.1f %10d\n", n, c, s, (s > 0 ? n / s : 0), kb / 1024, st }'
  done
  awk -v a="$ours_s" -v b="$peer_s" -v n="$n" 'BEGIN { printf "%-10d ratio ours/bsqldb: %.2f\n", n, (b > 0 ? a / b : 0) }'
  grep '^box:' "$work/ours.out" || true
  rm -f "$work"/*.sqlite "$work/batch.txt" "$work/peer.sql"
done
