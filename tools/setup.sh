#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12; skips what is already there.
# The i686 tests run wine's 32-bit loader under qemu's user-mode emulator: the i386 architecture
# with wine32, and the static qemu-i386 of the backports suite in .tools/ (outside git).
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

packages=(
    cmake ninja-build python3 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest
    wine64 wine32:i386 fonts-wine xvfb xauth x11-apps xcompmgr xdotool imagemagick util-linux
)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "setup: enabling the i386 architecture"
    $sudo dpkg --add-architecture i386
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi

# qemu-i386 from bookworm-backports (Debian 12's own qemu-user is far too slow at wine's
# start-up). Fetched through a private sources list, so the machine's apt setup is untouched;
# only the static binary is kept.
qemu=.tools/qemu-i386
if [ ! -x "$qemu" ]; then
    echo "setup: fetching qemu-i386 from bookworm-backports"
    # The mirror of the machine's own Debian sources (deb822 or one-line format).
    mirror=$(
        { awk 'tolower($1)=="uris:" {u=$2} tolower($1)=="suites:" && / bookworm( |$)/ {print u}' \
              /etc/apt/sources.list.d/*.sources 2>/dev/null
          awk '$1=="deb" && $3=="bookworm" {print ($2 ~ /^\[/ ? $3 : $2)}' \
              /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
        } | grep -m1 .) || true
    [ -n "$mirror" ] || { echo "setup: no Debian bookworm mirror configured" >&2; exit 1; }
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    chmod 755 "$work"   # apt's download user reads and writes here
    mkdir -p "$work/lists/partial" "$work/archives/partial"
    printf 'deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s bookworm-backports main\n' \
        "$mirror" > "$work/sources.list"
    apt_private=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
                 -o Dir::State::Lists="$work/lists" -o Dir::Cache::Archives="$work/archives"
                 -o APT::Architectures::=amd64 -o Debug::NoLocking=1)
    apt-get "${apt_private[@]}" update -qq
    (cd "$work" && apt-get "${apt_private[@]}" download -qq qemu-user/bookworm-backports)
    dpkg-deb -x "$work"/qemu-user_*.deb "$work/root"
    mkdir -p .tools
    install -m 755 "$work/root/usr/bin/qemu-i386" "$qemu.part"
    "$qemu.part" --version | head -1
    mv "$qemu.part" "$qemu"
fi
