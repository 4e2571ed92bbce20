"""read_page: the regions of a file as (polygon, label) pairs with their place in the file;
and the module's documentation and stubs."""

import inspect
import pickle
import warnings

import numpy as np
import pytest

import segscore
from conftest import ROOT


def test_page_and_label_files(sample, tmp_path):
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # every region of the sample is read
        regions = segscore.read_page(sample / "page.xml")
    assert [(r.element, r.id, r.position, r.label) for r in regions[:2]] == [
        ("TextRegion", "heading", 1, 1),
        ("TextRegion", "left-column", 2, 1),
    ]
    polygon, label = regions[0]
    assert polygon.dtype == np.int32 and polygon.shape == (4, 2) and label == segscore.TEXT
    assert polygon.tolist() == [[60, 40], [740, 40], [740, 100], [60, 100]]

    result = segscore.read_page(sample / "result.xml")
    assert {r.element for r in result} == {""} and {r.id for r in result} == {None}
    text = segscore.read_page(sample / "result.xml", classes={segscore.TEXT})
    assert [r.position for r in text] == [r.position for r in result if r.label == 1]
    assert segscore.read_page(sample / "page.xml", classes=()) == []

    # a prefixed root is a PAGE file too; what the reader passes over is told
    (tmp_path / "pc.xml").write_text(
        '<pc:PcGts xmlns:pc="x"><Page><TextRegion id="a"><Coords points="1,2 3,4"/>'
        '</TextRegion><pc:TextRegion id="b"/><GraphicRegion/></Page></pc:PcGts>'
    )
    with pytest.warns(UserWarning) as told:
        [only] = segscore.read_page(tmp_path / "pc.xml")
    assert [str(w.message) for w in told] == [
        f"{tmp_path}/pc.xml: not read: 1 pc:TextRegion (the prefix \"pc\" is bound to no PAGE"
        " namespace, so these are no PAGE elements; no option reads them); 1 GraphicRegion (PAGE"
        " reads only TextRegion and ImageRegion by default; --classes page-all reads them)"
    ]
    assert (only.id, only.polygon.tolist()) == ("a", [[1, 2], [3, 4]])
    copy = pickle.loads(pickle.dumps(only))
    assert (copy.id, copy.element, copy.position, copy.label) == ("a", "TextRegion", 1, 1)


def test_help_and_stubs_cover_the_api():
    for name in ("score", "batch", "read_page"):
        doc = inspect.getdoc(getattr(segscore, name))
        assert doc and "ValueError" in doc and "Returns" in doc
    # every format each side may be, as the command line reads it
    doc = " ".join(inspect.getdoc(segscore.score).split())
    assert "ground_truth: a path (str, bytes or os.PathLike) to a PAGE, ALTO, hOCR, Tesseract TSV or COCO JSON file" in doc
    assert "result: a path to a PAGE, ALTO, hOCR, Tesseract TSV, COCO JSON or a contour label file" in doc
    stubs = (ROOT / "python" / "segscore" / "__init__.pyi").read_text()
    for name in segscore.__all__:
        assert f"def {name}(" in stubs or f"class {name}" in stubs or f"{name}:" in stubs, name
    for name in segscore.FIGURE_NAMES:
        assert f"    {name}: float" in stubs, name


def test_class_rules_as_the_command_line_takes_them(tmp_path):
    page = tmp_path / "page.xml"
    page.write_text(
        '<PcGts xmlns="http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15">'
        '<Page imageFilename="p.png"><TextRegion id="t"><Coords points="1,1 9,1 9,9"/>'
        '</TextRegion><GraphicRegion id="g"><Coords points="20,20 30,20 30,30"/>'
        "</GraphicRegion></Page></PcGts>"
    )
    with pytest.warns(UserWarning, match="1 GraphicRegion"):
        assert [r.id for r in segscore.read_page(page)] == ["t"]
    every = segscore.read_page(page, classes="page-all")
    assert [(r.id, r.label) for r in every] == [("t", segscore.TEXT), ("g", segscore.NON_TEXT)]
    # each element with its own reason, in the command line's words
    with pytest.warns(UserWarning, match=r"not read: 1 TextRegion \(left out by the class rules;"
                      r" --classes TextRegion=text reads them\); 1 GraphicRegion \(the class"
                      r" rules read only ImageRegion of PAGE; --classes page-all reads them\)$"):
        assert [r.id for r in segscore.read_page(page, classes="TextRegion=out")] == []
    with pytest.raises(ValueError, match="NoSuchRegion"):
        segscore.read_page(page, classes="NoSuchRegion=text")


def test_what_is_not_read_is_told_in_the_words_of_its_format(tmp_path):
    page = tmp_path / "page.hocr"
    page.write_text(
        "<html><body><div class='ocr_page' title='bbox 0 0 100 100'>"
        "<div class='ocr_carea' title='bbox 1 1 50 50'/>"
        "<div class='ocr_separator' title='bbox 60 1 61 90'/></div></body></html>"
    )
    with pytest.warns(UserWarning) as told:
        assert [r.element for r in segscore.read_page(page)] == ["ocr_carea"]
    assert [str(w.message) for w in told] == [
        f"{page}: not read: 1 ocr_separator (hOCR reads only ocr_par, ocr_image,"
        " ocr_linedrawing and ocr_photo by default; --classes ocr_separator=text reads them)"
    ]


def test_levels_and_scores_as_the_command_line_reads_them(sample, tmp_path):
    (tmp_path / "lines.hocr").write_text(
        "<html><body><div class='ocr_carea' title='bbox 0 0 50 20'>"
        "<span class='ocr_line' id='l1' title='bbox 1 1 40 9; x_wconf 70'>"
        "<span class='ocrx_word' id='w1' title='bbox 1 1 9 9; x_wconf 96'>a</span></span>"
        "</div></body></html>"
    )
    path = tmp_path / "lines.hocr"
    assert [(r.element, r.score) for r in segscore.read_page(path)] == [("ocr_carea", 1.0)]
    [line] = segscore.read_page(path, level="lines")
    assert (line.element, line.id, line.score) == ("ocr_line", "l1", 70.0)
    [word] = segscore.read_page(path, level="words")
    assert pickle.loads(pickle.dumps(word)).score == 96.0
    with pytest.raises(ValueError, match="^level: expected \"regions\", \"lines\" or \"words\""):
        segscore.read_page(path, level="line")
    # a page scored by its lines counts the same as the command line's --level lines
    image = sample / "page.png"
    by_lines = segscore.score(image, sample / "page.xml", path, level="lines")
    assert by_lines.result_regions[0]["element"] == "ocr_line"
    assert segscore.batch([(image, sample / "page.xml", path)], level="lines").micro.TPG == (
        by_lines.TPG
    )


def test_coco_files_one_image_at_a_time(sample, tmp_path):
    gt = tmp_path / "gt.json"
    gt.write_text(
        '{"images": [{"id": 3, "file_name": "page.png"}, {"id": 4, "file_name": "b.png"}],'
        ' "categories": [{"id": 1, "name": "Text"}, {"id": 2, "name": "Picture"}],'
        ' "annotations": [{"id": 8, "image_id": 3, "category_id": 2, "bbox": [60, 40, 681, 61]},'
        ' {"id": 9, "image_id": 4, "category_id": 1, "bbox": [0, 0, 5, 5]}]}'
    )
    [region] = segscore.read_page(gt, classes="doclaynet", coco_image=3)
    assert (region.element, region.id, region.label) == ("Picture", "8", segscore.NON_TEXT)
    assert region.polygon.tolist() == [[60, 40], [740, 40], [740, 100], [60, 100]]
    with pytest.raises(ValueError, match="2 images: name one with --coco-image"):
        segscore.read_page(gt)
    pred = tmp_path / "pred.json"
    pred.write_text('[{"image_id": 4, "category_id": 1, "bbox": [0, 0, 5, 5], "score": 0.5}]')
    result = segscore.score(sample / "page.png", gt, pred, coco_image="b.png")
    assert [(r["element"], r["id"]) for r in result.result_regions] == [("Text", None)]


def test_a_region_of_several_parts_is_refused_but_scored_by_path(sample, tmp_path):
    gt = tmp_path / "gt.json"
    gt.write_text(
        '{"images": [{"id": 3, "file_name": "page.png"}],'
        ' "categories": [{"id": 1, "name": "Text"}],'
        ' "annotations": [{"id": 12, "image_id": 3, "category_id": 1, "segmentation":'
        ' [[60, 40, 740, 40, 740, 70, 60, 70], [60, 71, 740, 71, 740, 100, 60, 100]]}]}'
    )
    message = (
        f"{gt}: Text 1 (id \"12\"): a region of several parts (or a mask), which a Region cannot"
        " hold; give score the file's path"
    )
    with pytest.raises(ValueError) as refused:
        segscore.read_page(gt)
    assert str(refused.value) == message
    result = segscore.score(sample / "page.png", gt, gt)
    assert [r["match"] for r in result.result_regions] == ["matched"]
