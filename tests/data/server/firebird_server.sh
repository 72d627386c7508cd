#!/usr/bin/env bash
# Starts and stops the Firebird server on 127.0.0.1:3050 for the server test group.
#   firebird_server.sh start STATE_DIR   starts /usr/sbin/firebird as user firebird and waits for the port;
#                                        does nothing when no server is installed or one already listens
#   firebird_server.sh stop STATE_DIR    stops the server that start started, and only that one
# Installs nothing: the server package comes from the project's setup.
set -euo pipefail

cmd=${1:?usage: firebird_server.sh start|stop STATE_DIR}
state=${2:?usage: firebird_server.sh start|stop STATE_DIR}
pidfile=$state/firebird-server.pid
server=/usr/sbin/firebird

listening() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

start() {
  if [ ! -x "$server" ]; then
    echo "no Firebird server installed ($server): the server tests skip"
    return 0
  fi
  if listening; then
    echo "a server already listens on 127.0.0.1:3050: using it"
    return 0
  fi
  mkdir -p "$state" /run/firebird3.0
  chown firebird:firebird /run/firebird3.0
  rm -f "$pidfile"
  # The server opens files under names it converts from UTF-8 to its own locale's character set:
  # in the "C" locale a Chinese folder could not be opened.
  LC_ALL=C.UTF-8 start-stop-daemon --start --background --make-pidfile --pidfile "$pidfile" --chuid firebird \
    --exec "$server"
  for _ in $(seq 100); do
    if listening; then
      echo "Firebird server started, pid $(cat "$pidfile")"
      return 0
    fi
    sleep 0.1
  done
  echo "the Firebird server did not listen on 127.0.0.1:3050 within 10 s" >&2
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
