#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need.
# Idempotent: only what is missing is installed, and nothing is printed when all is there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libsqlite3-dev libqt5websockets5-dev libqt5svg5-dev
    qttools5-dev-tools libqt5opengl5-dev
    libqwt-qt5-dev libxlsxwriter-dev libkf5archive-dev libsdl2-dev libsodium-dev
    libavcodec-dev libavutil-dev libswscale-dev libavformat-dev ffmpeg
    xvfb xauth xdotool fonts-dejavu-core fonts-wqy-microhei fonts-liberation2
    sqlite3 iproute2
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
