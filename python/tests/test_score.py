"""score: the module's figures and accounts equal the command line's JSON to the bit, for
files and for the same pages in memory."""

import copy
import json
import math
import pickle
import shutil
import sys
import threading

import cv2
import numpy as np
import pytest

import segscore
from conftest import (
    ROOT,
    binary_json,
    make_dataset,
    run_binary,
    with_paths,
    write_label_file,
    write_pnm,
)


def in_memory(result):
    """to_dict() with the three names left out, for pages given as arrays and lists."""
    return with_paths(result.to_dict())


def shifted(regions, dx, dy):
    return [(np.asarray(polygon) + (dx, dy), label) for polygon, label in regions]


def test_sample_page_files_and_arrays_equal_the_command_line(sample):
    expected = binary_json("page.png", "page.xml", "result.xml", cwd=sample)
    r = segscore.score(sample / "page.png", sample / "page.xml", sample / "result.xml")
    assert with_paths(r.to_dict(), "page.png", "page.xml", "result.xml") == with_paths(
        expected, "page.png", "page.xml", "result.xml"
    )
    # the same page in memory: OpenCV's array and the files' regions
    from_memory = segscore.score(
        cv2.imread(str(sample / "page.png")),
        segscore.read_page(sample / "page.xml"),
        segscore.read_page(sample / "result.xml"),
    )
    assert in_memory(from_memory) == with_paths(expected)


@pytest.mark.parametrize(
    "result", ["result.xml", "page.xml", "tesseract/page.alto.xml", "tesseract/page.hocr"]
)
def test_region_accounts_have_the_command_lines_keys_for_every_format(sample, result):
    # a contour label file, PAGE, ALTO and hOCR: the same keys and values, "element" and "id"
    # of the result's regions included where its format names them
    shutil.copytree(ROOT / "examples" / "tesseract", sample / "tesseract")
    expected = binary_json("page.png", "page.xml", result, cwd=sample)
    r = segscore.score(sample / "page.png", sample / "page.xml", sample / result)
    for key, regions in (("groundTruthRegions", r.ground_truth_regions),
                         ("resultRegions", r.result_regions)):
        assert [list(d) for d in regions] == [list(d) for d in expected[key]], key
        assert regions == expected[key], key
    assert ("element" in r.result_regions[0]) == (result != "result.xml")


def test_a_page_of_more_meeting_pairs_than_allowed_is_refused(sample):
    args = (sample / "page.png", sample / "page.xml", sample / "result.xml")
    measured = segscore.score(*args)
    with pytest.raises(ValueError) as refused:
        segscore.score(*args, max_shared_pairs=1)
    assert str(refused.value).endswith(
        " pairs of a ground-truth and a result region whose bounding boxes meet: "
        "more than --max-shared-pairs allows (1)")
    pairs = int(str(refused.value).split()[0])
    assert segscore.score(*args, max_shared_pairs=pairs).to_dict() == measured.to_dict()
    with pytest.raises(ValueError, match="more than --max-shared-pairs allows"):
        segscore.batch([args], jobs=1, max_shared_pairs=pairs - 1)
    with pytest.raises(ValueError, match="max_shared_pairs: expected a whole number of at least 1, got 0"):
        segscore.score(*args, max_shared_pairs=0)
    with pytest.raises(TypeError, match="score: max_shared_pairs: expected a whole number"):
        segscore.score(*args, max_shared_pairs=2.5)


def test_a_match_threshold_links_as_the_command_lines(sample):
    expected = binary_json("page.png", "page.xml", "result.xml", sample, "--match-threshold", "0.9")
    r = segscore.score(sample / "page.png", sample / "page.xml", sample / "result.xml",
                       match_threshold=0.9)
    assert r.region_matching == expected["regionMatching"]
    assert r.region_matching["threshold"] == 0.9
    assert [d["links"] for d in r.result_regions] == [d["links"] for d in expected["resultRegions"]]
    for bad in (0, 1.5, float("nan")):
        with pytest.raises(ValueError, match="match_threshold: expected a number above 0"):
            segscore.score(sample / "page.png", sample / "page.xml", sample / "result.xml",
                           match_threshold=bad)


def test_average_precision_on_outlines_as_the_command_lines(sample):
    expected = binary_json("page.png", "page.xml", "result.xml", sample, "--area", "outline")
    r = segscore.score(sample / "page.png", sample / "page.xml", sample / "result.xml",
                       area="outline")
    assert r.average_precision == expected["averagePrecision"]
    assert r.average_precision["area"] == "outline"
    ink = segscore.score(sample / "page.png", sample / "page.xml", sample / "result.xml")
    assert ink.average_precision["area"] == "ink"
    with pytest.raises(ValueError, match="area: expected \"ink\" or \"outline\", got 'box'"):
        segscore.score(sample / "page.png", sample / "page.xml", sample / "result.xml", area="box")


def test_a_regions_score_orders_average_precision(sample):
    # Two boxes over one ground-truth region: the exact one scored lower is a true positive
    # only after the other's false one, unless both are scored alike.
    page = np.full((60, 60), 255, np.uint8)
    page[10:20, 10:20] = 0
    gt = [([(10, 10), (19, 10), (19, 19), (10, 19)], segscore.TEXT)]
    exact = [(10, 10), (19, 10), (19, 19), (10, 19)]
    loose = [(10, 10), (19, 10), (19, 13), (10, 13)]
    def ap(exact_score, loose_score):
        result = [segscore.Region(exact, segscore.TEXT, "", None, 1, "", exact_score),
                  segscore.Region(loose, segscore.TEXT, "", None, 2, "", loose_score)]
        return segscore.score(page, gt, result).average_precision["mAP"]
    assert ap(0.9, 0.1) == 1
    assert ap(0.1, 0.9) == pytest.approx(0.5)
    # The 12 figures of COCO's summary: with one region a page, the loose box scored higher
    # finds nothing; uncapped the exact one is found.
    summary = segscore.score(page, gt, [
        segscore.Region(exact, segscore.TEXT, "", None, 1, "", 0.1),
        segscore.Region(loose, segscore.TEXT, "", None, 2, "", 0.9)]).average_precision["summary"]
    assert (summary["AR1"], summary["AR10"], summary["ARs"]) == (0, 1, 1)
    assert summary["APm"] is None
    region = segscore.Region(exact, segscore.TEXT, score=0.25)
    assert pickle.loads(pickle.dumps(region)).score == 0.25
    with pytest.raises(ValueError, match="score: expected a finite number, got nan"):
        segscore.score(page, gt, [segscore.Region(exact, segscore.TEXT, score=float("nan"))])


def test_figures_by_attribute_and_by_name_in_report_order(sample):
    r = segscore.score(sample / "page.png", sample / "page.xml", sample / "result.xml")
    assert list(r) == list(segscore.FIGURE_NAMES) and len(segscore.FIGURE_NAMES) == 31
    expected = binary_json("page.png", "page.xml", "result.xml", cwd=sample)["figures"]
    for name in segscore.FIGURE_NAMES:
        value = getattr(r, name)
        assert value == r[name] or (math.isnan(value) and math.isnan(r[name]))
        assert (None if math.isnan(value) else value) == expected[name]
    with pytest.raises(AttributeError):
        r.TPG = 0
    with pytest.raises(AttributeError):
        r.noSuchFigure
    # results travel to other processes (multiprocessing) and copy as they are
    for same in (pickle.loads(pickle.dumps(r)), copy.deepcopy(r), copy.copy(r)):
        assert type(same) is segscore.Result and same.to_dict() == r.to_dict()


def test_real_page_against_its_own_regions_shifted(tmp_path):
    for name in ("INPUT_0017.tif", "PAGE_0017_PAGE.xml"):
        shutil.copy(ROOT / "testdata" / "realpages" / name, tmp_path / name)
    with pytest.warns(UserWarning, match="not read: 2 SeparatorRegion"):
        gt = segscore.read_page(tmp_path / "PAGE_0017_PAGE.xml")
    assert len(gt) == 11
    result = shifted(gt, 7, -5)
    write_label_file(result, tmp_path / "result.xml")

    expected = binary_json("INPUT_0017.tif", "PAGE_0017_PAGE.xml", "result.xml", cwd=tmp_path)
    assert expected["unreadGroundTruthRegions"] == {"SeparatorRegion": 2}
    r = segscore.score(tmp_path / "INPUT_0017.tif", tmp_path / "PAGE_0017_PAGE.xml", tmp_path / "result.xml")
    assert r.to_dict()["figures"] == expected["figures"]
    assert with_paths(r.to_dict()) == with_paths(expected)

    # in memory: the image as OpenCV reads it, the regions as lists of (x, y)
    image = cv2.imread(str(tmp_path / "INPUT_0017.tif"))
    as_lists = [([tuple(p) for p in polygon.tolist()], label) for polygon, label in result]
    from_memory = in_memory(segscore.score(image, gt, as_lists))
    # regions in memory carry no ReadingOrder: the ground truth has no order
    assert expected["readingOrder"]["groundTruth"] == "ReadingOrder"
    assert from_memory["readingOrder"]["groundTruth"] is None
    assert from_memory["readingOrder"]["agreement"] is None
    assert from_memory == with_paths(expected, None, None, None) | {
        "unreadGroundTruthRegions": {},
        "readingOrder": from_memory["readingOrder"],
    }


def test_generated_pages_from_files_and_from_memory(dataset):
    lines = (dataset / "list.tsv").read_text().splitlines()[1:]
    assert len(lines) == 6
    for line in lines:
        image, gt, result = line.split("\t")
        expected = binary_json(image, gt, result, cwd=dataset)
        r = segscore.score(dataset / image, dataset / gt, dataset / result)
        assert with_paths(r.to_dict()) == with_paths(expected), line
        from_memory = segscore.score(
            cv2.imread(str(dataset / image)),
            segscore.read_page(dataset / gt),
            segscore.read_page(dataset / result),
        )
        assert in_memory(from_memory) == with_paths(expected), line


def noisy_page(rng, height, width, low, high):
    """A page of random grey values in [low, high] with dark blocks of text-like marks."""
    page = rng.integers(low, high + 1, size=(height, width), dtype=np.uint8)
    for _ in range(6):
        y, x = rng.integers(0, height - 10), rng.integers(0, width - 30)
        page[y : y + 8, x : x + 25] = rng.integers(0, max(1, low // 2) + 1)
    return page


def random_regions(rng, height, width, count, result=False):
    """Rectangles and free polygons of 1 to 12 points, some reaching past the page. A result
    also has points left of or above the page, empty outlines and labels of neither class."""
    regions = []
    low = -20 if result else 0
    for _ in range(count):
        if rng.random() < 0.5:
            x, y = int(rng.integers(0, width - 20)), int(rng.integers(0, height - 20))
            w, h = int(rng.integers(5, width // 2)), int(rng.integers(5, height // 2))
            polygon = [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
        else:
            points = 0 if result and rng.random() < 0.1 else int(rng.integers(1, 13))
            polygon = [(int(rng.integers(low, width + 10)), int(rng.integers(low, height + 10))) for _ in range(points)]
        label = int(rng.choice([0, 1, 1, 2])) if result else int(rng.integers(0, 2))
        regions.append((polygon, label))
    return regions


@pytest.mark.parametrize("seed", range(12))
def test_grey_and_colour_arrays_give_the_ink_of_the_same_image_file(tmp_path, seed):
    """A grey array is used as it is: it gives the figures of the same page as a grey file,
    which is read with its value in all three channels. A colour array is BGR. Random
    outlines in memory give what the same outlines in files give."""
    rng = np.random.default_rng(seed)
    height, width = int(rng.integers(40, 160)), int(rng.integers(40, 160))
    low = int(rng.integers(0, 200))
    grey = noisy_page(rng, height, width, low, int(rng.integers(low, 256)))
    bgr = rng.integers(0, 256, size=(height, width, 3), dtype=np.uint8)
    bgr[grey < 100] //= 4
    gt = random_regions(rng, height, width, 6)
    result = random_regions(rng, height, width, 8, result=True)
    write_label_file(result, tmp_path / "result.xml")
    gt_file = tmp_path / "gt.xml"
    gt_file.write_text(page_xml(gt))

    write_pnm(grey, tmp_path / "grey.pgm")
    write_pnm(bgr, tmp_path / "colour.ppm")
    for array, name in ((grey, "grey.pgm"), (bgr, "colour.ppm")):
        expected = binary_json(name, "gt.xml", "result.xml", cwd=tmp_path)
        assert in_memory(segscore.score(array, gt, result)) == with_paths(
            expected
        ) | {"groundTruthRegions": no_ids(expected["groundTruthRegions"])}
    before = grey.copy()
    as_bgr = np.repeat(grey[:, :, None], 3, axis=2)
    assert segscore.score(grey, gt, result).to_dict() == segscore.score(as_bgr, gt, result).to_dict()
    assert np.array_equal(grey, before)


def page_xml(regions):
    elements = []
    for i, (polygon, label) in enumerate(regions, 1):
        kind = "TextRegion" if label == 1 else "ImageRegion"
        points = " ".join(f"{x},{y}" for x, y in polygon)
        elements.append(f'<{kind} id="r{i}"><Coords points="{points}"/></{kind}>')
    return "<PcGts><Page>" + "".join(elements) + "</Page></PcGts>\n"


def no_ids(accounts):
    return [{**a, "id": None} for a in accounts]


def test_array_layouts_and_polygon_forms_give_the_same_figures(sample):
    image = cv2.imread(str(sample / "page.png"))
    gt = segscore.read_page(sample / "page.xml")
    result = segscore.read_page(sample / "result.xml")
    expected = segscore.score(image, gt, result).to_dict()

    # a page with a margin around it, the margin cut off by slicing: rows not adjacent
    framed = np.full((image.shape[0] + 20, image.shape[1] + 30, 3), 255, np.uint8)
    framed[10:-10, 20:-10] = image
    layouts = [framed[10:-10, 20:-10], np.asfortranarray(image), image[:, :, :].copy(order="C")]
    layouts.append(np.lib.stride_tricks.as_strided(framed[10:, 20:], image.shape, framed.strides))
    # a column step: every other pixel of a page twice as wide, and the page reversed twice
    layouts.append(np.repeat(image, 2, axis=1)[:, ::2])
    layouts.append(np.ascontiguousarray(image[:, ::-1])[:, ::-1])
    read_only = image.copy()
    read_only.flags.writeable = False
    layouts.append(read_only)
    for array in layouts:
        assert segscore.score(array, gt, result).to_dict() == expected
    grey = cv2.cvtColor(image, cv2.COLOR_BGR2GRAY)
    grey_expected = segscore.score(grey, gt, result).to_dict()
    for array in (np.repeat(grey, 3, axis=1)[:, 1::3], np.ascontiguousarray(grey[:, ::-1])[:, ::-1]):
        assert segscore.score(array, gt, result).to_dict() == grey_expected

    polygon_forms = [
        lambda p: p.astype(np.int64),
        lambda p: p.astype(np.uint16),
        lambda p: [tuple(q) for q in p.tolist()],
        lambda p: [list(q) for q in p.tolist()],
        lambda p: [(np.int32(x), np.int64(y)) for x, y in p.tolist()],
    ]
    for form in polygon_forms:
        same_result = [(form(polygon), label) for polygon, label in result]
        assert segscore.score(image, gt, same_result).to_dict() == expected
    # plain tuples: the ground truth's accounts have no ids then
    plain_gt = [(polygon, label) for polygon, label in gt]
    assert segscore.score(image, plain_gt, result).to_dict() == expected | {
        "groundTruthRegions": no_ids(expected["groundTruthRegions"])
    }


# The sample's result as ALTO in tenths of a millimetre: at 254 dpi its numbers are pixels.
ALTO_MM10 = (
    "<alto><Description><MeasurementUnit>mm10</MeasurementUnit></Description><Layout><Page>"
    "<PrintSpace>{}</PrintSpace></Page></Layout></alto>"
)


def test_dpi_reads_alto_in_physical_units_as_the_command_lines_dpi(sample):
    blocks = "".join(
        f'<TextBlock HPOS="{x0}" VPOS="{y0}" WIDTH="{x1 - x0 + 1}" HEIGHT="{y1 - y0 + 1}"/>'
        for x0, y0, x1, y1 in ((5, 5, 40, 30), (95, 95, 120, 120), (150, 250, 190, 290))
    )
    (sample / "alto.xml").write_text(ALTO_MM10.format(blocks))
    status, out, err = run_binary(
        "score", "--image", "page.png", "--gt", "page.xml", "--result", "alto.xml", "--dpi",
        "254", "--json", "-", cwd=sample,
    )
    assert status == 0, err
    expected = json.loads(out)
    assert expected.pop("convertedGroundTruthInMemory") is True
    got = segscore.score(sample / "page.png", sample / "page.xml", sample / "alto.xml", dpi=254)
    assert got.to_dict() == with_paths(
        expected, str(sample / "page.png"), str(sample / "page.xml"), str(sample / "alto.xml")
    )
    # Twice the resolution: every number is twice the pixels.
    regions = segscore.read_page(sample / "alto.xml", dpi=508.0)
    assert [r.polygon.min(axis=0).tolist() for r in regions] == [[10, 10], [190, 190], [300, 500]]

    # Without dpi: the image file's own resolution (the sample's PNG records none), or none.
    image = cv2.imread(str(sample / "page.png"))
    resolution = f"{sample / 'alto.xml'}: MeasurementUnit mm10 needs the page's resolution: "
    for call, reason in (
        (lambda: segscore.score(sample / "page.png", sample / "page.xml", sample / "alto.xml"),
         f"{sample / 'page.png'}: records no resolution (give one with dpi=)"),
        (lambda: segscore.score(image, sample / "page.xml", sample / "alto.xml"),
         "no image gives it (give one with dpi=)"),
        (lambda: segscore.read_page(sample / "alto.xml"), "no image gives it (give one with dpi=)"),
    ):
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == resolution + reason

    for bad, kind, message in (
        (0, ValueError, "dpi must be a positive finite number, got 0"),
        (-300.0, ValueError, "dpi must be a positive finite number, got -300.0"),
        (float("nan"), ValueError, "dpi must be a positive finite number, got nan"),
        (float("inf"), ValueError, "dpi must be a positive finite number, got inf"),
        ("300", TypeError, "dpi must be a number, got str"),
        (True, TypeError, "dpi must be a number, got bool"),
    ):
        for where, call in (
            ("score", lambda: segscore.score(image, [], [], dpi=bad)),
            ("read_page", lambda: segscore.read_page(sample / "alto.xml", dpi=bad)),
        ):
            with pytest.raises(kind) as raised:
                call()
            assert str(raised.value) == f"{where}: {message}"


def test_other_python_threads_run_while_score_runs(tmp_path):
    # A page given by its paths: nothing to convert while the call holds the interpreter.
    data = make_dataset(tmp_path, 1, width=1240, height=1754, regions=40)
    paths = [data / "images" / "p0001.png", data / "gt" / "p0001.xml", data / "results" / "p0001.xml"]
    # With a switch interval longer than the test, this thread never hands the interpreter to
    # the ticker by itself: the ticker runs only while this thread waits or a call releases
    # it. So the count moves between the two reads around a call exactly when the call let the
    # ticker run, however fast or slow the machine is.
    ticks, stop = [0], threading.Event()

    def tick():
        while not stop.is_set():
            ticks[0] += 1
            stop.wait(0.0005)  # waits without the interpreter's lock

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    ticker = threading.Thread(target=tick)
    ticker.start()
    try:
        seen = False
        # A call may end before the ticker is given a processor on a loaded machine; one of
        # many in a row must let it tick. Held for the whole call, none ever does.
        for _ in range(100):
            before = ticks[0]
            segscore.score(*paths)
            if ticks[0] != before:
                seen = True
                break
    finally:
        stop.set()
        ticker.join()
        sys.setswitchinterval(interval)
    assert seen, "no other thread ran while score ran"


def test_python_threads_give_the_results_of_one_thread(dataset):
    lines = (dataset / "list.tsv").read_text().splitlines()[1:]
    pages = []
    for line in lines:
        image, gt, result = line.split("\t")
        pages.append((cv2.imread(str(dataset / image)), segscore.read_page(dataset / gt), dataset / result))
    expected = [segscore.score(*page).to_dict() for page in pages]
    got = {}

    def work(worker):
        for round_ in range(3):
            for index in range(len(pages)):
                page = (worker + index + round_) % len(pages)
                got.setdefault((worker, round_, page), segscore.score(*pages[page]).to_dict())

    threads = [threading.Thread(target=work, args=(w,)) for w in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert len(got) == 8 * 3 * len(pages)
    for (_, _, page), value in got.items():
        assert value == expected[page]


def test_cocoeval_gives_the_command_lines_figures(tmp_path):
    gt = {"images": [{"id": 1, "height": 50, "width": 60}, {"id": 2, "height": 50, "width": 60}],
          "categories": [{"id": 1, "name": "text"}, {"id": 2, "name": "figure"}],
          "annotations": [
              {"id": 1, "image_id": 1, "category_id": 1, "bbox": [5, 5, 20, 10], "area": 200},
              {"id": 2, "image_id": 1, "category_id": 2, "bbox": [30, 20, 20, 20], "area": 400},
              {"id": 3, "image_id": 2, "category_id": 1, "bbox": [0, 0, 30, 30], "area": 900,
               "iscrowd": 1}]}
    res = [{"image_id": 1, "category_id": 1, "bbox": [6, 5, 20, 10], "score": 0.9},
           {"image_id": 1, "category_id": 2, "bbox": [30, 22, 20, 18], "score": 0.8},
           {"image_id": 2, "category_id": 1, "bbox": [2, 2, 5, 5], "score": 0.7},
           {"image_id": 9, "category_id": 1, "bbox": [2, 2, 5, 5], "score": 0.7}]
    (tmp_path / "gt.json").write_text(json.dumps(gt))
    (tmp_path / "res.json").write_text(json.dumps(res))
    for options, kwargs in [([], {}),
                            (["--max-detections", "1,2,5", "--no-categories"],
                             {"max_detections": (5, 1, 2), "use_categories": False}),
                            (["--iou-thresholds", "0.5,0.8", "--area-ranges",
                              "0:1e10,0:250,250:500,500:1e10"],
                             {"iou_thresholds": [0.5, 0.8],
                              "area_ranges": [(0, 1e10), (0, 250), (250, 500), (500, 1e10)]})]:
        status, out, err = run_binary("score", "--gt", "gt.json", "--result", "res.json",
                                      "--cocoeval", "bbox", "--json", "-", *options, cwd=tmp_path)
        assert status == 0, err
        with pytest.warns(UserWarning, match="1 detection on image ids that"):
            got = segscore.score(None, str(tmp_path / "gt.json"), str(tmp_path / "res.json"),
                                 cocoeval="bbox", **kwargs)
        assert got == json.loads(out)["cocoeval"]
    one = segscore.score(None, str(tmp_path / "gt.json"), str(tmp_path / "res.json"),
                         cocoeval="bbox", coco_image=2)
    assert one["figures"]["AP"] == -1  # its one ground truth is a crowd region
    with pytest.raises(ValueError, match="image: must be None with cocoeval"):
        segscore.score("page.png", "gt.json", "res.json", cocoeval="bbox")
    with pytest.raises(ValueError, match='cocoeval: expected "bbox" or "segm"'):
        segscore.score(None, str(tmp_path / "gt.json"), str(tmp_path / "res.json"),
                       cocoeval="box")
