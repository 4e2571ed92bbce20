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
        f"{tmp_path}/pc.xml: not read: 1 pc:TextRegion, 1 GraphicRegion (only TextRegion and"
        " ImageRegion directly under Page are read)"
    ]
    assert (only.id, only.polygon.tolist()) == ("a", [[1, 2], [3, 4]])
    copy = pickle.loads(pickle.dumps(only))
    assert (copy.id, copy.element, copy.position, copy.label) == ("a", "TextRegion", 1, 1)


def test_help_and_stubs_cover_the_api():
    for name in ("score", "batch", "read_page"):
        doc = inspect.getdoc(getattr(segscore, name))
        assert doc and "ValueError" in doc and "Returns" in doc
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
    with pytest.warns(UserWarning, match=r"1 TextRegion, 1 GraphicRegion \(left out by the class rules\)"):
        assert [r.id for r in segscore.read_page(page, classes="TextRegion=out")] == []
    with pytest.raises(ValueError, match="NoSuchRegion"):
        segscore.read_page(page, classes="NoSuchRegion=text")
