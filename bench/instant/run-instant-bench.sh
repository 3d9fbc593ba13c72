#!/bin/bash
# The instant send of a generated file through the real window (offscreen) against
# the simulator process, beside FreeTDS's bsqldb sending the identical statements in
# the identical 100-line batches, and beside the same send with no window at all
# (the tool's own ODBC path, the floor under the window). Whole-process figures,
# each run against a fresh simulator store; the three clients run in turn, RUNS
# times (default 3), and the ratios are taken run by run. The client's own CPU
# seconds (user + system) are printed too: on a busy machine they move far less
# than the wall-clock seconds of a client and a server taking turns.
#
#   RUNS=5 bench/instant/run-instant-bench.sh BUILD_DIR [RECIPIENTS...]    (default: 100000 1000000)
set -euo pipefail

build=$(cd "${1:?usage: run-instant-bench.sh BUILD_DIR [RECIPIENTS...]}" && pwd)
shift
if [ $# -gt 0 ]; then sizes=("$@"); else sizes=(100000 1000000); fi
runs=${RUNS:-3}
here=$(cd "$(dirname "$0")" && pwd)
sim="$build/tools/message-store-sim/message-store-sim"
driver="$build/bench/instant/instant-send-driver"
python=/usr/bin/python3
for tool in "$sim" "$driver" /usr/bin/bsqldb /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool (build the targets message-store-sim and instant-send-driver)" >&2; exit 1; }
done

. "$here/../simulator-run.sh"

# One timed run of a client against a fresh store: $1 client (ours, bsqldb, floor).
# Appends "seconds max-RSS-kB stored cpu-seconds" to $work/$1.runs.
run_client() {
  local client=$1 store="$work/$1.sqlite"
  rm -f "$store"
  start_sim "$store"
  case $client in
    ours | floor)
      write_settings
      local extra=()
      [ "$client" = floor ] && extra=(--no-window)
      XDG_CONFIG_HOME="$work/xdg" XDG_DATA_HOME="$work/xdg-data" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen /usr/bin/time -v -o "$work/run.time" \
        "$driver" "$work/batch.txt" "$api_login" "$api_password" "${extra[@]}" > "$work/$client.out"
      ;;
    bsqldb)
      printf '[msgstore]\n\thost = 127.0.0.1\n\tport = %s\n\ttds version = 7.4\n' "$port" > "$work/freetds.conf"
      FREETDSCONF="$work/freetds.conf" /usr/bin/time -v -o "$work/run.time" \
        bsqldb -S msgstore -U "$login" -P "$password" -D "$database" -i "$work/peer.sql" -o /dev/null -e "$work/peer.err"
      ;;
  esac
  stop_sim
  echo "$(seconds "$(figure 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/run.time")")" \
    "$(figure 'Maximum resident set size (kbytes)' "$work/run.time")" "$(stored "$store")" \
    "$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/run.time")" >> "$work/$client.runs"
  rm -f "$store"
}

# "median (min-max)" of the numbers on standard input.
spread() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'
}

printf "%-10s %-8s %4s %22s %22s %22s %10s\n" recipients client runs "seconds" "cpu seconds" "max RSS MB" stored
for n in "${sizes[@]}"; do
  "$python" "$here/make_batch.py" "$n" "$work/batch.txt" "$work/peer.sql" "$codigo_cliente" "$codigo"
  rm -f "$work"/*.runs
  for run in $(seq "$runs"); do
    for client in ours bsqldb floor; do run_client "$client"; done
    # This run's seconds, so that one disturbed run can be told from the rest.
    tail -qn1 "$work/ours.runs" "$work/bsqldb.runs" "$work/floor.runs" | awk -v n="$n" -v r="$run" \
      '{ s[NR] = $1 } END { printf "%-10d run %d: ours %.2f s, bsqldb %.2f s, floor %.2f s, ours/bsqldb %.2f\n", n, r, s[1], s[2], s[3], s[1] / s[2] }'
  done
  for client in ours bsqldb floor; do
    printf "%-10d %-8s %4d %22s %22s %22s %10s\n" "$n" "$client" "$runs" \
      "$(cut -d' ' -f1 "$work/$client.runs" | spread)" \
      "$(cut -d' ' -f4 "$work/$client.runs" | spread)" \
      "$(awk '{ print $2 / 1024 }' "$work/$client.runs" | spread)" \
      "$(cut -d' ' -f3 "$work/$client.runs" | sort -u | tr '\n' ' ')"
  done
  printf "%-10d ratio ours/bsqldb: %s   ours/floor: %s\n" "$n" \
    "$(paste -d' ' "$work/ours.runs" "$work/bsqldb.runs" | awk '{ print $1 / $5 }' | spread)" \
    "$(paste -d' ' "$work/ours.runs" "$work/floor.runs" | awk '{ print $1 / $5 }' | spread)"
  grep -h '^box:' "$work/ours.out" "$work/floor.out" | sort | uniq -c || true
  rm -f "$work/batch.txt" "$work/peer.sql"
done
