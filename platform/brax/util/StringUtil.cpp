#include "platform/brax/util/StringUtil.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kelp::Util {

void StringUtil::split(const std::string& text, char separator, std::vector<std::string>& parts, bool trim)
{
    split(text, std::string(1, separator), parts, trim);
}

void StringUtil::split(const std::string& text, const std::string& separator, std::vector<std::string>& parts,
                       bool trimParts)
{
    if (text.empty()) {
        return;
    }
    if (separator.empty()) {
        parts.push_back(trimParts ? trim(text) : text);
        return;
    }
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type end = text.find(separator, start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        parts.push_back(trimParts ? trim(part) : part);
        if (end == std::string::npos) {
            return;
        }
        start = end + separator.size();
    }
}

std::string StringUtil::trim(const std::string& text)
{
    std::string::size_type first = 0;
    std::string::size_type last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) {
        ++first;
    }
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) {
        --last;
    }
    return text.substr(first, last - first);
}

std::string StringUtil::toString(int value)
{
    return std::to_string(value);
}

std::string StringUtil::toString(long value)
{
    return std::to_string(value);
}

std::string StringUtil::toString(unsigned int value)
{
    return std::to_string(value);
}

std::string StringUtil::toString(unsigned long value)
{
    return std::to_string(value);
}

std::string StringUtil::toString(double value)
{
    char buffer[32];
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        // Whole numbers in plain digits: "100", not "1e+02".
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    }
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value) {
            break;
        }
    }
    return buffer;
}

} // namespace kelp::Util
