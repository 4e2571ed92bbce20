// Reads the regions of Tesseract's TSV (`tesseract IMAGE OUT tsv`): a header line naming the
// 12 tab-separated columns level, page_num, block_num, par_num, line_num, word_num, left,
// top, width, height, conf, text, then one row per page (level 1), block (2), paragraph (3),
// line (4) and word (5).
#pragma once

#include "regionfiles/file_regions.h"
#include "regionfiles/region_level.h"

#include <string>
#include <string_view>

namespace segscore {

// Whether text is Tesseract's TSV: its first line starts with "level\tpage_num\t".
bool isTesseractTsv(std::string_view text);

// The rows of the level's kind as text regions: paragraphs (level 3) for the regions, lines
// (4), words (5); element "paragraph", "line" or "word". Rows without a word of text are
// what Tesseract writes for its pictures and separators: a paragraph of them is a non-text
// region of element "picture", or, when at least ten times as long as it is wide, left out
// and counted in unread as "separator"; lines and words of them are left out. A region's id
// is the row's numbers from page_num down to its level ("1.2.1.3" is line 3 of paragraph 1 of block
// 2 of page 1). A row's outline is the rectangle of columns left to left + width - 1 and rows top
// to top + height - 1; its score is its conf, none for -1 (what Tesseract writes where it gives no
// confidence; a conf that is no number is read as 1 with one warning, region_score.h). Throws
// std::runtime_error naming fileName and the line for a header other than Tesseract's, a row
// of another number of fields than 12 (or 11, without the text), a level, number or size that
// is no whole number, or a second page:
// 'out.tsv: line 7: "width": not a whole number: "1x"'. REQUIRES: isTesseractTsv(text).
RegionFile readTesseractTsv(std::string_view text, const std::string& fileName, RegionLevel level);

}  // namespace segscore
