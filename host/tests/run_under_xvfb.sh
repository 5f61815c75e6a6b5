#!/usr/bin/env bash
# Runs one test on its own virtual X display and exits with the test's status.
# The server takes a free display number itself and tells it through a pipe, so tests started
# together never race for one. It listens on no TCP port and admits only holders of a fresh cookie.
set -euo pipefail
mkdir -p "${TMPDIR:-/tmp}"
work="$(mktemp -d "${TMPDIR:-/tmp}/xvfb.XXXXXX")"
server=""
test=""

finish() {
    if [[ -n $test ]]; then kill -TERM "$test" 2>/dev/null || true; fi
    if [[ -n $server ]]; then
        kill -TERM "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The server accepts every cookie in its file whatever display the entry names; the entry for the
# real display follows once the server has chosen it.
export XAUTHORITY="$work/authority"
cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
touch "$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie"

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -auth "$XAUTHORITY" \
    3>"$work/display" 2>"$work/server.log" </dev/null &
server=$!
# The number arrives once the server takes connections; end of file means it did not start.
if ! read -r display <"$work/display" || [[ ! $display =~ ^[0-9]+$ ]]; then
    echo "run_under_xvfb: the virtual X server did not start" >&2
    cat "$work/server.log" >&2
    exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$display" MIT-MAGIC-COOKIE-1 "$cookie"
export DISPLAY=":$display"

# In the background, so a signal to this script reaches the trap at once and ends the test too.
"$@" <&0 &
test=$!
status=0
wait "$test" || status=$?
test=""
exit "$status"
