#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/setup"
build="${LV_BUILD_DIR:-$here/build}"
echo "Built in $build:"
find "$build" -maxdepth 3 -type f -executable \
  \( -name Lumivora -o -name LvRender -o -name LvRenderBatch -o -name Lumiscope \
     -o -name LumivoraQuickLook -o -name swupdate -o -name 'lv*' \) -printf '  %P\n' | sort
