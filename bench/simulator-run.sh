# Sourced by the whole-process benchmarks: a scratch folder removed on exit, the
# simulator process with one login and one API user, the settings file that points
# the window at it, and the figures /usr/bin/time -v reports. Needs $sim set.

work=$(mktemp -d)
sim_pid=
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

login=bench password=bench-pw database=mensageria
api_login=11999990000 api_password=api-pw codigo=7 codigo_cliente=12

start_sim() {  # $1: store file; sets $port
  # The passwords reach the simulator in owner-only files, not on its command line.
  (umask 077; printf '%s:%s\n' "$login" "$password" > "$work/logins"
   printf '%s:%s:%s:%s:Bench\n' "$api_login" "$api_password" "$codigo" "$codigo_cliente" > "$work/api-users")
  # Pinned with the clients when the caller set `pin` (taskset and its cores).
  ${pin[@]+"${pin[@]}"} "$sim" --quiet --listen 127.0.0.1:0 --store "$1" --logins-file "$work/logins" --database "$database" \
    --api-users-file "$work/api-users" > "$work/sim.out" &
  sim_pid=$!
  for _ in $(seq 100); do grep -q listening "$work/sim.out" 2>/dev/null && break; sleep 0.05; done
  port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/sim.out")
  [ -n "$port" ] || { echo "the simulator did not start" >&2; exit 1; }
}
stop_sim() { kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=; }
# The tool's settings file in the private configuration folder $work/xdg, owner-only.
write_settings() {
  mkdir -p "$work/xdg/remessa"
  printf 'db.Server=127.0.0.1\ndb.Port=%s\ndb.Database=%s\ndb.Username=%s\ndb.Password=%s\n' \
    "$port" "$database" "$login" "$password" > "$work/xdg/remessa/remessa.conf"
  chmod 600 "$work/xdg/remessa/remessa.conf"
}
stored() { "$sim" --dump --store "$1" | wc -l; }
# "m:ss.ss" or "h:mm:ss" -> seconds
seconds() { awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }' <<< "$1"; }
figure() { sed -n "s/^\s*$1: //p" "$2"; }
