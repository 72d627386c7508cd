#!/usr/bin/env bash
# Starts and stops the Firebird server on 127.0.0.1:3050 for the server test group.
#   firebird_server.sh start STATE_DIR   starts /usr/sbin/firebird as user firebird and waits for the port;
#                                        does nothing when no server is installed or one already listens
#   firebird_server.sh stop STATE_DIR    stops the server that start started, and only that one
# Installs nothing: the server package comes from the project's setup.
#
# With FIREBIRD_PORT (another port than 3050) or FIREBIRD_CONF_EXTRA (lines for firebird.conf) the
# server is one of its own: its configuration, lock folder and a copy of the security database
# sit in STATE_DIR, so that it neither meets nor changes a server that others use.
set -euo pipefail

cmd=${1:?usage: firebird_server.sh start|stop STATE_DIR}
state=${2:?usage: firebird_server.sh start|stop STATE_DIR}
pidfile=$state/firebird-server.pid
server=/usr/sbin/firebird
port=${FIREBIRD_PORT:-3050}
extra=${FIREBIRD_CONF_EXTRA:-}

listening() { (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null; }

# A configuration folder of its own: Debian's files, its own firebird.conf and security database.
private_root() {
  local root=$state/firebird-root dist=/usr/lib/x86_64-linux-gnu/firebird/3.0
  rm -rf "$root"
  mkdir -p "$root" "$state/firebird-lock"
  for f in "$dist"/*; do
    case "$(basename "$f")" in firebird.conf | databases.conf) ;; *) ln -s "$f" "$root/" ;; esac
  done
  cp /var/lib/firebird/3.0/system/security3.fdb "$root/security3.fdb"
  # The security database is named in firebird.conf: databases.conf's alias alone leaves the server
  # on the machine's own file, which another server may hold open.
  {
    cat /etc/firebird/3.0/firebird.conf
    echo "RemoteServicePort = $port"
    echo "SecurityDatabase = $root/security3.fdb"
    printf '%s\n' "$extra"
  } >"$root/firebird.conf"
  sed "s|\$(dir_secDb)/security3.fdb|$root/security3.fdb|" /etc/firebird/3.0/databases.conf >"$root/databases.conf"
  chown -R firebird:firebird "$root" "$state/firebird-lock"
  chmod 755 "$state"
}

start() {
  if [ ! -x "$server" ]; then
    echo "no Firebird server installed ($server): the server tests skip"
    return 0
  fi
  if listening; then
    if [ "$port" = 3050 ] && [ -z "$extra" ]; then
      echo "a server already listens on 127.0.0.1:3050: using it"
      return 0
    fi
    echo "another server listens on 127.0.0.1:$port" >&2
    return 1
  fi
  mkdir -p "$state" /run/firebird3.0
  chown firebird:firebird /run/firebird3.0
  rm -f "$pidfile"
  # The server opens files under names it converts from UTF-8 to its own locale's character set:
  # in the "C" locale a Chinese folder could not be opened.
  local env=(LC_ALL=C.UTF-8)
  if [ "$port" != 3050 ] || [ -n "$extra" ]; then
    private_root
    env+=(FIREBIRD="$state/firebird-root" FIREBIRD_LOCK="$state/firebird-lock")
  fi
  # The caller's engine variables (the Windows tests' i386 engine root) are not the server's.
  env -u FIREBIRD -u FIREBIRD_LOCK "${env[@]}" start-stop-daemon --start --background --make-pidfile --pidfile "$pidfile" --chuid firebird \
    --exec "$server"
  for _ in $(seq 100); do
    if listening; then
      echo "Firebird server started on 127.0.0.1:$port, pid $(cat "$pidfile")"
      return 0
    fi
    sleep 0.1
  done
  echo "the Firebird server did not listen on 127.0.0.1:$port within 10 s" >&2
  stop
  return 1
}

stop() {
  [ -f "$pidfile" ] || return 0
  local pid
  pid=$(cat "$pidfile")
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  rm -f "$pidfile"
  echo "Firebird server stopped"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: firebird_server.sh start|stop STATE_DIR" >&2; exit 2 ;;
esac
