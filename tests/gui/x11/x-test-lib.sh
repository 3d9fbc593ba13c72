# Shared by the X11 scripts (sourced): the tools a script needs, a scratch folder and the
# background processes removed at exit, and waits that never take a fixed pause.

# Skips (77) unless every named tool is installed.
require_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT

# Waits up to 30 s for a command to succeed: a loaded machine (sanitizers, parallel tests)
# is slow, so no fixed pause.
wait_for() {
  for _ in $(seq 300); do "$@" && return 0; sleep 0.1; done
  return 1
}
# Waits for a command to succeed as long as the process that should make it true lives;
# CTest's time-out is the only bound, since a busy machine can take long to start a program.
wait_while_alive() {
  local pid=$1
  shift
  while kill -0 "$pid" 2>/dev/null; do "$@" && return 0; sleep 0.1; done
  "$@"
}
