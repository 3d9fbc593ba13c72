#!/usr/bin/env bash
# The real window on a real X server with a window manager (Xvfb and Openbox), driven the
# way an operator's desktop does it: maximise, minimise, close, start again, un-maximise.
# Also the first show on a small screen and on a scaled one. Skips (77) without the tools.
set -uo pipefail
remessa=$1
source "$(dirname "$0")/x-test-lib.sh"
require_tools Xvfb openbox wmctrl xdotool xwininfo xprop
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# An X server of the given size on a free display, with Openbox managing it.
start_desktop() {
  local size=$1
  local fifo="$scratch/displayfd.$size"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  pids+=($!)
  # Returns when Xvfb names its display, or at once if it ends without one.
  read -r number <"$fifo" || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$number"
  openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
  pids+=($!)
  wait_while_alive $! wm_running && return 0
  cat "$scratch/openbox.log"; echo "openbox did not start"; exit 1
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

app_pid=""
# Starts the tool and waits for its window; extra arguments are environment settings.
start_tool() {
  env XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" QT_QPA_PLATFORM=xcb \
    DBUS_SESSION_BUS_ADDRESS=disabled: "$@" "$remessa" >"$scratch/tool.log" 2>&1 &
  app_pid=$!
  window=""
  wait_while_alive "$app_pid" found_window
  [ -n "$window" ] || { cat "$scratch/tool.log"; echo "the window did not appear"; exit 1; }
  # mapped and framed by the window manager
  wait_for has_frame || { echo "the window got no frame"; exit 1; }
}
found_window() { window=$(xdotool search --name '^Vuvaz ev OZE' 2>/dev/null | head -1); [ -n "$window" ]; }
has_frame() { xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '= '; }

wait_tool_end() {
  wait_for tool_ended || fail "the tool did not end"
  wait "$app_pid" 2>/dev/null
}
tool_ended() { ! kill -0 "$app_pid" 2>/dev/null; }

# The outer frame as "left,top,right,bottom": the client's place widened by the frame extents.
frame_of() {
  local info x y w h extents l r t b
  info=$(xwininfo -id "$window")
  x=$(sed -n 's/.*Absolute upper-left X: *\(-\?[0-9]*\).*/\1/p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *\(-\?[0-9]*\).*/\1/p' <<<"$info")
  w=$(sed -n 's/^ *Width: *\([0-9]*\).*/\1/p' <<<"$info")
  h=$(sed -n 's/^ *Height: *\([0-9]*\).*/\1/p' <<<"$info")
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/ //g')
  IFS=, read -r l r t b <<<"$extents"
  echo "$((x - l)),$((y - t)),$((x + w + r)),$((y + h + b))"
}

states() { xprop -id "$window" _NET_WM_STATE; }
has_state() { for state in "$@"; do states | grep -q "_NET_WM_STATE_$state" || return 1; done; }
lacks_state() { ! states | grep -q "_NET_WM_STATE_$1"; }
frame_is() { [ "$(frame_of)" = "$1" ]; }
ini() { cat "$scratch/config/remessa/remessa.INI" 2>/dev/null; }
norm_pos() { ini | tr -d '\r' | sed -n 's/^NormPos=//p'; }

# 1. Maximise, minimise, close, three times over: the normal frame survives unchanged, and
#    the window starts maximised and shown, not as an icon.
start_desktop 1280x1024
start_tool
first=$(frame_of)
case $first in 212,65,*) ;; *) fail "first start not at 212,65: $first" ;; esac
for cycle in 1 2 3; do
  wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
  wait_for has_state MAXIMIZED_HORZ || fail "cycle $cycle: the window manager did not maximise"
  xdotool windowminimize "$window"
  wait_for has_state HIDDEN || fail "cycle $cycle: the window manager did not minimise"
  sleep 0.3  # the tool sees the state change
  wmctrl -i -c "$window"; wait_tool_end
  [ "$(norm_pos)" = "$first" ] || fail "cycle $cycle saved NormPos=$(norm_pos), not $first"
  ini | tr -d '\r' | grep -qx 'ShowCmd=2' || fail "cycle $cycle: ShowCmd is not 2"
  ini | tr -d '\r' | grep -qx 'Flags=2' || fail "cycle $cycle: Flags is not 2"
  start_tool
  wait_for has_state MAXIMIZED_HORZ || fail "cycle $cycle: not maximised again: $(states)"
  lacks_state HIDDEN || fail "cycle $cycle: started minimised: $(states)"
  wmctrl -i -r "$window" -b remove,maximized_vert,maximized_horz
  wait_for lacks_state MAXIMIZED_HORZ || fail "cycle $cycle: still maximised"
  wait_for frame_is "$first" || fail "cycle $cycle: un-maximised at $(frame_of), not $first"
done
wmctrl -i -c "$window"; wait_tool_end

# 2. Small and scaled screens: the whole frame on the screen, the file in screen pixels.
# At a fractional scale (1.5) Qt's logical pixels land on the screen's to within one.
fits() {
  local l t r b
  IFS=, read -r l t r b <<<"$(frame_of)"
  [ "$l" -ge -1 ] && [ "$t" -ge -1 ] && [ "$r" -le $(($1 + 1)) ] && [ "$b" -le $(($2 + 1)) ]
}
check_fits() {
  local label=$1 width=$2 height=$3 frame
  wait_for fits "$width" "$height"
  frame=$(frame_of)
  IFS=, read -r l t r b <<<"$frame"
  fits "$width" "$height" || fail "$label: frame $frame leaves the ${width}x${height} screen"
  wmctrl -i -c "$window"; wait_tool_end
  ini | tr -d '\r' | grep -q "^NormPos(${width}x${height})=" || fail "$label: no NormPos(${width}x${height}) entry"
  # what the file holds is what the screen showed, within a pixel of rounding
  IFS=, read -r sl st sr sb <<<"$(norm_pos)"
  for pair in "$l $sl" "$t $st" "$r $sr" "$b $sb"; do
    set -- $pair
    [ $(($1 - $2)) -le 1 ] && [ $(($2 - $1)) -le 1 ] || fail "$label: saved $(norm_pos), shown $frame"
  done
}
for screen in "small 1024 600" "scaled 1920 1200 QT_SCALE_FACTOR=2" "font-dpi 1800 999 QT_FONT_DPI=144"; do
  set -- $screen
  label=$1 width=$2 height=$3
  shift 3
  rm -rf "$scratch/config"
  start_desktop "${width}x${height}"
  start_tool "$@"
  check_fits "$label" "$width" "$height"
done

[ "$failures" -eq 0 ] && echo "all window-manager cases passed"
exit $((failures > 0))
