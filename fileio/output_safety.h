// Outputs that must not land on inputs or on one another: a mistyped path must not destroy a
// ground truth, an image or a result, and one page's report must not replace another page's
// input. Files are compared as the file system sees them: the same inode (hard links and
// symbolic links included) or, for a file not yet there, the same resolved path.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace segscore {

// One file a run reads or writes, and what it is to the user ("ground truth of page 2").
struct RunFile {
  RunFile(std::string path, std::string role, std::string derivedFrom = "",
          std::string replaces = "")
      : path(std::move(path)),
        role(std::move(role)),
        derivedFrom(std::move(derivedFrom)),
        replaces(std::move(replaces)) {}

  std::string path;
  std::string role;
  // Outputs derived from the same input (a ground truth converted beside itself for two
  // pages that share it) may name one file: they have the same content. Empty: none.
  std::string derivedFrom;
  // An output that the run makes from one of its inputs and puts in that input's place (the
  // journal, rewritten with the pages it keeps): that input's path, as the input gives it. It
  // may name that input, and no other. Empty: none.
  std::string replaces;
};

// Throws std::runtime_error "<output>: the <role> would overwrite the <role>" for the first
// output (in order) that names an input other than the one it replaces, or an output named
// before it not derived from the same input. Takes time n log n in the number of files, with
// one stat a file.
void refuseOutputCollisions(const std::vector<RunFile>& inputs,
                            const std::vector<RunFile>& outputs);

}  // namespace segscore
