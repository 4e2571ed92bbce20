// segscore scores the page segmentation of a scanned page against its ground truth. With
// no arguments it runs the console dialogue; with arguments, the commands.
#include "app/command_line.h"
#include "app/dialogue.h"

int main(int argc, char** argv) {
  if (argc <= 1) return runDialogue();
  return runCommandLine(argc, argv);
}
