"""batch: every page as score gives it, and the micro and macro rows of `segscore batch`'s
summary.json, whichever pages fail and however many threads run them."""

import json

import cv2
import pytest

import segscore
from conftest import make_dataset, run_binary


@pytest.fixture
def faulty_dataset(tmp_path):
    """Nine generated pages; page 3's ground truth is garbage, page 7's result is missing."""
    folder = make_dataset(tmp_path / "ds", 9, regions=10, seed=5)
    (folder / "gt" / "p0003.xml").write_text("garbage")
    (folder / "results" / "p0007.xml").unlink()
    return folder


def triples(folder, relative=False):
    lines = (folder / "list.tsv").read_text().splitlines()[1:]
    return [tuple(name if relative else folder / name for name in line.split("\t")) for line in lines]


def none_for_nan(figures):
    return {k: (None if v != v else v) for k, v in figures.items()}


def test_rows_equal_the_commands_summary(faulty_dataset, monkeypatch):
    status, _, _ = run_binary("batch", "list.tsv", "--out", "run", "--jobs", "3", cwd=faulty_dataset)
    assert status == 1
    summary = json.loads((faulty_dataset / "run" / "summary.json").read_text())
    monkeypatch.chdir(faulty_dataset)  # the names as the list gives them, for the messages
    pages = triples(faulty_dataset, relative=True)
    # half the good pages in memory: the rows do not depend on where the pages come from
    for i in (0, 4, 8):
        image, gt, result = pages[i]
        pages[i] = (cv2.imread(str(image)), segscore.read_page(gt), segscore.read_page(result))

    for jobs in (1, 4):
        got = segscore.batch(pages, jobs=jobs, keep_going=True)
        assert got.to_dict() == {k: summary[k] for k in ("evaluatedPages", "failedPages", "micro", "macro")}
        for page, row in zip(got.pages, summary["pages"]):
            if "error" in row:
                assert str(page) == row["error"]
            else:
                assert none_for_nan(page) == row["figures"]
        assert type(got.pages[2]) is ValueError and type(got.pages[6]) is OSError
        assert [p.page for p in got.pages if isinstance(p, Exception)] == [3, 7]


def test_first_failed_page_raises_unless_keep_going(faulty_dataset):
    pages = triples(faulty_dataset)
    with pytest.raises(ValueError) as raised:
        segscore.batch(pages, jobs=2)
    assert raised.value.page == 3
    assert str(raised.value) == str(segscore.batch(pages, keep_going=True).pages[2])
    with pytest.raises(OSError) as raised:
        segscore.batch(pages[3:], jobs=2)
    assert raised.value.page == 4
    # a malformed argument stops the call before any page runs
    with pytest.raises(ValueError) as raised:
        segscore.batch(pages[:2] + [(pages[0][0], [], [([(1.5, 2)], 1)])])
    assert str(raised.value) == (
        "batch: page 3: result: region 1: polygon: point 1: expected (x, y), two integers that fit 32 bits"
    )
    for bad, message in (
        ([pages[0][:2]], "batch: page 1: expected (image, ground_truth, result)"),
        (["abc"], "batch: page 1: expected (image, ground_truth, result)"),
    ):
        with pytest.raises(ValueError) as raised:
            segscore.batch(bad)
        assert str(raised.value) == message
    with pytest.raises(ValueError) as raised:
        segscore.batch(pages, jobs=0)
    assert str(raised.value) == "batch: jobs must be at least 1"


def test_pages_equal_score_and_no_pages_give_empty_rows(dataset):
    pages = triples(dataset)
    got = segscore.batch(pages, jobs=3)
    assert [p.to_dict() for p in got.pages] == [segscore.score(*page).to_dict() for page in pages]
    empty = segscore.batch([], jobs=2).to_dict()
    assert empty["evaluatedPages"] == 0 and empty["micro"]["figures"]["TPG"] == 0
    assert empty["macro"]["pagesCounted"] == dict.fromkeys(segscore.RATIO_NAMES, 0)
