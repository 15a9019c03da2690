#!/usr/bin/env bash
# Brings every Debian 12 package that the build, the tests, the benchmarks, the fuzzers
# and the tools need. Idempotent: quick when everything is present.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev clang-format
  libssl-dev libcurl4-openssl-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  grep coreutils
  desktop-file-utils man-db bash-completion
  qt6-base-dev qt6-multimedia-dev libqt6svg6 xvfb xauth trayer xdotool imagemagick
  fonts-noto-cjk
  pulseaudio pulseaudio-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
