#!/usr/bin/env bash
# Installs every Debian package the build, the tools and the tests need.
# Idempotent and non-interactive; run as root on Debian 12.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang-14 libclang-rt-14-dev llvm-14  # llvm-symbolizer names the functions in sanitizer reports
  libavcodec-dev libavutil-dev libswscale-dev libavformat-dev
  libyuv-dev
  qt6-base-dev qt6-translations-l10n  # Qt's own dialogs in the chosen language
  libsdl2-dev
  libturbojpeg0-dev libjpeg-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  xvfb xauth poppler-utils fonts-dejavu-core fonts-wqy-microhei ccache
  tzdata time ffmpeg
  parallel  # the set tests run the README's GNU parallel recipe
  file  # CPack's DEB generator scans the programs' dependencies with it
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
