#!/usr/bin/env bash
# The client's demo, run from the command line: builds the release programs, starts a
# local server peer on a free loopback port with a demo user, binds it with krvsafe,
# queues a notification on the server, scans once so that it arrives, then lists the
# servers, the authorised IPs and the message log. Safe to run again: every run starts
# from an empty demo folder, and the peer is stopped however the script ends.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target krvsafe krvsafe-peer

bin=build/release/tools
demo=build/demo
app="$demo/app"
state="$demo/peer.state"
peer_log="$demo/peer.log"

# A peer left behind by an interrupted earlier run would hold on to the state file.
if [[ -f "$demo/peer.pid" ]]; then
  old_pid=$(cat "$demo/peer.pid")
  if [[ "$(cat "/proc/$old_pid/comm" 2>/dev/null || true)" == "krvsafe-peer" ]]; then
    kill "$old_pid" 2>/dev/null || true
  fi
fi
rm -rf "$demo"
mkdir -p "$app"

peer_pid=""
stop_peer() {
  if [[ -n "$peer_pid" ]]; then
    kill "$peer_pid" 2>/dev/null || true
    wait "$peer_pid" 2>/dev/null || true
    peer_pid=""
  fi
  rm -f "$demo/peer.pid"
}
trap stop_peer EXIT
trap 'exit 130' INT TERM

# A fresh password for every run; it travels on standard input only.
password=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
printf '%s\n' "$password" | "$bin/krvsafe-peer" adduser --state "$state" demo

"$bin/krvsafe-peer" serve --address 127.0.0.1 --port 0 --state "$state" >"$peer_log" 2>&1 &
peer_pid=$!
echo "$peer_pid" >"$demo/peer.pid"
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$peer_log")
  [[ -n "$port" ]] && break
  kill -0 "$peer_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z "$port" ]]; then
  echo "the server peer did not start:" >&2
  cat "$peer_log" >&2
  exit 1
fi
echo "== server peer listening on 127.0.0.1:$port (demo user \"demo\")"

krvsafe() { "$bin/krvsafe" "$@" --app-dir "$app"; }

echo "== krvsafe bind 127.0.0.1 --port $port --user demo --password-stdin"
printf '%s\n' "$password" | krvsafe bind 127.0.0.1 --port "$port" --user demo --password-stdin

echo "== the server queues a notification"
"$bin/krvsafe-peer" notify --state "$state" "演示通知：数据库备份完成"

echo "== krvsafe scan --once"
krvsafe scan --once

echo "== krvsafe list"
krvsafe list

echo "== krvsafe ip list 127.0.0.1"
krvsafe ip list 127.0.0.1 --no-locate

echo "== krvsafe messages 127.0.0.1"
krvsafe messages 127.0.0.1

stop_peer
echo "== done; the demo's files are in $demo"
