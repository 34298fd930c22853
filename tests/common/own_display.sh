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
if ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null || ! command -v setpriv >/dev/null; then
  exec "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/lv-display.XXXXXX") || exit 1
server=""
watcher=""
cleanup() {
  if [[ -n $server ]]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
  if [[ -n $watcher ]]; then
    kill "$watcher" 2>/dev/null
    wait "$watcher" 2>/dev/null
  fi
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# A launcher killed outright (CTest's timeout sends SIGKILL) runs no trap: the kernel tells
# the processes started with --pdeathsig that their parent is gone. The server ends with the
# launcher, and this watcher, which does nothing else, removes the folder then.
# It holds none of the test's output pipes open: a reader of the output waits for their end.
setpriv --pdeathsig TERM bash -c 'trap '\''kill "$!"; rm -rf -- "$0"; exit 0'\'' TERM; sleep infinity & wait' \
  "$dir" </dev/null >/dev/null 2>&1 &
watcher=$!

# Only programs holding the cookie may connect. The server takes every cookie of its file,
# whatever display the entry names, so the cookie goes in before the number is known.
cookie=$(mcookie)
export XAUTHORITY="$dir/Xauthority"
: >"$XAUTHORITY"
add_cookie() {
  # On standard input: any user of the machine can read a command line.
  printf 'add %s . %s\n' "$1" "$cookie" | xauth -q -f "$XAUTHORITY" source -
}
add_cookie :0

# The server writes its display number once it accepts connections.
setpriv --pdeathsig TERM Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -screen 0 1920x1200x24 \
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
add_cookie ":$number"
export DISPLAY=":$number"

"$@"
