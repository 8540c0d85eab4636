#!/usr/bin/env bash
# Sets up, builds, makes the bundled sample clip and plays it: in the window
# where there is a display, otherwise with the headless tool (after a look at
# what the clip holds and a check of its frames).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
clip=build/release/sample/sample.exp
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x build/release/quorvex ]]; then
  exec build/release/quorvex "$clip"
fi
echo "play.sh: no display found: playing the sample clip headless" >&2
build/release/app/cli/quorvex-cli info "$clip"
build/release/app/cli/quorvex-cli verify "$clip"
build/release/app/cli/quorvex-cli play "$clip" --check
