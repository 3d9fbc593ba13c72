#!/usr/bin/env bash
# Redraws docs/main-window-file-dialog.png: the window with its file dialog open on the
# sample folder, under Xvfb (Debian's xvfb) without a window manager.
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$(pwd)
cmake --build --preset default --target readme-screenshot
scratch=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$scratch"' EXIT
Xvfb :91 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
mkdir -m 700 "$scratch/config"
# The dialog opens on an operator's batch folder, which it shows by its full path.
folder=${REMESSA_SHOT_FOLDER:-$HOME/remessas}
mkdir -p "$folder"
cp samples/demo-remessa.txt "$folder/demo-remessa.txt"
cp samples/demo-remessa.txt "$folder/remessa_março.txt"
(cd "$folder" && DISPLAY=:91 XDG_CONFIG_HOME="$scratch/config" QT_QPA_PLATFORM=xcb LANG=pt_BR.UTF-8 \
  "$top/build/docs/screenshots/readme-screenshot" "$top/docs/main-window-file-dialog.png")
echo "wrote docs/main-window-file-dialog.png"
