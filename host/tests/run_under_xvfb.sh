#!/usr/bin/env bash
# Runs one test on a free virtual X display.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$@"
