#pragma once

// The JSON words of the clients' enumerations: fixed tables of (value, word) rows. Plain
// arrays: a subscription thread may still read them while the process ends.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace vyn::client {

using WordRow = std::pair<uint8_t, const char*>;

// The word of the first row with the value; null when there is none.
template <std::size_t N>
const char* wordOf(const std::array<WordRow, N>& table, uint8_t value)
{
    for (const auto& row : table) {
        if (row.first == value) {
            return row.second;
        }
    }
    return nullptr;
}

// The value of the first row whose word equals `word` exactly.
template <std::size_t N>
bool valueOf(const std::array<WordRow, N>& table, const std::string& word, uint8_t& value)
{
    for (const auto& row : table) {
        if (word == row.second) {
            value = row.first;
            return true;
        }
    }
    return false;
}

} // namespace vyn::client
