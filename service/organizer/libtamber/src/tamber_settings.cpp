#include "service/organizer/libtamber/src/tamber_settings.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string setting(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return (value == nullptr || *value == '\0') ? std::string(fallback) : std::string(value);
}

} // namespace

namespace tamber {

std::string profileDirectory()
{
    std::string directory = setting("TAMBER_PROFILE_DIR", kDefaultProfileDir);
    if (directory.back() != '/') {
        directory += '/';
    }
    return directory;
}

std::string keyPhrase()
{
    return setting("TAMBER_KEY_PHRASE", "amber fox rivers");
}

bool formatProfileFileName(char (&buffer)[kFileNameBufferSize], const char* name, int slot)
{
    const std::string base = profileDirectory() + name;
    const int length = slot < 0 ? std::snprintf(buffer, sizeof buffer, "%s", base.c_str())
                                : std::snprintf(buffer, sizeof buffer, "%s_%d", base.c_str(), slot);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

} // namespace tamber
