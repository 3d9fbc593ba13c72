#!/usr/bin/env bash
# scripts/start-tool: the locale it gives the tool, and nothing it starts outlives the tool.
set -uo pipefail
top=$1
remessa=$2
scratch=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A stand-in for the tool that tells what it was given.
cat >"$scratch/show-env" <<'SH'
#!/bin/sh
echo "LANG=${LANG:-} LC_ALL=${LC_ALL:-}"
SH
chmod +x "$scratch/show-env"
if locale -a 2>/dev/null | grep -qix 'pt_BR\.utf-\?8'; then expected=pt_BR.UTF-8; else expected=C.UTF-8; fi
got=$(env -u LANG -u LC_ALL "$top/scripts/start-tool" "$scratch/show-env")
[ "$got" = "LANG=$expected LC_ALL=" ] || fail "no locale given: $got, not LANG=$expected"
got=$(env -u LC_ALL LANG=fr_FR.UTF-8 "$top/scripts/start-tool" "$scratch/show-env")
[ "$got" = "LANG=fr_FR.UTF-8 LC_ALL=" ] || fail "the user's locale not kept: $got"

# Under a bus of its own: the tool's standard error and exit status come through, the
# bus's complaint about the open-files limit (root in a container) does not.
if command -v dbus-run-session >/dev/null 2>&1; then
  cat >"$scratch/complain" <<'SH'
#!/bin/sh
echo "a line of the tool's" >&2
exit 3
SH
  chmod +x "$scratch/complain"
  env -u DBUS_SESSION_BUS_ADDRESS "$top/scripts/start-tool" "$scratch/complain" 2>"$scratch/stderr"
  status=$?
  [ "$status" -eq 3 ] || fail "the tool's exit status was $status, not 3"
  grep -qx "a line of the tool's" "$scratch/stderr" || fail "the tool's standard error was lost: $(cat "$scratch/stderr")"
  ! grep -q 'fd limit' "$scratch/stderr" || fail "the bus's complaint reached the terminal: $(cat "$scratch/stderr")"
fi

# The real window on an X server without a session bus: once it ends, no bus it had
# started is left running.
if command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && command -v openbox >/dev/null 2>&1 &&
  command -v wmctrl >/dev/null 2>&1; then
  mkfifo "$scratch/displayfd"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/displayfd" >/dev/null 2>&1 &
  pids+=($!)
  read -r -t 10 number <"$scratch/displayfd" || { echo "Xvfb did not start"; exit 1; }
  DISPLAY=":$number" openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  # live ones only: a bus that ended may linger as a zombie where nothing reaps it
  buses() { ps -u "$(id -u)" -o pid=,stat=,args= | awk '$2 !~ /^Z/ && $3 ~ /dbus-(daemon|launch)/ {print $1}' | sort; }
  before=$(buses)
  env -u DBUS_SESSION_BUS_ADDRESS DISPLAY=":$number" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$scratch/config" \
    XDG_DATA_HOME="$scratch/data" "$top/scripts/start-tool" "$remessa" >"$scratch/tool.log" 2>&1 &
  tool=$!
  window=""
  for _ in $(seq 100); do
    window=$(DISPLAY=":$number" xdotool search --name '^Vuvaz ev OZE' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { cat "$scratch/tool.log"; fail "the window did not appear"; }
  sleep 0.5
  # as the title bar's close button does
  DISPLAY=":$number" wmctrl -i -c "$window"
  for _ in $(seq 100); do kill -0 "$tool" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$tool" 2>/dev/null && { kill "$tool"; fail "the tool did not end"; }
  sleep 0.5
  after=$(buses)
  left=$(comm -13 <(echo "$before") <(echo "$after"))
  if [ -n "$left" ]; then
    fail "still running after the tool: $(ps -o pid=,args= -p "$(echo $left | tr ' ' ,)" | tr '\n' ';')"
    kill -9 $left 2>/dev/null
  fi
else
  echo "no Xvfb, Openbox, xdotool or wmctrl: the session bus case is not run"
fi
[ "$failures" -eq 0 ] && echo "start-tool cases passed"
exit $((failures > 0))
