// The console dialogue: four prompts, four paths, one evaluation, again and again.
#pragma once

// Asks for the report, image, ground-truth and result paths (one whitespace-delimited word
// each) on standard input, evaluates them and asks again. A failed evaluation is reported
// on standard error as one line and the dialogue goes on. Returns 0 once standard input
// ends before the four paths of a cycle are read.
int runDialogue();
