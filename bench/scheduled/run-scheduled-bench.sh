#!/bin/bash
# The scheduled send of a generated file over ten schedule rows, beside the instant
# send of the same file, both through the real window (offscreen) against a fresh
# simulator process each; whole-process figures, then the memory `dados` takes.
#
#   bench/scheduled/run-scheduled-bench.sh BUILD_DIR [RECIPIENTS] [ROWS]   (default: 100000 10)
set -euo pipefail

build=$(cd "${1:?usage: run-scheduled-bench.sh BUILD_DIR [RECIPIENTS] [ROWS]}" && pwd)
n=${2:-100000}
rows=${3:-10}
here=$(cd "$(dirname "$0")" && pwd)
sim="$build/tools/message-store-sim/message-store-sim"
instant="$build/bench/instant/instant-send-driver"
scheduled="$build/bench/scheduled/scheduled-send-driver"
dados="$build/bench/scheduled/dados-bench"
for tool in "$sim" "$instant" "$scheduled" "$dados" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool (build message-store-sim, instant-send-driver, scheduled-send-driver, dados-bench)" >&2; exit 1; }
done

. "$here/../simulator-run.sh"

run() {  # $1: name, then the driver and its arguments
  local name=$1; shift
  rm -rf "$work/xdg-data"  # the same file again would be asked about first
  start_sim "$work/$name.sqlite"
  write_settings
  XDG_CONFIG_HOME="$work/xdg" XDG_DATA_HOME="$work/xdg-data" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen \
    /usr/bin/time -v -o "$work/$name.time" "$@" > "$work/$name.out"
  stop_sim
  local s kb st
  s=$(seconds "$(figure 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/$name.time")")
  kb=$(figure 'Maximum resident set size (kbytes)' "$work/$name.time")
  st=$(stored "$work/$name.sqlite")
  awk -v n="$n" -v c="$name" -v s="$s" -v kb="$kb" -v st="$st" \
    'BEGIN { printf "%-10d %-10s %10.2f %12.0f %12.1f %10d\n", n, c, s, (s > 0 ? n / s : 0), kb / 1024, st }'
  sed -n 's/^\(send\|count\): /    in-window &/p; s/^box: /    box: /p' "$work/$name.out"
  echo "$s" > "$work/$name.seconds"
}

/usr/bin/python3 "$here/../instant/make_batch.py" "$n" "$work/batch.txt" "$work/unused.sql" "$codigo_cliente" "$codigo"
printf "%-10s %-10s %10s %12s %12s %10s\n" recipients send seconds "msgs/s" "max RSS MB" stored
run instant "$instant" "$work/batch.txt" "$api_login" "$api_password"
run scheduled "$scheduled" "$work/batch.txt" "$api_login" "$api_password" "$rows"
awk -v a="$(cat "$work/scheduled.seconds")" -v b="$(cat "$work/instant.seconds")" -v r="$rows" \
  'BEGIN { printf "ratio scheduled (%d rows) / instant: %.2f\n", r, (b > 0 ? a / b : 0) }'
echo
"$dados" --benchmark_counters_tabular=true
