#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the authoring application with the
# demo project where there is a display, otherwise a render of the demo project into out/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/setup"
build="${LV_BUILD_DIR:-$here/build}"
data="$build/share/lumivora/Emitter Libraries"
demo="$data/Demo.lp3"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if [ -x "$build/Source/Lumivora" ] && [ -e "$demo" ]; then
    exec "$build/Source/Lumivora" "$demo"
  fi
  echo "run.sh: the authoring application (Lumivora) or the demo project was not built; rendering the demo project instead."
fi

render="$build/renderer/LvRender"
for needed in "$demo" "$render"; do
  if [ ! -e "$needed" ]; then
    echo "run.sh: $needed is missing; the build did not make it." >&2
    exit 1
  fi
done

out="$here/out"
mkdir -p "$out"
rm -f "$out"/demo*.png "$out/demo.mov"
started=$(date +%s%N)
# One render run writes one output: the numbered images, then the movie.
"$render" -in "$demo" -out "$out/demo.png" -start 1 -end 120
"$render" -in "$demo" -out "$out/demo.mov" -start 1 -end 120
ms=$(( ($(date +%s%N) - started) / 1000000 ))

frames=$(find "$out" -maxdepth 1 -name 'demo*.png' | wc -l)
if [ "$frames" -eq 0 ] || [ ! -s "$out/demo.mov" ]; then
  echo "run.sh: the render left no images or no movie in $out" >&2
  exit 1
fi
first=$(find "$out" -maxdepth 1 -name 'demo*.png' | sort | head -1)
last=$(find "$out" -maxdepth 1 -name 'demo*.png' | sort | tail -1)
printf 'Rendered the demo project (%s) in %d.%03d s:\n' "$demo" $((ms / 1000)) $((ms % 1000))
echo "  $frames images: $first .. $(basename "$last")"
echo "  movie:     $out/demo.mov"
