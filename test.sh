#!/usr/bin/env bash
# Builds both architectures, then runs every test of the x86_64 build under wine64 (with the
# static checks of the i686 deliverables) and, beside it, the i686 suite on the shipped binaries
# (wine's 32-bit loader under qemu-i386); ends with both suites' reports.
set -uo pipefail
cd "$(dirname "$0")"
# The tests move the pointer and need the compositor: they always get displays of their own.
unset DISPLAY
tools/setup.sh || exit 1
jobs=$(nproc)
began=$SECONDS
took() { echo "test.sh: $1 took $((SECONDS - began)) s"; began=$SECONDS; }

cmake --preset i686 >/dev/null && cmake --build --preset i686 -j "$jobs" || exit 1
cmake --preset x64 >/dev/null && cmake --build --preset x64 -j "$jobs" || exit 1
took "the builds"

# Sessions (and the i686 suite running beside) end on every way out: success, failure, Ctrl-C.
i686_suite=
finish() {
    [ -n "$i686_suite" ] && kill -TERM -- "-$i686_suite" 2>/dev/null && wait "$i686_suite"
    tools/wine-session.sh stop build/x64
    tools/wine-session-i686.sh stop build/i686
}
trap finish EXIT
trap 'exit 130' INT TERM HUP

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
    "$session" start "$build" && "$build/wine-run.sh" "$probe"
}
tools/wine-session.sh start build/x64 && gives_windows build/x64 tools/wine-session.sh || exit 1
tools/wine-session-i686.sh start build/i686 \
    && gives_windows build/i686 tools/wine-session-i686.sh || exit 1
took "starting the wine sessions"

# The i686 suite has its own prefix, server and display; its report follows the x86_64 one.
# A filter given for both suites may select nothing there.
setsid ctest --preset i686 -j "$jobs" ${1:+--no-tests=ignore} "$@" >build/i686/ctest.log 2>&1 &
i686_suite=$!
ctest --preset x64 -j "$jobs" "$@"
x64=$?
echo "test.sh: the i686 suite:"
wait "$i686_suite"
i686=$?
i686_suite=
cat build/i686/ctest.log
took "the suites"
[ $x64 -eq 0 ] && [ $i686 -eq 0 ]
