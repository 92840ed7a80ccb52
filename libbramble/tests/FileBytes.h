#pragma once

// Test helper: the bytes of a file.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace brambletest {

// The whole content of a file; empty when it cannot be read.
inline std::vector<uint8_t> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace brambletest
