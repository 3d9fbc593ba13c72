#!/bin/bash
# The instant send of a generated file through the real remessa against the simulator
# process, beside FreeTDS's bsqldb sending the text the tool sends (the same statements
# in the same submissions, each in the tool's TRY/CATCH wrapper), beside the same send
# with no window at all (the tool's own ODBC path, the floor under the window), and
# beside remessa-cli enviar logging to a file. The window runs on an X server of the
# script's own (Xvfb), driven as an operator drives it: its real file dialog, its real
# final box (drive-window.sh). BASELINE=OTHER_BUILD_DIR adds that build's window and
# remessa-cli to the rotation, for before-and-after figures taken in one run.
# Whole-process figures, each run against a fresh simulator store on /dev/shm; the
# clients run in turn, RUNS times (default 3), and the ratios to bsqldb are taken run
# by run. Printed beside the seconds: the client's CPU seconds (user + system), the
# simulator's CPU seconds as a share of the client's wall-clock time (how busy the
# client kept the server), the X server's CPU seconds, and the machine's load.
# CPUS=LIST (taskset's) pins the clients and the simulator to those cores.
# DATA_HOME=DIR puts the tool's delivery folder (report, journal, batch copy) under DIR, on
# a disk of its own choosing, while the simulator's store stays on /dev/shm.
#
# The window's longest time without serving an event during the send (from the dialog's
# Enter to the box) comes from its own probe (REMESSA_EVENT_GAP_FILE; a build without
# it shows "-"). LINK_DELAY_MS=2500 puts a link that holds every reply that long
# (slow-link.py) between every client and the simulator.
#
#   RUNS=5 bench/instant/run-instant-bench.sh BUILD_DIR [RECIPIENTS...]    (default: 100000 1000000)
set -euo pipefail

build=$(cd "${1:?usage: run-instant-bench.sh BUILD_DIR [RECIPIENTS...]}" && pwd)
shift
if [ $# -gt 0 ]; then sizes=("$@"); else sizes=(100000 1000000); fi
runs=${RUNS:-3}
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
here=$(cd "$(dirname "$0")" && pwd)
sim="$build/tools/message-store-sim/message-store-sim"
python=/usr/bin/python3
clients=(ours bsqldb floor cli)
baseline=
if [ -n "${BASELINE:-}" ]; then
  baseline=$(cd "$BASELINE" && pwd)
  clients+=(ours-before cli-before)
fi
# CLIENTS="ours ours-before" runs only those, in that order.
[ -n "${CLIENTS:-}" ] && read -r -a clients <<< "$CLIENTS"
window_of() { case $1 in *-before) echo "$baseline/src/app/remessa" ;; *) echo "$build/src/app/remessa" ;; esac; }
cli_of() { case $1 in *-before) echo "$baseline/src/cli/remessa-cli" ;; *) echo "$build/src/cli/remessa-cli" ;; esac; }
floor_driver="$build/bench/instant/instant-send-driver"
# The X server and the operator's hands come from Debian's xvfb and xdotool packages;
# installed here when missing and allowed.
if { [ ! -x /usr/bin/Xvfb ] || [ ! -x /usr/bin/xdotool ]; } && [ "$(id -u)" = 0 ]; then
  apt-get install -y -qq xvfb xdotool > /dev/null
fi
tools=("$sim" "$(window_of ours)" "$floor_driver" "$(cli_of cli)" /usr/bin/bsqldb /usr/bin/time /usr/bin/Xvfb
  /usr/bin/xdotool)
[ -n "$baseline" ] && tools+=("$(window_of ours-before)" "$(cli_of cli-before)")
for tool in "${tools[@]}"; do
  [ -x "$tool" ] || { echo "missing $tool (build the targets message-store-sim, remessa, instant-send-driver and remessa-cli)" >&2; exit 1; }
done

. "$here/../simulator-run.sh"
. "$here/drive-window.sh"
# The stores live in memory: SQLite syncs every committed submission, and on a disk
# that other jobs share those syncs wait on their traffic, which slows whichever
# client waits longest on the store (bsqldb most) and pulls every ratio toward 1.
shm=$(mktemp -d /dev/shm/remessa-bench.XXXXXX)

# CPU seconds (user + system) a live process has used so far.
cpu_of() { awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($12 + $13) / hz }' "/proc/$1/stat"; }

xvfb_pid=
trap 'kill "$xvfb_pid" 2>/dev/null; rm -rf "$shm"; cleanup' EXIT
start_own_x_server

# One timed run of a client against a fresh store.
# Appends "seconds max-RSS-kB stored cpu-seconds simulator-share X-cpu-seconds load store-hash
# longest-gap-ms its-start-s"
# to $work/$1.runs.
run_client() {
  local client=$1 store="$shm/$1.sqlite"
  rm -f "$store"
  start_sim "$store"
  local link_pid=
  if [ -n "${LINK_DELAY_MS:-}" ]; then
    "$python" "$here/slow-link.py" "$port" "$LINK_DELAY_MS" > "$work/link.out" &
    link_pid=$!
    for _ in $(seq 100); do grep -q listening "$work/link.out" 2>/dev/null && break; sleep 0.05; done
    port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/link.out")
  fi
  local load x_before=0 x_after=0
  load=$(cut -d' ' -f1 /proc/loadavg)
  x_before=$(cpu_of "$xvfb_pid")
  # A delivery folder of each run's own: the same file again would be asked about first.
  local data="${DATA_HOME:-$work}/xdg-data"
  rm -rf "$data"
  tool_env=(XDG_CONFIG_HOME="$work/xdg" XDG_DATA_HOME="$data" XDG_RUNTIME_DIR="$work")
  local elapsed= gap=- gap_at=-
  case $client in
    ours | ours-before)
      write_settings
      rm -f "$work/gaps"
      tool_env+=(REMESSA_EVENT_GAP_FILE="$work/gaps")
      drive_window "$(window_of "$client")" "$work/batch.txt"
      elapsed=$(cat "$work/window.seconds")
      # The longest gap that overlaps the send, and when it began (seconds after the Enter);
      # the probe lists every gap of 5 ms or more.
      [ -s "$work/gaps" ] && read -r gap gap_at < <(awk -v span="$(cat "$work/window.span")" '
        BEGIN { split(span, t, " "); m = 0; at = 0 }
        NR > 1 && $1 <= t[2] && $1 + $2 / 1000 >= t[1] && $2 > m { m = $2; at = $1 - t[1] }
        END { printf "%.0f %.2f\n", m, at }' "$work/gaps")
      ;;
    floor)
      write_settings
      env "${tool_env[@]}" QT_QPA_PLATFORM=offscreen ${pin[@]+"${pin[@]}"} /usr/bin/time -v -o "$work/run.time" \
        "$floor_driver" "$work/batch.txt" "$api_login" "$api_password" --no-window > "$work/$client.out"
      ;;
    cli | cli-before)
      write_settings
      rm -f "$work/cli.log"
      env "${tool_env[@]}" REMESSA_SENHA="$api_password" ${pin[@]+"${pin[@]}"} /usr/bin/time -v -o "$work/run.time" \
        "$(cli_of "$client")" enviar "$work/batch.txt" --login "$api_login" --log "$work/cli.log" \
        > "$work/$client.out" 2>&1 || true
      ;;
    bsqldb)
      printf '[msgstore]\n\thost = 127.0.0.1\n\tport = %s\n\ttds version = 7.4\n' "$port" > "$work/freetds.conf"
      FREETDSCONF="$work/freetds.conf" ${pin[@]+"${pin[@]}"} /usr/bin/time -v -o "$work/run.time" \
        bsqldb -S msgstore -U "$login" -P "$password" -D "$database" -i "$work/peer.sql" -o /dev/null -e "$work/peer.err"
      ;;
  esac
  x_after=$(cpu_of "$xvfb_pid")
  local sim_cpu
  sim_cpu=$(cpu_of "$sim_pid")
  [ -n "$link_pid" ] && { kill "$link_pid"; wait "$link_pid" 2>/dev/null || true; }
  stop_sim
  # What the store received, call by call (not which session or batch): every client's the same.
  "$sim" --dump --store "$store" | cut -f1,4- | sort > "$work/store.dump"
  # The window's seconds are the operator's wait, from the dialog's Enter to the box.
  [ -n "$elapsed" ] || elapsed=$(seconds "$(figure 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/run.time")")
  echo "$elapsed" \
    "$(figure 'Maximum resident set size (kbytes)' "$work/run.time")" "$(wc -l < "$work/store.dump")" \
    "$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/run.time")" \
    "$(awk -v c="$sim_cpu" -v e="$elapsed" 'BEGIN { printf "%.2f", (e > 0 ? c / e : 0) }')" \
    "$(awk -v a="$x_after" -v b="$x_before" 'BEGIN { printf "%.2f", a - b }')" "$load" \
    "$(md5sum < "$work/store.dump" | cut -c1-12)" "$gap" "$gap_at" >> "$work/$client.runs"
  rm -f "$store"
}

# "median (min-max)" of the numbers on standard input.
spread() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'
}

echo "display $DISPLAY; stores in $shm; cores: ${CPUS:-any}; clients in turn: ${clients[*]}"
printf "%-10s %-11s %4s %20s %20s %20s %20s %20s %20s %10s\n" recipients client runs "seconds" "cpu seconds" \
  "cpu us/recipient" "simulator share" "X server cpu s" "max RSS MB" stored
for n in "${sizes[@]}"; do
  "$python" "$here/make_batch.py" "$n" "$work/batch.txt" "$work/peer.sql" "$codigo_cliente" "$codigo"
  rm -f "$work"/*.runs
  for run in $(seq "$runs"); do
    line="$(printf '%-10d run %d:' "$n" "$run")"
    for client in "${clients[@]}"; do
      run_client "$client"
      # This run's figures as they come, so that one disturbed run can be told from the rest.
      line+=$(tail -n1 "$work/$client.runs" | awk -v c="$client" '{
        printf " %s %.2f s (cpu %.2f, load %s%s)", c, $1, $4, $7, ($9 == "-" ? "" : ", longest gap " $9 " ms at " $10 " s") }')
    done
    echo "$line"
  done
  for client in "${clients[@]}"; do
    printf "%-10d %-11s %4d %20s %20s %20s %20s %20s %20s %10s\n" "$n" "$client" "$runs" \
      "$(cut -d' ' -f1 "$work/$client.runs" | spread)" \
      "$(cut -d' ' -f4 "$work/$client.runs" | spread)" \
      "$(awk -v n="$n" '{ print $4 / n * 1e6 }' "$work/$client.runs" | spread)" \
      "$(cut -d' ' -f5 "$work/$client.runs" | spread)" \
      "$(cut -d' ' -f6 "$work/$client.runs" | spread)" \
      "$(awk '{ print $2 / 1024 }' "$work/$client.runs" | spread)" \
      "$(cut -d' ' -f3 "$work/$client.runs" | sort -u | tr '\n' ' ')"
  done
  for client in "${clients[@]}"; do
    [ "$client" = bsqldb ] && continue
    printf "%-10d ratio %s/bsqldb, run by run: %s\n" "$n" "$client" \
      "$(paste -d' ' "$work/$client.runs" "$work/bsqldb.runs" | awk '{ print $1 / $11 }' | spread)"
  done
  for client in "${clients[@]}"; do
    gaps=$(awk '$9 != "-" { print $9 }' "$work/$client.runs")
    if [ -n "$gaps" ]; then printf "%-10d %s: longest time without serving an event, ms: %s\n" "$n" "$client" \
      "$(spread <<< "$gaps")"; fi
  done
  printf "%-10d load during the runs: %s\n" "$n" "$(cut -d' ' -f7 "$work"/*.runs | spread)"
  stores=$(cut -d' ' -f8 "$work"/*.runs | sort -u | wc -l)
  if [ "$stores" -eq 1 ]; then echo "$n every store identical"; else echo "$n STORES DIFFER ($stores kinds)"; fi
  rm -f "$work/batch.txt" "$work/peer.sql"
done
