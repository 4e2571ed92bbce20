// The 31 figures of one evaluation, in report order, and their report names. The report,
// the CSV and JSON summaries and the dataset rows all walk kSummaryFigureFields, so the
// names and the order live here once.
#pragma once

#include <array>

namespace segscore {

struct SummaryFigures {
  // Ink pixel totals of the ground truth.
  double TPG = 0, NTPG = 0;
  // Region segmentation measures, text then non-text.
  double avgBPRText = 0, OSEText = 0, USEText = 0, MSEText = 0, CSText = 0, FAText = 0;
  double avgBPRNonText = 0, OSENonText = 0, USENonText = 0, MSENonText = 0, CSNonText = 0,
         FANonText = 0;
  // Pixel-level and block-level confusion counts.
  double TPPixel = 0, FPPixel = 0, TNPixel = 0, FNPixel = 0;
  double TPBlock = 0, FPBlock = 0, TNBlock = 0, FNBlock = 0, FABlock = 0;
  // Ratios of both levels.
  double precisionPixel = 0, recallPixel = 0, AccuracyPixel = 0, F1Pixel = 0;
  double precisionBlock = 0, recallBlock = 0, AccuracyBlock = 0, F1Block = 0;
};

struct SummaryFigureField {
  const char* name;  // the report's element name
  double SummaryFigures::*value;
  bool ratio;  // a ratio or mean (avgBPR*, precision*, recall*, Accuracy*, F1*), not a count
};

// Figures 1 to 31 in report order.
inline constexpr std::array<SummaryFigureField, 31> kSummaryFigureFields{{
    {"TPG", &SummaryFigures::TPG, false},
    {"NTPG", &SummaryFigures::NTPG, false},
    {"avgBPRText", &SummaryFigures::avgBPRText, true},
    {"OSEText", &SummaryFigures::OSEText, false},
    {"USEText", &SummaryFigures::USEText, false},
    {"MSEText", &SummaryFigures::MSEText, false},
    {"CSText", &SummaryFigures::CSText, false},
    {"FAText", &SummaryFigures::FAText, false},
    {"avgBPRNonText", &SummaryFigures::avgBPRNonText, true},
    {"OSENonText", &SummaryFigures::OSENonText, false},
    {"USENonText", &SummaryFigures::USENonText, false},
    {"MSENonText", &SummaryFigures::MSENonText, false},
    {"CSNonText", &SummaryFigures::CSNonText, false},
    {"FANonText", &SummaryFigures::FANonText, false},
    {"TPPixel", &SummaryFigures::TPPixel, false},
    {"FPPixel", &SummaryFigures::FPPixel, false},
    {"TNPixel", &SummaryFigures::TNPixel, false},
    {"FNPixel", &SummaryFigures::FNPixel, false},
    {"TPBlock", &SummaryFigures::TPBlock, false},
    {"FPBlock", &SummaryFigures::FPBlock, false},
    {"TNBlock", &SummaryFigures::TNBlock, false},
    {"FNBlock", &SummaryFigures::FNBlock, false},
    {"FABlock", &SummaryFigures::FABlock, false},
    {"precisionPixel", &SummaryFigures::precisionPixel, true},
    {"recallPixel", &SummaryFigures::recallPixel, true},
    {"AccuracyPixel", &SummaryFigures::AccuracyPixel, true},
    {"F1Pixel", &SummaryFigures::F1Pixel, true},
    {"precisionBlock", &SummaryFigures::precisionBlock, true},
    {"recallBlock", &SummaryFigures::recallBlock, true},
    {"AccuracyBlock", &SummaryFigures::AccuracyBlock, true},
    {"F1Block", &SummaryFigures::F1Block, true},
}};

}  // namespace segscore
