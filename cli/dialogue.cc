/*
 * Asks for four paths, evaluates them and starts over until the input ends. The paths are local to
 * one cycle; just the flag for a failed evaluation outlives it and decides the exit status.
 * evaluate lets exceptions through, and runDialogue turns each std::exception into one error line
 * and goes on.
 */
#include "cli/dialogue.h"

#include "cli/error_lines.h"
#include "evaluation/error_text.h"
#include "evaluation/page_evaluation.h"

#include <iostream>
#include <string>

namespace segscore {

namespace {

// Writes the prompt on a line of its own and reads the answer; false at end of input.
bool ask(const char* prompt, std::string& answer) {
  std::cout << prompt << std::endl;
  return static_cast<bool>(std::cin >> answer);
}

}  // namespace

void evaluate(std::string reportPath, std::string imagePath, std::string groundTruthPath,
              std::string resultPath) {
  std::cout << "processing..." << std::endl;
  const PageEvaluation evaluation =
      evaluatePage(makeEvaluationPaths(std::move(reportPath), std::move(imagePath),
                                       std::move(groundTruthPath), std::move(resultPath)));
  // Text already printed goes out before the warnings, which keeps the order right when both
  // streams share a terminal.
  std::cout.flush();
  for (const std::string& warning : evaluation.warnings) printWarningLine(warning);
  std::cout << "done." << std::endl;
}

int runDialogue() {
  bool anyFailed = false;
  for (;;) {
    std::string reportPath, imagePath, groundTruthPath, resultPath;
    // The first failed read stops the chain, so no further prompt appears and an incomplete cycle
    // is dropped.
    if (!ask("Your output xml path:", reportPath) || !ask("Original image Path: ", imagePath) ||
        !ask("Your groundtruth xml path: ", groundTruthPath) ||
        !ask("Your processed result path: ", resultPath))
      return anyFailed ? 1 : 0;
    try {
      evaluate(reportPath, imagePath, groundTruthPath, resultPath);
    } catch (const std::exception& error) {
      anyFailed = true;
      std::cout.flush();
      std::cerr << errorLine(error) << std::endl;
    }
    std::cout << std::endl;
  }
}

}  // namespace segscore
