#pragma once
// The start of the daemon frame's lines, "[function] ", their context and the value forms they need.

#include <algorithm>
#include <cstdio>
#include <string>

#include "tarq/runtime/log/VoskLogWrapper.h"

namespace qlm {

// The context of the daemon frame's lines. The sink writes every tarq line on the hub's trace
// channel, so these lines come out where the IPC hub's own lines do.
inline DltContext FRAME_LOG = {};

// "[<function>] ", the start of every line of the daemon frame, as the IPC hub begins its own.
inline std::string tag(const char* function)
{
    return std::string("[") + function + "] ";
}

// A text value; a missing one reads "(null)", as the C library prints it.
inline const char* shown(const char* text)
{
    return text != nullptr ? text : "(null)";
}

// One value as the C library prints it with this conversion: the addresses ("%p") and the
// hexadecimal numbers of the frame's lines.
template <typename Value>
std::string printed(const char* format, Value value)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, format, value);
    return std::string(text, length > 0 ? std::min(static_cast<std::size_t>(length), sizeof text - 1) : 0U);
}

} // namespace qlm
