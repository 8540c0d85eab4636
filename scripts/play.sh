#!/usr/bin/env bash
# Sets up, builds, makes the bundled sample clip and plays it with the
# headless tool (after a look at what it holds and a check of its frames).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
clip=build/release/sample/sample.exp
build/release/app/cli/quorvex-cli info "$clip"
build/release/app/cli/quorvex-cli verify "$clip"
build/release/app/cli/quorvex-cli play "$clip" --check
