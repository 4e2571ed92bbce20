#!/usr/bin/env bash
# Measures `segscore batch` at dataset scale (docs/datasets.md): a synthetic COCO dataset of
# PAGES small pages of ten regions (bench/make_coco_dataset.py; 360,000 pages give a ground
# truth of some 430 MB, as PubLayNet's), evaluated
#   1. in one run: time, pages per second, peak memory (and per worker);
#   2. in a run killed (SIGKILL) half-way and resumed with --resume;
#   3. in 8 shards, one after the other, merged with `segscore merge`;
# and checks that the three give the same summary.json, summary.csv and dataset.csv, byte for
# byte. Peak memory is the maximum resident set that /usr/bin/time reports.
#
# Usage: bench/coco_scale_bench.sh [BUILD_DIR [PAGES]]     defaults: build 360000
#        WORKERS=6 MEMORY=4G bench/coco_scale_bench.sh ...   workers and --memory (6, 4G)
# The dataset and the outputs (some 10 GB at 360,000 pages) go into a temporary folder under
# TMPDIR, removed at the end.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
pages=${2:-360000}
workers=${WORKERS:-6}
memory=${MEMORY:-4G}
segscore=$build/segscore
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$here/make_coco_dataset.py" data "$pages"
gt_mb=$(du -m data/gt.json | cut -f1)
pred_mb=$(du -m data/pred.json | cut -f1)
echo "$pages pages of 100 x 140, 10 regions each; ground truth $gt_mb MB, results $pred_mb MB;" \
  "$workers workers, --memory $memory"
batch=("$segscore" batch --coco-gt data/gt.json --coco-results data/pred.json --images data/images
  --jobs "$workers" --memory "$memory")

# Runs the command under /usr/bin/time; prints "SECONDS PEAK_KB".
measured() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
    echo "coco_scale_bench: failed: $*" >&2
    tail -3 "$work/stderr" >&2
    exit 1
  }
  cat "$work/time"
}
report() {  # label seconds peak_kb pages
  awk -v l="$1" -v t="$2" -v m="$3" -v n="$4" -v w="$workers" 'BEGIN {
    printf "%-28s %8.1f s %9.0f pages/s   peak %6.0f MB (%5.0f MB a worker)\n", l, t, n / t, m / 1024, m / 1024 / w }'
}

read -r t m < <(measured "${batch[@]}" --out one)
report "one run" "$t" "$m" "$pages"
ls -l one/summary.json one/summary.csv one/journal.jsonl | awk '{ printf "  %s: %d MB\n", $9, $5 / 1e6 }'

# Killed once half the pages are in the journal (its header is one more line), then resumed.
"${batch[@]}" --out resumed >/dev/null 2>&1 &
pid=$!
while kill -0 "$pid" 2>/dev/null; do
  lines=0
  [ -f resumed/journal.jsonl ] && lines=$(wc -l <resumed/journal.jsonl)
  [ "$lines" -gt $((pages / 2)) ] && break
  sleep 0.2
done
kill -KILL "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
done_before=$(($(wc -l <resumed/journal.jsonl) - 1))
read -r t m < <(measured "${batch[@]}" --out resumed --resume)
report "resumed ($done_before kept)" "$t" "$m" $((pages - done_before))

total=0 peak=0
for k in 1 2 3 4 5 6 7 8; do
  read -r t m < <(measured "${batch[@]}" --out shards --shard "$k/8")
  total=$(awk -v a="$total" -v b="$t" 'BEGIN { print a + b }')
  peak=$(awk -v a="$peak" -v b="$m" 'BEGIN { print (b > a) ? b : a }')
done
report "8 shards, one after another" "$total" "$peak" "$pages"
read -r t m < <(measured "$segscore" merge shards/summary.shard-*-of-8.json --out merged)
awk -v t="$t" -v m="$m" 'BEGIN { printf "%-28s %8.1f s   peak %6.0f MB\n", "merge of 8 shards", t, m / 1024 }'

status=0
for f in summary.json summary.csv dataset.csv; do
  for other in resumed merged; do
    if cmp -s "one/$f" "$other/$f"; then
      echo "  $other/$f: identical to one run"
    else
      echo "coco_scale_bench: $other/$f differs from one run's!" >&2
      status=1
    fi
  done
done
exit $status
