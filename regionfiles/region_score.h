// The confidence a file gives a region (PAGE "conf", ALTO "WC", hOCR "x_wconf", TSV "conf",
// COCO "score"), read as it stands: only the order of scores matters to the figures that use
// them, so no scale is imposed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace segscore {

// The score a region without one has.
constexpr double kNoScore = 1.0;

// The finite number that the whole of text is ("0.93", "96", "-1", "1e-3"); nullopt for any
// other text (empty, blanks around it, "high", "nan", "inf", trailing characters).
std::optional<double> parseScore(std::string_view text);

// The first score of a file that is no number, and where, for the file's one warning.
struct FirstBadScore {
  std::string text, place;
  void note(const std::string& found, const std::string& where) {
    if (place.empty()) text = found, place = where;
  }
};

// The score text gives, or kNoScore when it is no number, noted in bad as found at place()
// ('"conf" of TextRegion 2 (id "r7")'), which is called only then.
template <typename Place>
double readScore(std::string_view text, const Place& place, FirstBadScore& bad) {
  if (const std::optional<double> score = parseScore(text)) return *score;
  if (bad.place.empty()) bad.note(std::string(text), place());
  return kNoScore;
}

// The warning of fileName whose scores were not all numbers, or empty when they were:
// '<file>: scores that are not numbers are read as 1 (the first, "high", is the "conf" of
// TextRegion 2 (id "r7"))'.
std::string badScoreWarning(const std::string& fileName, const FirstBadScore& bad);

}  // namespace segscore
