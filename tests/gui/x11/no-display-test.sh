#!/usr/bin/env bash
# Started where no window can be shown, the tool says why in one line and ends with 1.
set -uo pipefail
remessa=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
check() {
  local label=$1 expected=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$scratch/config" "$@" "$remessa" \
    >"$scratch/out" 2>"$scratch/err"
  local status=$?
  local lines
  lines=$(wc -l <"$scratch/err")
  if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -qF "remessa: $expected" "$scratch/err"; then
    echo "FAIL: $label: status $status, $lines line(s) on standard error:"
    cat "$scratch/err"
    failures=$((failures + 1))
  fi
}
check "no display at all" "no X11 or Wayland display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set)"
# a display number no server listens on
free=987
while [ -e "/tmp/.X11-unix/X$free" ]; do free=$((free + 1)); done
check "an X11 display that is not there" "cannot open the X11 display :$free" DISPLAY=":$free"
check "an unknown window system" 'the window system "nada" (QT_QPA_PLATFORM) could not be started' QT_QPA_PLATFORM=nada
[ "$failures" -eq 0 ] && echo "every case ended with one line and status 1"
exit $((failures > 0))
