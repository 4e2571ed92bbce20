// The overlay's ink colours stay apart where they are hard to tell apart: once the picture is
// scaled down (a stroke one picture pixel wide becomes its colour mixed with the paper) and
// for the common colour-vision deficiencies. The measure is CIEDE2000 (Sharma, Wu and Dalal,
// 2005), held here against the published values of its test pairs; the deficiencies are
// simulated with Machado, Oliveira and Fernandes' matrices (2009, severity 1).
#include "outputs/page_overlay.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace segscore {

namespace {

struct Lab {
  double L, a, b;
};

double radians(double degrees) { return degrees * M_PI / 180; }
double degrees(double radians) { return radians * 180 / M_PI; }

// The CIEDE2000 colour difference of two colours (kL = kC = kH = 1).
double ciede2000(const Lab& one, const Lab& two) {
  const double pow25to7 = 6103515625.0;  // 25^7
  const double meanC = (std::hypot(one.a, one.b) + std::hypot(two.a, two.b)) / 2;
  const double g = 0.5 * (1 - std::sqrt(std::pow(meanC, 7) / (std::pow(meanC, 7) + pow25to7)));
  const double a1 = (1 + g) * one.a, a2 = (1 + g) * two.a;
  const double c1 = std::hypot(a1, one.b), c2 = std::hypot(a2, two.b);
  const auto hue = [](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    const double h = degrees(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(one.b, a1), h2 = hue(two.b, a2);
  double dh = 0;
  if (c1 * c2 != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dL = two.L - one.L, dC = c2 - c1;
  const double dH = 2 * std::sqrt(c1 * c2) * std::sin(radians(dh) / 2);
  const double meanL = (one.L + two.L) / 2, meanCp = (c1 + c2) / 2;
  double meanH = h1 + h2;
  if (c1 * c2 != 0) {
    if (std::abs(h1 - h2) <= 180)
      meanH = (h1 + h2) / 2;
    else
      meanH = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
  }
  const double t = 1 - 0.17 * std::cos(radians(meanH - 30)) + 0.24 * std::cos(radians(2 * meanH)) +
                   0.32 * std::cos(radians(3 * meanH + 6)) -
                   0.20 * std::cos(radians(4 * meanH - 63));
  const double dTheta = 30 * std::exp(-std::pow((meanH - 275) / 25, 2));
  const double rC = 2 * std::sqrt(std::pow(meanCp, 7) / (std::pow(meanCp, 7) + pow25to7));
  const double sL = 1 + 0.015 * std::pow(meanL - 50, 2) / std::sqrt(20 + std::pow(meanL - 50, 2));
  const double sC = 1 + 0.045 * meanCp, sH = 1 + 0.015 * meanCp * t;
  const double rT = -std::sin(radians(2 * dTheta)) * rC;
  return std::sqrt(std::pow(dL / sL, 2) + std::pow(dC / sC, 2) + std::pow(dH / sH, 2) +
                   rT * (dC / sC) * (dH / sH));
}

// How a kind of colour vision sees linear RGB: normal vision, or one of the dichromacies.
using Vision = std::array<std::array<double, 3>, 3>;
const Vision kNormal = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const Vision kDeuteranopia = {{{0.367322, 0.860646, -0.227968},
                               {0.280085, 0.672501, 0.047413},
                               {-0.011820, 0.042940, 0.968881}}};
const Vision kProtanopia = {{{0.152286, 1.052583, -0.204868},
                             {0.114503, 0.786281, 0.099216},
                             {-0.003882, -0.048116, 1.051998}}};
const Vision kTritanopia = {{{1.255528, -0.076749, -0.178779},
                             {-0.078411, 0.930809, 0.147602},
                             {0.004733, 0.691367, 0.303900}}};

double linear(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// The colour (BGR, 0..255 as the picture holds it) as vision sees it, in CIE L*a*b* (D65).
Lab labOf(const cv::Vec3d& bgr, const Vision& vision) {
  const double rgb[3] = {linear(bgr[2] / 255), linear(bgr[1] / 255), linear(bgr[0] / 255)};
  double seen[3];
  for (int i = 0; i < 3; ++i)
    seen[i] =
        std::clamp(vision[i][0] * rgb[0] + vision[i][1] * rgb[1] + vision[i][2] * rgb[2], 0.0, 1.0);
  cv::Mat pixel(1, 1, CV_32FC3, cv::Scalar(seen[2], seen[1], seen[0])), lab;
  cv::cvtColor(pixel, lab, cv::COLOR_LBGR2Lab);
  const cv::Vec3f v = lab.at<cv::Vec3f>(0, 0);
  return {v[0], v[1], v[2]};
}

}  // namespace

TEST(OverlayPalette, ColourDifferenceIsCiede2000) {
  // Pairs of Sharma, Wu and Dalal's test data, with their published differences.
  const struct {
    Lab one, two;
    double difference;
  } pairs[] = {
      {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
      {{50, 0, 0}, {50, -1, 2}, 2.3669},
      {{50, -0.001, 2.49}, {50, 0.0009, -2.49}, 4.8045},
      {{50, -0.001, 2.49}, {50, 0.0011, -2.49}, 4.7461},
      {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
      {{50, 2.5, 0}, {56, -27, -3}, 31.9030},
      {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
      {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.difference);
    EXPECT_NEAR(ciede2000(p.one, p.two), p.difference, 5e-5);
    EXPECT_NEAR(ciede2000(p.two, p.one), p.difference, 5e-5);
  }
  // The colour conversion: white, and the blue of sRGB.
  const Lab white = labOf({255, 255, 255}, kNormal), blue = labOf({255, 0, 0}, kNormal);
  EXPECT_NEAR(white.L, 100, 0.1);
  EXPECT_NEAR(blue.L, 32.3, 0.1);
  EXPECT_NEAR(blue.b, -107.9, 0.2);
}

TEST(OverlayPalette, InkColoursStayApartScaledDownAndForEachColourVision) {
  struct Shown {
    std::string name;
    cv::Vec3b bgr;
  };
  std::vector<Shown> colours;
  for (const InkColour& c : inkColours()) colours.push_back({c.legend, c.bgr});
  colours.push_back({"the paper", cv::Vec3b(255, 255, 255)});
  const struct {
    const char* name;
    const Vision& vision;
    double floor;
  } visions[] = {{"normal vision", kNormal, 20},
                 {"deuteranopia", kDeuteranopia, 10},
                 {"protanopia", kProtanopia, 10},
                 {"tritanopia", kTritanopia, 10}};
  for (const auto& v : visions)
    // Whole, and mixed half and half with the white paper, as area averaging draws a stroke one
    // picture pixel wide once the page is drawn at half its size.
    for (const double strength : {1.0, 0.5}) {
      const auto shown = [strength](const cv::Vec3b& bgr) {
        return cv::Vec3d(bgr) * strength + cv::Vec3d(255, 255, 255) * (1 - strength);
      };
      for (std::size_t i = 0; i < colours.size(); ++i)
        for (std::size_t j = i + 1; j < colours.size(); ++j) {
          SCOPED_TRACE(std::string(v.name) +
                       (strength == 1 ? ", whole: " : ", at half strength: ") + colours[i].name +
                       " / " + colours[j].name);
          EXPECT_GE(ciede2000(labOf(shown(colours[i].bgr), v.vision),
                              labOf(shown(colours[j].bgr), v.vision)),
                    v.floor);
        }
    }
}

}  // namespace segscore
