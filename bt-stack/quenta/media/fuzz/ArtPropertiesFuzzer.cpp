// Feeds arbitrary image-properties XML, as a phone answers a cover-art properties request, to the
// choice of the image variant to pull, with a size request taken from the input's first bytes.
// The choice is compiled in beside the harness; a check failing on this outside input is a fault.

#include <quenta/qjutils.h>

#include "quenta/media/qjmedia_internal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quenta {

bool reportCheck(bool ok, uint8_t, const char*, const char* function, uint32_t line, const char* text)
{
    if (!ok) {
        std::fprintf(stderr, "check failed on outside input in %s (%u): %s\n", function, line, text);
        std::abort();
    }
    return ok;
}

} // namespace quenta

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Format (size policy) and preferred width and height, then the XML.
    constexpr size_t kRequest = 5;
    if (size < kRequest) {
        return 0;
    }
    QUENTA_MediaArtImageFormat request{};
    request.format = data[0] % 4;
    request.preferredWidth = QJUTILS_LoadLE16(data + 1);
    request.preferredHeight = QJUTILS_LoadLE16(data + 3);
    const auto choice = quenta::media::chooseArtVariant(data + kRequest, static_cast<uint32_t>(size - kRequest), request);
    if (choice.pull != quenta::media::ArtPull::kNone && choice.pull != quenta::media::ArtPull::kNative) {
        (void)quenta::media::artDescriptor(choice.encoding, choice.width, choice.height);
    }
    return 0;
}
