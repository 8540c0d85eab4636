#!/usr/bin/env bash
# Runs every libFuzzer target (ASan + UBSan build) for SECONDS each, as many
# at once as there are cores (-j N or FUZZ_JOBS to change), from the
# build's seed corpora and the format dictionaries, plus the mutation
# campaign over the clip writer's clips. Grown corpora and findings stay
# outside the repository (FUZZ_DIR, default ~/.cache/quorvex-fuzz). Prints
# one line per target (with which are bounded by libavcodec) and exits
# non-zero on any finding.
# Usage: scripts/fuzz.sh [-j N] [SECONDS]   (default 600)
#   FUZZ_TARGETS=regex   only the matching targets ("campaign" for the mutations)
#   FUZZ_MUTANTS=n       mutated clips of the campaign (default 300)
#   FUZZ_NO_BUILD=1      use the build as it is
#   FUZZ_TIMEOUT=s       one input's limit in wall seconds (default 60; a loaded
#                        or niced run needs more, or it reports false hangs)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${FUZZ_JOBS:-$(nproc)}
if [ "${1:-}" = "-j" ]; then
  jobs=$2
  shift 2
fi
seconds=${1:-600}
build=build/asan
work=${FUZZ_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvex-fuzz}
filter=${FUZZ_TARGETS:-.}
mutants=${FUZZ_MUTANTS:-300}
timeout=${FUZZ_TIMEOUT:-60}

if [ -z "${FUZZ_NO_BUILD:-}" ]; then
  targets=$(sed -n 's/^quorvex_fuzzer(\([a-z0-9_]*\).*/\1/p' fuzz/*/CMakeLists.txt)
  # shellcheck disable=SC2086
  QUORVEX_JOBS=${QUORVEX_JOBS:-$jobs} bash scripts/build.sh asan $targets fuzz_seeds quorvex-cli >/dev/null
fi
# Free pages stay with the allocator rather than going back to the system
# every few seconds, only to be faulted in again by the next inputs.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_release_to_os_interval_ms=-1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Findings with function names and lines.
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-14/bin/llvm-symbolizer}
export UBSAN_SYMBOLIZER_PATH=${UBSAN_SYMBOLIZER_PATH:-$ASAN_SYMBOLIZER_PATH}
mkdir -p "$work/logs"

# One target: the grown corpus first (new inputs go there), then the seeds.
run_target() {
  local name=$1 binary seeds dict
  { read -r binary; read -r seeds; read -r dict; } <"$build/fuzz/targets/$name"
  mkdir -p "$work/corpus/$name" "$work/findings/$name"
  # The allocator is never purged: a purge empties the quarantine (the
  # use-after-free window) and hands its pages back, which every later
  # input then faults in again, at a cost above the input's own.
  # The timeout is wall-clock time: a niced run on a loaded machine can wait
  # many seconds for a core (FUZZ_TIMEOUT).
  local args=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout="$timeout" -max_len=65536
              -purge_allocator_interval=-1 -print_final_stats=1 -artifact_prefix="$work/findings/$name/")
  [ -n "$dict" ] && args+=(-dict="$dict")
  set +e
  /usr/bin/time -f "%U %S %M" -o "$work/logs/$name.cpu" \
    "$binary" "${args[@]}" "$work/corpus/$name" "$seeds" >"$work/logs/$name.log" 2>&1
  echo $? >"$work/logs/$name.rc"
}

run_campaign() {
  set +e
  python3 fuzz/mutate_clips.py --cli "$build/app/cli/quorvex-cli" --clips "$build/fuzz/seeds/fuzz_export_reader" \
    --clips "$build/fuzz/seeds/fuzz_avi_reader" --count "$mutants" --work "$work/campaign" \
    >"$work/logs/campaign.log" 2>&1
  echo $? >"$work/logs/campaign.rc"
}

# The campaign first: it is the longest job.
names=()
[[ campaign =~ $filter ]] && names+=(campaign)
for f in "$build"/fuzz/targets/*; do
  n=$(basename "$f")
  [[ $n =~ $filter ]] && names+=("$n")
done
[ ${#names[@]} -gt 0 ] || { echo "fuzz.sh: no targets match $filter" >&2; exit 2; }

for n in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  rm -f "$work/logs/$n.rc"
  if [ "$n" = campaign ]; then run_campaign & else run_target "$n" & fi
done
wait

failed=0
# execs/s is libFuzzer's (wall clock); per CPU second is what one core
# gives when the machine is shared. "bound": libavcodec for the targets
# whose inputs run through libavcodec's decoders (their speed is
# libavcodec's), own for those that feed our readers and splitters directly.
printf '%-24s %-10s %10s %8s %10s %7s %7s %6s  %s\n' target bound execs execs/s "per cpu-s" cpu-s "rss MB" edges result
for n in "${names[@]}"; do
  log=$work/logs/$n.log
  rc=$(cat "$work/logs/$n.rc" 2>/dev/null || echo "?")
  if [ "$n" = campaign ]; then
    result=$(tail -1 "$log")
    [ "$rc" = 0 ] || { failed=1; result="FINDING: $result (see $log)"; }
    printf '%-24s %-10s %10s %8s %10s %7s %7s %6s  %s\n' "$n" - - - - - - - "$result"
    continue
  fi
  bound=$(sed -n 4p "$build/fuzz/targets/$n")
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  edges=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  cpu=$(awk '{print $1 + $2}' "$work/logs/$n.cpu" 2>/dev/null | tail -1)
  rss=$(awk '{printf "%d", $3 / 1024}' "$work/logs/$n.cpu" 2>/dev/null | tail -1)
  percpu=$(awk -v e="${execs:-0}" -v c="${cpu:-0}" 'BEGIN { if (c > 0) printf "%d", e / c; else print "?" }')
  result=ok
  if [ "$rc" != 0 ] || grep -qE '^==[0-9]+==ERROR|runtime error:|ERROR: libFuzzer' "$log"; then
    failed=1
    artifact=$(grep -oE "Test unit written to [^ ]+" "$log" | tail -1 | cut -d' ' -f5)
    result="FINDING (exit $rc) ${artifact:-see $log}"
  fi
  printf '%-24s %-10s %10s %8s %10s %7s %7s %6s  %s\n' "$n" "${bound:-?}" "${execs:-?}" "${rate:-?}" "$percpu" \
    "${cpu:-?}" "${rss:-?}" "${edges:-?}" "$result"
done
echo "corpora and findings: $work"
exit $failed
