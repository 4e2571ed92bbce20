"""Shared helpers of the module's tests: the command line to compare with, and writers of
the files it reads."""

import json
import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BINARY = os.environ.get("SEGSCORE_BINARY", str(ROOT / "build" / "segscore"))
MAKE_DATASET = os.environ.get("SEGSCORE_MAKE_DATASET", str(ROOT / "build" / "segscore_make_dataset"))


def run_binary(*args, cwd):
    """The command line's status, standard output and standard error."""
    done = subprocess.run([BINARY, *map(str, args)], cwd=cwd, capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def binary_json(image, gt, result, cwd, *options):
    """`segscore score --json -` of the page, without what it says of the converted ground
    truth (made in memory: no --converted-dir and no report)."""
    status, out, err = run_binary(
        "score", "--image", image, "--gt", gt, "--result", result, "--json", "-", *options, cwd=cwd
    )
    assert status == 0, err
    page = json.loads(out)
    assert page.pop("convertedGroundTruthInMemory") is True
    return page


def binary_error(image, gt, result, cwd):
    """The command line's message for a failing page, without "segscore: error: "."""
    status, _, err = run_binary("score", "--image", image, "--gt", gt, "--result", result, cwd=cwd)
    assert status != 0
    prefix = "segscore: error: "
    assert err.startswith(prefix) and err.count("\n") == 1, err
    return err[len(prefix) : -1]


def write_label_file(regions, path):
    """A contour label file holding the (polygon, label) pairs, as the command line reads it."""
    lines = ["<Contours>"]
    for polygon, label in regions:
        lines.append("    <contour>")
        for i, (x, y) in enumerate(np.asarray(polygon).reshape(-1, 2).tolist()):
            lines.append(f"        <x{i}>{x}</x{i}>")
            lines.append(f"        <y{i}>{y}</y{i}>")
        lines.append(f"        <label>{label}</label>")
        lines.append("    </contour>")
    lines.append("</Contours>")
    pathlib.Path(path).write_text("\n".join(lines) + "\n")


def write_pnm(array, path):
    """A binary PGM (grey array) or PPM (BGR array: the file holds RGB) of the array, a
    route to the command line that shares no code with the module's array input."""
    array = np.ascontiguousarray(array)
    height, width = array.shape[:2]
    if array.ndim == 2:
        header, data = b"P5", array
    else:
        header, data = b"P6", array[:, :, ::-1]
    pathlib.Path(path).write_bytes(
        header + f"\n{width} {height}\n255\n".encode() + np.ascontiguousarray(data).tobytes()
    )


def with_paths(page, image=None, gt=None, result=None):
    """page (a to_dict() or the binary's JSON) with its three names replaced, and its warnings
    without the file each names first (a path as given, or "ground_truth" for regions given
    in memory)."""
    named = {**page, "image": image, "groundTruth": gt, "result": result}
    if "warnings" in page:
        named["warnings"] = [warning.split(": ", 1)[-1] for warning in page["warnings"]]
    return named


def make_dataset(folder, pages, width=300, height=400, regions=8, seed=1):
    subprocess.run(
        [MAKE_DATASET, "--pages", str(pages), "--width", str(width), "--height", str(height),
         "--regions", str(regions), "--seed", str(seed), "--jobs", "2", str(folder)],
        check=True, capture_output=True,
    )
    return folder


@pytest.fixture
def sample(tmp_path):
    """The shipped sample page copied into a fresh folder (the command line writes the
    converted ground truth beside it)."""
    for name in ("page.png", "page.xml", "result.xml"):
        shutil.copy(ROOT / "examples" / name, tmp_path / name)
    return tmp_path


@pytest.fixture(scope="session")
def dataset(tmp_path_factory):
    """A generated dataset of six pages, shared by the tests that only read it."""
    return make_dataset(tmp_path_factory.mktemp("dataset"), 6)
