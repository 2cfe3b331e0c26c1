#!/usr/bin/env bash
# The wine session of the i686 tree. Wine's 32-bit loader runs under qemu's user-mode emulator
# (.tools/qemu-i386, fetched by setup.sh), which binfmt_misc hands every i386 executable to
# while the session runs; the 64-bit prefix (with its 32-bit part), wineserver and Xvfb are
# wine-session.sh's, native.
#   wine-session-i686.sh start|ensure|stop|env <build-dir> [<owner pid>]
#   wine-session-i686.sh check      says what the session needs and cannot get here
# (the owner as wine-session.sh takes it).
# The kernel hands an i386 program to the most recently registered handler that matches it,
# whoever registered it, so handlers of their own would not keep the trees of a machine apart:
# every i686 session shares one handler, tapgrid-i386. Each session that runs holds a shared lock
# on /run/lock/tapgrid-i386.users through a process of its own (its output goes to the session's
# wine/binfmt-user), and the last one to stop removes the handler. The handler's qemu-i386 is
# recorded (sha256) in /run/lock/tapgrid-i386.qemu: a session whose qemu-i386 differs does not
# start while others use the handler. Registering and removing need root (or sudo without a
# password).
set -u
action=${1:?action}
# One fork for `ensure` and `env` once the session is up (see wine-session.sh).
self=$0
[ "${self#/}" = "$self" ] && self=$PWD/$self
tools=$(cd -- "${self%/*}" && pwd)
session=$tools/wine-session.sh
qemu=${tools%/*}/.tools/qemu-i386
binfmt=/proc/sys/fs/binfmt_misc
handler=tapgrid-i386
shared=/run/lock/tapgrid-i386
# i386 ELF executables and shared objects (the standard magic and mask).
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

say() { echo "wine-session-i686: $*" >&2; }

# Root, or sudo that asks for no password.
privileged() { [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; }

# Runs a command as root: as it is, or through sudo without a password.
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -n "$@"; fi; }

if [ "$action" = check ]; then
    privileged && exit 0
    say "the i686 suite registers qemu-i386 as the binfmt_misc handler of i386 programs, which" \
        "needs root or sudo without a password ($(command -v sudo >/dev/null \
        && echo "sudo -n true failed" || echo "sudo is not installed"))"
    exit 1
fi

# Without symlinks: the processes' open files, by which the session finds its own, name it so.
[ -d "${2:?build dir}" ] || mkdir -p "$2"
cd -P -- "$2" || exit 1
build=$PWD
owner=${3:-}
state=$build/wine
user_log=$state/binfmt-user
[ -d "$state" ] || mkdir -p "$state"

# The processes that keep a session a user of the handler, with their outputs: "<pid> <path>"
# (also when the session's folder was removed meanwhile: the kernel then adds " (deleted)").
handler_users() {
    find /proc/[0-9]*/fd/1 -maxdepth 0 -printf '%p %l\n' 2>/dev/null \
        | sed -n -E 's|^/proc/([0-9]*)/fd/1 (.*/wine/binfmt-user)( \(deleted\))?$|\1 \2|p'
}

# The one of this session (its pid), if it runs.
user_of_this_session() {
    handler_users | while read -r pid path; do
        [ "$path" = "$user_log" ] && echo "$pid"
    done
}

sha() { sha256sum < "$1" | cut -d' ' -f1; }

# The shared lock files are made once, readable and writable by every user, and only ever opened
# for reading after that: a file that another user made in /run/lock may not be opened with
# O_CREAT (fs.protected_regular), which flock with a file name does.
make_shared_files() {
    local file
    for file in "$shared.lock" "$shared.users"; do
        [ -e "$file" ] || (umask 0; : >> "$file") 2>/dev/null
    done
}

# Whether no session holds its shared lock on the users' file (under the lock of fd 7).
nobody_uses() { flock -n -x 5 5<"$shared.users"; }

register() {
    if [ ! -f "$binfmt/register" ]; then
        as_root mount -t binfmt_misc binfmt_misc "$binfmt" || return 1
    fi
    # F: the kernel opens the emulator now; P: the program keeps its own argv[0].
    printf ':%s:M::%s:%s:%s:FP\n' "$handler" "$magic" "$mask" "$qemu" \
        | as_root tee "$binfmt/register" >/dev/null
    [ -f "$binfmt/$handler" ] || { say "binfmt registration failed"; return 1; }
    # Written anew: a file that another user left there may not be opened for writing.
    rm -f "$shared.qemu" 2>/dev/null || as_root rm -f "$shared.qemu"
    printf '%s %s\n' "$(sha "$qemu")" "$("$qemu" --version | head -n 1)" > "$shared.qemu"
}

unregister() {
    if [ -f "$binfmt/$handler" ]; then echo -1 | as_root tee "$binfmt/$handler" >/dev/null; fi
    rm -f "$shared.qemu" 2>/dev/null || as_root rm -f "$shared.qemu"
}

# Makes this session a user of the handler, registering it when no session uses it. Under the
# machine-wide lock (fd 7), so no other session registers or removes it meanwhile.
join() {
    if [ ! -x "$qemu" ]; then
        say "$qemu is missing (tools/setup.sh fetches it)"
        return 1
    fi
    make_shared_files
    exec 7<"$shared.lock" && flock 7 || { say "cannot lock $shared.lock"; return 1; }
    local ours registered
    ours=$(sha "$qemu")
    if [ -f "$binfmt/$handler" ]; then
        { read -r registered _ < "$shared.qemu"; } 2>/dev/null || registered=
        if [ "$registered" != "$ours" ]; then
            if ! nobody_uses; then
                local theirs users
                theirs=$(cut -d' ' -f2- "$shared.qemu" 2>/dev/null) || theirs="not registered here"
                users=$(handler_users | sed 's|^[0-9]* \(.*\)/wine/binfmt-user$|\1|' \
                        | paste -sd, | sed 's/,/, /g')
                say "the i386 handler $handler is in use with another qemu-i386 ($theirs) by the" \
                    "sessions of $users; $qemu ($("$qemu" --version | head -n 1)) differs from it" \
                    "(sha256); wait until those sessions end"
                exec 7<&-
                return 1
            fi
            unregister   # nobody's: left by a session that did not stop
        fi
    fi
    [ -f "$binfmt/$handler" ] || register || { exec 7<&-; return 1; }
    if [ -z "$(user_of_this_session)" ]; then
        # The shared lock is the open file's; the process that keeps it open holds it. Nobody
        # holds the exclusive one but under fd 7, so this does not wait.
        exec 6<"$shared.users" && flock -s 6
        setsid sleep infinity 6<&6 7<&- </dev/null >"$user_log" 2>&1 &
        echo $! > "$state/binfmt-user.pid"
        exec 6<&-
    fi
    exec 7<&-
}

# This session stops using the handler; the last session removes it.
leave() {
    local pids i
    rm -f "$state/binfmt-user.pid"
    pids=$(user_of_this_session)
    if [ -n "$pids" ]; then
        kill $pids 2>/dev/null
        for i in $(seq 50); do [ -z "$(user_of_this_session)" ] && break; sleep 0.1; done
    fi
    [ -f "$shared.lock" ] || return 0
    exec 7<"$shared.lock" && flock 7 || return 0
    nobody_uses && unregister
    exec 7<&-
    return 0
}

case $action in
    env) exec "$session" env "$build" ;;
    start|ensure|stop)
        # A session that is up, with its handler user, needs no lock (see wine-session.sh up).
        if [ "$action" = ensure ] && [ -f "$binfmt/$handler" ] \
           && { read -r pid < "$state/binfmt-user.pid"; } 2>/dev/null \
           && [ "/proc/$pid/fd/1" -ef "$user_log" ] && "$session" up "$build"; then
            exit 0
        fi
        # A stop ends a start of this session under way (see wine-session.sh).
        [ "$action" = stop ] && "$session" _end_start "$build" "$owner" i686-starting
        # In a session of its own: a Ctrl-C in the terminal does not cut a start or stop short,
        # and a stop waits on the lock until a start under way has finished.
        exec setsid -w flock -o "$state/i686.lock" "$self" "_$action" "$build" "$owner"
        ;;
    _start|_ensure)
        # Nothing started here keeps the caller's descriptors (ctest's pipes) beyond stdio.
        for fd in /proc/$$/fd/*; do
            fd=${fd##*/}
            [ "$fd" -gt 2 ] && eval "exec $fd>&-" 2>/dev/null
        done
        echo "$$ $owner" > "$state/i686-starting"
        # Joined before the prefix is made, so wineboot also sets up its 32-bit part. When the
        # owner ends, the session is stopped through this script, which also leaves the handler.
        # A template prefix without its 32-bit part does not serve.
        [ -d "${TAPGRID_WINE_TEMPLATE:-/nonexistent}/drive_c/windows/syswow64" ] \
            || unset TAPGRID_WINE_TEMPLATE
        if [ ! -f "$binfmt/$handler" ] || [ -z "$(user_of_this_session)" ]; then
            join || { rm -f "$state/i686-starting"; exit 1; }
        fi
        WINE_SESSION_STOPPER=$self "$session" "${action#_}" "$build" "$owner" \
            || { "$session" stop "$build"; leave; rm -f "$state/i686-starting"; exit 1; }
        rm -f "$state/i686-starting"
        ;;
    _stop)
        "$session" stop "$build" "$owner"
        [ $? -eq 3 ] && exit 3   # another owner's session keeps its handler
        leave
        rm -f "$state/i686-starting"
        ;;
    *) echo "usage: wine-session-i686.sh start|ensure|stop|env <build-dir> [<owner pid>]" \
            "| check" >&2
       exit 2 ;;
esac
