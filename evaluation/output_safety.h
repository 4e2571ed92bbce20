// Outputs that must not land on inputs: a mistyped path must not destroy a ground truth,
// an image or a result.
#pragma once

#include <string>
#include <utility>
#include <vector>

// True when a and b name the same file, existing or not: the same inode, or the same path
// once made absolute and resolved.
bool sameFile(const std::string& a, const std::string& b);

// Throws std::runtime_error "<written>: the <what> would overwrite the <name>" when written
// names one of the files in others (name, path).
void refuseOverwrite(const std::string& what, const std::string& written,
                     const std::vector<std::pair<const char*, std::string>>& others);
