// The pages of a dataset, from a list file or from three folders, and the share of them that
// one shard evaluates.
//
// A list is tab-separated text, one page a line: image, ground truth, result. Relative paths
// are relative to the list's folder. Empty lines and lines starting with '#' are skipped; the
// first other line is a header, and skipped, when its first field is "image" in any case.
// A UTF-8 byte-order mark at the start of the text is skipped.
//
// Folders are matched by file stem (the name without its last extension): "page01.png" in
// the image folder, "page01.xml" in the ground-truth folder and "page01.xml" in the result
// folder make one page. Images are the files with an extension OpenCV reads (.png, .jpg,
// .jpeg, .tif, .tiff, .bmp, .webp, .jp2, .pbm, .pgm, .ppm, .pnm); ground truths and results
// are the .xml and .hocr files. Without an image folder, each page's image is the one its
// ground truth names (its imageFilename). Hidden files and anything else (an "x.xml_converted",
// say) are ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace segscore {

// One page of a dataset.
struct PageEntry {
  int position = 0;  // 1-based, in list order (folders: in byte order of the stems)
  // The names as the list or the folders give them, for the summaries.
  std::string image, groundTruth, result;
  // Where the files are read: the names resolved against the list's folder.
  std::string imagePath, groundTruthPath, resultPath;
  // Non-empty when the page cannot be evaluated (a stem without its ground truth, say).
  std::string problem;
  // With no image: the page's image is the one the ground truth names, relative to this
  // folder (empty: the ground truth's folder).
  std::string imageBaseDir;
  // A page of a COCO ground truth: its image's "id", which both COCO files are read for.
  std::optional<std::int64_t> cocoImageId;
  // What the page's files in the output folder are named after, following its position;
  // empty: the stem of its image (or ground truth or result).
  std::string fileStem;
  // A page of an OCR-D workspace: its div's ID in the METS file ("PHYS_0017").
  std::string metsPageId;
};

// The pages of list text read from a list at listPath (which only gives the folder that
// relative names start from and the name in messages). Throws std::runtime_error
// "<listPath>: line N: ..." for a line that is not three non-empty tab-separated fields, or
// one with a NUL byte in a field.
std::vector<PageEntry> parsePageList(const std::string& text, const std::string& listPath);

// parsePageList of the file at listPath; throws std::runtime_error when it cannot be read.
std::vector<PageEntry> readPageList(const std::string& listPath);

// The pages of three folders matched by stem, one per stem found in any of them, in byte
// order of the stems; imageDir may be empty (no images: they come from the ground truths). A stem
// missing from a folder, or held by two files of one folder, gives a page with a problem. Throws
// std::runtime_error when a folder cannot be read.
std::vector<PageEntry> matchPageFolders(const std::string& imageDir, const std::string& gtDir,
                                        const std::string& resultDir);

// The pages of an OCR-D workspace: one per physical page of the METS file at metsPath, in
// its order, with its files in the ground-truth, result and (when imageGroup is not empty)
// image file groups, relative to the METS file's folder. Without an image group the image is
// the one the ground truth names, relative to that folder too. A page without a file in a
// group, or whose file does not exist, has a problem naming the page, the group and the path.
// Throws std::runtime_error naming metsPath when it cannot be read or lacks a group.
std::vector<PageEntry> readMetsPageList(const std::string& metsPath, const std::string& gtGroup,
                                        const std::string& resultGroup,
                                        const std::string& imageGroup);

class CocoFile;

// The pages of a COCO dataset: one per image of the ground truth, and both files parsed once
// for all of them.
struct CocoDataset {
  std::vector<PageEntry> pages;
  std::shared_ptr<const CocoFile> groundTruth, results;
  std::int64_t unknownImageDetections = 0;  // results on image ids the ground truth lacks
};

// The pages of the COCO ground truth at gtPath (a file of "images", "annotations" and
// "categories"), one per image in the order of its "images", each with the results at
// resultsPath (a list of detections or the ground truth's form) and the image
// imageDir/<file_name> (file_name may hold folders). The names for the summaries are the
// paths; each page's files in the output folder are named after its file_name's stem, its
// characters below 0x20 and 0x7f made '_' (the position before it tells pages of one stem
// apart). An image without a file_name, or with a NUL byte in it, is a page with a problem.
// Throws std::runtime_error naming the file when either cannot be read or parsed
// (coco_file.h), when the ground truth is a list of detections, and for two images of one id.
CocoDataset readCocoDataset(const std::string& gtPath, const std::string& resultsPath,
                            const std::string& imageDir);

// For each page without an image and without a problem, the image its ground truth names
// (regionfiles/region_file.h's readRecordedImageName: PAGE's imageFilename), relative to the
// page's imageBaseDir or, when it has none, the ground truth's folder, set as its imagePath
// (its name for the summaries, image, stays empty). A page whose ground truth cannot be read,
// names no image or names one that is not there gets the reason as its problem:
// 'gt/p2.xml: its image "p2.tif" is not at gt/p2.tif'. Reads the ground truths on jobs
// threads. A run resolves them before it writes anything, so that these images are held
// against its outputs as every other input is, and resumes notice when they change.
// With imageFeature, the image is the ground truth's AlternativeImage of that feature instead
// (regionfiles/region_file.h's readAlternativeImageName).
void resolveRecordedImages(std::vector<PageEntry>& pages, int jobs,
                           const std::string& imageFeature = "");

// One shard of a dataset split N ways: shard K (1 <= K <= N) takes the pages at positions
// K, K + N, K + 2N, ...
struct Shard {
  int index = 1;
  int count = 1;
};

// "K/N" with 1 <= K <= N. Throws std::invalid_argument saying what is wrong otherwise.
Shard parseShard(const std::string& text);

// The pages of the shard, in list order.
std::vector<PageEntry> selectShard(std::vector<PageEntry> pages, Shard shard);

}  // namespace segscore
