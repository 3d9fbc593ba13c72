#!/bin/bash
# remessa-cli conferir on a generated file of N recipients, beside the floor of any
# pass over the file: iconv converting it from Windows-1252 to UTF-8. Whole-process
# figures with /usr/bin/time -v, the two in turn RUNS times (default 3); the ratio
# is taken run by run, and memory is told as the peak resident set per recipient
# (the process's own start-up memory included). BASELINE=OTHER_BUILD_DIR adds that
# build's remessa-cli to the rotation.
#
#   RUNS=5 bench/check/run-check-bench.sh BUILD_DIR [RECIPIENTS...]    (default: 1000000)
set -euo pipefail

build=$(cd "${1:?usage: run-check-bench.sh BUILD_DIR [RECIPIENTS...]}" && pwd)
shift
if [ $# -gt 0 ]; then sizes=("$@"); else sizes=(1000000); fi
runs=${RUNS:-3}
here=$(cd "$(dirname "$0")" && pwd)
clients=(conferir iconv)
[ -n "${BASELINE:-}" ] && clients+=(conferir-before)
cli_of() { case $1 in *-before) echo "$(cd "$BASELINE" && pwd)/src/cli/remessa-cli" ;; *) echo "$build/src/cli/remessa-cli" ;; esac; }
for tool in "$(cli_of conferir)" /usr/bin/iconv /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool (build the target remessa-cli)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "median (min-max)" of the numbers on standard input.
spread() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'
}
figure() { sed -n "s/^\s*$1: //p" "$2"; }
seconds() { awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }' <<< "$1"; }

printf "%-10s %-16s %4s %20s %20s %20s %20s\n" recipients client runs seconds "cpu seconds" "max RSS MB" "bytes/recipient"
for n in "${sizes[@]}"; do
  /usr/bin/python3 "$here/../instant/make_batch.py" "$n" "$work/batch.txt" /dev/null 12 7
  rm -f "$work"/*.runs
  for _ in $(seq "$runs"); do
    for client in "${clients[@]}"; do
      case $client in
        iconv) /usr/bin/time -v -o "$work/run.time" iconv -f cp1252 -t utf-8 "$work/batch.txt" > /dev/null ;;
        *) /usr/bin/time -v -o "$work/run.time" "$(cli_of "$client")" conferir "$work/batch.txt" > "$work/$client.out" || true ;;
      esac
      echo "$(seconds "$(figure 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/run.time")")" \
        "$(awk -F': ' '/User time|System time/ { s += $2 } END { print s }' "$work/run.time")" \
        "$(figure 'Maximum resident set size (kbytes)' "$work/run.time")" >> "$work/$client.runs"
    done
  done
  for client in "${clients[@]}"; do
    printf "%-10d %-16s %4d %20s %20s %20s %20s\n" "$n" "$client" "$runs" \
      "$(cut -d' ' -f1 "$work/$client.runs" | spread)" "$(cut -d' ' -f2 "$work/$client.runs" | spread)" \
      "$(awk '{ print $3 / 1024 }' "$work/$client.runs" | spread)" \
      "$(awk -v n="$n" '{ print $3 * 1024 / n }' "$work/$client.runs" | spread)"
  done
  for client in "${clients[@]}"; do
    [ "$client" = iconv ] && continue
    printf "%-10d ratio %s/iconv, run by run: %s\n" "$n" "$client" \
      "$(paste -d' ' "$work/$client.runs" "$work/iconv.runs" | awk '{ print ($1 > 0 ? $1 : 0.005) / ($4 > 0 ? $4 : 0.005) }' | spread)"
  done
  grep -h '^Resultado' "$work"/conferir*.out | sort | uniq -c
done
