#!/usr/bin/env python3
"""segscore --cocoeval held against COCOeval's definitions written out here in plain Python
(pycocotools' COCO.loadRes, annToRLE, the mask API's polygon rasterisation and IoUs, and
COCOeval's evaluateImg, accumulate and summarize), on seeded generated datasets: boxes of
real-valued coordinates, polygons, RLE (plain and compressed), crowd regions, ties, more than
100 detections an image, unknown categories, and the options maxDets, iouThrs, areaRng and
useCats. Every one of the 12 figures must agree to 1e-12.

Usage: cocoeval_reference_test.py SEGSCORE_BINARY [DATASETS]"""

import json
import math
import os
import random
import subprocess
import sys
import tempfile

EPS = 2.0 ** -52


def linspace(start, stop, num):
    step = (stop - start) / (num - 1)
    values = [i * step + start for i in range(num)]
    values[-1] = stop
    return values


# --- the mask API ----------------------------------------------------------------------------

def c_int(v):
    """C's conversion of a double to int: towards zero."""
    return int(v)


def fr_poly(xy, h, w):
    k = len(xy) // 2
    x = [c_int(5 * xy[2 * j] + .5) for j in range(k)] + [0]
    y = [c_int(5 * xy[2 * j + 1] + .5) for j in range(k)] + [0]
    x[k], y[k] = x[0], y[0]
    u, v = [], []
    for j in range(k):
        xs, xe, ys, ye = x[j], x[j + 1], y[j], y[j + 1]
        dx, dy = abs(xe - xs), abs(ys - ye)
        flip = (dx >= dy and xs > xe) or (dx < dy and ys > ye)
        if flip:
            xs, xe, ys, ye = xe, xs, ye, ys
        if dx >= dy:
            s = 0.0 if dx == 0 else (ye - ys) / dx
            for d in range(dx + 1):
                t = dx - d if flip else d
                u.append(t + xs)
                v.append(c_int(ys + s * t + .5))
        else:
            s = (xe - xs) / dy
            for d in range(dy + 1):
                t = dy - d if flip else d
                v.append(t + ys)
                u.append(c_int(xs + s * t + .5))
    a = []
    for j in range(1, len(u)):
        if u[j] == u[j - 1]:
            continue
        xd = float(u[j] if u[j] < u[j - 1] else u[j] - 1)
        xd = (xd + .5) / 5 - .5
        if math.floor(xd) != xd or xd < 0 or xd > w - 1:
            continue
        yd = float(v[j] if v[j] < v[j - 1] else v[j - 1])
        yd = (yd + .5) / 5 - .5
        yd = 0 if yd < 0 else (h if yd > h else yd)
        yd = math.ceil(yd)
        a.append(int(xd) * h + int(yd))
    a.append(h * w)
    a.sort()
    diffs, p = [], 0
    for t in a:
        diffs.append(t - p)
        p = t
    runs = [diffs[0]]
    j = 1
    while j < len(diffs):
        if diffs[j] > 0:
            runs.append(diffs[j])
            j += 1
        else:
            j += 1
            if j < len(diffs):
                runs[-1] += diffs[j]
                j += 1
    return {"h": h, "w": w, "counts": runs}


def fr_box(b, h, w):
    xs, ys = b[0], b[1]
    xe, ye = xs + b[2], ys + b[3]
    return fr_poly([xs, ys, xs, ye, xe, ye, xe, ys], h, w)


def decode(mask):
    """The set of pixel indices that are 1."""
    pixels, i, value = set(), 0, False
    for c in mask["counts"]:
        if value:
            pixels.update(range(i, i + c))
        i += c
        value = not value
    return pixels


def encode(pixels, h, w):
    counts, value, run = [], False, 0
    for i in range(h * w):
        if (i in pixels) != value:
            counts.append(run)
            run, value = 0, not value
        run += 1
    counts.append(run)
    return {"h": h, "w": w, "counts": counts}


def merge(masks):
    h, w = masks[0]["h"], masks[0]["w"]
    if any(m["h"] != h or m["w"] != w for m in masks):
        return {"h": 0, "w": 0, "counts": []}
    pixels = set()
    for m in masks:
        pixels |= decode(m)
    return encode(pixels, h, w)


def area(mask):
    return sum(mask["counts"][1::2])


def to_bbox(mask):
    h, w, cnts = mask["h"], mask["w"], mask["counts"]
    m = len(cnts) // 2 * 2
    if m == 0:
        return [0.0, 0.0, 0.0, 0.0]
    xs, ys, xe, ye, cc, xp = w, h, 0, 0, 0, 0
    for j in range(m):
        cc += cnts[j]
        t = cc - j % 2
        y = t % h
        x = (t - y) // h
        if j % 2 == 0:
            xp = x
        elif xp < x:
            ys, ye = 0, h - 1
        xs, xe, ys, ye = min(xs, x), max(xe, x), min(ys, y), max(ye, y)
    return [float(xs), float(ys), float(xe - xs + 1), float(ye - ys + 1)]


def box_iou(d, g, crowd):
    w = min(d[2] + d[0], g[2] + g[0]) - max(d[0], g[0])
    if w <= 0:
        return 0.0
    h = min(d[3] + d[1], g[3] + g[1]) - max(d[1], g[1])
    if h <= 0:
        return 0.0
    i = w * h
    da = d[2] * d[3]
    return i / (da if crowd else da + g[2] * g[3] - i)


def mask_iou(d, g, crowd):
    if not box_iou(to_bbox(d), to_bbox(g), crowd) > 0:
        return 0.0
    if d["h"] != g["h"] or d["w"] != g["w"]:
        return -1.0
    pd, pg = decode(d), decode(g)
    i = len(pd & pg)
    u = len(pd | pg)
    if i == 0:
        u = 1
    elif crowd:
        u = area(d)
    return i / u


def rle_string(counts):
    """COCO's compressed counts."""
    out = []
    for i, c in enumerate(counts):
        x = c - (counts[i - 2] if i > 2 else 0)
        more = True
        while more:
            ch = x & 0x1f
            x >>= 5
            more = (x != -1) if (ch & 0x10) else (x != 0)
            if more:
                ch |= 0x20
            out.append(chr(ch + 48))
    return "".join(out)


def from_string(s):
    counts, p = [], 0
    while p < len(s):
        x, k, more = 0, 0, True
        while more:
            c = ord(s[p]) - 48
            x |= (c & 0x1f) << (5 * k)
            more = c & 0x20
            p += 1
            k += 1
            if not more and (c & 0x10):
                x |= -1 << (5 * k)
        if len(counts) > 2:
            x += counts[-2]
        counts.append(x)
    return counts


def ann_to_rle(segm, h, w):
    if isinstance(segm, list):
        if len(segm[0]) == 4:
            return merge([fr_box(b, h, w) for b in segm])
        return merge([fr_poly(p, h, w) for p in segm])
    counts = segm["counts"]
    if isinstance(counts, str):
        counts = from_string(counts)
    return {"h": segm["size"][0], "w": segm["size"][1], "counts": list(counts)}


# --- COCOeval --------------------------------------------------------------------------------

def cocoeval(gt, res, iou_type, iou_thrs, max_dets, area_rng, use_cats):
    images = {img["id"]: img for img in gt["images"]}
    img_ids = sorted(images)
    cat_ids = sorted({c["id"] for c in gt["categories"]})
    anns = {a["id"]: a for a in gt["annotations"]}
    # getAnnIds over the images in increasing id, each image's annotations in file order,
    # loadAnns by id (the last annotation of each id), placed by that annotation's image.
    gts = {}
    for img in img_ids:
        for a in gt["annotations"]:
            if a["image_id"] == img:
                g = dict(anns[a["id"]])
                if g["image_id"] in images:
                    gts.setdefault((g["image_id"], g["category_id"]), []).append(g)
    dts = {}
    boxes = bool(res) and "bbox" in res[0] and res[0]["bbox"] != []
    for n, d in enumerate(res):
        d = dict(d)
        d["id"] = n + 1
        d["iscrowd"] = 0
        if d["image_id"] not in images:
            continue
        img = images[d["image_id"]]
        if boxes:
            b = d["bbox"]
            d["area"] = b[2] * b[3]
            if "segmentation" not in d:
                x1, x2, y1, y2 = b[0], b[0] + b[2], b[1], b[1] + b[3]
                d["segmentation"] = [[x1, y1, x1, y2, x2, y2, x2, y1]]
        else:
            d["area"] = area(ann_to_rle(d["segmentation"], img.get("height"), img.get("width")))
            if "bbox" not in d:
                d["bbox"] = to_bbox(ann_to_rle(d["segmentation"], img.get("height"),
                                               img.get("width")))
        dts.setdefault((d["image_id"], d["category_id"]), []).append(d)
    for objs in list(gts.values()) + list(dts.values()):
        for o in objs:
            img = images[o["image_id"]]
            if iou_type == "segm":
                o["mask"] = ann_to_rle(o["segmentation"], img.get("height"), img.get("width"))
            o["ignore"] = bool(o.get("iscrowd", 0))
    max_dets = sorted(max_dets)
    cats = cat_ids if use_cats else [-1]

    def objects(table, img, cat):
        if use_cats:
            return list(table.get((img, cat), []))
        return [o for c in cat_ids for o in table.get((img, c), [])]

    def sort_dt(dt):
        return sorted(dt, key=lambda d: -d["score"])[:max_dets[-1]]

    def evaluate_img(img, cat, rng):
        gt_ = objects(gts, img, cat)
        dt = objects(dts, img, cat)
        if not gt_ and not dt:
            return None
        dt = sort_dt(dt)
        ious = [[(mask_iou(d["mask"], g["mask"], bool(g.get("iscrowd", 0)))
                  if iou_type == "segm" else box_iou(d["bbox"], g["bbox"],
                                                     bool(g.get("iscrowd", 0))))
                 for g in gt_] for d in dt]
        gi = [1 if g["ignore"] or g["area"] < rng[0] or g["area"] > rng[1] else 0 for g in gt_]
        order = sorted(range(len(gt_)), key=lambda i: gi[i])
        g_sorted = [gt_[i] for i in order]
        g_ig = [gi[i] for i in order]
        crowd = [int(g.get("iscrowd", 0)) for g in g_sorted]
        T, G, D = len(iou_thrs), len(g_sorted), len(dt)
        gtm = [[0] * G for _ in range(T)]
        dtm = [[0] * D for _ in range(T)]
        dt_ig = [[False] * D for _ in range(T)]
        if D and G:
            for t, thr in enumerate(iou_thrs):
                for di, d in enumerate(dt):
                    iou = min(thr, 1 - 1e-10)
                    m = -1
                    for gind in range(G):
                        if gtm[t][gind] > 0 and not crowd[gind]:
                            continue
                        if m > -1 and g_ig[m] == 0 and g_ig[gind] == 1:
                            break
                        v = ious[di][order[gind]]
                        if v < iou:
                            continue
                        iou = v
                        m = gind
                    if m == -1:
                        continue
                    dt_ig[t][di] = bool(g_ig[m])
                    dtm[t][di] = g_sorted[m]["id"]
                    gtm[t][m] = d["id"]
        for t in range(T):
            for di, d in enumerate(dt):
                if dtm[t][di] == 0 and (d["area"] < rng[0] or d["area"] > rng[1]):
                    dt_ig[t][di] = True
        return {"scores": [d["score"] for d in dt], "dtm": dtm, "dt_ig": dt_ig, "g_ig": g_ig}

    rec_thrs = linspace(0, 1, 101)
    T, R, K, A, M = len(iou_thrs), 101, len(cats), len(area_rng), len(max_dets)
    precision = {}
    recall = {}
    for k, cat in enumerate(cats):
        for a, rng in enumerate(area_rng):
            E = [evaluate_img(img, cat, rng) for img in img_ids]
            E = [e for e in E if e is not None]
            if not E:
                continue
            for m, md in enumerate(max_dets):
                entries = []
                for e in E:
                    for di in range(min(md, len(e["scores"]))):
                        entries.append((e["scores"][di], e, di))
                entries.sort(key=lambda x: -x[0])
                npig = sum(1 for e in E for g in e["g_ig"] if g == 0)
                if npig == 0:
                    continue
                for t in range(T):
                    tp = fp = 0
                    rc, pr = [], []
                    for score, e, di in entries:
                        if not e["dt_ig"][t][di]:
                            if e["dtm"][t][di]:
                                tp += 1
                            else:
                                fp += 1
                        rc.append(float(tp) / npig)
                        pr.append(float(tp) / (float(fp) + float(tp) + EPS))
                    nd = len(rc)
                    recall[t, k, a, m] = rc[-1] if nd else 0
                    for i in range(nd - 1, 0, -1):
                        if pr[i] > pr[i - 1]:
                            pr[i - 1] = pr[i]
                    q = [0.0] * R
                    ri = 0
                    for ri, r in enumerate(rec_thrs):
                        i = next((i for i, x in enumerate(rc) if x >= r), nd)
                        if i >= nd:
                            break
                        q[ri] = pr[i]
                    for r in range(R):
                        precision[t, r, k, a, m] = q[r]

    labels = ["all", "small", "medium", "large"]

    def summarize(ap, thr=None, rng="all", md=100):
        a = labels.index(rng)
        if md not in max_dets:
            return -1.0
        m = max_dets.index(md)
        ts = [t for t in range(T) if thr is None or iou_thrs[t] == thr]
        if ap:
            vals = [precision.get((t, r, k, a, m), -1) for t in ts for r in range(R)
                    for k in range(K)]
        else:
            vals = [recall.get((t, k, a, m), -1) for t in ts for k in range(K)]
        vals = [v for v in vals if v > -1]
        return sum(vals) / len(vals) if vals else -1.0

    md = max_dets
    return [summarize(1), summarize(1, .5, md=md[2]), summarize(1, .75, md=md[2]),
            summarize(1, rng="small", md=md[2]), summarize(1, rng="medium", md=md[2]),
            summarize(1, rng="large", md=md[2]), summarize(0, md=md[0]),
            summarize(0, md=md[1]), summarize(0, md=md[2]),
            summarize(0, rng="small", md=md[2]), summarize(0, rng="medium", md=md[2]),
            summarize(0, rng="large", md=md[2])]


# --- generated datasets ----------------------------------------------------------------------

def rand_box(rng, h, w):
    x, y = rng.uniform(-3, w - 2), rng.uniform(-3, h - 2)
    bw, bh = rng.uniform(0.5, w / 2), rng.uniform(0.5, h / 2)
    if rng.random() < 0.4:
        x, y, bw, bh = round(x), round(y), max(1, round(bw)), max(1, round(bh))
    return [x, y, bw, bh]


def jitter(rng, b):
    s = rng.choice([0, 0.1, 0.3])
    return [b[0] + rng.uniform(-s, s) * b[2], b[1] + rng.uniform(-s, s) * b[3],
            max(0.5, b[2] * rng.uniform(1 - s, 1 + s)), max(0.5, b[3] * rng.uniform(1 - s, 1 + s))]


def polygon_of(rng, b):
    x, y, w, h = b
    n = rng.randint(3, 6)
    pts = []
    for i in range(n):
        angle = 2 * math.pi * i / n + rng.uniform(-0.3, 0.3)
        pts += [x + w / 2 + w / 2 * math.cos(angle), y + h / 2 + h / 2 * math.sin(angle)]
    return pts


def make_dataset(rng, iou_type, bbox_results):
    images = []
    for i in range(rng.randint(1, 6)):
        images.append({"id": rng.choice([i + 1, i * 7 + 3]) if i else 1,
                       "height": rng.randint(20, 60), "width": rng.randint(20, 70)})
    seen = set()
    images = [im for im in images if not (im["id"] in seen or seen.add(im["id"]))]
    rng.shuffle(images)
    cats = [{"id": c, "name": "c%d" % c} for c in (3, 1, 2, 5)]
    anns, res = [], []
    aid = rng.choice([0, 1]) if rng.random() < 0.1 else 1
    for im in images:
        h, w = im["height"], im["width"]
        for _ in range(rng.randint(0, 8)):
            b = rand_box(rng, h, w)
            reused = anns and rng.random() < 0.05  # an id used twice: COCO keeps the later
            ann = {"id": rng.choice(anns)["id"] if reused else aid, "image_id": im["id"],
                   "category_id": rng.choice([1, 2, 3]),
                   "bbox": b, "iscrowd": 1 if rng.random() < 0.1 else 0}
            aid += 1
            kind = rng.random()
            if kind < 0.5:
                ann["segmentation"] = [polygon_of(rng, b)]
                if rng.random() < 0.2:
                    ann["segmentation"].append(polygon_of(rng, jitter(rng, b)))
            elif kind < 0.8:
                m = fr_box(b, h, w)
                ann["segmentation"] = {"size": [h, w], "counts": m["counts"]}
            else:
                m = fr_poly(polygon_of(rng, b), h, w)
                ann["segmentation"] = {"size": [h, w], "counts": rle_string(m["counts"])}
            ann["area"] = rng.choice([b[2] * b[3], rng.uniform(0, 2000), 1024, 9216])
            anns.append(ann)
        targets = [a for a in anns if a["image_id"] == im["id"]]
        n = rng.choice([rng.randint(0, 10), rng.randint(0, 10), 130])
        for _ in range(n):
            if targets and rng.random() < 0.7:
                t = rng.choice(targets)
                b, cat = jitter(rng, t["bbox"]), t["category_id"]
                if rng.random() < 0.2:
                    cat = rng.choice([1, 2, 3, 9])
            else:
                b, cat = rand_box(rng, h, w), rng.choice([1, 2, 3])
            score = rng.choice([round(rng.random(), 1), rng.random()])
            d = {"image_id": im["id"], "category_id": cat, "score": score}
            if iou_type == "bbox" or bbox_results:
                d["bbox"] = b
                if iou_type == "segm" and rng.random() < 0.5:
                    d["segmentation"] = [polygon_of(rng, b)]
            else:
                m = fr_poly(polygon_of(rng, b), h, w)
                d["segmentation"] = {"size": [h, w], "counts": rle_string(m["counts"])}
            res.append(d)
    rng.shuffle(res)
    return {"images": images, "annotations": anns, "categories": cats}, res


OPTIONS = [
    ([], {}),
    (["--max-detections", "1,5,20"], {"max_dets": [1, 5, 20]}),
    (["--max-detections", "100,1,10,3"], {"max_dets": [100, 1, 10, 3]}),
    (["--iou-thresholds", "0.3,0.5,0.75,0.9"], {"iou_thrs": [0.3, 0.5, 0.75, 0.9]}),
    (["--iou-thresholds", "0.5:0.95:0.05"], {}),
    (["--area-ranges", "0:1e10,0:100,100:400,400:1e10"],
     {"area_rng": [[0, 1e10], [0, 100], [100, 400], [400, 1e10]]}),
    (["--no-categories"], {"use_cats": False}),
]


def main():
    binary = sys.argv[1]
    datasets = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    rng = random.Random(20270104)
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for n in range(datasets):
            iou_type = "bbox" if n % 2 == 0 else "segm"
            gt, res = make_dataset(rng, iou_type, bbox_results=(n % 4 == 1))
            gt_path, res_path = os.path.join(tmp, "gt.json"), os.path.join(tmp, "res.json")
            with open(gt_path, "w") as f:
                json.dump(gt, f)
            with open(res_path, "w") as f:
                json.dump(res, f)
            args, params = OPTIONS[n % len(OPTIONS)]
            out = subprocess.run([binary, "score", "--gt", gt_path, "--result", res_path,
                                  "--cocoeval", iou_type, "--json", "-"] + args,
                                 capture_output=True, text=True)
            if out.returncode != 0:
                print("dataset %d: segscore failed: %s" % (n, out.stderr))
                failures += 1
                continue
            got = list(json.loads(out.stdout)["cocoeval"]["figures"].values())
            want = cocoeval(gt, res, iou_type, params.get("iou_thrs", linspace(.5, .95, 10)),
                            params.get("max_dets", [1, 10, 100]),
                            params.get("area_rng", [[0, 1e10], [0, 1024], [1024, 9216],
                                                    [9216, 1e10]]),
                            params.get("use_cats", True))
            for i, (g, w) in enumerate(zip(got, want)):
                if not (abs(g - w) <= 1e-12):
                    print("dataset %d (%s %s): figure %d: segscore %r, COCOeval %r"
                          % (n, iou_type, " ".join(args), i, g, w))
                    failures += 1
    print("%d datasets, %d differences" % (datasets, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
