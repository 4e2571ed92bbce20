#include "app/command_line.h"

#include <iostream>

int runCommandLine(int, char**) {
  std::cerr << "segscore: commands are not built yet\n";
  return 2;
}
