#!/usr/bin/env bash
# Configures and builds one configuration: release (g++) or asan (clang-14,
# AddressSanitizer + UndefinedBehaviorSanitizer, with the libFuzzer targets).
# tsan: clang-14 with ThreadSanitizer, for the engine's threaded tests.
# Usage: scripts/build.sh [release|asan|tsan] [ninja targets...]
#   QUORVEX_BENCH=OFF   release without the benchmarks (the test run's choice)
set -euo pipefail
cd "$(dirname "$0")/.."
config=${1:-release}
shift || true
jobs=${QUORVEX_JOBS:-$(nproc)}

case "$config" in
  release)
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEX_BENCH="${QUORVEX_BENCH:-ON}" >/dev/null
    ;;
  asan)
    CC=clang-14 CXX=clang++-14 cmake -S . -B build/asan -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_SANITIZE=ON -DQUORVEX_FUZZ=ON \
      -DQUORVEX_BENCH=OFF >/dev/null
    ;;
  tsan)
    CC=clang-14 CXX=clang++-14 cmake -S . -B build/tsan -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_TSAN=ON -DQUORVEX_BENCH=OFF >/dev/null
    ;;
  *) echo "unknown configuration: $config" >&2; exit 2 ;;
esac
cmake --build "build/$config" -j "$jobs" ${1:+--target "$@"}
