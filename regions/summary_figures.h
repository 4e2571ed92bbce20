// The 31 figures of one evaluation, in report order, and their report names. The report,
// the CSV and JSON summaries and the dataset rows all walk kSummaryFigureFields, so the
// names and the order live here once.
#pragma once

#include <array>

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
};

// Figures 1 to 31 in report order.
inline constexpr std::array<SummaryFigureField, 31> kSummaryFigureFields{{
    {"TPG", &SummaryFigures::TPG},
    {"NTPG", &SummaryFigures::NTPG},
    {"avgBPRText", &SummaryFigures::avgBPRText},
    {"OSEText", &SummaryFigures::OSEText},
    {"USEText", &SummaryFigures::USEText},
    {"MSEText", &SummaryFigures::MSEText},
    {"CSText", &SummaryFigures::CSText},
    {"FAText", &SummaryFigures::FAText},
    {"avgBPRNonText", &SummaryFigures::avgBPRNonText},
    {"OSENonText", &SummaryFigures::OSENonText},
    {"USENonText", &SummaryFigures::USENonText},
    {"MSENonText", &SummaryFigures::MSENonText},
    {"CSNonText", &SummaryFigures::CSNonText},
    {"FANonText", &SummaryFigures::FANonText},
    {"TPPixel", &SummaryFigures::TPPixel},
    {"FPPixel", &SummaryFigures::FPPixel},
    {"TNPixel", &SummaryFigures::TNPixel},
    {"FNPixel", &SummaryFigures::FNPixel},
    {"TPBlock", &SummaryFigures::TPBlock},
    {"FPBlock", &SummaryFigures::FPBlock},
    {"TNBlock", &SummaryFigures::TNBlock},
    {"FNBlock", &SummaryFigures::FNBlock},
    {"FABlock", &SummaryFigures::FABlock},
    {"precisionPixel", &SummaryFigures::precisionPixel},
    {"recallPixel", &SummaryFigures::recallPixel},
    {"AccuracyPixel", &SummaryFigures::AccuracyPixel},
    {"F1Pixel", &SummaryFigures::F1Pixel},
    {"precisionBlock", &SummaryFigures::precisionBlock},
    {"recallBlock", &SummaryFigures::recallBlock},
    {"AccuracyBlock", &SummaryFigures::AccuracyBlock},
    {"F1Block", &SummaryFigures::F1Block},
}};
