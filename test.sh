#!/usr/bin/env bash
# Builds both architectures, runs every test of the x86_64 build under wine64 and the checks of
# the i686 deliverables, and ends with ctest's summary.
set -uo pipefail
cd "$(dirname "$0")"
tools/setup.sh || exit 1
jobs=$(nproc)

cmake --preset i686 >/dev/null && cmake --build --preset i686 -j "$jobs" || exit 1
cmake --preset x64 >/dev/null && cmake --build --preset x64 -j "$jobs" || exit 1

tools/wine-session.sh start build/x64 || exit 1
trap 'tools/wine-session.sh stop build/x64' EXIT
ctest --preset x64 -j "$jobs" "$@"
