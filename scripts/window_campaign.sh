#!/usr/bin/env bash
# The window under bad clips: mutates the clip writer's clips of every model,
# codec and AVI variant (fuzz/mutate_clips.py's mutations), then drives the
# real window (qv-window-drive, offscreen) through them with real keys:
# once all in one window by File > Open (Ctrl+O), and once each named on the
# command line of a window of its own. Each clip plays a moment, is sought
# (End, Home, the slider), stepped (`.`, `,`) and closed. A finding is a
# crash or sanitizer report, a hang (the driver names what hung), a clip left
# open, or descriptors or threads that grow. Prints the memory figures of the
# one-window run. Not part of CI.
# Usage: scripts/window_campaign.sh [MUTANTS_PER_FORM] [OUTDIR]   (default 300, /tmp/quorvex-window-campaign)
#   WINDOW_BUILD=build/asan   under the sanitizers (default build/release)
#   WINDOW_NO_BUILD=1         use the build as it is
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-300}
out=$(realpath -m "${2:-/tmp/quorvex-window-campaign}")
build=${WINDOW_BUILD:-build/release}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
# Leaks too, but Qt's own (tests/ui/lsan_qt.supp).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:external_symbolizer_path=$symbolizer}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/ui/lsan_qt.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:external_symbolizer_path=$symbolizer}

if [ -z "${WINDOW_NO_BUILD:-}" ]; then
  config=$(basename "$build")
  QUORVEX_JOBS=${QUORVEX_JOBS:-2} QUORVEX_BENCH=OFF bash scripts/build.sh "$config" qv-window-drive qv-clipwriter >/dev/null
fi
seeds=$out/seeds
rm -rf "$out"
mkdir -p "$out/open" "$out/args" "$out/logs" "$out/bin"
# A copy, so that the build can go on during the run.
cp "$build/tests/ui/qv-window-drive" "$out/bin/"
drive=$out/bin/qv-window-drive
# The fuzz targets' seed clips: every model, codec and AVI variant.
cmake -DCLIPWRITER="$build/tools/clipwriter/qv-clipwriter" -DOUT="$seeds" -P fuzz/seedmaker/clip_seeds.cmake

# COUNT mutants of the seed clips into DIR (export and AVI forms alike).
python3 - "$seeds/fuzz_export_reader" "$seeds/fuzz_avi_reader" "$count" "$out" <<'EOF'
import os, random, sys
sys.path.insert(0, "fuzz")
from mutate_clips import mutate
exp, avi, count, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
clips = sorted(os.path.join(d, f) for d in (exp, avi) for f in os.listdir(d) if f.endswith((".exp", ".avi")))
for form, seed in (("open", 11), ("args", 12)):
    rng = random.Random(seed)
    with open(os.path.join(out, form + ".list"), "w") as listing:
        for i in range(count):
            source = clips[i % len(clips)]  # every family in turn
            with open(source, "rb") as f:
                data, kind = mutate(f.read(), rng)
            name = os.path.join(out, form, "%04d_%s_%s" % (i, kind, os.path.basename(source)))
            with open(name, "wb") as f:
                f.write(data)
            listing.write(name + "\n")
EOF

failed=0
# Every clip through one window by File > Open.
set +e
"$drive" open "$out/open.list" >"$out/logs/open.log" 2>"$out/logs/open.err"
rc=$?
set -e
if [ $rc -ne 0 ] || grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$out/logs/open.err"; then
  failed=1
  echo "open: FINDING (exit $rc): $(grep -m1 -E 'HANG|FINDING|ERROR|runtime error' "$out/logs/open.log" "$out/logs/open.err" || true)"
fi
grep -E "^after|clips:" "$out/logs/open.log" | sed 's/^/open: /'

# Each clip in a window of its own, named on the command line.
n=0 bad=0 shown=0 refused=0 silent=0
while read -r clip; do
  n=$((n + 1))
  log=$out/logs/args_$(basename "$clip").log
  set +e
  "$drive" args "$clip" >"$log" 2>&1
  rc=$?
  set -e
  if [ $rc -ne 0 ] || grep -qE "ERROR: (Address|Leak)Sanitizer|runtime error:" "$log"; then
    bad=$((bad + 1))
    echo "args: FINDING (exit $rc) $clip: $(grep -m1 -E 'HANG|FINDING|ERROR|runtime error' "$log" || true)"
    continue
  fi
  case $(tail -1 "$log") in
    *" shown") shown=$((shown + 1)) ;;
    *" refused") refused=$((refused + 1)) ;;
    *) silent=$((silent + 1)) ;;
  esac
  rm -f "$log"
done <"$out/args.list"
echo "args: $n clips: $shown shown, $refused refused with a notice, $silent silent, $bad findings"
[ $bad -eq 0 ] || failed=1
echo "clips and logs: $out"
exit $failed
