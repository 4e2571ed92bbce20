// The progress line of a batch on a terminal.
#pragma once

#include <string>

// "37/200 pages, 12.3 pages/s, 0:13 left" after `seconds` of a run with `done` of `total`
// pages finished; once done == total, "200/200 pages, 14.1 pages/s, 0:14 in all". The rate
// and the time left are left out until a page has finished.
std::string formatProgressLine(int done, int total, double seconds);
