"""What the command line does, Python does: the same warnings, class rules, nesting and
version, and errors that name the argument."""

import cv2
import pytest

import segscore
from conftest import binary_json, run_binary, with_paths


def test_a_cropped_image_warns_as_the_command_line_does(sample):
    page = cv2.imread(str(sample / "page.png"))
    cv2.imwrite(str(sample / "crop.png"), page[:100, :100])
    status, _, err = run_binary(
        "score", "--image", "crop.png", "--gt", "page.xml", "--result", "result.xml", cwd=sample
    )
    assert status == 0
    told = [line[len("segscore: warning: "):] for line in err.splitlines()]
    assert "crop.png: 100 x 100 pixels, but the ground truth gives 800 x 1000" in told[0]

    with pytest.warns(UserWarning) as caught:
        r = segscore.score(sample / "crop.png", sample / "page.xml", sample / "result.xml")
    assert [w.split(": ", 1)[1] for w in r.warnings] == [w.split(": ", 1)[1] for w in told]
    assert [str(w.message) for w in caught] == r.warnings
    # an array is named "image"
    with pytest.warns(UserWarning, match="^image: 100 x 100 pixels, but the ground truth gives"):
        r = segscore.score(page[:100, :100], sample / "page.xml", sample / "page.xml")
    assert r.warnings[0].startswith("image: 100 x 100 pixels")


def test_a_page_without_warnings_gives_none(sample, recwarn):
    r = segscore.score(sample / "page.png", sample / "page.xml", sample / "page.xml")
    assert r.warnings == []
    assert not [w for w in recwarn if issubclass(w.category, UserWarning)]


@pytest.mark.parametrize(
    "kwargs, options",
    [
        ({"classes": "TextRegion=out"}, ["--classes", "TextRegion=out"]),
        ({"classes": "page-all"}, ["--classes", "page-all"]),
        ({"nested": True}, ["--nested"]),
        ({"classes": "page-all", "nested": True}, ["--classes", "page-all", "--nested"]),
    ],
)
def test_classes_and_nested_read_as_the_command_line_reads(sample, kwargs, options):
    expected = binary_json("page.png", "page.xml", "result.xml", sample, *options)
    r = segscore.score(sample / "page.png", sample / "page.xml", sample / "result.xml", **kwargs)
    assert with_paths(r.to_dict()) == with_paths(expected)
    assert r.classes == expected["classes"]


@pytest.mark.parametrize(
    "kwargs, kind, message",
    [
        ({"classes": 3}, TypeError, "^score: classes: expected None or class rules"),
        ({"classes": "NoSuchRegion=text"}, ValueError, "^score: classes: .*NoSuchRegion"),
        ({"nested": "yes"}, TypeError, "^score: nested: expected True or False, got str"),
    ],
)
def test_bad_classes_and_nested_name_the_argument(sample, kwargs, kind, message):
    with pytest.raises(kind, match=message):
        segscore.score(sample / "page.png", sample / "page.xml", sample / "result.xml", **kwargs)


def test_the_version_is_the_command_lines():
    status, out, _ = run_binary("--version", cwd=".")
    assert status == 0
    assert out.split() == ["segscore", segscore.__version__]
    assert "__version__" in segscore.__all__


def test_batch_warns_and_classes_as_the_command_line(sample):
    page = cv2.imread(str(sample / "page.png"))
    cv2.imwrite(str(sample / "crop.png"), page[:100, :100])
    pages = [(sample / "page.png", sample / "page.xml", sample / "result.xml"),
             (sample / "crop.png", sample / "page.xml", sample / "result.xml")]
    with pytest.warns(UserWarning, match="crop.png: 100 x 100 pixels") as caught:
        r = segscore.batch(pages, jobs=2, classes="TextRegion=out")
    assert [str(w.message) for w in caught] == r.pages[0].warnings + r.pages[1].warnings
    alone = segscore.score(*pages[0], classes="TextRegion=out")
    assert r.pages[0].to_dict() == alone.to_dict()
    with pytest.raises(TypeError, match="^batch: nested: expected True or False"):
        segscore.batch(pages, nested=1)


def test_reading_order_file_takes_the_ground_truths_file_order(sample):
    # The sample's ground truth has no ReadingOrder: no figures, unless its file order is
    # taken, as --reading-order file takes it; then the page against itself reads in order.
    paths = [sample / "page.png", sample / "page.xml", sample / "page.xml"]
    assert segscore.score(*paths).reading_order["agreement"] is None
    r = segscore.score(*paths, reading_order="file")
    expected = binary_json("page.png", "page.xml", "page.xml", sample, "--reading-order", "file")
    assert r.reading_order == expected["readingOrder"]
    assert r.reading_order["agreement"] == 1.0
    data = [tuple(paths)]
    assert segscore.batch(data, jobs=1, reading_order="file").reading_order["agreement"] == 1.0
    with pytest.raises(ValueError, match='score: reading_order: expected None or "file"'):
        segscore.score(*paths, reading_order="files")
