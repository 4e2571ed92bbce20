// One page of a batch, as the command line's batch and Python's batch both run it: its share
// of the memory budget held while it runs, its evaluation, and the row it gives or its failure
// in one line.
#pragma once

#include "dataset/dataset_summary.h"
#include "dataset/memory_budget.h"
#include "evaluation/page_evaluation.h"

#include <cstdint>
#include <functional>

namespace segscore {

// The row's figures (the report's, the ink figures and region matching), the ground-truth
// regions scored of each class, the warnings and the elements not read on each side (by
// reason) of an evaluated page.
void recordEvaluation(PageRow& row, const PageEvaluation& evaluation);

// How one page's work ended.
enum class StepOutcome { kDone, kFailed, kFileUnreadable };

// Runs work with bytes of budget held (none when bytes is 0), given back however work ends.
// When work throws, row.error gets the failure's one line (describeError; "failed without a
// message" for an empty one, "an unknown failure" for what is no std::exception), and the
// outcome says whether it was a file that could not be read at all (FileReadError).
StepOutcome runPageStep(PageRow& row, MemoryBudget& budget, std::int64_t bytes,
                        const std::function<void()>& work);

// While it lives, the image library runs each page on its caller's thread alone when several
// workers run pages at once (its own thread pool would only contend with them and spin while it
// waits); the library's setting comes back when it ends.
class PageThreads {
 public:
  explicit PageThreads(int workers);
  ~PageThreads();
  PageThreads(const PageThreads&) = delete;
  PageThreads& operator=(const PageThreads&) = delete;

 private:
  int saved_ = -1;  // the library's setting before, or -1 when it was left alone
};

}  // namespace segscore
