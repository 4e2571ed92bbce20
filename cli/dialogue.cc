#include "cli/dialogue.h"

#include "cli/error_lines.h"
#include "evaluation/error_text.h"
#include "evaluation/page_evaluation.h"

#include <deque>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

namespace segscore {

namespace {

// One answer: a word of the input and, when a single blank parts it from the next word on its
// line, that word (together they may be one path with a blank, which the dialogue cannot take).
struct Answer {
  std::string word;
  std::string nextOnLine;
};

// The input's words, a line at a time, so that each knows the word after it on its line.
class Words {
 public:
  // The next word; false at end of input.
  bool next(Answer& answer) {
    while (pending_.empty()) {
      std::string line;
      if (!std::getline(std::cin, line)) return false;
      std::istringstream in(line);
      for (std::string word; in >> word;) pending_.push_back({word, ""});
      for (std::size_t i = 0; i + 1 < pending_.size(); ++i)
        if (line.find(pending_[i].word + " " + pending_[i + 1].word) != std::string::npos)
          pending_[i].nextOnLine = pending_[i + 1].word;
    }
    answer = pending_.front();
    pending_.pop_front();
    return true;
  }

 private:
  std::deque<Answer> pending_;
};

// Writes the prompt on a line of its own and reads the answer; false at end of input.
bool ask(Words& words, const char* prompt, Answer& answer) {
  std::cout << prompt << std::endl;
  return words.next(answer);
}

// Whether an answer and the word after it look like one path with a blank: the answer's
// last part has no file name extension ("my" of "my data/page.png"), or the two together
// name something that exists.
bool looksCut(const Answer& answer) {
  namespace fs = std::filesystem;
  if (answer.nextOnLine.empty()) return false;
  std::error_code error;
  return !fs::path(answer.word).has_extension() ||
         fs::exists(answer.word + " " + answer.nextOnLine, error);
}

// For a failure that names an answer that looksCut: the dialogue read it and the next word as
// two answers, which a path with a blank would explain.
std::string blankHint(const std::string& message, const Answer* answers, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (looksCut(answers[i]) && message.rfind(answers[i].word + ":", 0) == 0)
      return " (the dialogue reads words: \"" + answers[i].word + " " + answers[i].nextOnLine +
             "\" were two answers; for a path with a blank use segscore score)";
  return "";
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
  Words words;
  for (;;) {
    Answer a[4];
    if (!ask(words, "Your output xml path:", a[0]) || !ask(words, "Original image Path: ", a[1]) ||
        !ask(words, "Your groundtruth xml path: ", a[2]) ||
        !ask(words, "Your processed result path: ", a[3]))
      return anyFailed ? 1 : 0;
    try {
      evaluate(a[0].word, a[1].word, a[2].word, a[3].word);
    } catch (const std::exception& error) {
      anyFailed = true;
      std::cout.flush();
      const std::string hint = blankHint(describeError(error), a, std::size(a));
      std::cerr << (hint.empty() ? errorLine(error)
                                 : errorLine(std::runtime_error(describeError(error) + hint)))
                << std::endl;
    }
    std::cout << std::endl;
  }
}

}  // namespace segscore
