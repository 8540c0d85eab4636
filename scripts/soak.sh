#!/usr/bin/env bash
# Long-run check of playback: makes a D1 clip with audio (outside the
# repository), plays it with quorvex-cli play, and plays it again with a
# seek, pause and resume every few seconds (qv-soak), each under
# /usr/bin/time -v. Every SAMPLE seconds it logs the player's resident
# memory, threads and open descriptors; the summary gives the figures at the
# first minute, the middle and the end. Not part of CI.
# Usage: scripts/soak.sh [MINUTES] [OUTDIR]   (default 60, /tmp/quorvex-soak)
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-60}
out=${2:-/tmp/quorvex-soak}
sample=${SOAK_SAMPLE:-10}
build=${SOAK_BUILD:-build/release}
mkdir -p "$out"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} QT_QPA_PLATFORM=offscreen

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
