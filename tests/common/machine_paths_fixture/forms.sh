#!/usr/bin/env bash
# Shell words the machine-folder check must name. Never run.
cp result.png /home/dev/unquoted-word
cp result.png '/home/dev/single-quoted-word'
cp result.png "/opt/dev/double-quoted-word"
ls "$tmp/usr/share/under-a-variable"
