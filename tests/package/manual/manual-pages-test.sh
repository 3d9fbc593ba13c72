#!/usr/bin/env bash
# The manual pages as man shows them: no warning from man or groff, a NAME line that
# lexgrog (and so apropos and lintian) reads, and the same options and commands as the
# program's --help, so neither can go out of date alone.
set -euo pipefail
pages=$1
shift
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LC_ALL=C.UTF-8 MANWIDTH=100

# The options a text names (--long, -q) and, given a list, the commands among its words.
options() { grep -oE '(^|[^[:alnum:]-])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z][a-z-]*' | sed 's/-$//' | sort -u; }
words() { grep -oE '[[:alnum:]-]+' | sort -u; }

# Each argument: PAGE=PROGRAM [COMMAND...]
for entry in "$@"; do
  read -r -a parts <<<"$entry"
  page=${parts[0]%%=*} program=${parts[0]#*=}
  commands=("${parts[@]:1}")
  source=$pages/$page.1
  [ -f "$source" ] || fail "no manual page $source"
  [ -f "$source.gz" ] || fail "no compressed $source.gz"
  cmp -s <(zcat "$source.gz") "$source" || fail "$source.gz is not $source"

  man --warnings -l "$source.gz" >"$scratch/$page.txt" 2>"$scratch/$page.warnings" || fail "man cannot show $page(1)"
  [ ! -s "$scratch/$page.warnings" ] || { cat "$scratch/$page.warnings" >&2; fail "man warns about $page(1)"; }
  lexgrog "$source.gz" >"$scratch/$page.whatis" || fail "lexgrog finds no NAME line in $page(1)"
  grep -q ": \"$page - " "$scratch/$page.whatis" || fail "$page(1)'s NAME line: $(cat "$scratch/$page.whatis")"

  # The overview and, for a program with commands, each command's own usage.
  {
    env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help
    for command in "${commands[@]}"; do "$program" help "$command"; done
  } >"$scratch/$page.help"
  diff <(options <"$scratch/$page.help") <(options <"$scratch/$page.txt") >"$scratch/$page.diff" ||
    { cat "$scratch/$page.diff" >&2; fail "the options of $page --help (<) and of $page(1) (>) differ"; }
  for command in "${commands[@]}"; do
    grep -qw -- "$command" "$scratch/$page.help" || fail "$page --help does not name the command $command"
    grep -qw -- "$command" "$scratch/$page.txt" || fail "$page(1) does not name the command $command"
  done
  echo "$page(1) ok: $(options <"$scratch/$page.help" | wc -l) options"
done
