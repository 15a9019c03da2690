#!/usr/bin/env bash
# Stages an installation in a temporary DESTDIR (prefix /usr) and uses it as an ordinary
# user with a home of its own would: the installed programs answer --version and --help,
# bind and scan a server peer on loopback, keep their files in the user's data folder,
# end the headless monitor cleanly on SIGTERM and fail on output that can't be written;
# the desktop entry passes desktop-file-validate, the man pages man --warnings, the
# completion completes, and CPack makes a Debian package of the same files.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
umask 022
build=$1
source=$2

work=$(mktemp -d)
chmod 755 "$work"
peer_pid=""
monitor_pid=""
cleanup() {
  for pid in $monitor_pid $peer_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Waits (bounded) until a file holds a line matching a pattern.
await() {
  local file=$1 pattern=$2
  for _ in $(seq 1 200); do
    grep -q -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "no \"$pattern\" in $file: $(cat "$file" 2>/dev/null)"
}

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
for file in usr/bin/krvsafe usr/bin/krvsafe-peer usr/share/man/man1/krvsafe.1 \
  usr/share/man/man1/krvsafe-peer.1 usr/share/bash-completion/completions/krvsafe \
  usr/lib/systemd/user/krvsafe-scan.service; do
  [[ -f $stage/$file ]] || fail "not installed: $file"
done
bin=$stage/usr/bin
# As installed by a package: the program's folder is not the user's to write.
chmod a-w "$bin"

# An ordinary user: the tests run as root, who may write anywhere, so the programs run
# as "nobody" with a home of their own in the temporary folder.
home=$work/home
mkdir -p "$home"
as_user=()
if [[ $(id -u) -eq 0 ]]; then
  chown 65534:65534 "$home"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config
export XDG_CACHE_HOME=$home/.cache XDG_STATE_HOME=$home/.local/state
unset KRVSAFE_APP_DIR PAGER
run() { "${as_user[@]}" "$@"; }
krvsafe() { run "$bin/krvsafe" "$@" </dev/null; }

[[ $(krvsafe --version) == "krvsafe 4.0.0" ]] || fail "krvsafe --version"
krvsafe --help | grep -q "^usage: krvsafe" || fail "krvsafe --help"
krvsafe help bind | grep -q "^usage: krvsafe bind" || fail "krvsafe help bind"
run "$bin/krvsafe-peer" --help | grep -q "krvsafe-peer serve" || fail "krvsafe-peer --help"
if krvsafe --version >/dev/full 2>/dev/null; then fail "output to a full disk succeeded"; fi

password=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
state=$home/peer.state
printf '%s\n' "$password" | run "$bin/krvsafe-peer" adduser --state "$state" demo
run "$bin/krvsafe-peer" serve --address 127.0.0.1 --port 0 --state "$state" >"$home/peer.log" 2>&1 &
peer_pid=$!
await "$home/peer.log" "^listening on 127\.0\.0\.1:"
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$home/peer.log")

printf '%s\n' "$password" | run "$bin/krvsafe" bind 127.0.0.1 --port "$port" --user demo \
  --password-stdin >"$home/bind.out" 2>&1 || fail "bind: $(cat "$home/bind.out")"
app=$XDG_DATA_HOME/krvsafe
[[ -f $app/KrvSafeClient.db ]] || fail "no configuration in $app"
[[ $(stat -c %a "$app") == 700 ]] || fail "$app is not private"
[[ ! -e $bin/KrvSafeClient.db ]] || fail "a configuration beside the installed program"

run "$bin/krvsafe-peer" notify --state "$state" "install-test-notice"
krvsafe scan --once >"$home/scan.out" 2>&1 || fail "scan --once: $(cat "$home/scan.out")"
grep -q "install-test-notice" "$home/scan.out" || fail "scan --once: $(cat "$home/scan.out")"
krvsafe list --json | grep -q '^      "address": "127.0.0.1",$' || fail "list --json"

# The headless monitor of the user unit, ended as systemd ends it.
"${as_user[@]}" "$bin/krvsafe" scan --no-pager >"$home/monitor.out" 2>&1 </dev/null &
monitor_pid=$!
await "$home/monitor.out" "install-test-notice\|秒后再次扫描"
kill -TERM "$monitor_pid"
status=0
wait "$monitor_pid" || status=$?
monitor_pid=""
[[ $status -eq 0 ]] || fail "the monitor ended with $status on SIGTERM"

desktop=$stage/usr/share/applications/krvsafe.desktop
[[ -f $desktop ]] || desktop=$source/data/krvsafe.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
for page in krvsafe krvsafe-peer; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
    "$stage/usr/share/man/man1/$page.1" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man $page: $warnings"
done

if [[ -f /usr/share/bash-completion/bash_completion ]]; then
  completed=$(bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    COMP_WORDS=(krvsafe l); COMP_CWORD=1; COMP_LINE="krvsafe l"; COMP_POINT=${#COMP_LINE}
    _krvsafe; echo "${COMPREPLY[*]}"
    COMP_WORDS=(krvsafe ip list ""); COMP_CWORD=3; COMP_LINE="krvsafe ip list "
    COMP_POINT=${#COMP_LINE}; export PATH=$2:$PATH KRVSAFE_APP_DIR=$3
    _krvsafe; echo "${COMPREPLY[*]}"' _ \
    "$stage/usr/share/bash-completion/completions/krvsafe" "$bin" "$app")
  [[ $completed == $'list log\n127.0.0.1' ]] || fail "completion: $completed"
fi

if command -v dpkg-deb >/dev/null; then
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null) ||
    fail "cpack"
  contents=$(dpkg-deb -c "$work"/package/krvsafe_4.0.0_*.deb)
  for file in ./usr/bin/krvsafe ./usr/bin/krvsafe-peer ./usr/lib/systemd/user/krvsafe-scan.service \
    ./usr/share/man/man1/krvsafe.1; do
    grep -q " $file\$" <<<"$contents" || fail "not in the package: $file"
  done
fi
echo "installed, ran and checked in $stage"
