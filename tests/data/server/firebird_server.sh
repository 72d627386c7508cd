#!/usr/bin/env bash
# Starts and stops the Firebird server on 127.0.0.1:3050 for the server test group.
#   firebird_server.sh start STATE_DIR   starts /usr/sbin/firebird as user firebird and waits for the port;
#                                        does nothing when no server is installed or one already listens
#   firebird_server.sh stop STATE_DIR    stops the server that start started, and only that one
# Installs nothing: the server package comes from the project's setup.
#
# With FIREBIRD_PORT (another port than 3050) or FIREBIRD_CONF_EXTRA (lines for firebird.conf) the
# server is one of its own: its configuration, lock folder and a copy of the security database sit
# in a folder of its own under /tmp (named in STATE_DIR), so that it neither meets nor changes a
# server that others use. That folder is outside STATE_DIR because the server runs as user firebird,
# which cannot enter a clone under /root or a `mktemp -d` folder.
# FIREBIRD_SERVER_WAIT: the seconds start waits for the port (default 60, for a slow machine).
set -euo pipefail

cmd=${1:?usage: firebird_server.sh start|stop STATE_DIR}
state=${2:?usage: firebird_server.sh start|stop STATE_DIR}
pidfile=$state/firebird-server.pid
rootfile=$state/firebird-server.root
server=/usr/sbin/firebird
port=${FIREBIRD_PORT:-3050}
extra=${FIREBIRD_CONF_EXTRA:-}

listening() { (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null; }

# The server's own folder, where its user reaches it.
own_folder() {
  local folder
  folder=$(mktemp -d /tmp/halvoris-firebird-"$port".XXXXXX)
  chmod 755 "$folder"
  echo "$folder" >"$rootfile"
  echo "$folder"
}

# A configuration folder of its own: Debian's files, its own firebird.conf and security database.
private_root() {
  local base=$1
  local root=$base/root lock=$base/lock dist=/usr/lib/x86_64-linux-gnu/firebird/3.0
  mkdir -p "$root" "$lock"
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
  # The tests' login (ISC_PASSWORD, as the tests read it), whatever password the machine's server was given.
  local password=${ISC_PASSWORD:-quillfern}
  printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "${password//\'/\'\'}" |
    FIREBIRD=$root FIREBIRD_LOCK=$lock isql-fb -q -user SYSDBA "$root/security3.fdb" >/dev/null
  chown -R firebird:firebird "$root" "$lock"
}

# Why a server did not come up: what it printed and the end of its log.
why_not_started() {
  local base=$1
  echo "--- what the server printed:" >&2
  cat "$base/output.txt" >&2 2>/dev/null || true
  local log
  for log in "$base/root/firebird.log" /var/log/firebird/firebird3.0.log; do
    if [ -s "$log" ]; then
      echo "--- the end of its log ($log):" >&2
      tail -n 30 "$log" >&2
      break
    fi
  done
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
  remove_own_folder
  rm -f "$pidfile"
  local base
  base=$(own_folder)
  # The server opens files under names it converts from UTF-8 to its own locale's character set:
  # in the "C" locale a Chinese folder could not be opened.
  local env=(LC_ALL=C.UTF-8)
  if [ "$port" != 3050 ] || [ -n "$extra" ]; then
    private_root "$base"
    env+=(FIREBIRD="$base/root" FIREBIRD_LOCK="$base/lock")
  fi
  touch "$base/output.txt"
  chown firebird "$base/output.txt"
  # The caller's engine variables (the Windows tests' i386 engine root) are not the server's.
  env -u FIREBIRD -u FIREBIRD_LOCK "${env[@]}" start-stop-daemon --start --background --make-pidfile \
    --pidfile "$pidfile" --output "$base/output.txt" --chuid firebird --exec "$server"
  local wait=${FIREBIRD_SERVER_WAIT:-60} pid
  pid=$(cat "$pidfile" 2>/dev/null || true)
  for _ in $(seq $((wait * 10))); do
    if listening; then
      echo "Firebird server started on 127.0.0.1:$port, pid $pid"
      return 0
    fi
    # A server that has ended will not listen: no use waiting out the time.
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      echo "the Firebird server ended before it listened on 127.0.0.1:$port" >&2
      why_not_started "$base"
      stop
      return 1
    fi
    sleep 0.1
  done
  echo "the Firebird server did not listen on 127.0.0.1:$port within $wait s" >&2
  why_not_started "$base"
  stop
  return 1
}

remove_own_folder() {
  [ -f "$rootfile" ] || return 0
  local folder
  folder=$(cat "$rootfile")
  case "$folder" in /tmp/halvoris-firebird-*) rm -rf "$folder" ;; esac
  rm -f "$rootfile"
}

stop() {
  [ -f "$pidfile" ] || { remove_own_folder; return 0; }
  local pid
  pid=$(cat "$pidfile")
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  rm -f "$pidfile"
  remove_own_folder
  echo "Firebird server stopped"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: firebird_server.sh start|stop STATE_DIR" >&2; exit 2 ;;
esac
