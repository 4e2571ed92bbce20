#!/usr/bin/env bash
# Measures `segscore batch` on a generated dataset (docs/datasets.md, "Speed"):
#   - pages per second with one worker and with one worker per core;
#   - the same pages as one independent one-worker process per core (--shard K/W), the most
#     this machine gives to W busy processes, so the first figure can be read against it;
#   - the batch with one worker against one `segscore score` process per page.
# Each batch time is the best of REPEAT runs (default 3); the score runs go once.
#
# Usage: bench/dataset_bench.sh [BUILD_DIR [PAGES]]    defaults: build 200
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
pages=${2:-200}
repeat=${REPEAT:-3}
workers=$(nproc)
segscore=$build/segscore

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/segscore_make_dataset" "$work/data" --pages "$pages" --width 1240 --height 1754 \
  --regions 40 >/dev/null
cd "$work/data"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# The best of $repeat runs of the command, in seconds.
best() {
  local best="" start end t
  for ((r = 0; r < repeat; r++)); do
    start=$(now)
    "$@" >/dev/null 2>&1 || true
    end=$(now)
    t=$(elapsed "$start" "$end")
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
  done
  echo "$best"
}

shards() {
  local k
  for ((k = 1; k <= workers; k++)); do
    "$segscore" batch list.tsv --out shards --jobs 1 --shard "$k/$workers" >/dev/null 2>&1 &
  done
  wait
}

one=$(best "$segscore" batch list.tsv --out one --jobs 1)
all=$(best "$segscore" batch list.tsv --out all --jobs "$workers")
apart=$(best shards)

start=$(now)
tail -n +2 list.tsv | while IFS=$'\t' read -r image gt result; do
  "$segscore" score --image "$image" --gt "$gt" --result "$result" --report scored.xml \
    --converted-dir scored >/dev/null
done
scores=$(elapsed "$start" "$(now)")

cmp -s one/summary.csv all/summary.csv || echo "dataset_bench: 1 and $workers workers differ!" >&2

awk -v n="$pages" -v w="$workers" -v one="$one" -v all="$all" -v apart="$apart" \
  -v scores="$scores" 'BEGIN {
  r1 = n / one; rw = n / all; ra = n / apart
  printf "%d pages of 1240 x 1754, 40 + 40 regions, %d cores\n", n, w
  printf "batch, 1 worker           %7.2f s  %7.1f pages/s\n", one, r1
  printf "batch, %2d workers         %7.2f s  %7.1f pages/s  %5.2f x one worker (target %.1f)\n", w, all, rw, rw / r1, 0.8 * w
  printf "%2d one-worker processes   %7.2f s  %7.1f pages/s  %5.2f x one worker (the machine)\n", w, apart, ra, ra / r1
  printf "score, one run per page   %7.2f s  %7.1f pages/s\n", scores, n / scores
  printf "batch 1 worker / score runs: %.2f (target at most 1)\n", one / scores
}'
