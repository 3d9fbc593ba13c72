#!/bin/bash
# What the send journal costs: `remessa-cli enviar` of a generated file, built with the
# journal and built without it (any earlier build, given as a second binary), in turn
# against a fresh simulator store each run. Whole-process figures from /usr/bin/time;
# the ratios are taken pair by pair, so a machine whose speed drifts still compares fairly.
# The simulator's stores live on /dev/shm (as in run-instant-bench.sh), the journal where
# the operator's would, in the data folder on the disk; CPUS=LIST pins client and simulator.
#
#   RUNS=5 bench/instant/run-journal-bench.sh BUILD_DIR OTHER_REMESSA_CLI [RECIPIENTS...]
set -euo pipefail

build=$(cd "${1:?usage: run-journal-bench.sh BUILD_DIR OTHER_REMESSA_CLI [RECIPIENTS...]}" && pwd)
other=${2:?the remessa-cli to compare with}
shift 2
if [ $# -gt 0 ]; then sizes=("$@"); else sizes=(100000 1000000); fi
runs=${RUNS:-5}
here=$(cd "$(dirname "$0")" && pwd)
sim="$build/tools/message-store-sim/message-store-sim"
ours="$build/src/cli/remessa-cli"
pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")
. "$here/../simulator-run.sh"
shm=$(mktemp -d /dev/shm/remessa-journal-bench.XXXXXX)
trap 'rm -rf "$shm"; cleanup' EXIT

# One timed send: $1 label, $2 binary. Prints "label seconds cpu-seconds stored".
run_one() {
  local store="$shm/$1.sqlite"
  rm -f "$store" && rm -rf "$work/xdg-data"
  start_sim "$store"
  write_settings
  XDG_CONFIG_HOME="$work/xdg" XDG_DATA_HOME="$work/xdg-data" REMESSA_SENHA="$api_password" \
    ${pin[@]+"${pin[@]}"} /usr/bin/time -v -o "$work/run.time" "$2" enviar "$work/batch.txt" --login "$api_login" --log "$work/log" \
    > /dev/null 2>&1 || true
  stop_sim
  local wall cpu
  wall=$(seconds "$(figure 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/run.time")")
  cpu=$(awk '/User time|System time/ { s += $NF } END { printf "%.2f", s }' "$work/run.time")
  echo "$1 $wall $cpu $(stored "$store") load $(cut -d' ' -f1 /proc/loadavg)"
  rm -f "$store"
}

for n in "${sizes[@]}"; do
  /usr/bin/python3 "$here/make_batch.py" "$n" "$work/batch.txt" /dev/null "$codigo_cliente" "$codigo"
  echo "== $n recipients: label wall-s cpu-s stored"
  for _ in $(seq "$runs"); do
    a=$(run_one journal "$ours"); b=$(run_one without "$other")
    echo "$a"; echo "$b"
    awk -v a="$a" -v b="$b" 'BEGIN { split(a, x, " "); split(b, y, " "); printf "ratio wall %.3f cpu %.3f\n", x[2] / y[2], x[3] / y[3] }'
  done
done
