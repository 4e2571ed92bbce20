"""level="baselines": the figures and lines of the command line's --level baselines, in score
and batch, with no image."""

import json

import pytest

import segscore
from conftest import run_binary

GT = (
    '<PcGts><Page><TextRegion><TextLine id="l1"><Baseline points="0,0 100,0"/></TextLine>'
    '<TextLine id="l2"><Baseline points="0,100 100,100"/></TextLine>'
    '<TextLine id="l3"><Baseline points="0,200 100,200"/></TextLine><TextLine id="l4"/>'
    "</TextRegion></Page></PcGts>"
)
RESULT = (
    '<html><body><div class="ocr_page" title="bbox 0 0 300 300">'
    '<span class="ocr_line" id="a" title="bbox 0 0 100 30; baseline 0 0"/>'
    '<span class="ocr_line" id="b" title="bbox 0 100 100 130; baseline 0 0"/></div></body></html>'
)


@pytest.fixture
def page(tmp_path):
    (tmp_path / "gt.xml").write_text(GT)
    (tmp_path / "result.hocr").write_text(RESULT)
    return tmp_path


def test_score_equals_the_command_lines_json(page, monkeypatch):
    monkeypatch.chdir(page)
    for options, kwargs in [([], {}), (["--baseline-tolerance", "2..6", "--baseline-threshold", "0.5"],
                                       {"baseline_tolerance": "2..6", "baseline_threshold": 0.5})]:
        status, out, err = run_binary(
            "score", "--gt", "gt.xml", "--result", "result.hocr", "--level", "baselines",
            "--json", "-", *options, cwd=page,
        )
        assert status == 0, err
        r = segscore.score(None, "gt.xml", "result.hocr", level="baselines", **kwargs)
        expected = json.loads(out)
        assert r.to_dict() == expected
        assert r.baselines == expected["baselines"]
    r = segscore.score(None, "gt.xml", "result.hocr", level="baselines")
    assert r.baselines["precision"] == pytest.approx(0.9, abs=1e-15)
    assert [line["pairedWith"] for line in r.result_lines] == [1, 2]
    assert r.warnings == ["gt.xml: 1 text line has no baseline and is left out"]


def test_batch_gives_the_summarys_dataset_figures(page):
    (page / "list.tsv").write_text("p1.png\tgt.xml\tresult.hocr\np2.png\tgt.xml\tgt.xml\n")
    status, _, err = run_binary("batch", "list.tsv", "--out", "out", "--level", "baselines", cwd=page)
    assert status == 0, err
    summary = json.loads((page / "out" / "summary.json").read_text())
    b = segscore.batch(
        [(None, page / "gt.xml", page / "result.hocr"), (None, page / "gt.xml", page / "gt.xml")],
        jobs=2, level="baselines",
    )
    assert b.baselines == summary["baselines"]
    assert b.to_dict()["evaluatedPages"] == 2
    assert b.pages[1].baselines["F1"] == 1


def test_bad_baseline_arguments_name_themselves(page):
    with pytest.raises(ValueError, match=r'score: baseline_tolerance: expected "auto" or "MIN\.\.MAX"'):
        segscore.score(None, page / "gt.xml", page / "gt.xml", level="baselines",
                       baseline_tolerance="7")
    with pytest.raises(ValueError, match="batch: baseline_threshold: expected a number above 0"):
        segscore.batch([(None, page / "gt.xml", page / "gt.xml")], level="baselines",
                       baseline_threshold=-1)
    with pytest.raises(ValueError, match="Tesseract's TSV has no baselines"):
        (page / "out.tsv").write_text("level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\t"
                                      "left\ttop\twidth\theight\tconf\ttext\n")
        segscore.score(None, page / "gt.xml", page / "out.tsv", level="baselines")


def test_a_failed_page_is_raised_or_kept_in_its_place(page):
    pages = [(None, page / "gt.xml", page / "gt.xml"), (None, page / "gt.xml", page / "missing.xml")]
    with pytest.raises(OSError) as raised:
        segscore.batch(pages, jobs=1, level="baselines")
    assert raised.value.page == 2
    b = segscore.batch(pages, jobs=1, keep_going=True, level="baselines")
    assert isinstance(b.pages[1], OSError) and b.failed_pages == 1
    assert b.baselines["pages"] == 1
