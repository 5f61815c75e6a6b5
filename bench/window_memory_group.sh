#!/bin/sh
# The real window at Max inside a memory control group of its own, stepping on until it tells a
# refusal: it must be told, never killed, and stay usable (undo, jump, save, a lower resolution).
# Usage: bench/window_memory_group.sh [limit in MiB, default 4096] [build folder, default build]
# Needs root (to make the group) and Xvfb; the display server runs outside the group.
set -eu
limit_mib=${1:-4096}
build=${2:-build}
program=$(realpath "$build/bench/window_memory_bench")
[ -x "$program" ] || { echo "build $program first" >&2; exit 2; }

# The process's own group in the hierarchy that holds the memory controller (version 1 or unified).
memory_v1=$(awk -F: '$2 ~ /(^|,)memory(,|$)/ { print $3 }' /proc/self/cgroup)
if [ -n "$memory_v1" ]; then
    top=$(awk '$9 == "cgroup" && $NF ~ /(^|,)memory(,|$)/ { print $5; exit }' /proc/self/mountinfo)
    group="$top$memory_v1/brakmor-window-$$"
    mkdir "$group"
    echo $((limit_mib * 1024 * 1024)) > "$group/memory.limit_in_bytes"
else
    top=$(awk '$9 == "cgroup2" { print $5; exit }' /proc/self/mountinfo)
    group="$top/brakmor-window-$$"
    mkdir "$group"
    echo +memory > "$top/cgroup.subtree_control" 2>/dev/null || true
    echo $((limit_mib * 1024 * 1024)) > "$group/memory.max"
    [ -e "$group/memory.swap.max" ] && echo 0 > "$group/memory.swap.max"
fi

display=:$((90 + $$ % 100))
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
saved=$(mktemp -d)
cleanup() {
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$saved"
    rmdir "$group" 2>/dev/null || true
}
trap cleanup EXIT
sleep 1

status=0
DISPLAY=$display sh -c 'echo $$ > "$1/cgroup.procs"; shift; exec "$@"' sh "$group" \
    "$program" --until-told --save "$saved/steps.kelm" 2>/dev/null | grep -v '^\[' || status=$?
# The pipeline's status is grep's: ask the program's own through the group's record instead.
if [ -e "$group/memory.oom_control" ]; then
    killed=$(awk '$1 == "oom_kill" { print $2 }' "$group/memory.oom_control")
else
    killed=$(awk '$1 == "oom_kill" { print $2 }' "$group/memory.events")
fi
echo "limit $limit_mib MiB; killed by the out-of-memory killer: ${killed:-0} times"
[ -s "$saved/steps.kelm" ] && echo "saved document: $(wc -c < "$saved/steps.kelm") bytes"
[ "${killed:-0}" = 0 ] && [ -s "$saved/steps.kelm" ]
