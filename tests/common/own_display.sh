#!/usr/bin/env bash
# Runs one test program on an X display of its own.
#
# Programs on one display share its one pointer, its keyboard focus, its clipboard and its
# stacking: a test that moves the pointer over its own menu bar reaches another test's open
# menu at the same place on the screen and closes it, and a window shown by one test takes the
# focus from another. Each test therefore gets a server nobody else draws on. Listing a
# program's tests needs no display; without Xvfb the program runs on the display it was given.
set -uo pipefail

for arg in "$@"; do
  if [[ $arg == --gtest_list_tests ]]; then
    exec "$@"
  fi
done
if ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null; then
  exec "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/lv-display.XXXXXX") || exit 1
server=""
cleanup() {
  if [[ -n $server ]]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Only programs holding the cookie may connect. The server takes every cookie of its file,
# whatever display the entry names, so the cookie goes in before the number is known.
cookie=$(mcookie)
export XAUTHORITY="$dir/Xauthority"
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :0 . "$cookie"

# The server writes its display number once it accepts connections.
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 1920x1200x24 \
  3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
number=""
for _ in $(seq 1200); do
  if [[ $(wc -l <"$dir/display") -ge 1 ]]; then
    number=$(head -n1 "$dir/display")
    break
  fi
  if ! kill -0 "$server" 2>/dev/null; then
    echo "own_display.sh: Xvfb ended before it gave a display:" >&2
    cat "$dir/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [[ -z $number ]]; then
  echo "own_display.sh: waited 120 s for Xvfb to give its display number" >&2
  exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie"
export DISPLAY=":$number"

"$@"
