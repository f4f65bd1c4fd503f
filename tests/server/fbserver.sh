#!/usr/bin/env bash
# A throwaway Firebird server for the tests, bound to 127.0.0.1 on a free port.
#   fbserver.sh start DIR   makes DIR (config, security database, a SYSDBA with a fresh password), starts it
#   fbserver.sh stop DIR    stops it and removes DIR
#   fbserver.sh kill DIR    stops the server process only (a server that went away)
#   fbserver.sh resume DIR  starts it again on the same port with the same users
# Clients read DIR/port, DIR/user and DIR/password; DIR/lock is the lock folder for anything embedded.
set -euo pipefail
cmd=${1:?start|stop}
dir=${2:?folder}
fbroot=$(dirname "$(find /usr/lib -path '*/firebird/3.0/plugins/libEngine12.so' -print -quit)")
fbroot=${fbroot%/plugins}
server=/usr/sbin/firebird

free_port() {
  local p
  for p in $(shuf -i 20000-39999 -n 50); do
    if ! (echo >"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return 0; fi
  done
  return 1
}

# Starts the server and waits until it listens; fails if it ends or takes over a minute.
launch() {
  FIREBIRD=$dir FIREBIRD_LOCK=$dir/lock setsid "$server" >>"$dir/server.log" 2>&1 </dev/null &
  echo $! >"$dir/pid"
  for _ in $(seq 1 600); do
    if (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "fbserver: listening on 127.0.0.1:$port"
      return 0
    fi
    kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
    sleep 0.1
  done
  echo "fbserver: did not start on port $port" >&2
  cat "$dir/server.log" >&2
  halt
  return 1
}

halt() {
  if [ -f "$dir/pid" ]; then
    pid=$(cat "$dir/pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/pid"
  fi
}

case "$cmd" in
start)
  [ -x "$server" ] || { echo "fbserver: $server not found (package firebird3.0-server)" >&2; exit 1; }
  # A server a broken run left there goes first.
  halt
  rm -rf "$dir"; mkdir -p "$dir/lock" "$dir/db"
  dir=$(cd "$dir" && pwd)
  cp -r "$fbroot/intl" "$dir/intl"
  cp -r "$fbroot/plugins" "$dir/plugins"
  cp "$fbroot/firebird.msg" "$dir/"
  cp "$fbroot/plugins.conf" "$dir/plugins.conf"
  port=$(free_port)
  password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)
  cat >"$dir/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
UdfAccess = None
CONF
  # The security database and its SYSDBA, made through the embedded engine before the server runs.
  FIREBIRD=$dir FIREBIRD_LOCK=$dir/lock isql-fb -q -b -user SYSDBA >/dev/null <<SQL
create database '$dir/security3.fdb';
create user SYSDBA password '$password' using plugin Srp;
commit;
SQL
  echo "$port" >"$dir/port"
  echo SYSDBA >"$dir/user"
  (umask 077; echo "$password" >"$dir/password")
  # Another program may take the free port first: try a few.
  for attempt in 1 2 3; do
    launch && exit 0
    port=$(free_port)
    sed -i "s/^RemoteServicePort = .*/RemoteServicePort = $port/" "$dir/firebird.conf"
    echo "$port" >"$dir/port"
  done
  exit 1
  ;;
resume)
  [ -f "$dir/firebird.conf" ] || { echo "fbserver: $dir holds no server" >&2; exit 1; }
  dir=$(cd "$dir" && pwd)
  port=$(cat "$dir/port")
  launch || exit 1
  ;;
kill)
  halt
  ;;
stop)
  halt
  rm -rf "$dir"
  ;;
*) echo "usage: $0 start|stop|kill|resume DIR" >&2; exit 2 ;;
esac
