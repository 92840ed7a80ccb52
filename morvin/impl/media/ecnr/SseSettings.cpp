// The SSE module's paths and debug address from the environment.

#include "morvin/impl/media/ecnr/SseSettings.h"

#include <cstdlib>

namespace morvin::sse {
namespace {

// A variable that is set but empty counts as unset. The fallback must not be empty, because folder
// reads the last character of the result.
std::string setting(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::string folder(const char* name, const char* fallback)
{
    std::string dir = setting(name, fallback);
    if (dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

} // namespace

std::string datasetDirectory()
{
    return folder("SSE_DATASET_DIR", "/data/zorv/audiomgnt/sse/");
}

std::string defaultDatasetDirectory()
{
    return folder("SSE_DATASET_DEFAULT_DIR", "/zorv/app_ro/audiomgnt/sse/");
}

std::string datasetVersionFile()
{
    return setting("SSE_DATASET_VERSION_FILE", "/data/zorv/audiomgnt/sse/sse_dataset_version");
}

std::string externalAmplifierMarker()
{
    return setting("SSE_EXT_AMP_MARKER", "/data/zorv/audiomgnt/extAmpAvailable");
}

std::string debugAddress()
{
    return setting("SSE_DEBUG_ADDRESS", "127.0.0.1");
}

uint16_t debugPortBase()
{
    const std::string text = setting("SSE_DEBUG_PORT_BASE", "2012");
    char* end = nullptr;
    const unsigned long port = std::strtoul(text.c_str(), &end, 10);
    // The whole text must be a decimal number from 1 to 65534; "2012x", "0" and "65535" all give
    // 2012. Leaving out 65535 keeps the next port up, which some use cases take, within 16 bits.
    return end != text.c_str() && *end == '\0' && port > 0 && port < 65535 ? static_cast<uint16_t>(port) : 2012;
}

} // namespace morvin::sse
