"""Bad input raises ValueError, a file that cannot be read OSError, with the command line's
one-line message where the command line reads the same input."""


import numpy as np
import pytest

import segscore
from conftest import binary_error

MALFORMED = {
    "odd.xml": "<Contours><c><x0>1</x0></c></Contours>",
    "labels.xml": "<Contours><c><x0>1</x0><y0>2</y0></c></Contours>",
    "text.xml": "<Contours><c><x0>1</x0><y0>abc</y0><label>1</label></c></Contours>",
    "broken.xml": "<Contours><c>",
    "points.xml": '<PcGts><Page><TextRegion id="r7"><Coords points="10,20 30,40 "/></TextRegion></Page></PcGts>',
    "image.png": "not an image",
}

# (image, ground truth, result, exception): the files of the sample where not named here.
FILE_CASES = [
    ("page.png", "page.xml", "odd.xml", ValueError),
    ("page.png", "page.xml", "labels.xml", ValueError),
    ("page.png", "page.xml", "text.xml", ValueError),
    ("page.png", "page.xml", "broken.xml", ValueError),
    ("page.png", "points.xml", "result.xml", ValueError),
    ("image.png", "page.xml", "result.xml", ValueError),
    ("truncated.png", "page.xml", "result.xml", ValueError),
    ("page.png", "page.xml", "missing.xml", OSError),
    ("page.png", "missing.xml", "result.xml", OSError),
    ("missing.png", "page.xml", "result.xml", OSError),
    ("page.png", "page.xml", "folder", OSError),
    ("folder", "page.xml", "result.xml", OSError),
    # several faults: the first in the command line's order (image, ground truth, result)
    ("missing.png", "points.xml", "odd.xml", OSError),
    ("page.png", "points.xml", "missing.xml", ValueError),
]


@pytest.mark.parametrize("image, gt, result, kind", FILE_CASES)
def test_file_faults_carry_the_command_lines_message(
    sample, monkeypatch, capfd, image, gt, result, kind
):
    for name, text in MALFORMED.items():
        (sample / name).write_text(text)
    (sample / "folder").mkdir()
    (sample / "truncated.png").write_bytes((sample / "page.png").read_bytes()[:3000])
    expected = binary_error(image, gt, result, cwd=sample)
    monkeypatch.chdir(sample)
    with pytest.raises(kind) as raised:
        segscore.score(image, gt, result)
    assert str(raised.value) == expected
    assert type(raised.value) is kind
    assert capfd.readouterr() == ("", "")  # the codec's own lines are in the message only


def test_read_page_refuses_a_path_with_a_nul_byte(tmp_path):
    (tmp_path / "p.xml").write_text(MALFORMED["points.xml"])
    with pytest.raises(ValueError) as raised:
        segscore.read_page(str(tmp_path / "p.xml") + "\0.bak")
    assert str(raised.value) == (
        f"read_page: the path holds a NUL byte, which no file name can: {tmp_path}/p.xml\\x00.bak"
    )


def test_an_unreadable_file_for_read_page(tmp_path):
    (tmp_path / "points.xml").write_text(MALFORMED["points.xml"])
    with pytest.raises(OSError) as raised:
        segscore.read_page(tmp_path / "missing.xml")
    assert str(raised.value) == f"{tmp_path}/missing.xml: cannot open: No such file or directory"
    with pytest.raises(ValueError) as raised:
        segscore.read_page(tmp_path / "points.xml")
    assert str(raised.value) == (
        f'{tmp_path}/points.xml: TextRegion 1 (id "r7"): "points": empty number at character 13'
        ' of "10,20 30,40 "'
    )


def test_read_page_of_no_format_it_reads_names_those_it_reads(tmp_path):
    # The command line's message: its formats named from the same place as its --result help.
    (tmp_path / "page.bin").write_bytes(b"\x89PNG\r\n\x1a\n" + bytes(16))
    with pytest.raises(ValueError) as raised:
        segscore.read_page(tmp_path / "page.bin")
    assert str(raised.value) == (
        f"{tmp_path}/page.bin: a PNG image, not XML: give PAGE, ALTO, hOCR, Tesseract TSV, COCO JSON"
        " or a contour label file"
    )


SQUARE = [(0, 0), (5, 0), (5, 5), (0, 5)]
IMAGE_IS = "expected a path to an image file or a NumPy uint8 array (H x W x 3 BGR or H x W grey)"
GROUND_TRUTH_IS = "expected a path to a PAGE, ALTO, hOCR, Tesseract TSV or COCO JSON file or a list of (polygon, label) pairs"
RESULT_IS = "expected a path to a PAGE, ALTO, hOCR, Tesseract TSV, COCO JSON or a contour label file or a list of (polygon, label) pairs"
PAGE = np.full((20, 30, 3), 255, np.uint8)

# (image, ground truth, result, message) for inputs that only Python can give.
MEMORY_CASES = [
    (PAGE.astype(np.float32), [], [], "image: expected an H x W x 3 (BGR) or H x W (grey) uint8 array, got a float32 array of shape (20, 30, 3)"),
    (PAGE[:, :, :2], [], [], "image: expected an H x W x 3 (BGR) or H x W (grey) uint8 array, got a uint8 array of shape (20, 30, 2)"),
    (PAGE[0, :, 0], [], [], "image: expected an H x W x 3 (BGR) or H x W (grey) uint8 array, got a uint8 array of shape (30,)"),
    (PAGE[:0], [], [], "image: the array has no pixels"),
    (3, [], [], f"image: {IMAGE_IS}, got int"),
    (PAGE, 5, [], f"ground_truth: {GROUND_TRUTH_IS}, got int"),
    (PAGE, {"r": SQUARE}, [], f"ground_truth: {GROUND_TRUTH_IS}, got dict"),
    (PAGE, [SQUARE], [], "ground_truth: region 1: expected a (polygon, label) pair, got a list of 4 items"),
    (PAGE, [(SQUARE, 1, 2)], [], "ground_truth: region 1: expected a (polygon, label) pair, got a tuple of 3 items"),
    (PAGE, [np.array(SQUARE)], [], "ground_truth: region 1: expected a (polygon, label) pair, got an int64 array of shape (4, 2)"),
    # arguments in the wrong place: the page as a side, one polygon as a side, regions as the image
    (PAGE, PAGE, [], f"ground_truth: {GROUND_TRUTH_IS}, got a uint8 array of shape (20, 30, 3) (the page's image? it is the first argument, image)"),
    (PAGE, [], np.array(SQUARE), f"result: {RESULT_IS}, got an int64 array of shape (4, 2) (one polygon? give [(polygon, label)])"),
    ([(SQUARE, 1)], PAGE, [], f"image: {IMAGE_IS}, got a list of 1 item (regions go to ground_truth and result, the second and third arguments)"),
    (PAGE, [(SQUARE, 1)], [(SQUARE, 1.0)], "result: region 1: label: expected an integer (1 text, 0 non-text), got float"),
    (PAGE, [], [(SQUARE, 1), (np.zeros((4, 3), int), 1)], "result: region 2: polygon: expected an N x 2 integer array, got an int64 array of shape (4, 3)"),
    (PAGE, [], [(np.zeros((4, 2)), 1)], "result: region 1: polygon: expected an N x 2 integer array, got a float64 array of shape (4, 2)"),
    (PAGE, [], [(np.array([[0, 0], [2**40, 1]]), 1)], "result: region 1: polygon: point 2: coordinate out of range"),
    (PAGE, [], [([(0, 0), (1.5, 2)], 1)], "result: region 1: polygon: point 2: expected (x, y), two integers that fit 32 bits"),
    (PAGE, [], [([(0, 0), (1, 2, 3)], 1)], "result: region 1: polygon: point 2: expected (x, y), two integers that fit 32 bits"),
    (PAGE, [], [("0,0 1,1", 1)], "result: region 1: polygon: expected an N x 2 integer array or a list of (x, y), got str"),
    # The file system would take the part of a path before a NUL byte.
    ("page.png\0.bak", [], [], "image: the path holds a NUL byte, which no file name can: page.png\\x00.bak"),
    (PAGE, "gt\0.xml", [], "ground_truth: the path holds a NUL byte, which no file name can: gt\\x00.xml"),
    (PAGE, [], b"r.xml\0", "result: the path holds a NUL byte, which no file name can: r.xml\\x00"),
]


@pytest.mark.parametrize("image, gt, result, message", MEMORY_CASES)
def test_bad_values_in_memory(image, gt, result, message):
    with pytest.raises(ValueError) as raised:
        segscore.score(image, gt, result)
    assert str(raised.value) == message


# (call, exception, message) for the other functions' arguments.
ARGUMENT_CASES = [
    (lambda: segscore.read_page(5), ValueError,
     "read_page: path: expected a path (str, bytes or os.PathLike) to a PAGE, ALTO, hOCR, Tesseract TSV, COCO JSON or a contour label file, got int"),
    (lambda: segscore.read_page("page.xml", classes=5), TypeError,
     "read_page: classes: expected None, class rules as --classes takes them ('page-all,nested') or the labels to keep ({segscore.TEXT}), got int"),
    (lambda: segscore.read_page("page.xml", classes="Graphic=text"), ValueError,
     'read_page: classes: "Graphic=text": "Graphic" is no region kind (a PAGE region element such as TextRegion or TextRegion:header, an ALTO block, an hOCR class, a DocLayNet or PubLayNet category)'),
    (lambda: segscore.batch([(PAGE, [])]), ValueError,
     "batch: page 1: expected (image, ground_truth, result), got a tuple of 2 items"),
    (lambda: segscore.batch([(PAGE, [], [])], jobs=0), ValueError, "batch: jobs: expected at least 1 thread, got 0"),
    (lambda: segscore.batch([(PAGE, [], [])], jobs="4"), TypeError,
     "batch: jobs: expected a whole number of threads (at least 1) or None, got str"),
    (lambda: segscore.batch([(PAGE, [], [])], memory=1.5), TypeError,
     "batch: memory: expected a number of bytes or a text like '8G', got float"),
]


@pytest.mark.parametrize("call, kind, message", ARGUMENT_CASES)
def test_bad_arguments_name_the_argument_and_what_it_may_be(call, kind, message):
    with pytest.raises(kind) as raised:
        call()
    assert type(raised.value) is kind
    assert str(raised.value) == message
