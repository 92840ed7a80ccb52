#pragma once
// "[HD_R][<method>] ", the start of every line of the reconnect handler.

#include <string>

namespace reconnect_handler_log {

inline std::string tag(const char* _method)
{
    return std::string("[HD_R][") + _method + "] ";
}

} // namespace reconnect_handler_log
