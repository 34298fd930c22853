#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest (widget tests under Xvfb).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/setup"
build="${LV_BUILD_DIR:-$here/build}"
cd "$build"
# GL tests make their own EGL surfaceless contexts. The programs of windowed tests give each test
# an Xvfb display of its own (tests/common/own_display.sh); this one is for the few other tests
# that open a window.
exec xvfb-run -a -s "-screen 0 1920x1200x24" \
  ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
