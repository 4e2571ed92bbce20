"""Type stubs of segscore: the page-segmentation figures of the segscore command line."""

import os
from collections.abc import Iterable, Iterator, Mapping, Sequence
from typing import Any, Literal, Tuple, Union, overload

import numpy as np
import numpy.typing as npt

Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
#: H x W x 3 uint8 (BGR) or H x W uint8 (grey).
ImageArray = npt.NDArray[np.uint8]
#: N x 2 integer array, or a sequence of (x, y).
Polygon = Union[npt.NDArray[np.integer[Any]], Sequence[Tuple[int, int]], Sequence[Sequence[int]]]
Regions = Sequence[Tuple[Polygon, int]]

FIGURE_NAMES: Tuple[str, ...]
RATIO_NAMES: Tuple[str, ...]
TEXT: Literal[1]
NON_TEXT: Literal[0]

class Figures(Mapping[str, float]):
    """Figures by report name: attributes and a read-only mapping; NaN where undefined."""

    TPG: float
    NTPG: float
    avgBPRText: float
    OSEText: float
    USEText: float
    MSEText: float
    CSText: float
    FAText: float
    avgBPRNonText: float
    OSENonText: float
    USENonText: float
    MSENonText: float
    CSNonText: float
    FANonText: float
    TPPixel: float
    FPPixel: float
    TNPixel: float
    FNPixel: float
    TPBlock: float
    FPBlock: float
    TNBlock: float
    FNBlock: float
    FABlock: float
    precisionPixel: float
    recallPixel: float
    AccuracyPixel: float
    F1Pixel: float
    precisionBlock: float
    recallBlock: float
    AccuracyBlock: float
    F1Block: float
    def __getitem__(self, name: str) -> float: ...
    def __iter__(self) -> Iterator[str]: ...
    def __len__(self) -> int: ...

__version__: str

class Result(Figures):
    """One page's 31 figures and its per-region accounts (dicts as in `segscore score --json`)."""

    ground_truth_regions: list[dict[str, Any]]
    result_regions: list[dict[str, Any]]
    unread_ground_truth_regions: dict[str, int]
    ink_figures: dict[str, Any]
    region_matching: dict[str, Any]
    average_precision: dict[str, Any]
    warnings: list[str]
    classes: Union[str, None]
    reading_order: dict[str, Any]
    def to_dict(self) -> dict[str, Any]: ...

class BatchResult:
    """Per-page results and the dataset's micro and macro rows."""

    pages: list[Union[Result, Exception]]
    micro: Figures
    macro: Figures
    macro_pages_counted: dict[str, int]
    ink_figures: dict[str, Any]
    region_matching: dict[str, Any]
    macro_ink_figures: dict[str, Any]
    macro_region_matching: dict[str, Any]
    macro_matching_pages_counted: dict[str, Any]
    reading_order: dict[str, Any]
    macro_reading_order: dict[str, Any]
    @property
    def failed_pages(self) -> int: ...
    def to_dict(self) -> dict[str, Any]: ...

class BaselineResult:
    """One page's baseline figures and lines (dicts as in `segscore score --level baselines --json`)."""

    baselines: dict[str, Any]
    ground_truth_lines: list[dict[str, Any]]
    result_lines: list[dict[str, Any]]
    warnings: list[str]
    def to_dict(self) -> dict[str, Any]: ...

class BaselineBatchResult:
    """Per-page baseline results and the dataset's baseline figures."""

    pages: list[Union[BaselineResult, Exception]]
    baselines: dict[str, Any]
    @property
    def failed_pages(self) -> int: ...
    def to_dict(self) -> dict[str, Any]: ...

class Region(Tuple[npt.NDArray[np.int32], int]):
    """A region of a file: (polygon, label), with element, id, 1-based position, subtype, score."""

    element: str
    id: Union[str, None]
    position: int
    subtype: str
    score: float
    def __new__(
        cls,
        polygon: npt.NDArray[np.int32],
        label: int,
        element: str = ...,
        id: Union[str, None] = ...,
        position: int = ...,
        subtype: str = ...,
        score: float = ...,
    ) -> "Region": ...
    @property
    def polygon(self) -> npt.NDArray[np.int32]: ...
    @property
    def label(self) -> int: ...

@overload
def score(
    image: Union[Path, ImageArray],
    ground_truth: Union[Path, Regions],
    result: Union[Path, Regions],
    match_threshold: float = ...,
    dpi: Union[float, None] = ...,
    max_shared_pairs: int = ...,
    level: Literal["regions", "lines", "words"] = ...,
    coco_image: Union[str, int, None] = ...,
    area: str = ...,
    baseline_tolerance: str = ...,
    baseline_threshold: Union[float, None] = ...,
    classes: Union[str, None] = ...,
    nested: bool = ...,
    reading_order: Union[Literal["file"], None] = ...,
) -> Result: ...
@overload
def score(
    image: Union[Path, None],
    ground_truth: Path,
    result: Path,
    match_threshold: float = ...,
    dpi: Union[float, None] = ...,
    max_shared_pairs: int = ...,
    *,
    level: Literal["baselines"],
    coco_image: Union[str, int, None] = ...,
    area: str = ...,
    baseline_tolerance: str = ...,
    baseline_threshold: Union[float, None] = ...,
) -> BaselineResult: ...
@overload
def score(
    image: None,
    ground_truth: Path,
    result: Path,
    match_threshold: float = ...,
    dpi: Union[float, None] = ...,
    max_shared_pairs: int = ...,
    level: str = ...,
    coco_image: Union[int, None] = ...,
    area: str = ...,
    baseline_tolerance: str = ...,
    baseline_threshold: Union[float, None] = ...,
    *,
    cocoeval: Literal["bbox", "segm"],
    max_detections: Iterable[int] = ...,
    iou_thresholds: Union[Iterable[float], None] = ...,
    area_ranges: Union[Iterable[Tuple[float, float]], None] = ...,
    use_categories: bool = ...,
) -> dict[str, Any]: ...
@overload
def batch(
    pages: Iterable[Tuple[Union[Path, ImageArray], Union[Path, Regions], Union[Path, Regions]]],
    jobs: Union[int, None] = ...,
    keep_going: bool = ...,
    memory: Union[int, str, None] = ...,
    match_threshold: float = ...,
    max_shared_pairs: int = ...,
    level: Literal["regions", "lines", "words"] = ...,
    area: str = ...,
    baseline_tolerance: str = ...,
    baseline_threshold: Union[float, None] = ...,
    classes: Union[str, None] = ...,
    nested: bool = ...,
    reading_order: Union[Literal["file"], None] = ...,
) -> BatchResult: ...
@overload
def batch(
    pages: Iterable[Tuple[Union[Path, None], Path, Path]],
    jobs: Union[int, None] = ...,
    keep_going: bool = ...,
    memory: Union[int, str, None] = ...,
    match_threshold: float = ...,
    max_shared_pairs: int = ...,
    *,
    level: Literal["baselines"],
    area: str = ...,
    baseline_tolerance: str = ...,
    baseline_threshold: Union[float, None] = ...,
) -> BaselineBatchResult: ...
def read_page(
    path: Path,
    classes: Union[str, Iterable[int], None] = ...,
    dpi: Union[float, None] = ...,
    level: Literal["regions", "lines", "words"] = ...,
    coco_image: Union[str, int, None] = ...,
) -> list[Region]: ...
def compare(
    a: Path,
    b: Path,
    resamples: int = ...,
    seed: int = ...,
    confidence: float = ...,
    pages: Union[Literal["common"], None] = ...,
    jobs: Union[int, None] = ...,
) -> dict: ...
