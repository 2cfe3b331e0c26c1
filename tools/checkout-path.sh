#!/usr/bin/env bash
# Prints the path under which the commands work in this checkout: the one its build trees were
# made under (CMake records it), when that is this same folder under another name (a bind mount),
# else the folder's own path without symlinks or "..". So a checkout reached through another
# path neither configures its trees anew nor names its sessions' folders in two ways.
set -u
cd -P "$(dirname "$0")/.." || exit 1
here=$(pwd -P)
for cache in build/x64/CMakeCache.txt build/i686/CMakeCache.txt; do
    made=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache" 2>/dev/null)
    if [ -n "$made" ] && [ "$made" -ef "$here" ]; then
        echo "$made"
        exit 0
    fi
done
echo "$here"
