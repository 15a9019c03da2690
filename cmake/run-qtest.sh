#!/usr/bin/env bash
# Runs one QtTest program with HOME and the XDG folders in a fresh temporary folder, so
# no test sees or changes the user's files, autostart entries or settings. With --x11
# the program runs on a private X server (xvfb-run) with trayer as the tray host.
set -euo pipefail
x11=0
if [[ "${1:-}" == "--x11" ]]; then
  x11=1
  shift
fi
home=$(mktemp -d "${TMPDIR:-/tmp}/krv-qtest.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/state" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime"
unset XDG_CONFIG_DIRS XDG_DATA_DIRS DBUS_SESSION_BUS_ADDRESS
if ((x11 == 0)); then
  "$@"
  exit
fi
unset QT_QPA_PLATFORM
export KRV_QTEST_PROGRAM="$1"
shift
# The tray host needs a moment to take the system tray selection; the test itself
# waits for isSystemTrayAvailable() with a bounded loop.
exec xvfb-run -a -s '-screen 0 1280x800x24' bash -c '
  trayer --edge top --align right --widthtype request --height 32 >/dev/null 2>&1 &
  tray=$!
  status=0
  "$KRV_QTEST_PROGRAM" "$@" || status=$?
  kill "$tray" 2>/dev/null || true
  wait "$tray" 2>/dev/null || true
  exit "$status"' krv-qtest "$@"
