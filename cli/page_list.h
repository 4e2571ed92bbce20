// The pages of a dataset, from a list file or from three folders, and the share of them that
// one shard evaluates.
//
// A list is tab-separated text, one page a line: image, ground truth, result. Relative paths
// are relative to the list's folder. Empty lines and lines starting with '#' are skipped; the
// first other line is a header, and skipped, when its first field is "image" in any case.
//
// Folders are matched by file stem (the name without its last extension): "page01.png" in
// the image folder, "page01.xml" in the ground-truth folder and "page01.xml" in the result
// folder make one page. Images are the files with an extension OpenCV reads (.png, .jpg,
// .jpeg, .tif, .tiff, .bmp, .webp, .jp2, .pbm, .pgm, .ppm, .pnm); ground truths and results
// are the .xml files. Hidden files and anything else (an "x.xml_converted", say) are ignored.
#pragma once

#include <string>
#include <vector>

// One page of a dataset.
struct PageEntry {
  int position = 0;  // 1-based, in list order (folders: in byte order of the stems)
  // The names as the list or the folders give them, for the summaries.
  std::string image, groundTruth, result;
  // Where the files are read: the names resolved against the list's folder.
  std::string imagePath, groundTruthPath, resultPath;
  // Non-empty when the page cannot be evaluated (a stem without its ground truth, say).
  std::string problem;
};

// The pages of list text read from a list at listPath (which only gives the folder that
// relative names start from and the name in messages). Throws std::runtime_error
// "<listPath>: line N: ..." for a line that is not three non-empty tab-separated fields.
std::vector<PageEntry> parsePageList(const std::string& text, const std::string& listPath);

// parsePageList of the file at listPath; throws std::runtime_error when it cannot be read.
std::vector<PageEntry> readPageList(const std::string& listPath);

// The pages of three folders matched by stem, one per stem found in any of them, in byte
// order of the stems. A stem missing from a folder, or held by two files of one folder, gives
// a page with a problem. Throws std::runtime_error when a folder cannot be read.
std::vector<PageEntry> matchPageFolders(const std::string& imageDir, const std::string& gtDir,
                                        const std::string& resultDir);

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
