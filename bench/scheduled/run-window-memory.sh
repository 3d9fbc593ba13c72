#!/bin/bash
# The peak memory of the window's scheduled send: the real remessa on an X server of the
# script's own (Xvfb), driven as an operator drives it (xdotool): the scheduled mode,
# "Arquivo : Selecionar" and its real file dialog, one schedule row typed into the grid
# for the whole file, "Enviar Remessa Programado", Yes in the real confirmation box, and
# the real final box. Against the simulator process with a fresh store on /dev/shm (a
# store on a shared disk slows the send with other jobs' traffic, not the figure asked
# for); whole-process figures (/usr/bin/time -v), with the machine's load.
# BASELINE=OTHER_BUILD_DIR runs that build's remessa too, in turn; CPUS=LIST (taskset's)
# pins the window and the simulator to those cores.
#
#   bench/scheduled/run-window-memory.sh BUILD_DIR [RECIPIENTS...]   (default: 1000000)
set -euo pipefail

build=$(cd "${1:?usage: run-window-memory.sh BUILD_DIR [RECIPIENTS...]}" && pwd)
shift
if [ $# -gt 0 ]; then sizes=("$@"); else sizes=(1000000); fi
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
here=$(cd "$(dirname "$0")" && pwd)
sim="$build/tools/message-store-sim/message-store-sim"
windows=("$build/src/app/remessa")
names=(ours)
if [ -n "${BASELINE:-}" ]; then
  windows+=("$(cd "$BASELINE" && pwd)/src/app/remessa")
  names+=(before)
fi
for tool in "$sim" "${windows[@]}" /usr/bin/time /usr/bin/Xvfb /usr/bin/xdotool; do
  [ -x "$tool" ] || { echo "missing $tool (build message-store-sim and remessa; Debian's xvfb and xdotool)" >&2; exit 1; }
done

. "$here/../simulator-run.sh"
. "$here/../instant/drive-window.sh"
shm=$(mktemp -d /dev/shm/remessa-bench.XXXXXX)
xvfb_pid=
trap 'kill "$xvfb_pid" 2>/dev/null; rm -rf "$shm"; cleanup' EXIT
start_own_x_server

# Waits until process $1 has used no CPU for half a second: the window is idle again.
wait_idle() {
  local before=-1 now
  for _ in $(seq 7200); do
    now=$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat" 2>/dev/null) || return 0
    [ "$now" = "$before" ] && return 0
    before=$now
    sleep 0.5
  done
}

# Types one cell of the grid's current row: F2 opens its editor, Enter commits it.
type_cell() {
  xdotool key F2
  sleep 0.2
  xdotool key ctrl+a Delete type --delay 0 "$1"
  xdotool key Return
  sleep 0.2
}

# Runs remessa ($1) under /usr/bin/time -v ($work/run.time) and sends the batch file ($2)
# of $3 recipients in one schedule row; writes the seconds from the confirmation's Yes to
# the final box to $work/window.seconds.
drive_scheduled_window() {
  local remessa=$1 batch=$2 n=$3
  ${pin[@]+"${pin[@]}"} /usr/bin/time -v -o "$work/run.time" env "${tool_env[@]}" "$remessa" > "$work/window.out" 2>&1 &
  local pid=$!
  wait_for_windows 1 30 "$pid"
  local main tool
  main=$(titled_windows)
  tool=$(pgrep -P "$pid" -x remessa || echo "$pid")
  # The client area's design places: the login, the password, CheckBox1, Button2, the
  # grid, Button5, "Sair".
  xdotool mousemove --window "$main" 180 16 click 1 key ctrl+a type --delay 0 "$api_login"
  xdotool mousemove --window "$main" 410 18 click 1 key ctrl+a type --delay 0 "$api_password"
  xdotool mousemove --window "$main" 18 49 click 1
  sleep 0.2
  xdotool mousemove --window "$main" 390 76 click 1
  name_in_file_dialog "$main" "$batch"
  # The file is counted before the grid takes a row.
  sleep 0.5
  wait_idle "$tool"
  xdotool mousemove --window "$main" 380 200 click 1
  xdotool key Down
  type_cell "$n"
  xdotool key Right
  type_cell "25/12/2030"
  xdotool key Right
  type_cell "08:00"
  xdotool mousemove --window "$main" 666 300 click 1
  local box=
  for _ in $(seq 500); do
    box=$(xdotool search --onlyvisible --name '^Information$' 2>/dev/null | head -n1 || true)
    [ -n "$box" ] && break
    sleep 0.02
  done
  [ -n "$box" ] || { echo "no confirmation box" >&2; return 1; }
  local start end
  start=$(date +%s.%N)
  xdotool windowfocus --sync "$box" key Return
  wait_for_windows 2 7200 "$pid"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", b - a }' > "$work/window.seconds"
  box=$(titled_windows | grep -vx "$main")
  xdotool windowfocus --sync "$box" key Return
  wait_for_windows 1 30 "$pid"
  xdotool mousemove --window "$main" 726 17 click 1
  for _ in $(seq 1000); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
  if kill -0 "$pid" 2>/dev/null; then kill -TERM "$tool" 2>/dev/null || true; fi
  wait "$pid" || true
}

printf "%-10s %-7s %10s %12s %14s %8s %10s\n" recipients window seconds "max RSS MB" "bytes/recipient" load stored
for n in "${sizes[@]}"; do
  /usr/bin/python3 "$here/../instant/make_batch.py" "$n" "$work/batch.txt" /dev/null "$codigo_cliente" "$codigo"
  for i in "${!windows[@]}"; do
    store="$shm/${names[$i]}.sqlite"
    rm -f "$store"
    rm -rf "$work/xdg-data"  # the same file again would be asked about first
    start_sim "$store"
    write_settings
    load=$(cut -d' ' -f1 /proc/loadavg)
    tool_env=(XDG_CONFIG_HOME="$work/xdg" XDG_DATA_HOME="$work/xdg-data" XDG_RUNTIME_DIR="$work")
    drive_scheduled_window "${windows[$i]}" "$work/batch.txt" "$n" || echo "the send did not end as expected"
    stop_sim
    s=$(cat "$work/window.seconds" 2>/dev/null || echo 0)
    kb=$(figure 'Maximum resident set size (kbytes)' "$work/run.time")
    st=$(stored "$store")
    awk -v n="$n" -v c="${names[$i]}" -v s="$s" -v kb="$kb" -v l="$load" -v st="$st" \
      'BEGIN { printf "%-10d %-7s %10.2f %12.1f %14.1f %8s %10d\n", n, c, s, kb / 1024, kb * 1024 / n, l, st }'
    rm -f "$store" "$work/window.seconds"
  done
done
