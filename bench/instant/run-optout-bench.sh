#!/bin/bash
# What the opt-out list costs: `remessa-cli enviar` of a generated file with no list and
# with a list of LIST numbers (every hundredth recipient among them, the rest numbers the
# file does not hold), in turn against a fresh simulator store each run. Whole-process
# figures from /usr/bin/time; the ratios are taken pair by pair.
#
#   RUNS=5 LIST=100000 bench/instant/run-optout-bench.sh BUILD_DIR [RECIPIENTS...]
set -euo pipefail

build=$(cd "${1:?usage: run-optout-bench.sh BUILD_DIR [RECIPIENTS...]}" && pwd)
shift
if [ $# -gt 0 ]; then sizes=("$@"); else sizes=(100000 1000000); fi
runs=${RUNS:-5}
listed=${LIST:-100000}
here=$(cd "$(dirname "$0")" && pwd)
sim="$build/tools/message-store-sim/message-store-sim"
ours="$build/src/cli/remessa-cli"
. "$here/../simulator-run.sh"

# One timed send: $1 label, $2 "list" or "none". Prints "label seconds cpu-seconds max-rss-kb stored".
run_one() {
  local store="$work/$1.sqlite"
  rm -f "$store" && rm -rf "$work/xdg-data"
  if [ "$2" = list ]; then
    mkdir -p "$work/xdg-data/remessa"
    cp "$work/bloqueados.txt" "$work/xdg-data/remessa/bloqueados.txt"
    chmod 600 "$work/xdg-data/remessa/bloqueados.txt"
  fi
  start_sim "$store"
  write_settings
  XDG_CONFIG_HOME="$work/xdg" XDG_DATA_HOME="$work/xdg-data" REMESSA_SENHA="$api_password" \
    /usr/bin/time -v -o "$work/run.time" "$ours" enviar "$work/batch.txt" --login "$api_login" --log "$work/log" \
    > /dev/null 2>&1 || true
  stop_sim
  local wall cpu rss
  wall=$(seconds "$(figure 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/run.time")")
  cpu=$(awk '/User time|System time/ { s += $NF } END { printf "%.2f", s }' "$work/run.time")
  rss=$(figure 'Maximum resident set size (kbytes)' "$work/run.time")
  echo "$1 $wall $cpu $rss $(stored "$store")"
}

for n in "${sizes[@]}"; do
  /usr/bin/python3 "$here/make_batch.py" "$n" "$work/batch.txt" /dev/null "$codigo_cliente" "$codigo"
  # make_batch.py's phones are 5511 and nine digits; the list holds every hundredth of them
  # without the country code, and numbers of another area code after those.
  /usr/bin/python3 - "$n" "$listed" "$work/bloqueados.txt" <<'PY'
import sys
recipients, size, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
with open(path, "w") as out:
    out.write("# bench\n")
    inside = list(range(0, recipients, 100))[:size]
    for i in inside:
        out.write("11%09d\n" % i)
    for i in range(size - len(inside)):
        out.write("21%09d\n" % i)
PY
  echo "== $n recipients, a list of $listed: label wall-s cpu-s max-rss-kb stored"
  for _ in $(seq "$runs"); do
    a=$(run_one list list); b=$(run_one none none)
    echo "$a"; echo "$b"
    awk -v a="$a" -v b="$b" 'BEGIN { split(a, x, " "); split(b, y, " "); printf "ratio wall %.3f cpu %.3f\n", x[2] / y[2], x[3] / y[3] }'
  done
done
