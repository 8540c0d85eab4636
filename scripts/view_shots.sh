#!/bin/bash
# Screenshots of the view of the frame under Xvfb at 1920 x 1080, at scale 1
# and 2 (HiDPI), with a window manager for full screen. For looking at; not
# part of CI. Usage: scripts/view_shots.sh [OUTDIR]   (after a release build
# with the benchmarks: build/release/bench/ui/qv-view-shots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/release/view-shots}
shots=$root/build/release/bench/ui/qv-view-shots
clip=$root/build/release/sample/sample.exp
for scale in 1 2; do
  mkdir -p "$out/scale$scale"
  QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy QT_SCALE_FACTOR=$scale \
    xvfb-run -a -s "-screen 0 1920x1080x24" \
    sh -c "openbox >/dev/null 2>&1 & sleep 1; '$shots' '$clip' '$out/scale$scale'"
done
echo "screenshots in $out"
