"""compare: the values of `segscore compare`'s compare.json, the same on any number of jobs."""

import json

import pytest

import segscore
from conftest import make_dataset, run_binary


@pytest.fixture
def two_runs(tmp_path):
    """One generated dataset evaluated twice, the second time with a page's result emptied."""
    folder = make_dataset(tmp_path / "ds", 6, regions=8, seed=3)
    status, _, err = run_binary("batch", "list.tsv", "--out", "a", "--jobs", "2", cwd=folder)
    assert status == 0, err
    result = folder / "results" / "p0002.xml"
    result.write_text(result.read_text().split("<contour>")[0] + "</Contours>\n")
    status, _, err = run_binary("batch", "list.tsv", "--out", "b", "--jobs", "2", cwd=folder)
    assert status == 0, err
    return folder


def test_values_equal_the_commands_compare_json(two_runs):
    status, _, err = run_binary("compare", "a", "b", "--resamples", "500", "--seed", "9",
                                "--out", "cmp", cwd=two_runs)
    assert status == 0, err
    written = json.loads((two_runs / "cmp" / "compare.json").read_text())
    got = segscore.compare(two_runs / "a", two_runs / "b", resamples=500, seed=9, jobs=3)
    for figure in got["figures"]:
        assert figure["delta"] is None or abs(figure["delta"] - (figure["B"] - figure["A"])) < 1e-12
    got["a"], got["b"] = written["a"], written["b"]  # the paths as each was given them
    assert got == written
    f1 = next(f for f in got["figures"] if f["figure"] == "micro F1Pixel")
    assert f1["delta"] != 0


def test_identical_runs_and_bad_arguments(two_runs):
    same = segscore.compare(two_runs / "a", two_runs / "a" / "summary.json", resamples=50)
    assert all(f["delta"] in (0, None) and f["p"] in (1, None) for f in same["figures"])
    with pytest.raises(OSError, match="compare: .*nothere"):
        segscore.compare(two_runs / "a", two_runs / "nothere")
    with pytest.raises(ValueError, match="pages"):
        segscore.compare(two_runs / "a", two_runs / "b", pages="all")
