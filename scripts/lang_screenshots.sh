#!/usr/bin/env bash
# Screenshots of the window, the snapshot dialog, the go-to-time dialog and an
# export's progress dialog and message in every language, under Xvfb with a
# window manager (openbox) so that title bars show; for a person to look at.
#   scripts/lang_screenshots.sh [build folder] [output folder] [point size]
set -euo pipefail
build=$(realpath "${1:-build/release}")
out=$(realpath -m "${2:-$build/lang_screenshots}")
pt=${3:-}
[ -x "$build/tools/langshots/qv-langshots" ] || { echo "build qv-langshots first (scripts/build.sh release qv-langshots)"; exit 2; }
command -v openbox >/dev/null || { echo "openbox is not installed"; exit 2; }
mkdir -p "$out"
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy HOME="$out/home"
mkdir -p "$HOME"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
  "$0" "$1" "$2" $3
  rc=$?
  kill "$wm"
  exit $rc' "$build/tools/langshots/qv-langshots" "$build" "$out" "$pt"
echo "screenshots in $out"
