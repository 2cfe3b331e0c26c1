#!/usr/bin/env bash
# Builds both architectures, runs every test of the x86_64 build under wine64 and the checks of
# the i686 deliverables, then the i686 suite on the shipped binaries; ends with ctest's summaries.
set -uo pipefail
cd "$(dirname "$0")"
tools/setup.sh || exit 1
jobs=$(nproc)

cmake --preset i686 >/dev/null && cmake --build --preset i686 -j "$jobs" || exit 1
cmake --preset x64 >/dev/null && cmake --build --preset x64 -j "$jobs" || exit 1

# Sessions end on every way out: success, failure, Ctrl-C.
trap 'tools/wine-session.sh stop build/x64; tools/wine-session-i686.sh stop build/i686' EXIT
trap 'exit 130' INT TERM HUP
tools/wine-session.sh start build/x64 || exit 1
ctest --preset x64 -j "$jobs" "$@"
x64=$?
tools/wine-session.sh stop build/x64

# The shipped i686 binaries themselves: wine's 32-bit loader under qemu-i386.
tools/wine-session-i686.sh start build/i686 || exit 1
# A filter given for both suites may select nothing here.
ctest --preset i686 -j "$jobs" ${1:+--no-tests=ignore} "$@"
i686=$?
[ $x64 -eq 0 ] && [ $i686 -eq 0 ]
