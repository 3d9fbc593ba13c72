#!/bin/bash
# remessa-cli bloquear --arquivo on N generated numbers: into an empty list, and again into
# the list it made (every number already there); then one number's look-up in that list.
# Whole-process figures with /usr/bin/time, each RUNS times (default 3), median and range.
#
#   RUNS=5 bench/optout/run-import-bench.sh BUILD_DIR [NUMBERS]    (default: 100000)
set -euo pipefail

build=$(cd "${1:?usage: run-import-bench.sh BUILD_DIR [NUMBERS]}" && pwd)
count=${2:-100000}
runs=${RUNS:-3}
cli=$build/src/cli/remessa-cli
for tool in "$cli" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool (build the target remessa-cli)" >&2; exit 1; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
seq 11900000000 $((11900000000 + count - 1)) >"$scratch/numbers.txt"

# Prints "seconds maxrss_kb" of one run of the command.
timed() {
  /usr/bin/time -f '%e %M' -o "$scratch/time" "$@" >/dev/null 2>"$scratch/err" ||
    { cat "$scratch/err" >&2; exit 1; }
  cat "$scratch/time"
}
summary() {  # label, then lines of "seconds kb"
  local label=$1
  sort -n | awk -v label="$label" '{ s[NR] = $1; m = $2 > m ? $2 : m }
    END { printf "%-28s %6.3f s (%.3f-%.3f)  max RSS %.1f MB\n", label, s[int((NR + 1) / 2)], s[1], s[NR], m / 1024 }'
}

for what in empty full lookup; do
  for _ in $(seq "$runs"); do
    export XDG_DATA_HOME=$scratch/data-$what
    [ "$what" = full ] || [ "$what" = lookup ] || rm -rf "$XDG_DATA_HOME"
    if [ ! -e "$XDG_DATA_HOME/remessa/bloqueados.txt" ] && [ "$what" != empty ]; then
      "$cli" -q bloquear --arquivo "$scratch/numbers.txt"
    fi
    case $what in
      empty | full) timed "$cli" -q bloquear --arquivo "$scratch/numbers.txt" --motivo "respondeu SAIR" ;;
      lookup) timed "$cli" -q bloqueados $((11900000000 + count - 1)) ;;
    esac
  done | summary "$what ($count numbers)"
done
