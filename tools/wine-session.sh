#!/usr/bin/env bash
# The wine session of one build tree: a project-local prefix, one persistent wineserver and,
# when no display is set, an own Xvfb with a compositing manager (so per-pixel alpha windows
# are blended as on Windows; a user's display is left as it is).
#   wine-session.sh start|ensure|stop|env|up <build-dir> [<owner pid>]
# `start` and `ensure` leave a running session as it is (`start` says so); a start that fails
# stops what it started. With an owner, a session this call starts ends when that process ends,
# and `stop` with an owner stops only a session that owner started, else exits with status 3 (so
# ctest ends what it started on demand and leaves a session that test.sh or a user started).
# `stop` also ends a start of that session under way (of that owner, when one is given), so a
# caller that ends during a start is not kept waiting for it. `env` prints the variables a wine
# program of that build needs (for eval); `up` tells without the lock whether the session runs.
# A session's first start makes its prefix; with TAPGRID_WINE_TEMPLATE naming a finished prefix
# it copies that one instead (its modules as hard links: seconds and a few megabytes instead of a
# minute and over a gigabyte).
set -u
action=${1:?action}
# Every test program runs `ensure` and `env`: once the session is up they use builtins alone (a
# fork costs about as much as a short test's own work).
self=$0
[ "${self#/}" = "$self" ] && self=$PWD/$self
# Without symlinks: the processes' open files, by which the session finds its own, name it so.
[ -d "${2:?build dir}" ] || mkdir -p "$2"
cd -P -- "$2" || exit 1
build=$PWD
owner=${3:-}
state=$build/wine
prefix=$state/prefix
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
# What stops this session when its owner ends: the i686 session names itself here, as its stop
# also removes its binfmt handler.
stopper=${WINE_SESSION_STOPPER:-$self}
unset WINE_SESSION_STOPPER
[ -d "$state" ] || mkdir -p "$state"

export WINEPREFIX=$prefix WINESERVER=$server WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all,err+module}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# The session's display, in $display (empty when it has none).
display_of_session() {
    display=
    if [ -n "${DISPLAY:-}" ] && [ ! -f "$state/xvfb.pid" ]; then display=$DISPLAY; return; fi
    { read -r display < "$state/display"; } 2>/dev/null
}

# Whether the session's owner is the one this call was given.
owner_has_it() {
    local recorded=
    { read -r recorded < "$state/owner"; } 2>/dev/null
    [ "$recorded" = "$owner" ]
}

# The process in a pid file of this session, when it still runs and is the one this session
# started: its standard output is still the file it was given (a stale pid may have been reused
# by anybody's process).
session_process() {
    local pid
    pid=$(cat "$state/$1.pid" 2>/dev/null) || return 1
    [ -n "$pid" ] && [ -d "/proc/$pid" ] || return 1
    case $(readlink "/proc/$pid/fd/1" 2>/dev/null) in
        "$state/$2"*) ;;
        *) return 1 ;;
    esac
    case $(ps -o stat= -p "$pid" 2>/dev/null) in
        Z*|"") return 1 ;;
    esac
    echo "$pid"
}

# Ends a process of the session (named by its pid file) and waits until it is gone.
end_process() {
    local pid i
    if pid=$(session_process "$1" "$2"); then
        kill "$pid" 2>/dev/null
        for i in $(seq 50); do session_process "$1" "$2" >/dev/null || break; sleep 0.1; done
        session_process "$1" "$2" >/dev/null && kill -KILL "$pid" 2>/dev/null
    fi
    rm -f "$state/$1.pid"
}

start_xvfb() {
    [ -n "${DISPLAY:-}" ] && return 0
    local fifo=$state/displayfd
    rm -f "$fifo"; mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" </dev/null >"$state/xvfb.log" 2>&1 &
    echo $! > "$state/xvfb.pid"
    local number
    read -r -t 20 number < "$fifo" || { echo "wine-session: Xvfb did not start" >&2; return 1; }
    rm -f "$fifo"
    echo ":$number" > "$state/display"
    start_compositor ":$number"
}

# xcompmgr on the session's own Xvfb; it is up once the window it makes with its compositing
# selection exists.
start_compositor() {
    if ! command -v xcompmgr >/dev/null; then
        echo "wine-session: xcompmgr is missing (tools/setup.sh installs it)" >&2
        return 0
    fi
    DISPLAY=$1 xcompmgr </dev/null >"$state/xcompmgr.log" 2>&1 &
    echo $! > "$state/xcompmgr.pid"
    local i
    for i in $(seq 100); do
        DISPLAY=$1 xdotool search --name '^xcompmgr$' >/dev/null 2>&1 && return 0
        session_process xcompmgr xcompmgr.log >/dev/null || break
        sleep 0.1
    done
    echo "wine-session: xcompmgr did not start:" >&2
    tail -n 5 "$state/xcompmgr.log" >&2
    return 1
}

quiet() { "$@" </dev/null >/dev/null 2>&1; }

# A copy of the template prefix. Its modules (.dll, .exe, ... the same files as wine's own, which
# wine writes only when it makes or updates a prefix) are hard links; the rest (the registry,
# settings, logs) is copied, so the copy writes to its own files.
copy_template() {
    local template=${TAPGRID_WINE_TEMPLATE:-}
    [ -n "$template" ] && [ -f "$template/.tapgrid-ready" ] || return 1
    [ "$(cd "$template" && pwd)" != "$prefix" ] || return 1
    rm -rf "$prefix.part"
    # One cp for all the copies (a prefix has some fifty of them).
    if cp -a --link "$template" "$prefix.part" 2>/dev/null \
       && (cd "$template" && find . -type f \
               ! -iregex '.*\.\(dll\|exe\|drv\|sys\|nls\|acm\|ocx\|cpl\|vxd\|tlb\|ax\|ds\|com\)' \
               -print0 | xargs -0 -r cp -p --parents --remove-destination -t "$prefix.part"); then
        mv "$prefix.part" "$prefix"
    else
        rm -rf "$prefix.part"
        return 1
    fi
}

start_wine() {
    display_of_session
    export DISPLAY=$display
    if [ ! -f "$prefix/.tapgrid-ready" ]; then
        # What is there is a prefix whose making was cut short.
        rm -rf "$prefix" "$prefix.part"
    fi
    if [ ! -f "$prefix/.tapgrid-ready" ] && ! copy_template; then
        # The first start creates the prefix; the server is restarted once afterwards.
        quiet "$wine" wineboot -i
        quiet "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
        quiet "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
        quiet "$server" -k; quiet "$server" -w
        touch "$prefix/.tapgrid-ready"
    fi
    # A persistent server for the whole run; wine's services start here with stdio on
    # /dev/null so they never hold ctest's pipes.
    quiet "$server" -p
    quiet "$wine" wineboot
    start_desktop
}

# The desktop's process (explorer) is started by the first program that makes a window, with
# that program's stderr, and ends a second after the desktop's last user. Mid-run it would be
# started again by some test and hold that test's output pipe open (ctest waits on it) for as
# long as other programs keep the desktop in use. So the session keeps a user of its own, a
# command interpreter waiting on a pipe nobody writes to, and starts the desktop itself. The
# desktop's errors go to desktop.log (a file, which nobody waits on).
start_desktop() {
    local fifo=$state/keeper
    rm -f "$fifo"; mkfifo "$fifo"
    "$wine" cmd.exe /q <"$fifo" >/dev/null 2>&1 &
    sleep infinity >"$fifo" 2>/dev/null </dev/null &
    echo $! > "$state/keeper.pid"
    # Makes a window: starts explorer.
    WINEDEBUG=-all,err+all "$wine" rundll32.exe user32.dll,GetDesktopWindow \
        </dev/null >"$state/desktop.log" 2>&1
}

# Up, as far as a check without the lock can tell: the start wrote "up" last (the pids of the
# keeper and the own X server) and the stop removes it first. Forks nothing, so the many tests that
# start at once do not queue on the lock just to find the session running.
up_unlocked() {
    local keeper xvfb
    { read -r keeper xvfb < "$state/up"; } 2>/dev/null || return 1
    [ -n "$keeper" ] && [ -n "$xvfb" ] && [ "/proc/$keeper/fd/1" -ef "$state/keeper" ] \
        && [ "/proc/$xvfb/fd/1" -ef "$state/xvfb.log" ]
}

# Up: started and not stopped since, with its keeper and (when it has one) its own X server.
running() {
    [ -f "$state/session" ] || return 1
    session_process keeper keeper >/dev/null || return 1
    if [ -f "$state/xvfb.pid" ]; then
        session_process xvfb xvfb.log >/dev/null || return 1
    elif [ -z "${DISPLAY:-}" ]; then
        return 1
    fi
}

stop_session() {
    rm -f "$state/up"
    quiet "$server" -k
    quiet "$server" -w
    end_process keeper keeper
    rm -f "$state/keeper"
    end_process xcompmgr xcompmgr.log
    end_process xvfb xvfb.log
    rm -f "$state/display" "$state/displayfd"
    # The owner's watcher (with its sleep: a process group of its own), unless it is the one
    # stopping the session now (it ends by itself).
    local watcher
    watcher=$(cat "$state/watcher.pid" 2>/dev/null)
    if [ -n "$watcher" ] && tr '\0' ' ' <"/proc/$watcher/cmdline" 2>/dev/null \
            | grep -qF " _watch $build "; then
        kill -- "-$watcher" 2>/dev/null
    fi
    rm -f "$state/session" "$state/owner" "$state/watcher.pid" "$state/starting"
}

# Ends a start under way that a file of the session's names ("<pid> <owner>", written by the
# start; the i686 session keeps one of its own): of any owner, or of the owner given. What it
# started is then the stop's to end (it waits on the lock until the start is gone).
end_start() {
    local pid who i
    { read -r pid who < "$1"; } 2>/dev/null || return 0
    [ -z "$owner" ] || [ "$who" = "$owner" ] || return 0
    tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null \
        | grep -qF -e " _start $build " -e " _ensure $build " || return 0
    kill -TERM "$pid" 2>/dev/null
    for i in $(seq 50); do [ -d "/proc/$pid" ] || break; sleep 0.1; done
}

# Waits for the owner to end (tail looks twice a second, without a fork), then stops the session
# when the owner still has it (a stop in between ends the watcher's process group, this wait too).
watch_owner() {
    tail --pid="$owner" -s 0.5 -f /dev/null 2>/dev/null
    owner_has_it && exec "$stopper" stop "$build" "$owner"
    exit 0
}

case $action in
    env)
        # Single-quoted words (a quote in them closed, escaped and reopened), for eval.
        q() { printf -v "$1" "'%s'" "${2//\'/\'\\\'\'}"; }
        q p "$prefix"; q s "$server"; q d "$WINEDEBUG"; q o "$WINEDLLOVERRIDES"
        echo "export WINEPREFIX=$p WINESERVER=$s WINEARCH=win64"
        echo "export WINEDEBUG=$d WINEDLLOVERRIDES=$o"
        display_of_session
        [ -n "$display" ] && q v "$display" && echo "export DISPLAY=$v"
        ;;
    up) up_unlocked ;;
    start|ensure|stop)
        [ "$action" = ensure ] && up_unlocked && exit 0
        [ "$action" = stop ] && end_start "$state/starting"
        # One caller at a time; -o keeps the lock out of the servers started under it. In a
        # session of its own, so that a Ctrl-C in the terminal cuts no start or stop short.
        export WINE_SESSION_STOPPER=$stopper
        exec setsid -w flock -o "$state/lock" "$self" "_$action" "$build" "$owner"
        ;;
    _end_start) end_start "$state/${4:?record}" ;;
    _start|_ensure)
        # The servers started here outlive the caller: they keep none of its descriptors beyond
        # stdio (a test that starts the session on demand would otherwise leave ctest's pipes
        # open in them, and ctest would wait for those).
        for fd in /proc/$$/fd/*; do
            fd=${fd##*/}
            [ "$fd" -gt 2 ] && eval "exec $fd>&-" 2>/dev/null
        done
        if running; then
            [ "$action" = _start ] && echo "wine-session: the session of $build runs already"
            exit 0
        fi
        stop_session   # what is left of a session that ended without its stop
        echo "$$ $owner" > "$state/starting"
        touch "$state/session"
        if [ -n "$owner" ]; then
            # Watches from the start on, so a start cut short still ends with its owner; apart
            # from the caller's processes (ctest ends a timed-out test with all its children).
            echo "$owner" > "$state/owner"
            (WINE_SESSION_STOPPER=$stopper setsid "$self" _watch "$build" "$owner" \
                 </dev/null >/dev/null 2>&1 &
             echo $! > "$state/watcher.pid")
        fi
        if start_xvfb && start_wine && running; then
            [ -f "$state/xvfb.pid" ] && echo "$(cat "$state/keeper.pid") $(cat "$state/xvfb.pid")" \
                > "$state/up"
            rm -f "$state/starting"
            exit 0
        fi
        echo "wine-session: the session of $build did not start; stopping what did" >&2
        stop_session
        exit 1
        ;;
    _watch)
        watch_owner
        ;;
    _stop)
        if [ -n "$owner" ] && [ -f "$state/session" ] && ! owner_has_it; then
            exit 3   # not this owner's: left running
        fi
        stop_session
        ;;
    *) echo "usage: wine-session.sh start|ensure|stop|env|up <build-dir> [<owner pid>]" >&2
       exit 2 ;;
esac
