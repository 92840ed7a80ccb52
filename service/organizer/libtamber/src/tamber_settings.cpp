// The profile library's settings: where the files lie and their phrase.
#include "service/organizer/libtamber/src/tamber_settings.h"

#include <algorithm>
#include <cerrno>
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

std::size_t phonebookMaxBytes()
{
    const std::string text = setting("TAMBER_PHONEBOOK_MAX_BYTES", "");
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return kDefaultPhonebookMaxBytes;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0 || value == 0) {
        return kDefaultPhonebookMaxBytes;
    }
    return static_cast<std::size_t>(std::min<unsigned long long>(value, kPhonebookMaxBytesCap));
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
