#!/usr/bin/env bash
# The wine session of one build tree: a project-local prefix, one persistent wineserver and,
# when no display is set, an own Xvfb with a compositing manager (so per-pixel alpha windows
# are blended as on Windows; a user's display is left as it is).
#   wine-session.sh start|ensure|stop|env <build-dir>
# `env` prints the variables a wine program of that build needs (for eval).
set -u
action=${1:?action}
build=$(mkdir -p "${2:?build dir}" && cd "$2" && pwd)
state=$build/wine
prefix=$state/prefix
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64
mkdir -p "$state"

export WINEPREFIX=$prefix WINESERVER=$server WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all,err+module}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

display_of_session() {
    if [ -n "${DISPLAY:-}" ] && [ ! -f "$state/xvfb.pid" ]; then echo "$DISPLAY"; return; fi
    [ -f "$state/display" ] && cat "$state/display"
}

start_xvfb() {
    [ -n "${DISPLAY:-}" ] && return 0
    if [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; then return 0; fi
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
        sleep 0.1
    done
    echo "wine-session: xcompmgr did not start" >&2
    return 1
}

stop_compositor() {
    [ -f "$state/xcompmgr.pid" ] || return 0
    kill "$(cat "$state/xcompmgr.pid")" 2>/dev/null
    rm -f "$state/xcompmgr.pid"
}

quiet() { "$@" </dev/null >/dev/null 2>&1; }

start_wine() {
    export DISPLAY=$(display_of_session)
    if [ ! -f "$prefix/.tapgrid-ready" ]; then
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
    touch "$state/session"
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

case $action in
    env)
        echo "export WINEPREFIX='$prefix' WINESERVER='$server' WINEARCH=win64"
        echo "export WINEDEBUG='$WINEDEBUG' WINEDLLOVERRIDES='$WINEDLLOVERRIDES'"
        d=$(display_of_session); [ -n "$d" ] && echo "export DISPLAY='$d'"
        ;;
    start|ensure|stop)
        # One caller at a time; -o keeps the lock out of the servers started under it.
        exec flock -o "$state/lock" "$0" "_$action" "$build"
        ;;
    _start|_ensure)
        # The servers started here outlive the caller: they keep none of its descriptors beyond
        # stdio (a test that starts the session on demand would otherwise leave ctest's pipes
        # open in them, and ctest would wait for those).
        for fd in /proc/$$/fd/*; do
            fd=${fd##*/}
            [ "$fd" -gt 2 ] && eval "exec $fd>&-" 2>/dev/null
        done
        if [ "$action" = _ensure ] && [ -f "$state/session" ] \
           && { [ -n "${DISPLAY:-}" ] || kill -0 "$(cat "$state/xvfb.pid" 2>/dev/null)" 2>/dev/null; }; then
            exit 0
        fi
        start_xvfb && start_wine
        ;;
    _stop)
        quiet "$server" -k
        quiet "$server" -w
        if [ -f "$state/keeper.pid" ]; then
            kill "$(cat "$state/keeper.pid")" 2>/dev/null
            rm -f "$state/keeper.pid" "$state/keeper"
        fi
        stop_compositor
        if [ -f "$state/xvfb.pid" ]; then
            kill "$(cat "$state/xvfb.pid")" 2>/dev/null
            rm -f "$state/xvfb.pid" "$state/display"
        fi
        rm -f "$state/session"
        ;;
    *) echo "usage: wine-session.sh start|ensure|stop|env <build-dir>" >&2; exit 2 ;;
esac
