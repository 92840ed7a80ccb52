// Reads a stored number the way the store wrote it.
#include "tarq/store/tables/DecimalText.h"

#include <climits>
#include <cstdlib>

namespace tarq {

bool parseDecimal(const std::string& text, int& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const long long parsed = std::strtoll(begin, &end, 10);
    if (end == begin) {
        return false;
    }
    if (parsed > INT_MAX) {
        value = INT_MAX;
    } else if (parsed < INT_MIN) {
        value = INT_MIN;
    } else {
        value = static_cast<int>(parsed);
    }
    return true;
}

} // namespace tarq
