#include "common/Settings.h"

#include <cstdlib>

namespace zorv {

std::string setting(const char* name, const char* defaultValue)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return defaultValue;
    }
    return value;
}

std::string directorySetting(const char* name, const char* defaultValue)
{
    std::string dir = setting(name, defaultValue);
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    if (dir != "/") {
        dir += '/';
    }
    return dir;
}

} // namespace zorv
