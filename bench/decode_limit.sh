#!/usr/bin/env bash
# Holds a whole `segscore score` against the decode limit of its page image
# (segscore_decode_limit: the least a program must do to have the page's grey pixels), for the
# A4 bench page at 300 dpi and a 7000 x 10000 newspaper page, each as PNG, JPEG, LZW TIFF, G4
# TIFF and WebP. The two commands run in turn ROUNDS times; printed are each one's median wall
# time and the median of the pairs' ratios (score / decode limit).
#
# Usage: bench/decode_limit.sh [BUILD_DIR [ROUNDS]]     defaults: build, 11
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rounds=${2:-11}
limit=$build/bench/segscore_decode_limit
formats=$build/bench/segscore_bench_formats
[ -x "$limit" ] || { echo "decode_limit.sh: no $limit (scripts/setup builds it)" >&2; exit 1; }
work=$(mktemp -d /tmp/segscore-decode-limit-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Wall seconds of one run of the command, to the microsecond.
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo "decode_limit.sh: failed: $*" >&2; exit 1; }
  echo "$EPOCHREALTIME - $start" | bc -l
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-28s %10s %10s %8s\n' page "score s" "limit s" ratio
for page in "a4 2480 3508 150" "newspaper 7000 10000 400"; do
  read -r name width height regions <<<"$page"
  "$build/segscore_make_dataset" "$work/$name" --pages 1 --width "$width" --height "$height" \
    --regions "$regions" >/dev/null
  data=$work/$name
  "$formats" "$data/images/p0001.png" "$data/page"
  for image in "$data/images/p0001.png" "$data/page.jpg" "$data/page-lzw.tif" "$data/page-g4.tif" \
    "$data/page.webp"; do
    : >"$work/score" && : >"$work/limit" && : >"$work/ratio"
    for ((i = 0; i < rounds; i++)); do
      s=$(seconds "$build/segscore" score --image "$image" --gt "$data/gt/p0001.xml" \
        --result "$data/results/p0001.xml")
      l=$(seconds "$limit" "$image")
      echo "$s" >>"$work/score"
      echo "$l" >>"$work/limit"
      echo "$s / $l" | bc -l >>"$work/ratio"
    done
    printf '%-28s %10.4f %10.4f %8.2f\n' "$name $(basename "$image")" "$(median <"$work/score")" \
      "$(median <"$work/limit")" "$(median <"$work/ratio")"
  done
done
