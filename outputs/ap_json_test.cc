#include "outputs/ap_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace segscore {

// A page's detections go to JSON and come back as they were; results ignored on crowd regions
// are a group's fourth member, written only where there are any, so that pages without crowd
// regions keep their bytes.
TEST(DetectionsJson, RoundTripWithIgnoredResultsOnlyWhereThereAreAny) {
  Detections detections;
  ScoreGroup plain, crowded;
  plain.score = 0.9;
  plain.results = 2;
  plain.matched.fill(1);
  crowded.score = 0.5;
  crowded.results = 3;
  crowded.matched.fill(1);
  crowded.ignored[0] = 2;
  detections["text"] = {4, {plain, crowded}};
  const nlohmann::ordered_json json = detectionsToJson(detections);
  EXPECT_EQ(json["text"]["groups"][0].size(), 3u);
  EXPECT_EQ(json["text"]["groups"][1].size(), 4u);
  const Detections back = detectionsFromJson(json, "");
  ASSERT_EQ(back.at("text").groups.size(), 2u);
  EXPECT_EQ(back.at("text").groups[1].ignored, crowded.ignored);
  EXPECT_EQ(back.at("text").groups[0].ignored, plain.ignored);

  // More ignored than the unmatched results is refused.
  nlohmann::ordered_json bad = json;
  bad["text"]["groups"][1][3][0] = 3;
  EXPECT_THROW(detectionsFromJson(bad, ""), std::runtime_error);
}

}  // namespace segscore
