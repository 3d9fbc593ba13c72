#!/usr/bin/env bash
# Redraws the README's pictures under Xvfb (Debian's xvfb):
# - docs/main-window-file-dialog.png: the window with its file dialog open on the sample
#   folder, without a window manager;
# - docs/small-screen.png and docs/scaled-screen.png: the whole screen as the window first
#   shows on a 1024 x 600 screen and on a 1920 x 1200 one at scale 2, under Openbox;
# - docs/box-*.png and docs/long-name.png: the window's boxes after real sends against the
#   simulator (a broken link, the next start after a killed send, the opt-out list counted
#   and refused, a schedule row that does not read), and a long file name with its tooltip.
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$(pwd)
cmake --build --preset default --target readme-screenshot box-screenshots
scratch=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$scratch"' EXIT
shot=$top/build/docs/screenshots/readme-screenshot

# An X server of the given size on a free display; prints its number.
start_x() {
  local fifo
  fifo=$(mktemp -u "$scratch/fd.XXXX")
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  pids+=($!)
  read -r -t 10 number <"$fifo"
  echo "$number"
}

number=$(start_x 1280x1024)
mkdir -m 700 "$scratch/config"
# The dialog opens on an operator's batch folder, which it shows by its full path.
folder=${REMESSA_SHOT_FOLDER:-$HOME/remessas}
mkdir -p "$folder"
cp samples/demo-remessa.txt "$folder/demo-remessa.txt"
cp samples/demo-remessa.txt "$folder/remessa_março.txt"
(cd "$folder" && DISPLAY=":$number" XDG_CONFIG_HOME="$scratch/config" QT_QPA_PLATFORM=xcb LANG=pt_BR.UTF-8 \
  DBUS_SESSION_BUS_ADDRESS=disabled: "$shot" "$top/docs/main-window-file-dialog.png")
echo "wrote docs/main-window-file-dialog.png"

# The boxes, each in folders of its own, on the same screen without a window manager.
DISPLAY=":$number" QT_QPA_PLATFORM=xcb LANG=pt_BR.UTF-8 DBUS_SESSION_BUS_ADDRESS=disabled: \
  "$top/build/docs/screenshots/box-screenshots" "$top/docs" 2>"$scratch/boxes.log" ||
  { cat "$scratch/boxes.log" >&2; exit 1; }
echo "wrote docs/box-link-lost.png, box-interrupted.png, box-listed.png, box-list-refused.png, box-bad-date.png, long-name.png"

for case in "small-screen 1024x600 1" "scaled-screen 1920x1200 2"; do
  set -- $case
  number=$(start_x "$2")
  DISPLAY=":$number" openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  rm -rf "$scratch/config" && mkdir -m 700 "$scratch/config"
  DISPLAY=":$number" XDG_CONFIG_HOME="$scratch/config" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$3" LANG=pt_BR.UTF-8 \
    DBUS_SESSION_BUS_ADDRESS=disabled: "$shot" "$top/docs/$1.png" --screen
  echo "wrote docs/$1.png"
done
