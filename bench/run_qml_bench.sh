#!/usr/bin/env bash
# Runs a QML benchmark document with the interface test program, in a private throw-away run folder
# (the program empties its settings and home folders, so it never runs with the user's own).
# Usage: bench/run_qml_bench.sh bench/qml/bench_editor.qml   (after a build in ./build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
document="$(realpath "${1:?a QML benchmark document}")"
run="$(mktemp -d)"
trap 'rm -rf "$run"' EXIT
export BRAKMOR_TEST_RUN="$run" XDG_CONFIG_HOME="$run/config" HOME="$run/home" XDG_RUNTIME_DIR="$run/runtime" TMPDIR="$run/tmp"
export BRAKMOR_GPU=0 QSG_RENDER_LOOP=basic
mkdir -p "$TMPDIR"
cd "$root/build/qml/tests"
"$root/host/tests/run_under_xvfb.sh" ./tst_interface -input "$document"
