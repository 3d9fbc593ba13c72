# Sourced by run-instant-bench.sh: the real remessa on the script's X server, driven as
# an operator drives it (xdotool: pointer clicks and keys through the X server), with
# its real file dialog and its real final box. Needs $work, $api_login, $api_password
# and DISPLAY set.

# A display of its own: the server picks a number no other server holds (-displayfd)
# and says which. Sets DISPLAY and xvfb_pid; the caller's exit trap ends the server.
start_own_x_server() {
  exec 3> "$work/display"
  /usr/bin/Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$work/xvfb.out" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}

# The window ids of the viewable top-level windows with the tool's title (the main
# window, and its boxes, which carry the same title).
titled_windows() { xdotool search --onlyvisible --name '^Vuvaz ev OZE' 2>/dev/null || true; }

# Waits until `titled_windows` lists $1 windows; polls every 10 ms, at most $2 seconds,
# and not at all once process $3 ended.
wait_for_windows() {
  local want=$1 limit=$(( $2 * 100 )) pid=$3
  for _ in $(seq "$limit"); do
    [ "$(titled_windows | wc -l)" -eq "$want" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  echo "the window never showed $want window(s)" >&2
  return 1
}

# Names the file $2 in the file dialog the main window $1 just opened; sets
# $dialog_closed to the time of the Enter the dialog took (seconds since the epoch).
name_in_file_dialog() {
  local main=$1 batch=$2
  # The file dialog opens with the focus in its name box.
  for _ in $(seq 300); do
    xdotool search --onlyvisible --class '^remessa$' 2>/dev/null | grep -qvx "$main" && break
    sleep 0.01
  done
  sleep 0.2
  xdotool type --delay 0 "$batch"
  # Enter until the dialog takes the name: the first one may only pick the completer's
  # proposal, which opens the folder and leaves the name in the box.
  local dialog_open=1
  for _ in $(seq 20); do
    dialog_closed=$(date +%s.%N)
    xdotool key Return
    for _ in $(seq 30); do
      xdotool search --onlyvisible --class '^remessa$' 2>/dev/null | grep -qvx "$main" || { dialog_open=0; break; }
      [ "$(titled_windows | wc -l)" -ge 2 ] && { dialog_open=0; break; }
      sleep 0.01
    done
    [ "$dialog_open" -eq 0 ] && break
  done
}

# Runs remessa ($1) under /usr/bin/time -v ($work/run.time), types the API login and
# password, clicks "Enviar Remessa Instantânea", names the batch file ($2) in the file
# dialog, and waits for the final box. Writes to $work/window.seconds the seconds from
# the file dialog's Enter to the box on the screen: what the operator waits; to
# $work/window.span that span's two times (seconds since the epoch).
drive_window() {
  local remessa=$1 batch=$2
  ${pin[@]+"${pin[@]}"} /usr/bin/time -v -o "$work/run.time" env "${tool_env[@]}" "$remessa" > "$work/window.out" 2>&1 &
  local pid=$!
  wait_for_windows 1 30 "$pid"
  local main
  main=$(titled_windows)
  # The client area's design places: the login, the password, Button1, "Sair".
  # Each box's text replaced, as the remembered login fills the first one.
  xdotool mousemove --window "$main" 180 16 click 1 key ctrl+a type --delay 0 "$api_login"
  xdotool mousemove --window "$main" 410 18 click 1 key ctrl+a type --delay 0 "$api_password"
  xdotool mousemove --window "$main" 575 18 click 1
  name_in_file_dialog "$main" "$batch"
  local start=$dialog_closed end
  wait_for_windows 2 3600 "$pid"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", b - a }' > "$work/window.seconds"
  echo "$start $end" > "$work/window.span"
  local box
  box=$(titled_windows | grep -vx "$main")
  xdotool windowfocus --sync "$box" key Return
  wait_for_windows 1 30 "$pid"
  xdotool mousemove --window "$main" 726 17 click 1
  for _ in $(seq 1000); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
  # "Sair" ends it; should it not, the tool itself is asked to end (time's child).
  if kill -0 "$pid" 2>/dev/null; then
    local child
    for child in $(ps -o pid= --ppid "$pid"); do kill -TERM "$child" 2>/dev/null || true; done
  fi
  wait "$pid" || true
}
