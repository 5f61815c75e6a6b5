#!/usr/bin/env bash
# Runs one test on a free virtual X display.
set -euo pipefail
# xvfb-run keeps its authority file in TMPDIR, which the test does not empty.
mkdir -p "${TMPDIR:-/tmp}"
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$@"
