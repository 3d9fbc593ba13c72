#!/usr/bin/env bash
# Runs a test program on an X server of its own (Xvfb on a free display, no window
# manager) with Qt's xcb platform, where a window is shown only once the server maps it.
# Skips (77) without Xvfb.
set -uo pipefail
command -v Xvfb >/dev/null 2>&1 || { echo "SKIP: Xvfb is not installed"; exit 77; }
scratch=$(mktemp -d)
x_pid=""
cleanup() {
  [ -n "$x_pid" ] && kill "$x_pid" 2>/dev/null && wait "$x_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
mkfifo "$scratch/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/displayfd" >/dev/null 2>&1 &
x_pid=$!
# Returns when Xvfb names its display, or at once if it ends without one.
read -r number <"$scratch/displayfd" || { echo "Xvfb did not start"; exit 1; }
DISPLAY=":$number" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: "$@"
