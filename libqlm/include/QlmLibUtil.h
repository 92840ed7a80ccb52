#pragma once
// Which devices a client asks for, and the services that fall under each filter.

#include "QlmExport.h"

#include <cstdint>
#include <string>

enum DEV_FILTER_TYPE_e : uint32_t {
    DEV_FILTER_TYPE_0 = 0,
    DEV_FILTER_TYPE_1 = 1
};

enum SERVICE_e : uint32_t {
    SERVICE_NONE = 0
};

class QLM_EXPORT QlmLibUtil {
public:
    // Filter 0 takes the services 1, 4 and 7, filter 1 the services 2, 5 and 8.
    static bool isServiceMatched(DEV_FILTER_TYPE_e _filter, SERVICE_e _service);
    // The kernel's name of this process (first line of /proc/self/comm); empty when unreadable.
    static std::string getClientName();
    // The text with every invalid UTF-8 sequence replaced, as D-Bus strings must be.
    static std::string toValidUtf8(const std::string& _text);
};
