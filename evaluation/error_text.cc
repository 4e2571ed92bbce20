#include "evaluation/error_text.h"

#include <opencv2/core.hpp>

#include <iostream>

std::string describeError(const std::exception& error) {
  std::string text;
  if (const auto* cvError = dynamic_cast<const cv::Exception*>(&error))
    // what() of the image library holds its version, source file and line; the user needs
    // the description and the function that refused.
    text = "image library: " + cvError->err + (cvError->func.empty() ? "" : " in " + cvError->func);
  else
    text = error.what();
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string errorLine(const std::exception& error) {
  return "segscore: error: " + describeError(error);
}

void printWarningLine(const std::string& warning) {
  std::string text = warning;
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::cerr << "segscore: warning: " << text << '\n';
}

void printErrorLine(const std::string& message) {
  std::cerr << errorLine(std::runtime_error(message)) << '\n';
}
