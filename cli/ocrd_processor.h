// ocrd-segscore-evaluate: segscore as an OCR-D processor. It evaluates the pages of a METS
// workspace (-I GT,RESULT[,IMAGES]) as segscore batch --mets does, writes each page's
// evaluation (the score --json document) and the document's summary.json (and report.html)
// into the output file group's folder (-O EVAL), and registers them in the METS file with
// the processor as an agent, the METS file replaced atomically.
#pragma once

namespace segscore {

// The tool's description, ocrd-tool.json, as built in.
extern const char kOcrdToolJson[];

// Runs the processor on its command line (argv[0] the program). Returns 0 when every page
// was evaluated, 1 when one failed or a file could not be saved or read, 2 for a command line
// that cannot run; with no argument at all, prints the help and returns 1. Log lines go to
// standard error as OCR-D's processors write them: "HH:MM:SS.mmm LEVEL
// ocrd-segscore-evaluate - message".
int runOcrdProcessor(int argc, const char* const* argv);

}  // namespace segscore
