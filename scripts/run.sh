#!/usr/bin/env bash
# The client's demo: builds the release programs, starts a local server peer on a free
# loopback port with a demo user, binds it (krvsafe), queues a notification on the
# server and starts the window client KrvSafeUI on a demo app folder, where its first
# scan pulls the notification. With a display the client simply runs until you exit it
# (tray menu "退出", or Ctrl+C here). Without one it runs on a private X server with a
# tray host, saves screenshots of the main window, the notification pop-up, the tray
# menu, the about box and the open-password prompt, and prints their paths. Safe to run again: every run starts from an empty demo folder, and
# every process it started is stopped however the script ends.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target krvsafe krvsafe-peer KrvSafeUI krv-set-open-password

bin=build/release/tools
ui=build/release/src/gui/KrvSafeUI
set_open_password=build/release/tests/gui/krv-set-open-password
demo=$PWD/build/demo
app="$demo/app"
state="$demo/peer.state"
peer_log="$demo/peer.log"
shots="$demo/screenshots"

# A peer left behind by an interrupted earlier run would hold on to the state file.
if [[ -f "$demo/peer.pid" ]]; then
  old_pid=$(cat "$demo/peer.pid")
  if [[ "$(cat "/proc/$old_pid/comm" 2>/dev/null || true)" == "krvsafe-peer" ]]; then
    kill "$old_pid" 2>/dev/null || true
  fi
fi
rm -rf "$demo"
mkdir -p "$app" "$shots" "$demo/home"

# The client's autostart entry and desktop settings go to the demo's own home.
export HOME="$demo/home" XDG_CONFIG_HOME="$demo/home/.config" XDG_DATA_HOME="$demo/home/.local/share"
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="$demo/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi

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

echo "== krvsafe bind 127.0.0.1 --port $port --user demo --password-stdin"
printf '%s\n' "$password" | "$bin/krvsafe" bind 127.0.0.1 --port "$port" --user demo \
  --password-stdin --app-dir "$app"

echo "== the server queues a notification"
"$bin/krvsafe-peer" notify --state "$state" "演示通知：数据库备份完成"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  echo "== KrvSafeUI --app-dir $app (exit it from the tray menu, or Ctrl+C here)"
  "$ui" --app-dir "$app" || true
  stop_peer
  exit 0
fi

# No display: a private X server with a tray host, and screenshots.
locked_app="$demo/app-with-password"
cp -r "$app" "$locked_app"
rm -f "$locked_app/KrvSafeUI.lock"
printf 'demo\n' | "$set_open_password" --app-dir "$locked_app"

echo "== no display: running KrvSafeUI under Xvfb with trayer as the tray host"
export KRV_UI="$ui" KRV_APP="$app" KRV_LOCKED_APP="$locked_app" KRV_SHOTS="$shots"
xvfb-run -a -s '-screen 0 1280x800x24' bash -c '
  set -u
  trayer --edge top --align right --widthtype request --height 32 >/dev/null 2>&1 &
  tray=$!
  # Waits (bounded) until a window with this title exists.
  wait_for_window() {
    for _ in $(seq 1 100); do
      xdotool search --name "$1" >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    return 1
  }
  # The pop-up of the first scan (in the bottom-right corner of the 1280x800 screen), the
  # tray menu (the icon stands at the top right) and the about box of a running client.
  notification_shots() {
    local title=$1
    import -window root -crop 440x180+845+625 +repage "$KRV_SHOTS/popup.png"
    echo "screenshot: $KRV_SHOTS/popup.png"
    xdotool mousemove 1266 16 click 3
    sleep 0.5
    import -window root "$KRV_SHOTS/tray-menu.png"
    echo "screenshot: $KRV_SHOTS/tray-menu.png"
    xdotool key Escape
    # The window menu: a right click on the banner, then its only entry.
    local window
    window=$(xdotool search --name "$title" | head -1)
    xdotool mousemove --window "$window" 400 20 click 3
    sleep 0.5
    xdotool key a
    if wait_for_window "关于 Korvan·Tesmo"; then
      sleep 0.5
      import -window root "$KRV_SHOTS/about.png"
      echo "screenshot: $KRV_SHOTS/about.png"
    else
      echo "no about box appeared" >&2
    fi
  }
  # Starts the client, waits for the window, gives it settle seconds, takes the shot
  # (and the further ones of then, when given) and ends the client with SIGTERM (its
  # orderly quit).
  shoot() {
    local app=$1 title=$2 settle=$3 shot=$4 then=${5:-}
    "$KRV_UI" --app-dir "$app" &
    local ui=$!
    if wait_for_window "$title"; then
      sleep "$settle"
      import -window root "$shot"
      echo "screenshot: $shot"
      if [[ -n "$then" ]]; then "$then" "$title"; fi
    else
      echo "no window \"$title\" appeared" >&2
    fi
    kill -TERM "$ui" 2>/dev/null || true
    wait "$ui" || echo "KrvSafeUI ended with $?" >&2
  }
  # The main window after its first scan (which pulls the queued notification).
  shoot "$KRV_APP" "Korvan·Tesmo V4.0.0" 4 "$KRV_SHOTS/main-window.png" notification_shots
  # The open-password prompt of a client whose configuration has one.
  shoot "$KRV_LOCKED_APP" "Korvan·Tesmo【企业版】" 2 "$KRV_SHOTS/password-prompt.png"
  kill "$tray" 2>/dev/null || true
  wait "$tray" 2>/dev/null || true
'

echo "== the message log the client wrote:"
for log in "$app"/log/msg*.log; do
  if [[ -f "$log" ]]; then iconv -f GB18030 -t UTF-8 "$log"; fi
done
stop_peer
echo "== done; the demo's files are in $demo"
