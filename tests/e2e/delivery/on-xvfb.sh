#!/usr/bin/env bash
# Runs a window test on an X server of its own (the real xcb platform, real dialogs),
# on a display Xvfb picks, so parallel suites never share one. 77: no Xvfb here.
set -uo pipefail
command -v Xvfb >/dev/null 2>&1 || { echo "no Xvfb: skipped"; exit 77; }
scratch=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$scratch"' EXIT
mkfifo "$scratch/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/displayfd" >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 number <"$scratch/displayfd" || { echo "Xvfb did not start"; exit 1; }
# No session bus: without this Qt would have one started (dbus-launch) that outlives the test.
DISPLAY=":$number" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: "$@"
