#pragma once
// What the files of QlmAdapterFromTarq share.

#include <cstddef>
#include <string>

#include "libmesquite/include/BaseMsg.h"

// What the files of QlmAdapterFromTarq share: the tag of its log lines and the copy of a text
// into a packet field.
namespace adapter_from_tarq {

constexpr const char* kTag = "[ADTX] ";

// The whole text into a field, cut only where the field (its terminator kept) ends.
template <std::size_t N>
void copyAll(char (&_field)[N], const std::string& _text)
{
    qlm::copyText(_field, _text.c_str(), _text.size());
}

} // namespace adapter_from_tarq
