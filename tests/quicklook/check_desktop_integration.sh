#!/usr/bin/env bash
# Installs the desktop component into a temporary prefix and checks it the way a desktop uses it:
# the shared mime database built from our XML names our types for library and project files (by
# extension and by content), and the thumbnailer entry passes the desktop-file validator.
#   check_desktop_integration.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: check_desktop_integration.sh BUILD_DIR}"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/usr" --component desktop >/dev/null
data="$tmp/usr/share"
xml="$data/mime/packages/com.sparkwright.lumivora.xml"
entry="$data/thumbnailers/lumivora.thumbnailer"
[ -f "$xml" ] || fail "mime XML not installed"
[ -f "$entry" ] || fail "thumbnailer entry not installed"
[ -x "$tmp/usr/bin/LumivoraQuickLook" ] || fail "program not installed"

library=application/vnd.sparkwright.lumivora-library
project=application/vnd.sparkwright.lumivora-project

# --- mime types -----------------------------------------------------------------------------
update-mime-database "$data/mime"

files="$tmp/files"
mkdir -p "$files"
# A file's first archive string: its length byte, then its text.
lead() { printf "\\$(printf '%03o' "${#1}")%s" "$1"; printf 'rest of the archive'; }
lead "LUMIVORA3lib" >"$files/current.lv3"
lead "IMPlib1" >"$files/older.lvl"
lead "comb_em_lib_1" >"$files/combined.elc"
lead "Lumivorax Project 16" >"$files/scene.lp3"
lead "Lumivora Project 09" >"$files/old.lpf"
# Without an extension only the content can tell.
lead "LUMIVORA3lib" >"$files/library-no-extension"
lead "IMPlib1" >"$files/older-library-no-extension"
lead "comb_em_lib_1" >"$files/combined-library-no-extension"
lead "Lumivorax Project 12" >"$files/project-no-extension"
lead "Lumivora Project 11" >"$files/old-project-no-extension"

# xdg-mime answers through gio on a GNOME-like desktop; elsewhere it falls back to file(1),
# which knows nothing of the shared database, so that path is the one a file manager takes.
query() {
    env XDG_DATA_HOME="$data" XDG_DATA_DIRS="$data:/usr/share" XDG_CURRENT_DESKTOP=GNOME \
        xdg-mime query filetype "$1"
}
expect_type() {
    local got
    got="$(query "$files/$1")"
    [ "$got" = "$2" ] || fail "$1: expected $2, got '$got'"
    echo "ok: $1 is $got"
}
expect_type current.lv3 "$library"
expect_type older.lvl "$library"
expect_type combined.elc "$library"
expect_type scene.lp3 "$project"
expect_type old.lpf "$project"
expect_type library-no-extension "$library"
expect_type older-library-no-extension "$library"
expect_type combined-library-no-extension "$library"
expect_type project-no-extension "$project"
expect_type old-project-no-extension "$project"

# Without our data folder the same file is not ours: the answers above come from our XML.
without="$(env XDG_DATA_HOME="$tmp/none" XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=GNOME \
    xdg-mime query filetype "$files/scene.lp3")"
[ "$without" != "$project" ] || fail "project type reported without our database"

# --- thumbnailer entry ----------------------------------------------------------------------
grep -qx '\[Thumbnailer Entry\]' "$entry" || fail "no [Thumbnailer Entry] group"
grep -qx 'TryExec=LumivoraQuickLook' "$entry" || fail "TryExec"
grep -qx 'Exec=LumivoraQuickLook -s %s %i %o' "$entry" || fail "Exec"
grep -qx "MimeType=$library;$project;" "$entry" || fail "MimeType"

# desktop-file-validate knows only desktop entries. Its closest check: the same keys in a
# desktop entry (the group renamed, the Type and Name it requires added). The thumbnailer field
# codes %s (size) and %o (output) are the only complaints allowed.
desktop="$tmp/lumivora-thumbnailer.desktop"
{
    echo '[Desktop Entry]'
    echo 'Type=Application'
    echo 'Name=LumivoraQuickLook'
    grep -v '^\[' "$entry"
} >"$desktop"
report="$(desktop-file-validate "$desktop" 2>&1 || true)"
rest="$(printf '%s\n' "$report" | grep -v 'contains an invalid field code "%[so]"' | grep -v '^$' || true)"
[ -z "$rest" ] || fail "desktop-file-validate: $rest"
echo "ok: thumbnailer entry validated (only the thumbnailer field codes %s and %o reported)"
