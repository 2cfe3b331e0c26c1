#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12; skips what is already there.
set -euo pipefail
packages=(
    cmake ninja-build python3 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest
    wine64 fonts-wine xvfb xauth x11-apps xcompmgr xdotool imagemagick util-linux
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
