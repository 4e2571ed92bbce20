// The console dialogue: four prompts, four paths, one evaluation, again and again.
#pragma once

#include <string>

namespace segscore {

// Asks for the report, image, ground-truth and result paths (one whitespace-delimited word
// each) on standard input, evaluates them and asks again. A failed evaluation is reported
// on standard error as one line and the dialogue goes on. Once standard input ends before
// the four paths of a cycle are read, returns 1 when any evaluation failed, 0 otherwise (so
// that a script feeding the dialogue learns of a failure).
int runDialogue();

// The dialogue's evaluation: writes "processing...", runs evaluatePage with the converted
// ground truth beside the ground truth, shows its warnings on standard error, writes
// "done.". Failures propagate, and "done." is
// then not written.
void evaluate(std::string reportPath, std::string imagePath, std::string groundTruthPath,
              std::string resultPath);

}  // namespace segscore
