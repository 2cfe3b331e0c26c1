#!/usr/bin/env bash
# Builds the launcher with its sample application (the x86_64 build, under wine64) and starts it
# in a wine session of its own (build/x64/demo). With DISPLAY set it shows there until it is
# closed or Ctrl-C stops it; without one it runs under the session's own Xvfb, saves a
# screenshot to build/screenshot.png once the sample's window shows, and closes the launcher.
set -uo pipefail
if [ $# -gt 0 ]; then
    echo "usage: [DISPLAY=<display>] [TAPGRID_SHOT_DELAY=<seconds>] ./run.sh   (it takes no" \
         "arguments; given: $*)" >&2
    exit 2
fi
# Under the path its build trees know (tools/checkout-path.sh), however it was reached.
cd "$(dirname "$0")" && cd "$(tools/checkout-path.sh)" || exit 1
say() { echo "run.sh: $*"; }
fail() { echo "run.sh: $*" >&2; exit 1; }

session=build/x64/demo
shot=build/screenshot.png
wine=/usr/lib/wine/wine64
launcher=build/x64/bin/Tapgrid.exe
# What the demo leaves in build/: the launcher's part of build/x64 and the demo's wine prefix.
demo_gb=2
# How long the launcher may take to show its window (a first start makes the prefix first).
window_wait=60

delay=${TAPGRID_SHOT_DELAY:-0}
[[ $delay =~ ^[0-9]+([.][0-9]+)?$ ]] \
    || fail "TAPGRID_SHOT_DELAY must be a number of seconds (such as 2 or 0.5), not '$delay'"
tools/usable-checkout.sh run.sh || exit 1
tools/usable-tmpdir.sh run.sh || exit 1

pid=
code=0
step_pid=
doing=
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

# SIGINT, SIGTERM, SIGHUP: ends the step under way (a build with everything it started) or
# closes the launcher, and says so; the session ends on the way out.
interrupted() {
    trap '' INT TERM HUP
    echo "run.sh: interrupted by SIG$1${doing:+ during $doing}; stopping it" >&2
    if [ -n "$step_pid" ]; then
        kill -TERM "$step_pid" 2>/dev/null
        wait "$step_pid" 2>/dev/null
    fi
    stop_launcher
    echo "run.sh: stopped ${doing:-the demo}" >&2
    exit "$2"
}

# step WHAT COMMAND...: runs the command in a session of its own that ends with this script
# (tools/owned.sh), in the background, so a signal reaches the traps at once.
step() {
    doing=$1
    shift
    tools/owned.sh $$ "$@" 9>&- &
    step_pid=$!
    wait "$step_pid"
    local status=$?
    step_pid= doing=
    return $status
}

# A visible window named like the launcher's main window (and the sample's) with that size.
window_shows() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Sampler$' 2>/dev/null); do
        xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: $1\$" && return 0
    done
    return 1
}

# Waits until the window of that size shows; fails when the launcher ends or it does not show.
wait_for_window() {
    local i
    for ((i = 0; i < window_wait * 5; i++)); do
        window_shows "$1" && return 0
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            code=$?
            pid=
            echo "run.sh: the launcher ended (exit code $code) before its $2 showed" >&2
            if [ -s "$session/wine/desktop.log" ]; then
                echo "run.sh: the desktop's log ($session/wine/desktop.log) ends:" >&2
                tail -n 5 "$session/wine/desktop.log" >&2
            fi
            exit 1
        fi
        sleep 0.2
    done
    stop_launcher
    fail "the launcher's $2 did not show within $window_wait s"
}

trap 'interrupted INT 130' INT
trap 'interrupted TERM 143' TERM
trap 'interrupted HUP 129' HUP

# One demo at a time: the session is this run's until it ends.
mkdir -p "$session"
exec 9>"$session/run.lock"
flock -n 9 || fail "the demo session ($session) is busy: another run.sh is running; stop it first"
# The session ends on every way out, a start that failed half-way included; the session also
# ends with this script's process when that is killed outright (its owner, below).
trap 'tools/wine-session.sh stop "$session" 9>&-' EXIT
step "the setup step (tools/setup.sh demo)" tools/setup.sh demo || fail "the setup step failed"
# What the demo needs and cannot get by itself, before it builds anything.
if [ -n "${DISPLAY:-}" ] && ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    fail "cannot reach the display $DISPLAY (DISPLAY); start its X server, or run without" \
         "DISPLAY for a screenshot under an X server of the demo's own"
fi
tools/enough-disk.sh "$demo_gb" "run.sh: the demo" || exit 1
say "building the launcher, the sample application and the sample skin (build/x64)"
# test.sh may build the same tree at the same time: one build of it at a time.
step "configuring build/x64" flock -o build/x64/build.lock cmake --preset x64 >/dev/null \
    || fail "configuring build/x64 failed"
step "the build of build/x64" \
        flock -o build/x64/build.lock cmake --build --preset x64 -j "$(nproc)" --target demo_setup \
    || fail "the build failed"

if [ -n "${DISPLAY:-}" ]; then
    say "starting the wine session on your display $DISPLAY"
else
    say "starting the wine session with its own Xvfb (first start also makes its wine prefix)"
fi
# A prefix of the tests' session, when there is one, is copied rather than made anew.
export TAPGRID_WINE_TEMPLATE=${TAPGRID_WINE_TEMPLATE-$PWD/build/x64/wine/prefix}
doing="starting the wine session"
tools/wine-session.sh start "$session" $$ 9>&- &
wait $! || fail "the wine session did not start"
doing=
eval "$(tools/wine-session.sh env "$session")"

say "starting the launcher ($launcher)"
# Without address randomisation, as the test runner starts programs (wine maps its shared data
# at a fixed address). setsid: the terminal's Ctrl-C reaches this script only, which then closes
# the launcher.
setsid setarch -R "$wine" "$launcher" </dev/null 9>&- &
pid=$!
doing="the demo"

if [ -n "${DISPLAY:-}" ] && [ ! -f "$session/wine/xvfb.pid" ]; then
    # The launcher's exit code is 0 also after a start that failed: what shows tells.
    wait_for_window 1020x558 "main window"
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
wait_for_window 600x400 "sample's window"
if [ "$delay" != 0 ]; then
    say "waiting $delay s before the screenshot (TAPGRID_SHOT_DELAY)"
    step "the wait before the screenshot" sleep "$delay"
    doing="the demo"
fi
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
