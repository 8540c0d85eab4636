#!/usr/bin/env bash
# Long-run check of playback: makes a D1 clip with audio (outside the
# repository), plays it with quorvex-cli play, and plays it again with a
# seek, pause and resume every few seconds (qv-soak), each under
# /usr/bin/time -v. Every SAMPLE seconds it logs the player's resident
# memory, threads and open descriptors; the summary gives the figures at the
# first minute, the middle and the end. Not part of CI.
# With --window: the window itself under Xvfb (qv-window-drive soak) plays
# export, MPEG-4 and AVI clips with seeks, pauses, steps, speed and language
# changes and three clip changes a minute; each minute it logs resident
# memory, malloc's figures, threads, descriptors and the pacing (steps, the
# drift from the audio by the pacing's speed bands).
# Usage: scripts/soak.sh [--window] [MINUTES] [OUTDIR]   (default 60, /tmp/quorvex-soak)
set -euo pipefail
cd "$(dirname "$0")/.."
window=
if [ "${1:-}" = --window ]; then
  window=1
  shift
fi
minutes=${1:-60}
out=${2:-/tmp/quorvex-soak}
sample=${SOAK_SAMPLE:-10}
build=${SOAK_BUILD:-build/release}
mkdir -p "$out"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} QT_QPA_PLATFORM=offscreen

if [ -n "$window" ]; then
  cmake --build "$build" -j "${QUORVEX_JOBS:-3}" --target qv-clipwriter qv-window-drive >/dev/null
  mkdir -p "$out/bin"
  cp "$build/tests/ui/qv-window-drive" "$out/bin/"
  writer=$build/tools/clipwriter/qv-clipwriter
  clips=()
  # Two minutes each, with audio: an export clip (H.264), MPEG-4, AVI.
  for spec in "window_h264.exp --model QM2070 --size 704x576" "window_mpeg4.exp --model QM2070 --mpeg4 --size 352x288" \
              "window_avi.avi --avi 3 --audio pcm --size 704x576"; do
    read -r name args <<<"$spec"
    # shellcheck disable=SC2086
    [ -s "$out/$name" ] || "$writer" "$out/$name" $args --seconds 120 --camera 2 --mode 1 >/dev/null
    clips+=("$out/$name")
  done
  log=$out/window.minutes
  set +e
  # The resources are looked up in the build tree (QUORVEX_BUILD_DIR).
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/time -v -o "$out/window.time" \
    "$out/bin/qv-window-drive" soak "$minutes" "$log" "${clips[@]}" >"$out/window.out" 2>&1
  rc=$?
  set -e
  [ $rc -eq 0 ] || { echo "window soak: exit $rc ($(grep -m1 HANG "$out/window.out" || tail -1 "$out/window.out"))"; }
  awk 'NR == 1 { next }
    { line[++n] = $0 }
    END {
      if (n == 0) { print "window soak: no minutes logged"; exit 1 }
      mid = int((n + 1) / 2)
      print "minute rss_MB heap_MB arena_MB threads fds steps shown delayed one_ms drift<100 <300 <600 >=600 notices"
      print line[1]; print line[mid]; print line[n]
    }' "$log"
  grep -E "Maximum resident|Elapsed \(wall" "$out/window.time" | sed "s/^\s*/window: /"
  exit $rc
fi

cmake --build "$build" -j "${QUORVEX_JOBS:-3}" --target qv-clipwriter quorvex-cli qv-soak >/dev/null
# Copies of the players, so that the build can go on during the run.
mkdir -p "$out/bin"
cp "$build/app/cli/quorvex-cli" "$build/tools/soak/qv-soak" "$out/bin/"
clip="$out/soak_${minutes}min.exp"
if [ ! -s "$clip" ]; then
  "$build/tools/clipwriter/qv-clipwriter" "$clip" --model QM2070 --size 704x576 \
    --seconds $((minutes * 60)) --camera 3 --mode 1
fi

# Samples: seconds RSS_kB threads fds, until the process is gone.
watch_process() {
  local pid=$1 log=$2 t0=$SECONDS
  while [ -d "/proc/$pid" ]; do
    local rss threads fds
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
    [ -n "$rss" ] && echo "$((SECONDS - t0)) $rss $threads $fds" >>"$log"
    sleep "$sample"
  done
}

# Runs one player under /usr/bin/time -v and watches the player itself.
run() {
  local name=$1
  shift
  local log="$out/$name.samples"
  : >"$log"
  /usr/bin/time -v -o "$out/$name.time" "$@" >"$out/$name.out" 2>&1 &
  local timepid=$! pid=""
  for _ in $(seq 50); do
    pid=$(pgrep -P "$timepid" | head -1 || true)
    [ -n "$pid" ] && break
    sleep 0.1
  done
  [ -n "$pid" ] && watch_process "$pid" "$log"
  wait "$timepid" || echo "$name: exit status $?" >>"$out/$name.out"
}

summary() {
  local name=$1 log="$out/$1.samples"
  awk -v name="$name" '
    { t[NR] = $1; rss[NR] = $2; thr[NR] = $3; fd[NR] = $4 }
    END {
      if (NR == 0) { print name ": no samples"; exit 1 }
      first = 1; while (first < NR && t[first] < 60) first++
      mid = int((first + NR) / 2)
      minr = rss[first]; maxr = rss[first]
      for (i = first; i <= NR; i++) { if (rss[i] < minr) minr = rss[i]; if (rss[i] > maxr) maxr = rss[i] }
      printf "%s: RSS MiB at %ds %.1f, %ds %.1f, %ds %.1f (after the first minute: min %.1f max %.1f); threads %d/%d/%d; fds %d/%d/%d\n",
        name, t[first], rss[first] / 1024, t[mid], rss[mid] / 1024, t[NR], rss[NR] / 1024, minr / 1024, maxr / 1024,
        thr[first], thr[mid], thr[NR], fd[first], fd[mid], fd[NR]
    }' "$log"
  grep -E "Maximum resident|Elapsed \(wall" "$out/$name.time" | sed "s/^\s*/$name: /"
}

run play "$out/bin/quorvex-cli" play "$clip" &
run seek "$out/bin/qv-soak" "$clip" --seek-every 5 --seconds $((minutes * 60)) &
wait
summary play
summary seek
