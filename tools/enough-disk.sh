#!/usr/bin/env bash
# enough-disk.sh GB WHAT: whether the checkout's file system has room for WHAT, which leaves
# about GB in build/ (what build/ holds already counts). When not, says so on stderr and fails.
set -u
cd "$(dirname "$0")/.."
need_gb=$1
what=$2
free_kb=$(df -Pk . | awk 'NR == 2 { print $4 }')
held_kb=$(du -sk build 2>/dev/null | cut -f1)
need_kb=$((need_gb * 1024 * 1024 - ${held_kb:-0}))
[ "${free_kb:-0}" -ge "$need_kb" ] && exit 0
echo "$what needs about $need_gb GB in build/ ($((${held_kb:-0} / 1024)) MB there now) and" \
     "$((free_kb / 1024)) MB are free on $(df -P . | awk 'NR == 2 { print $6 }');" \
     "free some space first" >&2
exit 1
