#!/usr/bin/env bash
# The real window on its own X server (Xvfb), against the simulator executable, typed and
# clicked as an operator does it: the box that ends a send is really shown, and a SIGTERM
# (a logout) while a box or the file dialog is open closes it and the window within seconds,
# saving the remembered state, with the store and the delivery report as the send left them.
# Skips (77) without the X tools.
set -uo pipefail
remessa=$1
simulator=$2
source "$(dirname "$0")/x-test-lib.sh"
require_tools Xvfb xdotool xwininfo
failures=0
fail() { echo "FAIL: $case_name: $*"; failures=$((failures + 1)); }

login=11999990000
password=api-senha

# An X server on a free display of its own, without a window manager; its screen is kept in
# a file (XWD), so what is shown can be looked at. Other suites start theirs at the same
# time: one that does not answer is started again.
mkdir "$scratch/screen"
start_x() {
  local fifo="$scratch/displayfd.$1" number
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -fbdir "$scratch/screen" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  x_pid=$!
  pids+=($x_pid)
  read -r number <"$fifo" || return 1  # at once if Xvfb ends without a display
  export DISPLAY=":$number"
  wait_for xwininfo -root >/dev/null 2>&1
}
for attempt in 1 2 3; do
  start_x "$attempt" && break
  kill "$x_pid" 2>/dev/null
  [ "$attempt" -eq 3 ] && { echo "Xvfb did not start"; exit 1; }
done

# A fresh store, settings and data folder for each case.
start_case() {
  case_name=$1
  home="$scratch/$case_name"
  mkdir -p "$home/config/remessa"
  "$simulator" --store "$home/store.sqlite" --login remessa:s3cr3t --database mensageria \
    --api-user "$login:$password:7:12:Ana" --listen 127.0.0.1:0 >"$home/simulator.log" 2>&1 &
  sim_pid=$!
  pids+=($sim_pid)
  wait_while_alive "$sim_pid" grep -qs 'listening on' "$home/simulator.log" || { echo "the simulator did not start"; exit 1; }
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$home/simulator.log")
  printf 'db.Server=127.0.0.1\ndb.Port=%s\ndb.Database=mensageria\ndb.Username=remessa\ndb.Password=s3cr3t\n' \
    "$port" >"$home/config/remessa/remessa.conf"
  chmod 600 "$home/config/remessa/remessa.conf"
  env XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" QT_QPA_PLATFORM=xcb \
    DBUS_SESSION_BUS_ADDRESS=disabled: "$remessa" >"$home/tool.log" 2>&1 &
  app_pid=$!
  pids+=($app_pid)
  main=""
  wait_while_alive "$app_pid" find_main || { cat "$home/tool.log"; echo "the window did not appear"; exit 1; }
}
find_main() {
  main=$(xdotool search --onlyvisible --class '^remessa$' 2>/dev/null | head -1)
  [ -n "$main" ]
}

# A batch file of N recipients; the one on line AT (if any) has a NUL byte in its name.
write_batch() {
  python3 - "$1" "$2" "${3:-0}" <<'EOF'
import sys
path, count, nul_at = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
out = b"Layout\r\nOla $par1$\r\n"
for n in range(1, count + 1):
    name = b"No\x00me %d" % n if n + 2 == nul_at else b"Nome %d" % n
    out += b"55119%d;%s\r\n" % (10000000 + n, name)
open(path, "wb").write(out)
EOF
}

# The one shown window of the tool besides the main one (and besides a box that is going
# away, when named): a box or the file dialog.
box=""
find_box() {
  local candidate
  box=""
  for candidate in $(xdotool search --onlyvisible --class '^remessa$' 2>/dev/null); do
    [ "$candidate" = "$main" ] || [ "$candidate" = "${1:-}" ] || gone "$candidate" || { box=$candidate; break; }
  done
  [ -n "$box" ]
}
gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
box_title() { xdotool getwindowname "$box" 2>/dev/null; }
# What the screen shows inside the box: "<stop-icon red pixels> <text pixels>".
box_pixels() {
  local info x y w h
  info=$(xwininfo -id "$box")
  x=$(sed -n 's/.*Absolute upper-left X: *\([0-9]*\).*/\1/p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *\([0-9]*\).*/\1/p' <<<"$info")
  w=$(sed -n 's/^ *Width: *\([0-9]*\).*/\1/p' <<<"$info")
  h=$(sed -n 's/^ *Height: *\([0-9]*\).*/\1/p' <<<"$info")
  python3 - "$scratch/screen/Xvfb_screen0" "$x" "$y" "$w" "$h" <<'EOF'
import struct, sys
screen = open(sys.argv[1], "rb").read()
x0, y0, w, h = map(int, sys.argv[2:6])
fields = struct.unpack(">25I", screen[:100])
header, width, height, line_bytes, colours = fields[0], fields[4], fields[5], fields[12], fields[19]
start = header + colours * 12
red = dark = 0
for y in range(max(y0, 0), min(y0 + h, height)):
    row = screen[start + y * line_bytes:start + (y + 1) * line_bytes]
    for x in range(max(x0, 0), min(x0 + w, width)):
        b, g, r = row[4 * x], row[4 * x + 1], row[4 * x + 2]
        red += r > 170 and g < 90 and b < 90
        dark += r < 90 and g < 90 and b < 90
print(red, dark)
EOF
}
# The box is mapped and painted: text, and the stop icon when asked for. A loaded machine
# paints late, so it is looked at until it shows or 30 s have gone.
box_painted() {
  local red dark
  read -r red dark <<<"$(box_pixels 2>/dev/null)"
  [ "${dark:-0}" -gt 300 ] || return 1
  [ "${1:-}" != stop-icon ] || [ "${red:-0}" -ge 50 ]
}
box_shown() {
  xwininfo -id "$box" | grep -q 'Map State: IsViewable' || { echo "not mapped"; return 1; }
  wait_for box_painted "$@" || { echo "not painted as it should be: $(box_pixels) (red, dark pixels)"; return 1; }
}
# Without a window manager nobody gives the window the keyboard back after a dialog: the
# operator's click does, here.
click() {
  xdotool windowfocus --sync "$main" 2>/dev/null
  xdotool mousemove --window "$main" "$1" "$2" click 1
}

# The controls where the window's layout puts them.
type_login() {
  click 180 16; xdotool type --delay 20 "$login"
  click 410 18; xdotool type --delay 20 "$password"
}
# Keys go to the box once it has the focus, as they would for an operator who waits to see it.
focus_box() {
  xdotool windowfocus --sync "$box" 2>/dev/null
  wait_for box_focused
}
box_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$box" ]; }
choose_file() {
  wait_for find_box || { why="no file dialog"; return 1; }
  focus_box
  local dialog=$box
  xdotool type --delay 10 "$1"; xdotool key Return
  wait_for gone "$dialog" || { why="the file dialog stayed open"; return 1; }
}

# SIGTERM with a box open: the tool ends by itself within a few seconds, as "Sair" ends it.
stop_and_check_end() {
  kill -TERM "$app_pid"
  local ended=false
  for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || { ended=true; break; }; sleep 0.1; done
  if ! $ended; then
    fail "still running 5 s after SIGTERM with the box open"
    kill -KILL "$app_pid"
  fi
  wait "$app_pid"
  local status=$?
  $ended && [ "$status" -ne 0 ] && fail "ended with status $status"
  tr -d '\r' <"$home/config/remessa/remessa.INI" 2>/dev/null | grep -qx "edtlogin_Text=$login" ||
    fail "remembered state not saved: $(cat "$home/config/remessa/remessa.INI" 2>/dev/null)"
  kill "$sim_pid"; wait "$sim_pid" 2>/dev/null
}
stored() { "$simulator" --dump --store "$home/store.sqlite" | wc -l; }
entregas() { ls "$home/data/remessa/entregas" 2>/dev/null; }
# situacao counts of the one report, as "N situacao" lines (a detalhe may hold a line break)
situacoes() {
  python3 - "$home"/data/remessa/entregas/*.csv <<'EOF'
import collections, csv, sys
with open(sys.argv[1], encoding="utf-8-sig", newline="") as report:
    counts = collections.Counter(row["situacao"] for row in csv.DictReader(report, delimiter=";"))
print("\n".join(f"{n} {situacao}" for situacao, n in sorted(counts.items())))
EOF
}

# Each case sets up until its box is open (0), or says why it could not (1): keys typed on a
# loaded machine can be lost before the window takes them, so a set-up is tried again,
# never the checks after the stop.
end_attempt() {
  kill -KILL "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null
  kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null
}
run_case() {
  local name=$1 setup=$2 checks=$3 attempt why
  for attempt in 1 2 3; do
    start_case "$name-$attempt"
    case_name=$name
    why=""
    $setup && { $checks; return; }
    end_attempt
  done
  fail "set-up failed three times: $why"
}

# 1. The final box of an instant send.
final_box_setup() {
  write_batch "$home/remessa.txt" 5
  type_login
  click 575 18
  choose_file "$home/remessa.txt" || return 1
  wait_for find_box || { why="no final box"; return 1; }
  [ "$(box_title)" = "Vuvaz ev OZE - Layout 2 - versão 2.0c" ] || { why="the box open is $(box_title)"; return 1; }
}
final_box_checks() {
  shown=$(box_shown) || fail "the final box: $shown"
  stop_and_check_end
  [ "$(stored)" -eq 5 ] || fail "the store holds $(stored) calls, not 5"
  [ "$(situacoes)" = "5 gravado" ] || fail "the report says: $(situacoes)"
  entregas | grep -q '\.jornal$' && fail "a journal was left: $(entregas)"
}
run_case final-box final_box_setup final_box_checks

# 2. The scheduled send's confirmation box: nothing was sent, nothing is.
confirmation_setup() {
  write_batch "$home/remessa.txt" 5
  type_login
  click 50 50     # CheckBox1
  click 300 76    # Button2, "Arquivo : Selecionar"
  choose_file "$home/remessa.txt" || return 1
  click 300 200   # into the empty grid: QTD, DATA ENVIO, HORA ENVIO
  xdotool type --delay 20 5; xdotool key Tab
  xdotool type --delay 20 15012031; xdotool key Tab
  xdotool type --delay 20 0800
  click 667 300   # Button5, "Enviar Remessa Programado"
  wait_for find_box || { why="no confirmation box"; return 1; }
  [ "$(box_title)" = Information ] || { why="the box open is \"$(box_title)\", not the confirmation"; return 1; }
}
confirmation_checks() {
  shown=$(box_shown) || fail "the confirmation box: $shown"
  stop_and_check_end
  [ "$(stored)" -eq 0 ] || fail "the store holds $(stored) calls after a question never answered"
  [ -z "$(entregas)" ] || fail "files in the delivery folder: $(entregas)"
}
run_case confirmation-box confirmation_setup confirmation_checks

# 3. The file dialog of the instant send: nothing chosen, nothing sent.
file_dialog_setup() {
  type_login
  click 575 18
  wait_for find_box || { why="no file dialog"; return 1; }
  # Untitled: the X server names it after the program.
  case $(box_title) in "" | remessa) ;; *) why="the box open is \"$(box_title)\", not the file dialog"; return 1 ;; esac
}
file_dialog_checks() {
  stop_and_check_end
  [ "$(stored)" -eq 0 ] || fail "the store holds $(stored) calls with no file chosen"
  [ -z "$(entregas)" ] || fail "files in the delivery folder: $(entregas)"
}
run_case file-dialog file_dialog_setup file_dialog_checks

# 4. The one refusal of a send is a NUL byte's: the error box is shown, painted with its stop
#    icon and text, and a SIGTERM closes it too.
nul_setup() {
  write_batch "$home/remessa.txt" 250 152
  type_login
  click 575 18
  choose_file "$home/remessa.txt" || return 1
  # "O arquivo tem 1 problema(s) ... Enviar mesmo assim ?": Sim, which is not the default.
  wait_for find_box || { why="no question about the NUL byte"; return 1; }
  focus_box
  local question=$box
  xdotool key shift+Tab space
  wait_for gone "$question" || { why="the question stayed open"; return 1; }
  wait_for find_box "$question" || { why="no error box after the NUL byte's refusal"; return 1; }
}
nul_checks() {
  [ "$(box_title)" = "Vuvaz ev OZE - Layout 2 - versão 2.0c" ] || fail "the box open is \"$(box_title)\""
  shown=$(box_shown stop-icon) || fail "the error box: $shown"
  stop_and_check_end
  [ "$(stored)" -eq 249 ] || fail "the store holds $(stored) calls, not 249"
  [ "$(situacoes)" = "$(printf '249 gravado\n1 nao_gravado')" ] || fail "the report says: $(situacoes)"
}
run_case nul-refusal nul_setup nul_checks

[ "$failures" -eq 0 ] && echo "all stop-with-box-open cases passed"
exit $((failures > 0))
