#!/usr/bin/env bash
# usable-checkout.sh WHAT: whether the build trees can be configured under the checkout's path.
# Blanks, $, backquotes, single quotes and letters beyond ASCII are fine; CMake (3.25) cannot
# configure under a path with a double quote (it writes the path unescaped into CMake code of its
# own: the include of the toolchain file, each compiler check's project) or a backslash (it reads
# one as a folder separator). When not, says so on stderr, naming the character, and fails.
set -u
cd "$(dirname "$0")/.." || exit 1
found=()
case $PWD in *'"'*) found+=('a double quote (")') ;; esac
case $PWD in *'\'*) found+=('a backslash (\)') ;; esac
[ ${#found[@]} -eq 0 ] && exit 0
what=${found[0]}
[ ${#found[@]} -gt 1 ] && what="${found[0]} and ${found[1]}"
echo "$1: the checkout's path $PWD holds $what, under which CMake cannot configure the" \
     "build; clone or move the checkout to a path without double quotes and backslashes" >&2
exit 1
