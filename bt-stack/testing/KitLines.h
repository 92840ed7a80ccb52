#pragma once

// The text lines the stack kit's scripted phones keep of what they received.

#include <stackkit/kit_control.h>

#include <sstream>
#include <string>
#include <vector>

namespace quenta::test {

// The lines of a text that `read(buffer, capacity)` copies out, which answers the text's length
// when given no buffer.
template <typename Read>
std::vector<std::string> kitLines(Read read)
{
    std::string text(read(nullptr, 0) + 1, '\0');
    read(text.data(), static_cast<U32>(text.size()));
    std::vector<std::string> lines;
    std::istringstream in(text.c_str());
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace quenta::test
