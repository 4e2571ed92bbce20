#!/usr/bin/env bash
# Measures `segscore batch --cocoeval bbox` on a generated COCO dataset of boxes: PAGES images
# of 1240 x 1754 pixels, 20 ground-truth boxes each in 5 categories, 9 in 10 of them detected
# (moved and scaled a little) and 5 false detections an image, every score distinct. Prints
# the best of REPEAT runs (default 3) in seconds.
#
# Usage: bench/cocoeval_bench.sh [BUILD_DIR [PAGES]]    defaults: build 5000
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
pages=${2:-5000}
repeat=${REPEAT:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" "$pages" <<'PY'
import json, random, sys
work, pages = sys.argv[1], int(sys.argv[2])
rng = random.Random(1)
images, anns, res = [], [], []
for i in range(1, pages + 1):
    images.append({"id": i, "file_name": "p%d.png" % i, "width": 1240, "height": 1754})
    for _ in range(20):
        x, y = rng.uniform(0, 1100), rng.uniform(0, 1600)
        w, h, c = rng.uniform(20, 300), rng.uniform(10, 150), rng.randint(1, 5)
        anns.append({"id": len(anns) + 1, "image_id": i, "category_id": c, "bbox": [x, y, w, h],
                     "area": w * h, "iscrowd": 0})
        if rng.random() < 0.9:
            res.append({"image_id": i, "category_id": c, "score": rng.random(),
                        "bbox": [x + rng.uniform(-5, 5), y + rng.uniform(-5, 5),
                                 w * rng.uniform(0.9, 1.1), h * rng.uniform(0.9, 1.1)]})
    for _ in range(5):
        res.append({"image_id": i, "category_id": rng.randint(1, 5), "score": rng.random(),
                    "bbox": [rng.uniform(0, 1100), rng.uniform(0, 1600), 50, 50]})
cats = [{"id": c, "name": "c%d" % c} for c in range(1, 6)]
json.dump({"images": images, "annotations": anns, "categories": cats},
          open(work + "/gt.json", "w"))
json.dump(res, open(work + "/res.json", "w"))
PY
best=""
for ((r = 0; r < repeat; r++)); do
  start=$(date +%s.%N)
  "$build/segscore" batch --coco-gt "$work/gt.json" --coco-results "$work/res.json" \
    --cocoeval bbox --out "$work/out" >/dev/null
  end=$(date +%s.%N)
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
done
echo "cocoeval bbox, $pages images: ${best} s"
