#!/usr/bin/env bash
# usable-tmpdir.sh WHAT: whether the temporary folder that TMPDIR names (wine keeps its server's
# socket folder there; mktemp and the compilers write there too) is a folder WHAT can write to.
# When not, says so on stderr and fails.
set -u
dir=${TMPDIR:-}
[ -z "$dir" ] && exit 0
if [ ! -d "$dir" ]; then
    problem="does not exist"
elif [ ! -w "$dir" ] || [ ! -x "$dir" ]; then
    problem="is not writable"
else
    exit 0
fi
echo "$1: the temporary folder $dir (TMPDIR) $problem; wine keeps its server's folder there:" \
     "make it writable, or unset TMPDIR" >&2
exit 1
