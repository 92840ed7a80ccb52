#pragma once

// The JSON words of an enumeration's values.

#include <string>
#include <utility>
#include <vector>

namespace vyn {

// The JSON words of an enumeration: (value, word) pairs, built once.
template <typename T>
using WordTable = std::vector<std::pair<T, std::string>>;

// The word of the first pair with the value; the empty text when there is none (an attribute
// whose word is empty is left out of the JSON). The table's own text: an element writes its
// words on every answer.
template <typename T>
const std::string& DataTypeToStatus(const WordTable<T>& table, T value)
{
    for (const auto& [key, word] : table) {
        if (key == value) {
            return word;
        }
    }
    static const std::string none;
    return none;
}

// The value of a word, when the table has it.
template <typename T>
bool StatusToDataType(const WordTable<T>& table, const std::string& word, T& value)
{
    for (const auto& [key, text] : table) {
        if (text == word) {
            value = key;
            return true;
        }
    }
    return false;
}

} // namespace vyn
