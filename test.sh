#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest (widget tests under Xvfb).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/setup"
build="${LV_BUILD_DIR:-$here/build}"
cd "$build"
# Mesa's software rasterizer starts a thread per core in every GL test, and CTest runs a test per
# core: on a busy machine each small draw then waits for all of them to be scheduled, and a GL
# test that takes 4 s alone took over 600 s under twice as many busy loops as cores. Two threads
# draw the same pixels. A value of the caller's own is kept.
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
# GL tests make their own EGL surfaceless contexts. The programs of windowed tests give each test
# an Xvfb display of its own (tests/common/own_display.sh); this one is for the few other tests
# that open a window.
exec xvfb-run -a -s "-screen 0 1920x1200x24" \
  ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
