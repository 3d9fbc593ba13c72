#!/usr/bin/env bash
# bash completion for remessa-cli, as bash calls it on Tab: commands, each command's
# options, files where a file goes; and no option that remessa-cli --help does not know.
set -euo pipefail
completion=$1 cli=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/remessa.txt" "$scratch/remessa.conf"
mkdir "$scratch/odd"
odd=("minha remessa.txt" "a \$HOME 'b' \"c\" *.txt" "tab	e;fim&.txt")
for name in "${odd[@]}"; do touch "$scratch/odd/$name"; done

# shellcheck source=/dev/null
source "$completion"
complete -p remessa-cli | grep -q -- '-F _remessa_cli' || fail "the file does not register remessa-cli"

# What Tab offers after the words given (the last one is being typed), sorted, one a line.
offers() {
  COMP_WORDS=(remessa-cli "$@")
  COMP_CWORD=$(($# ))
  COMP_LINE="remessa-cli $*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _remessa_cli remessa-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}
expect() {
  local want=$1
  shift
  local got
  got=$(offers "$@" | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$want" ] || fail "remessa-cli $* <Tab>: offers '$got', expected '$want'"
}

expect "--config --help --quiet --version -h -q bloqueados bloquear conferir desbloquear enviar help programar testar" ""
expect "testar" te
expect "--config" testar --co
expect "--help --json --quiet" conferir --
expect "--login" -q enviar --logi
expect "--nao-converter" --config "$scratch/remessa.conf" enviar --n
expect "enviar" help en
expect "" help enviar ""
expect "--arquivo" bloquear --ar
expect "$scratch/remessa.txt" bloquear --arquivo "$scratch/remessa.t"
expect "--json" bloqueados --j
expect "" enviar --senha-fd ""

# A file name with blanks or other shell metacharacters is one word, whole.
for name in "${odd[@]}"; do
  got=$(offers conferir "$scratch/odd/${name:0:3}")
  [ "$got" = "$scratch/odd/$name" ] || fail "conferir <Tab> on '${name:0:3}': offers '$got', expected '$scratch/odd/$name'"
done
[ "$(offers enviar --login 5511 "$scratch/odd/" | wc -l)" -eq "${#odd[@]}" ] || fail "the odd names do not come out one each"
expect "--linha" programar --li
expect "--nao-converter" enviar --n
expect "" enviar --login ""
expect "$scratch/remessa.conf" testar --config "$scratch/remessa.c"
expect "$scratch/remessa.txt" conferir "$scratch/remessa.t"
expect "$scratch/remessa.txt" enviar --login 5511 "$scratch/remessa.t"
expect "" testar "$scratch/remessa.t"
expect "" bloquear "$scratch/remessa.t"
expect "--fora-do-horario" programar --fo

# Every option offered is one --help names, and every option --help names is offered.
# An option starts a word of the help: after a blank, a bracket, a bar or a comma, never inside
# a word such as "mostrá-lo" (whose accent is no letter to grep in the C locale).
help=$( { "$cli" --help; for c in conferir enviar programar testar bloquear desbloquear bloqueados; do "$cli" help "$c"; done; } |
  grep -oE '(^|[[:space:]([|,])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
offered=$( { offers ""; for c in conferir enviar programar testar bloquear desbloquear bloqueados; do offers "$c" -; done; } | sort -u)
diff <(echo "$help") <(echo "$offered" | grep -- '^-') >&2 ||
  fail "the options of remessa-cli --help (<) and of the completion (>) differ"
echo "completion ok"
