#!/usr/bin/env bash
# Runs a command in a session of its own that belongs to the process that started it:
#   owned.sh OWNER COMMAND [ARGUMENTS...] &      (OWNER: the starter's own pid, $$)
# Every process of that session ends (TERM, KILL after 5 s) when the starter ends, however it
# ends (the kernel then sends this process SIGTERM; a starter that ended before that watch
# began is no longer this process's parent, and the command does not run), when this process
# gets SIGINT, SIGTERM or SIGHUP, and when the command ends: the command and whatever it
# started, also what runs in process groups of its own (ninja's compilers). Exits with the
# command's status, or 128 plus the signal's number when it was ended. Start it in the
# background of its owner (a process group leader cannot make a session of its own without a
# fork, which would lose the owner).
set -u
if [ "${1:-}" != _session ]; then
    exec setpriv --pdeathsig TERM setsid "$0" _session "$@"
fi
owner=$2
shift 2
read -r stat </proc/$$/stat
read -r -a fields <<<"${stat##*) }"
if [ "${fields[3]}" != $$ ]; then
    echo "owned.sh: not the leader of a session of its own; start it in the background" >&2
    exit 2
fi
# An owner that ended before the kernel watched it sends nothing.
[ "${fields[1]}" = "$owner" ] || exit 143

# The other live processes of this session, in $members. Reads /proc with builtins only: a
# forked helper would be a member itself.
members() {
    local entry line pid
    members=()
    for entry in /proc/[0-9]*/stat; do
        { read -r line <"$entry"; } 2>/dev/null || continue
        read -r -a fields <<<"${line##*) }"
        pid=${entry#/proc/}
        pid=${pid%/stat}
        [ "${fields[3]}" = $$ ] && [ "$pid" != $$ ] && [ "${fields[0]}" != Z ] && members+=("$pid")
    done
}

end_members() {
    local i
    members
    [ ${#members[@]} -eq 0 ] && return
    kill -TERM "${members[@]}" 2>/dev/null
    for ((i = 0; i < 50; i++)); do
        members
        [ ${#members[@]} -eq 0 ] && return
        sleep 0.1
    done
    kill -KILL "${members[@]}" 2>/dev/null
}

ended() {
    trap '' INT TERM HUP
    end_members
    wait "$command" 2>/dev/null
    exit $((128 + $1))
}
trap 'ended 2' INT
trap 'ended 15' TERM
trap 'ended 1' HUP

# As a foreground command would, with SIGINT and SIGQUIT at their defaults (a background command
# of a script ignores them).
env --default-signal=INT,QUIT "$@" &
command=$!
wait "$command"
status=$?
trap '' INT TERM HUP
end_members
exit "$status"
