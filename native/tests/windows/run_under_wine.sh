#!/usr/bin/env bash
# Runs a MinGW-w64 test program under Wine in a private prefix beside it, then stops the Wine server
# so that nothing outlives the test.
#   run_under_wine.sh <wine64> <program.exe>
set -uo pipefail
wine=$1
program=$2
export WINEPREFIX="$(dirname "$program")/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
server="$(dirname "$wine")/wineserver64"
[ -x "$server" ] || server="$(command -v wineserver || true)"
log="$(dirname "$program")/$(basename "$program" .exe).log"
# The server Wine starts inherits the program's output; a file keeps it away from CTest's pipe.
"$wine" "$program" >"$log" 2>&1
status=$?
[ -n "$server" ] && "$server" -k 2>/dev/null
grep -v -e '^wine: ' "$log"
exit $status
