#!/usr/bin/env bash
# The display launcher seen from outside: the X cookie never stands on a command line, which
# any user of the machine can read; a launcher that ends leaves no server and no folder, and
# neither does one killed outright, as CTest's timeout kills it.
#   own_display_test.sh LAUNCHER
# Exits 77 (skipped) where the launcher would run its program on the display it was given.
set -uo pipefail
launcher=${1:?usage: own_display_test.sh LAUNCHER}
for tool in Xvfb xauth setpriv; do
  if ! command -v "$tool" >/dev/null; then
    echo "no $tool: the launcher runs without a display of its own"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/lv-own-display-test.XXXXXX") || exit 1
program=""
finish() {
  [[ -n $program ]] && kill "$program" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
failed=0
fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# Every xauth run is recorded with its arguments, then runs as it would.
mkdir -p "$work/bin" "$work/tmp"
real_xauth=$(command -v xauth)
cat >"$work/bin/xauth" <<EOF
#!/usr/bin/env bash
printf '%s\n' "\$*" >>"$work/xauth-args"
exec "$real_xauth" "\$@"
EOF
chmod +x "$work/bin/xauth"
export PATH="$work/bin:$PATH"
export TMPDIR="$work/tmp"

# Waits up to $1 seconds for the command after it to succeed.
within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# The launcher's Xvfb: its child process of that name.
server_of() {
  local child comm
  for child in $(cat "/proc/$1/task/$1/children" 2>/dev/null); do
    comm=$(cat "/proc/$child/comm" 2>/dev/null)
    if [[ $comm == Xvfb ]]; then
      echo "$child"
      return
    fi
  done
}
# Ended: no such process, or one nobody reaped yet.
gone() {
  local pid comm state
  read -r pid comm state _ 2>/dev/null <"/proc/$1/stat" || return 0
  [[ $state == Z ]]
}
no_folder() {
  ! compgen -G "$TMPDIR/lv-display.*" >/dev/null
}

# The program run on the display writes what it was given, then waits to be killed.
"$launcher" bash -c 'echo $$ >"$1/program"; xauth -f "$XAUTHORITY" list >"$1/cookies";
  echo "$DISPLAY" >"$1/display"; exec sleep 600' _ "$work" &
started=$!
if ! within 60 test -s "$work/display"; then
  fail "waited 60 s for the program to run on the launcher's display"
  kill -KILL "$started"
  exit 1
fi
program=$(cat "$work/program")

cookie=$(awk 'NR == 1 {print $3}' "$work/cookies")
if [[ ${#cookie} -lt 16 ]]; then
  fail "the display's authority file holds no cookie: $(cat "$work/cookies")"
elif grep -qF "$cookie" "$work/xauth-args"; then
  fail "the cookie was on xauth's command line: $(cat "$work/xauth-args")"
fi

server=$(server_of "$started")
[[ -n $server ]] || fail "the launcher (process $started) runs no Xvfb"
no_folder && fail "the launcher made no folder in TMPDIR"
kill -KILL "$started"
wait "$started" 2>/dev/null
if [[ -n $server ]] && ! within 20 gone "$server"; then
  fail "Xvfb (process $server) was still running 20 s after its launcher was killed"
  kill "$server"
fi
if ! within 20 no_folder; then
  fail "20 s after the launcher was killed its folder was still there: $(echo "$TMPDIR"/lv-display.*)"
  rm -rf "$TMPDIR"/lv-display.*
fi

# An ordinary end: the program's status comes back, and nothing is left.
rm -f "$work/display" "$work/end"
"$launcher" bash -c 'echo "$DISPLAY" >"$1/display"; while [[ ! -e $1/end ]]; do sleep 0.1; done; exit 3' _ "$work" &
started=$!
within 60 test -s "$work/display" || fail "waited 60 s for the second program to run on its display"
server=$(server_of "$started")
touch "$work/end"
wait "$started"
status=$?
[[ $status -eq 3 ]] || fail "the program ended with 3; the launcher with $status"
[[ -n $server ]] && ! gone "$server" && fail "Xvfb (process $server) outlived its launcher's own end"
no_folder || fail "the launcher's own end left its folder: $(echo "$TMPDIR"/lv-display.*)"

[[ $failed -eq 0 ]] && echo "the launcher keeps its cookie off command lines and leaves nothing behind"
exit $failed
