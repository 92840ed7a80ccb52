// The reads of the settings that replace the system's fixed paths and object names.
#include "common/Settings.h"

#include <cerrno>
#include <climits>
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

int positiveSetting(const char* name, int defaultValue)
{
    const std::string text = setting(name, "");
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || value <= 0 || value > INT_MAX) {
        return defaultValue;
    }
    return static_cast<int>(value);
}

} // namespace zorv
