#!/usr/bin/env bash
# The README's GNU parallel recipe on this host: each camera folder a job
# on two "hosts" (the local one, twice), the manifests merged, against one
# run over the whole set. Usage: parallel_recipe.sh CLI CLIPWRITER
set -euo pipefail
cli=$1
writer=$2
command -v parallel >/dev/null || { echo "GNU parallel is not installed"; exit 77; }
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
t=1767323045
for cam in 0 1 2; do
  mkdir -p "$work/set/cam$cam"
  for k in 0 1 2; do
    "$writer" "$work/set/cam$cam/c$k.exp" --size 176x144 --frames 5 --fps 5 --camera $cam \
      --start $((t + 10 * k)) 2>/dev/null
  done
done
"$writer" "$work/set/cam1/bad.exp" --size 176x144 --frames 5 --fps 5 --flip-record 4 2>/dev/null
chmod -R a-w "$work/set"
mkdir "$work/m"
cd "$work"
"$cli" verify -r --manifest one.jsonl set >/dev/null 2>&1 || true
find set -mindepth 1 -maxdepth 1 -type d | sort |
  parallel --sshlogin 1/:,1/: "'$cli' verify -r --manifest m/{/}.jsonl {} >/dev/null 2>&1 || true"
sort m/*.jsonl > merged.jsonl
sort one.jsonl > one.sorted
[ "$(wc -l < one.sorted)" -eq 10 ] || { echo "one run wrote $(wc -l < one.sorted) lines"; exit 1; }
cmp one.sorted merged.jsonl || { diff one.sorted merged.jsonl | head; exit 1; }
echo "same manifest: $(wc -l < merged.jsonl) clips"
