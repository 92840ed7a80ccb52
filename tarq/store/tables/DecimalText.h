#pragma once
// Reads a stored number the way the store wrote it.

#include <string>

namespace tarq {

// Reads a stored number the way the store wrote it: leading blanks and a sign are allowed and
// reading stops at the first character that is not a digit. False when the text starts with
// no number at all (for instance "unknown", the text of a NULL cell); values beyond the range
// of an int are clamped to it.
bool parseDecimal(const std::string& text, int& value);

} // namespace tarq
