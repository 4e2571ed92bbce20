// The figures of two paired runs recomputed on any weighting of their pages: each page's
// sufficient statistics (counts, inks, IoU sums, the terms of the macro means) laid out once,
// so that a resample's figures are weighted sums of them put through the ratios a dataset
// uses, and each page's detections placed on a list of scores per kind shared by both runs,
// so that a resample's pooled average precision is one table summed, not groups merged.
#pragma once

#include "dataset/compare_pairs.h"
#include "evaluation/score_table_precision.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace segscore {

// Paired pages as the comparison recomputes them.
struct PageTable {
  std::size_t pages = 0;
  std::vector<std::string> figures;  // the figures' names, in the order figuresOf gives them
  std::vector<bool> macroFigure;     // parallel: a mean of the pages' values
  bool matching = false;             // every page of both runs has region matching's figures
  bool averagePrecision = false;     // every page of both runs has its detections
  // Per run (0: A, 1: B): per page, kStatistics numbers.
  std::array<std::vector<double>, 2> statistics;
  // Average precision: the kinds of either run in byte order; kind k's scores (decreasing)
  // are the slots [kindStart[k], kindStart[k + 1]) of a table.
  std::vector<std::string> kinds;
  std::vector<std::size_t> kindStart;
  std::vector<std::string> reportedKinds;  // the kinds with ground truth, whose AP is a figure
  // Per run: per page its ground-truth regions per kind (pages x kinds), and its groups as
  // slots and counts, page i's entries [entryStart[i], entryStart[i + 1]).
  std::array<std::vector<std::int64_t>, 2> groundTruth;
  std::array<std::vector<std::uint32_t>, 2> entrySlot;
  std::array<std::vector<ScoreGroup>, 2> entryCounts;
  std::array<std::vector<std::size_t>, 2> entryStart;
};

// The table of paired pages (none of them failed).
PageTable pageTableOf(const PairedPages& paired);

// What figuresOf keeps between calls.
struct FigureScratch {
  std::vector<double> sums;
  std::vector<ScoreGroup> scores;
  std::vector<std::int64_t> groundTruth;
  ScoreTableScratch precision;
};

// Every figure of table.figures for run (0: A, 1: B) on the pages each taken weights[i] times
// (weights null: once each) and, where swapped[i] is non-zero, from the other run (swapped
// null: none), into out (table.figures.size() of them). With every page once and none
// swapped, the figures a dataset of those pages has (dataset_totals.h), bit for bit.
void figuresOf(const PageTable& table, int run, const std::uint32_t* weights,
               const std::uint8_t* swapped, FigureScratch& scratch, double* out);

}  // namespace segscore
