#!/usr/bin/env bash
# The wine session of the i686 tree. Wine's 32-bit loader runs under qemu's user-mode emulator
# (.tools/qemu-i386, fetched by setup.sh), which binfmt_misc hands every i386 executable to
# while the session runs; the 64-bit prefix (with its 32-bit part), wineserver and Xvfb are
# wine-session.sh's, native.
#   wine-session-i686.sh start|ensure|stop|env <build-dir> [<owner pid>]
# (the owner as wine-session.sh takes it). The handler's name is derived from the build folder,
# so sessions of other trees on the same machine keep theirs; stop removes only this one, and
# only together with the session.
set -u
action=${1:?action}
build=$(mkdir -p "${2:?build dir}" && cd "$2" && pwd)
owner=${3:-}
tools=$(cd "$(dirname "$0")" && pwd)
session=$tools/wine-session.sh
qemu=$(dirname "$tools")/.tools/qemu-i386
binfmt=/proc/sys/fs/binfmt_misc
handler=tapgrid-i386-$(printf %s "$build" | sha1sum | cut -c1-12)
# i386 ELF executables and shared objects (the standard magic and mask).
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo -n"
mkdir -p "$build/wine"

register() {
    [ -f "$binfmt/$handler" ] && return 0
    if [ ! -x "$qemu" ]; then
        echo "wine-session-i686: $qemu is missing (tools/setup.sh fetches it)" >&2
        return 1
    fi
    if [ ! -f "$binfmt/register" ]; then
        $sudo mount -t binfmt_misc binfmt_misc "$binfmt" || return 1
    fi
    # F: the kernel opens the emulator now; P: the program keeps its own argv[0].
    printf ':%s:M::%s:%s:%s:FP\n' "$handler" "$magic" "$mask" "$qemu" \
        | $sudo tee "$binfmt/register" >/dev/null
    [ -f "$binfmt/$handler" ] || { echo "wine-session-i686: binfmt registration failed" >&2; return 1; }
}

unregister() {
    if [ -f "$binfmt/$handler" ]; then echo -1 | $sudo tee "$binfmt/$handler" >/dev/null; fi
    return 0
}

case $action in
    env) exec "$session" env "$build" ;;
    start|ensure|stop)
        # In a session of its own: a Ctrl-C in the terminal does not cut a start or stop short,
        # and a stop waits on the lock until a start under way has finished.
        exec setsid -w flock -o "$build/wine/i686.lock" "$0" "_$action" "$build" "$owner"
        ;;
    _start|_ensure)
        # Registered before the prefix is made, so wineboot also sets up its 32-bit part. When
        # the owner ends, the session is stopped through this script, which also unregisters.
        register || exit 1
        WINE_SESSION_STOPPER=$tools/$(basename "$0") "$session" "${action#_}" "$build" "$owner" \
            || { "$session" stop "$build"; unregister; exit 1; }
        ;;
    _stop)
        "$session" stop "$build" "$owner"
        [ $? -eq 3 ] && exit 3   # another owner's session keeps its handler
        unregister
        ;;
    *) echo "usage: wine-session-i686.sh start|ensure|stop|env <build-dir> [<owner pid>]" >&2
       exit 2 ;;
esac
