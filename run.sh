#!/usr/bin/env bash
# Starts the launcher with its sample application (under wine64; the x86_64 build).
# Without a display it runs under an own Xvfb and saves a screenshot to build/screenshot.png.
set -uo pipefail
cd "$(dirname "$0")"
tools/setup.sh || exit 1
cmake --preset x64 >/dev/null && cmake --build --preset x64 -j "$(nproc)" || exit 1
launcher=build/x64/bin/Tapgrid.exe
if [ ! -f "$launcher" ]; then
    echo "run.sh: the launcher is not built yet ($launcher)" >&2
    exit 1
fi
tools/wine-session.sh start build/x64 || exit 1
trap 'tools/wine-session.sh stop build/x64' EXIT
eval "$(tools/wine-session.sh env build/x64)"
if [ -f build/x64/wine/xvfb.pid ]; then
    /usr/lib/wine/wine64 "$launcher" &
    sleep "${TAPGRID_SHOT_DELAY:-8}"
    xwd -root -silent | convert xwd:- png:build/screenshot.png && echo "run.sh: screenshot in build/screenshot.png"
    kill %1 2>/dev/null
else
    /usr/lib/wine/wine64 "$launcher"
fi
