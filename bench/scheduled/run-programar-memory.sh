#!/bin/bash
# The peak memory of `remessa-cli programar` over a generated file of N recipients
# spread over ROWS schedule rows, against the simulator process with a fresh store on
# /dev/shm; whole-process figures (/usr/bin/time -v), with the machine's load.
# BASELINE=OTHER_BUILD_DIR runs that build's remessa-cli too, in turn; COMMAND=enviar
# measures the instant send of the same file instead.
#
#   bench/scheduled/run-programar-memory.sh BUILD_DIR [RECIPIENTS...]   (default: 1000000; ROWS=10)
set -euo pipefail

build=$(cd "${1:?usage: run-programar-memory.sh BUILD_DIR [RECIPIENTS...]}" && pwd)
shift
if [ $# -gt 0 ]; then sizes=("$@"); else sizes=(1000000); fi
rows=${ROWS:-10}
command=${COMMAND:-programar}
here=$(cd "$(dirname "$0")" && pwd)
sim="$build/tools/message-store-sim/message-store-sim"
clis=("$build/src/cli/remessa-cli")
names=(ours)
if [ -n "${BASELINE:-}" ]; then
  clis+=("$(cd "$BASELINE" && pwd)/src/cli/remessa-cli")
  names+=(before)
fi
for tool in "$sim" "${clis[@]}" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool (build message-store-sim and remessa-cli)" >&2; exit 1; }
done

. "$here/../simulator-run.sh"
shm=$(mktemp -d /dev/shm/remessa-bench.XXXXXX)
trap 'rm -rf "$shm"; cleanup' EXIT

printf "%-10s %-7s %10s %12s %14s %8s %10s\n" recipients client seconds "max RSS MB" "bytes/recipient" load stored
for n in "${sizes[@]}"; do
  /usr/bin/python3 "$here/../instant/make_batch.py" "$n" "$work/batch.txt" /dev/null "$codigo_cliente" "$codigo"
  # ROWS rows of equal quantity, the last taking the rest, a day apart.
  linhas=()
  [ "$command" = enviar ] && rows=0
  each=$(( rows > 0 ? n / rows : 0 ))
  for r in $(seq "$rows"); do
    q=$each
    [ "$r" -eq "$rows" ] && q=$(( n - each * (rows - 1) ))
    linhas+=(--linha "$q,$(printf '%02d' "$r")/12/2030,08:00")
  done
  for i in "${!clis[@]}"; do
    store="$shm/${names[$i]}.sqlite"
    rm -f "$store"
    rm -rf "$work/xdg-data"  # the same file again would be refused
    start_sim "$store"
    write_settings
    load=$(cut -d' ' -f1 /proc/loadavg)
    printf '%s\n' "$api_password" > "$work/senha"
    chmod 600 "$work/senha"
    XDG_CONFIG_HOME="$work/xdg" XDG_DATA_HOME="$work/xdg-data" /usr/bin/time -v -o "$work/run.time" \
      "${clis[$i]}" "$command" "$work/batch.txt" --login "$api_login" --senha-arquivo "$work/senha" \
      --log "$work/cli.log" ${linhas[@]+"${linhas[@]}"} > "$work/cli.out" 2>&1 || { echo "$command failed:"; tail -3 "$work/cli.out"; }
    stop_sim
    s=$(seconds "$(figure 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/run.time")")
    kb=$(figure 'Maximum resident set size (kbytes)' "$work/run.time")
    st=$(stored "$store")
    awk -v n="$n" -v c="${names[$i]}" -v s="$s" -v kb="$kb" -v l="$load" -v st="$st" \
      'BEGIN { printf "%-10d %-7s %10.2f %12.1f %14.1f %8s %10d\n", n, c, s, kb / 1024, kb * 1024 / n, l, st }'
    rm -f "$store"
  done
done
