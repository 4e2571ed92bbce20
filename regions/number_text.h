// Decimal text of ints, as every region file writes and reads its numbers.
#pragma once

#include <string>

// The decimal text of value as printf "%d" gives it: "-12", "0", "2147483647".
std::string formatInt(int value);

// Reads a decimal int with the rules of std::stoi: leading white space is skipped, an
// optional sign is taken, then the longest run of digits; anything after it is ignored.
// Throws std::invalid_argument when no digit follows, std::out_of_range when the value does
// not fit a 32-bit int. The message describes the fault and quotes text.
int parseInt(const std::string& text);
