#!/bin/bash
# The instant send of a batch file with one recipient line of a given length and
# no blank in it, through the real window (offscreen) against the simulator
# process: the time from the click to the final box, and the whole process's time
# and peak memory. RUNS runs per size (default 3), median and range.
#
#   bench/instant/run-long-line-bench.sh BUILD_DIR [--in-message] [BYTES...]   (default: 1000000 10000000)
#
# Without --in-message the long parameter is left out of the template, so the
# line reaches the log but not the statement; the simulator takes requests of up
# to 16 MB, which an in-message line of 10 MB (20 MB as UTF-16) exceeds.
set -euo pipefail

build=$(cd "${1:?usage: run-long-line-bench.sh BUILD_DIR [--in-message] [BYTES...]}" && pwd)
shift
mode=()
if [ "${1:-}" = --in-message ]; then mode=(--in-message); shift; fi
if [ $# -gt 0 ]; then sizes=("$@"); else sizes=(1000000 10000000); fi
runs=${RUNS:-3}
here=$(cd "$(dirname "$0")" && pwd)
sim="$build/tools/message-store-sim/message-store-sim"
driver="$build/bench/instant/instant-send-driver"
for tool in "$sim" "$driver" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool (build the targets message-store-sim and instant-send-driver)" >&2; exit 1; }
done

. "$here/../simulator-run.sh"

spread() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'
}

printf "%-10s %4s %24s %22s %22s\n" bytes runs "click to box, s" "whole process, s" "max RSS MB"
for n in "${sizes[@]}"; do
  /usr/bin/python3 "$here/make_long_line.py" "$n" "$work/batch.txt" "${mode[@]}"
  rm -f "$work/long.runs" "$work/long.out"
  for _ in $(seq "$runs"); do
    rm -f "$work/long.sqlite"
    rm -rf "$work/xdg-data"  # the same file again would be asked about first
    start_sim "$work/long.sqlite"
    write_settings
    XDG_CONFIG_HOME="$work/xdg" XDG_DATA_HOME="$work/xdg-data" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen /usr/bin/time -v -o "$work/run.time" \
      "$driver" "$work/batch.txt" "$api_login" "$api_password" > "$work/run.out" || true
    stop_sim
    cat "$work/run.out" >> "$work/long.out"
    echo "$(sed -n 's/^send: \([0-9]*\) ms/\1/p' "$work/run.out" | awk '{ print $1 / 1000 }')" \
      "$(seconds "$(figure 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/run.time")")" \
      "$(figure 'Maximum resident set size (kbytes)' "$work/run.time")" >> "$work/long.runs"
  done
  printf "%-10d %4d %24s %22s %22s\n" "$n" "$runs" \
    "$(cut -d' ' -f1 "$work/long.runs" | spread)" "$(cut -d' ' -f2 "$work/long.runs" | spread)" \
    "$(awk '{ print $3 / 1024 }' "$work/long.runs" | spread)"
  grep -h '^box:' "$work/long.out" | sort | uniq -c
done
