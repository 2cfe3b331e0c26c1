#!/usr/bin/env bash
# Builds the launcher with its sample application (the x86_64 build, under wine64) and starts it
# in a wine session of its own (build/x64/demo). With DISPLAY set it shows there until it is
# closed or Ctrl-C stops it; without one it runs under the session's own Xvfb, saves a
# screenshot to build/screenshot.png once the sample's window shows, and closes the launcher.
set -uo pipefail
cd "$(dirname "$0")"
say() { echo "run.sh: $*"; }
fail() { echo "run.sh: $*" >&2; exit 1; }

session=build/x64/demo
shot=build/screenshot.png
wine=/usr/lib/wine/wine64
launcher=build/x64/bin/Tapgrid.exe

pid=
code=0
# Asks the launcher to close as a close of its window does (WM_CLOSE), keeps its exit code in
# $code; ends the session's programs when it does not close.
stop_launcher() {
    [ -n "$pid" ] || return 0
    if kill -0 "$pid" 2>/dev/null; then
        say "closing the launcher"
        "$wine" taskkill /im Tapgrid.exe >/dev/null 2>&1 9>&-
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
        if kill -0 "$pid" 2>/dev/null; then
            say "the launcher did not close; ending the wine session's programs"
            "$WINESERVER" -k 9>&-
        fi
    fi
    wait "$pid" 2>/dev/null
    code=$?
    pid=
}
trap 'trap - INT TERM HUP; stop_launcher; exit 130' INT TERM HUP

# One demo at a time: the session is this run's until it ends.
mkdir -p "$session"
exec 9>"$session/run.lock"
flock -n 9 || fail "the demo session ($session) is busy: another run.sh is running; stop it first"
# The session ends on every way out, a start that failed half-way included; the session also
# ends with this script's process when that is killed outright (its owner, below).
trap 'tools/wine-session.sh stop "$session" 9>&-' EXIT
tools/setup.sh demo 9>&- || fail "the setup step failed"
say "building the launcher, the sample application and the sample skin (build/x64)"
# test.sh may build the same tree at the same time: one build of it at a time.
flock -o build/x64/build.lock cmake --preset x64 >/dev/null 9>&- \
    || fail "configuring build/x64 failed"
flock -o build/x64/build.lock cmake --build --preset x64 -j "$(nproc)" --target demo_setup 9>&- \
    || fail "the build failed"

if [ -n "${DISPLAY:-}" ]; then
    say "starting the wine session on your display $DISPLAY"
else
    say "starting the wine session with its own Xvfb (first start also makes its wine prefix)"
fi
tools/wine-session.sh start "$session" $$ 9>&- || fail "the wine session did not start"
eval "$(tools/wine-session.sh env "$session")"

say "starting the launcher ($launcher)"
# Without address randomisation, as the test runner starts programs (wine maps its shared data
# at a fixed address). setsid: the terminal's Ctrl-C reaches this script only, which then closes
# the launcher.
setsid setarch "$(uname -m)" -R "$wine" "$launcher" </dev/null 9>&- &
pid=$!

if [ -n "${DISPLAY:-}" ] && [ ! -f "$session/wine/xvfb.pid" ]; then
    say "the launcher runs on $DISPLAY; close it with its close button or press Ctrl-C here"
    wait "$pid"
    code=$?
    pid=
    [ "$code" -eq 0 ] || fail "the launcher ended with exit code $code"
    say "the launcher ended"
    exit 0
fi

# The sample's window (600 x 400, captioned like the main window) shows once the launcher has
# started it; the screen is taken when two captures in a row agree.
say "waiting for the sample's window on $DISPLAY"
found=
for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || fail "the launcher ended before its window showed"
    for w in $(xdotool search --onlyvisible --name '^Sampler$' 2>/dev/null); do
        xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 600x400' && found=$w
    done
    [ -n "$found" ] && break
    sleep 0.2
done
[ -n "$found" ] || { stop_launcher; fail "the sample's window did not show"; }
sleep "${TAPGRID_SHOT_DELAY:-0}"
previous=
for _ in $(seq 50); do
    import -silent -window root "$shot.tmp.png" || { stop_launcher; fail "the screen capture failed"; }
    current=$(stream -map rgb -storage-type char "$shot.tmp.png" - | md5sum)
    [ "$current" = "$previous" ] && break
    previous=$current
    sleep 0.3
done
mv "$shot.tmp.png" "$shot" || { stop_launcher; fail "could not write $shot"; }
say "screenshot in $shot"
stop_launcher
[ "$code" -eq 0 ] || fail "the launcher ended with exit code $code"
