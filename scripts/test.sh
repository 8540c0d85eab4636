#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the release build, then the
# sanitizer build with short libFuzzer runs, then the engine under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=${QUORVEX_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
# Sanitizer reports with function names and lines.
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
export ASAN_SYMBOLIZER_PATH=$symbolizer TSAN_SYMBOLIZER_PATH=$symbolizer UBSAN_SYMBOLIZER_PATH=$symbolizer

# No test runs a benchmark: leave them out to keep the run short.
QUORVEX_BENCH=OFF bash scripts/build.sh release
ctest --test-dir build/release --output-on-failure -j "$jobs" --timeout 900

bash scripts/build.sh asan
# The tool's thread-count tables and its every-model/every-variant output
# tables start it as a process hundreds of times; they check output, not
# memory, and run in the release suite. Their in-process twins (PicturePool,
# the readers' tests) and the tool's bad-input tables run here.
asan_skip='^(CliThreads|Framemd5Threads)\.|^(Cli\.InfoAndVerifyOnEveryModel|AviCli\.InfoAndVerifyOnEveryVariant|FramesCli\.EveryClipExportsAsJpegOfTheSnapshotSize|InfoCli\.RecordingTimesInLocalTimeUtcAndEitherOrder)$'
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:external_symbolizer_path=$symbolizer UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:external_symbolizer_path=$symbolizer \
  ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 900 -E "$asan_skip"

# The engine's threaded tests, the window's command storm and the MPEG-4
# deblocking worker under ThreadSanitizer.
bash scripts/build.sh tsan test_engine test_playback_core test_engine_stress test_avi_engine \
  test_record_index test_navigation test_avi_navigation test_mpeg4_multistream test_ui_stress \
  test_grid_clips test_grid_audio
TSAN_OPTIONS=halt_on_error=1:external_symbolizer_path=$symbolizer ctest --test-dir build/tsan -L "engine|threads" --output-on-failure -j "$jobs" \
  --timeout 900
