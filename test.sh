#!/usr/bin/env bash
# Builds both architectures, then runs every test of the x86_64 build under wine64 (with the
# static checks of the i686 deliverables) and, beside it, the i686 suite on the shipped binaries
# (wine's 32-bit loader under qemu-i386); ends with both suites' reports.
set -uo pipefail
# Under the path its build trees know (tools/checkout-path.sh), however it was reached.
cd "$(dirname "$0")" && cd "$(tools/checkout-path.sh)" || exit 1
# The tests move the pointer and need the compositor: they always get displays of their own.
unset DISPLAY

# A full run leaves about this much in build/ (both trees, their wine prefixes, the scripts tests'
# scratch while they run).
full_run_gb=5

say() { echo "test.sh: $*"; }
fail() { echo "test.sh: $*" >&2; exit 1; }

main() {
    # What this run needs and cannot get by itself, before it builds anything.
    tools/usable-checkout.sh test.sh || exit 1
    tools/wine-session-i686.sh check \
        || fail "run it as root or with sudo that asks for no password (run.sh needs root only" \
                "to install what is missing)"
    tools/usable-tmpdir.sh test.sh || exit 1
    tools/enough-disk.sh "$full_run_gb" "test.sh: a full run" || exit 1
    step "the setup step (tools/setup.sh)" tools/setup.sh || exit 1
    jobs=$(nproc)
    began=$SECONDS

    step "configuring build/i686" cmake --preset i686 >/dev/null \
        && step "the build of build/i686" cmake --build --preset i686 -j "$jobs" || exit 1
    # run.sh may build this tree at the same time: one build of it at a time.
    step "configuring build/x64" flock -o build/x64/build.lock cmake --preset x64 >/dev/null \
        && step "the build of build/x64" \
                flock -o build/x64/build.lock cmake --build --preset x64 -j "$jobs" || exit 1
    took "the builds"

    # Both sessions also end with this script's process when it is killed outright.
    sessions=1
    start_session build/x64 tools/wine-session.sh || exit 1
    start_session build/i686 tools/wine-session-i686.sh || exit 1
    took "starting the wine sessions"

    # The i686 suite has its own prefix, server and display; its report follows the x86_64 one.
    # A filter given for both suites may select nothing there.
    doing="the suites"
    rm -f build/{x64,i686}/Testing/Temporary/LastTestsFailed.log
    tools/owned.sh $$ ctest --preset i686 -j "$jobs" ${1:+--no-tests=ignore} "$@" \
        >build/i686/ctest.log 2>&1 &
    i686_suite=$!
    tools/owned.sh $$ ctest --preset x64 -j "$jobs" "$@" &
    x64_suite=$!
    wait "$x64_suite"
    x64=$?
    x64_suite=
    doing="the i686 suite"
    say "the i686 suite:"
    wait "$i686_suite"
    i686=$?
    i686_suite=
    doing=
    cat build/i686/ctest.log
    took "the suites"
    verdict x86_64 build/x64 $x64
    verdict i686 build/i686 $i686
    [ $x64 -eq 0 ] && [ $i686 -eq 0 ] && say "passed: both suites, every test"
}

# verdict NAME TREE STATUS: the last lines of a run name each suite that failed and its failed
# tests (ctest's list of them in the tree).
verdict() {
    [ "$3" -eq 0 ] && return 0
    local failed
    failed=$(cut -d: -f2- "$2/Testing/Temporary/LastTestsFailed.log" 2>/dev/null \
             | paste -sd, | sed 's/,/, /g')
    echo "test.sh: FAILED: the $1 suite (exit status $3)${failed:+; failed: $failed}" >&2
}

took() { say "$1 took $((SECONDS - began)) s"; began=$SECONDS; }


# What runs now: a step through tools/owned.sh (its pid) or a session's start, and its name.
step_pid= doing= i686_suite= x64_suite= sessions= cut=

# step WHAT COMMAND...: runs the command in a session of its own that ends with this script
# (tools/owned.sh), and waits for it in the background, so a signal reaches the traps at once.
step() {
    doing=$1
    shift
    tools/owned.sh $$ "$@" &
    step_pid=$!
    wait "$step_pid"
    local status=$?
    step_pid= doing=
    return $status
}

start_session() {
    doing="starting the wine session of $1"
    "$2" start "$1" $$ &
    wait $! && gives_windows "$1" "$2"
    local status=$?
    doing=
    return $status
}

# SIGINT, SIGTERM, SIGHUP: ends what runs (its processes, and what they started) and says so; the
# sessions end on the way out (finish).
interrupted() {
    trap '' INT TERM HUP
    echo "test.sh: interrupted by SIG$1${doing:+ during $doing}; stopping it" >&2
    local pids=($step_pid $x64_suite $i686_suite)
    if [ ${#pids[@]} -gt 0 ]; then
        kill -TERM "${pids[@]}" 2>/dev/null
        wait "${pids[@]}" 2>/dev/null
    fi
    if [ -n "$i686_suite" ]; then
        echo "test.sh: the i686 suite, cut short:" >&2
        cat build/i686/ctest.log >&2
    fi
    echo "test.sh: stopped ${doing:-the run}" >&2
    cut=1
    exit "$2"
}

# The tree sessions, and the screen test's and the desktop tests' sessions, which the suites start
# and stop themselves (stopped here too when a suite was cut short).
finish() {
    [ -n "$sessions" ] || return 0
    [ -n "$cut" ] && echo "test.sh: stopping the wine sessions" >&2
    local tree script state
    for tree in x64 i686; do
        script=tools/wine-session.sh
        [ "$tree" = i686 ] && script=tools/wine-session-i686.sh
        for state in build/$tree/screentest build/$tree/desktop/*/ build/$tree; do
            [ -d "$state" ] && "$script" stop "$state"
        done
    done
}

# A session that gives its architecture no window would fail every window test: show what the
# probe loaded and what the desktop logged, then start the session once more on a new prefix.
gives_windows() {
    local build=$1 session=$2 probe=$1/bin/desktop_probe.exe
    step "the window probe of $build" "$build/wine-run.sh" "$probe" && return 0
    echo "test.sh: the wine session of $build gives no window; the probe's loads:" >&2
    WINEDEBUG=-all,err+all,+loaddll step "the window probe of $build" \
        "$build/wine-run.sh" "$probe" >"$build/wine/probe.log" 2>&1
    tail -n 60 "$build/wine/probe.log" >&2
    echo "test.sh: the desktop's log:" >&2
    tail -n 40 "$build/wine/desktop.log" >&2
    (eval "$("$session" env "$build")"
     xdpyinfo >/dev/null 2>&1 && state=answers || state="does not answer"
     echo "test.sh: the session's display ${DISPLAY:-(none)} $state; the X server's log:" >&2)
    tail -n 20 "$build/wine/xvfb.log" >&2
    "$session" stop "$build"
    rm -rf "$build/wine/prefix"
    doing="starting the wine session of $build"
    "$session" start "$build" $$ &
    wait $! && step "the window probe of $build" "$build/wine-run.sh" "$probe"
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
trap finish EXIT
trap 'interrupted INT 130' INT
trap 'interrupted TERM 143' TERM
trap 'interrupted HUP 129' HUP
# exit on the same line: bash reads a script as it runs, and the file may change meanwhile.
main "$@" 8>&-; exit
