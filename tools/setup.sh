#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12; skips what is already there.
#   setup.sh          everything test.sh needs
#   setup.sh demo     only what run.sh needs: the x86_64 build and wine64 with a display
# The i686 tests run wine's 32-bit loader under qemu's user-mode emulator: the i386 architecture
# with wine32, and the static qemu-i386 of the backports suite in .tools/ (outside git).
# Installing needs root or sudo without a password; with nothing to install it needs neither.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo -n"
case ${1:-all} in
    demo) demo=1 ;;
    all) demo= ;;
    *) echo "usage: setup.sh [demo]" >&2; exit 2 ;;
esac

# The x86_64 tree configures with its tests (GoogleTest's sources).
packages=(
    cmake ninja-build python3 binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix googletest
    wine64 fonts-wine xvfb xauth xcompmgr xdotool imagemagick util-linux procps
)
i386=
if [ -z "$demo" ]; then
    packages+=(binutils-mingw-w64-i686 g++-mingw-w64-i686-posix wine32:i386 x11-apps x11-utils)
    dpkg --print-foreign-architectures | grep -qx i386 || i386=1
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# An install that was cut short leaves dpkg half done, and apt then installs nothing until it
# is finished: dpkg --configure -a.
repair=
if [ -n "$i386" ] || [ ${#missing[@]} -gt 0 ]; then
    if [ -n "$(dpkg --audit 2>/dev/null)" ] || compgen -G '/var/lib/dpkg/updates/[0-9]*' >/dev/null
    then
        repair=1
    fi
fi
if { [ -n "$i386" ] || [ ${#missing[@]} -gt 0 ]; } && [ -n "$sudo" ] && ! sudo -n true 2>/dev/null
then
    what="${repair:+finishing an install that was cut short (dpkg is half done), }"
    echo "setup: $what${i386:+enabling the i386 architecture and }installing ${missing[*]}" \
         "needs root or sudo without a password ($(command -v sudo >/dev/null \
         && echo "sudo -n true failed" || echo "sudo is not installed")); run this as root, or" \
         "have root install them first:" \
         "${repair:+dpkg --configure -a && }${i386:+dpkg --add-architecture i386 && }apt-get" \
         "update && apt-get install ${missing[*]}" >&2
    exit 1
fi
if [ -n "$repair" ]; then
    echo "setup: an install was cut short and left dpkg half done; finishing it" \
         "(dpkg --configure -a)"
    $sudo dpkg --configure -a
fi
if [ -n "$i386" ]; then
    echo "setup: enabling the i386 architecture"
    $sudo dpkg --add-architecture i386
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi
[ -n "$demo" ] && exit 0

# qemu-i386 from bookworm-backports (Debian 12's own qemu-user is far too slow at wine's
# start-up). Fetched through a private sources list, so the machine's apt setup is untouched;
# only the static binary is kept.
qemu=.tools/qemu-i386
if [ ! -x "$qemu" ]; then
    echo "setup: fetching qemu-i386 from bookworm-backports"
    # The mirror of the machine's own Debian sources.
    mirror=$(tools/debian-mirror.sh) || {
        echo "setup: qemu-i386 comes from the bookworm-backports suite of that mirror;" \
             "add a Debian 12 source to apt, or put a static qemu-i386 (version 10) in .tools/" >&2
        exit 1
    }
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/download"
    # As root, apt fetches as its own unprivileged user, which must be able to reach the private
    # folders and write where it fetches to (else it fetches as root, with a warning).
    if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
        chmod 755 "$work"
        chown _apt "$work/lists/partial" "$work/archives/partial" "$work/download"
    fi
    printf 'deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s bookworm-backports main\n' \
        "$mirror" > "$work/sources.list"
    apt_private=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
                 -o Dir::State::Lists="$work/lists" -o Dir::Cache::Archives="$work/archives"
                 -o APT::Architectures::=amd64 -o Debug::NoLocking=1)
    apt-get "${apt_private[@]}" update -qq
    (cd "$work/download" && apt-get "${apt_private[@]}" download -qq qemu-user/bookworm-backports)
    dpkg-deb -x "$work"/download/qemu-user_*.deb "$work/root"
    mkdir -p .tools
    install -m 755 "$work/root/usr/bin/qemu-i386" "$qemu.part"
    "$qemu.part" --version | head -1
    mv "$qemu.part" "$qemu"
fi
