#include "outputs/baseline_overlay.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace segscore {

namespace {

// The colour's red and green parts: red falls from full at 0.5 to none at 1, green rises
// from none at 0 to full at 0.5.
void precisionParts(double precision, int& red, int& green) {
  const double p = std::clamp(precision, 0.0, 1.0);
  red = static_cast<int>(std::lround(255 * std::min(1.0, 2 - 2 * p)));
  green = static_cast<int>(std::lround(200 * std::min(1.0, 2 * p)));
}

void drawLine(cv::Mat& picture, const Polygon& line, double scale, const cv::Scalar& colour,
              int thickness) {
  std::vector<cv::Point> points;
  points.reserve(line.size());
  // Drawn in sixteenths of a pixel, so that a scaled line keeps its place; a point far off
  // the picture is held where the drawing call's arithmetic stays within an int.
  const auto fixed = [scale](int v) {
    return static_cast<int>(std::lround(std::clamp(v * scale * 16, -1e8, 1e8)));
  };
  for (const cv::Point& p : line) points.emplace_back(fixed(p.x), fixed(p.y));
  cv::polylines(picture, points, false, colour, thickness, cv::LINE_AA, 4);
}

}  // namespace

cv::Size baselinePageSize(const BaselineEvaluation& e) {
  if (e.groundTruth.pageSize) return *e.groundTruth.pageSize;
  if (e.result.pageSize) return *e.result.pageSize;
  int width = 1, height = 1;
  for (const BaselineFile* file : {&e.groundTruth, &e.result})
    for (const Polygon& line : file->lines)
      for (const cv::Point& p : line) {
        width = std::max(width, p.x == INT_MAX ? p.x : p.x + 1);
        height = std::max(height, p.y == INT_MAX ? p.y : p.y + 1);
      }
  return {width, height};
}

std::string precisionColour(double precision) {
  if (std::isnan(precision)) return "#888888";
  int red = 0, green = 0;
  precisionParts(precision, red, green);
  char text[16];
  std::snprintf(text, sizeof text, "#%02x%02x00", red, green);
  return text;
}

BaselineOverlay drawBaselineOverlay(const cv::Mat& page, const BaselineEvaluation& e,
                                    int maxWidth) {
  BaselineOverlay overlay;
  const cv::Size size = page.empty() ? baselinePageSize(e) : page.size();
  // A page of far-off baselines without an image is drawn no taller than three widths.
  overlay.scale =
      std::min({1.0, static_cast<double>(maxWidth) / size.width, 3.0 * maxWidth / size.height});
  const cv::Size scaled(std::max(1, static_cast<int>(std::lround(size.width * overlay.scale))),
                        std::max(1, static_cast<int>(std::lround(size.height * overlay.scale))));
  if (page.empty()) {
    overlay.picture = cv::Mat(scaled, CV_8UC3, cv::Scalar(255, 255, 255));
  } else {
    cv::Mat colour;
    if (page.channels() == 1)
      cv::cvtColor(page, colour, cv::COLOR_GRAY2BGR);
    else
      colour = page;
    cv::resize(colour, overlay.picture, scaled, 0, 0, cv::INTER_AREA);
  }
  const int thickness = std::max(1, static_cast<int>(std::lround(3 * std::sqrt(overlay.scale))));
  for (const Polygon& line : e.groundTruth.lines)
    drawLine(overlay.picture, line, overlay.scale, cv::Scalar(214, 95, 31), thickness);
  for (std::size_t i = 0; i < e.result.lines.size(); ++i) {
    const double precision = e.figures.resultPrecision[i];
    int red = 136, green = 136;
    if (!std::isnan(precision)) precisionParts(precision, red, green);
    drawLine(overlay.picture, e.result.lines[i], overlay.scale,
             cv::Scalar(std::isnan(precision) ? 136 : 0, green, red), thickness);
  }
  return overlay;
}

}  // namespace segscore
