#!/usr/bin/env bash
# Builds both architectures, then runs every test of the x86_64 build under wine64 (with the
# static checks of the i686 deliverables) and, beside it, the i686 suite on the shipped binaries
# (wine's 32-bit loader under qemu-i386); ends with both suites' reports.
set -uo pipefail
cd "$(dirname "$0")"
# The tests move the pointer and need the compositor: they always get displays of their own.
unset DISPLAY

main() {
    tools/setup.sh || exit 1
    jobs=$(nproc)
    began=$SECONDS

    cmake --preset i686 >/dev/null && cmake --build --preset i686 -j "$jobs" || exit 1
    # run.sh may build this tree at the same time: one build of it at a time.
    flock -o build/x64/build.lock cmake --preset x64 >/dev/null \
        && flock -o build/x64/build.lock cmake --build --preset x64 -j "$jobs" || exit 1
    took "the builds"

    # Sessions (and the i686 suite running beside) end on every way out: success, failure,
    # Ctrl-C; both sessions also end with this script's process when it is killed outright.
    i686_suite=
    trap finish EXIT
    trap 'exit 130' INT TERM HUP
    tools/wine-session.sh start build/x64 $$ \
        && gives_windows build/x64 tools/wine-session.sh || exit 1
    tools/wine-session-i686.sh start build/i686 $$ \
        && gives_windows build/i686 tools/wine-session-i686.sh || exit 1
    took "starting the wine sessions"

    # The i686 suite has its own prefix, server and display; its report follows the x86_64 one.
    # A filter given for both suites may select nothing there. Both suites end with this script
    # also when it is killed outright (their sessions then end with it).
    setsid setpriv --pdeathsig TERM ctest --preset i686 -j "$jobs" ${1:+--no-tests=ignore} "$@" \
        >build/i686/ctest.log 2>&1 &
    i686_suite=$!
    setpriv --pdeathsig TERM ctest --preset x64 -j "$jobs" "$@"
    x64=$?
    echo "test.sh: the i686 suite:"
    wait "$i686_suite"
    i686=$?
    i686_suite=
    cat build/i686/ctest.log
    took "the suites"
    [ $x64 -eq 0 ] && [ $i686 -eq 0 ]
}

took() { echo "test.sh: $1 took $((SECONDS - began)) s"; began=$SECONDS; }

# The tree sessions and the screen test's sessions, which the suites start and stop themselves
# (stopped here too when a suite was cut short).
finish() {
    [ -n "$i686_suite" ] && kill -TERM -- "-$i686_suite" 2>/dev/null && wait "$i686_suite"
    tools/wine-session.sh stop build/x64/screentest
    tools/wine-session-i686.sh stop build/i686/screentest
    tools/wine-session.sh stop build/x64
    tools/wine-session-i686.sh stop build/i686
}

# A session that gives its architecture no window would fail every window test: show what the
# probe loaded and what the desktop logged, then start the session once more on a new prefix.
gives_windows() {
    local build=$1 session=$2 probe=$1/bin/desktop_probe.exe
    "$build/wine-run.sh" "$probe" && return 0
    echo "test.sh: the wine session of $build gives no window; the probe's loads:" >&2
    WINEDEBUG=-all,err+all,+loaddll "$build/wine-run.sh" "$probe" 2>&1 | tail -n 60 >&2
    echo "test.sh: the desktop's log:" >&2
    tail -n 40 "$build/wine/desktop.log" >&2
    (eval "$("$session" env "$build")"
     xdpyinfo >/dev/null 2>&1 && state=answers || state="does not answer"
     echo "test.sh: the session's display ${DISPLAY:-(none)} $state; the X server's log:" >&2)
    tail -n 20 "$build/wine/xvfb.log" >&2
    "$session" stop "$build"
    rm -rf "$build/wine/prefix"
    "$session" start "$build" $$ && "$build/wine-run.sh" "$probe"
}

# One run per checkout: two would build the same trees at once, and the first to end would stop
# the sessions the other's tests still use. The lock is held by this process only; nothing it
# starts inherits it (a program left running must not keep the checkout locked).
mkdir -p build/x64
exec 8>build/test.lock
if ! flock -n 8; then
    echo "test.sh: another test.sh is running in this checkout (it holds build/test.lock);" \
         "wait for it to end" >&2
    exit 1
fi
# exit on the same line: bash reads a script as it runs, and the file may change meanwhile.
main "$@" 8>&-; exit
