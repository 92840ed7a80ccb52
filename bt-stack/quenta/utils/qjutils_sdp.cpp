// Profiles, SDP search patterns and security modes: what the service discovery and the service
// set-up need to read a remote's records and to check a security requirement against the
// controller.

#include <quenta/quenta_service.h>
#include <quenta/qjutils.h>

#include <stackkit/sdp.h>
#include <stackkit/security.h>

namespace quenta::sdp {
namespace {

struct ProfileService {
    uint16_t uuid;
    uint32_t service;
};

constexpr ProfileService kProfileServices[] = {
    {0x1101, QUENTA_SERVICE_SERIAL_PORT},
    {0x1103, QUENTA_SERVICE_NETWORK_GATEWAY},
    {0x1105, QUENTA_SERVICE_FILE},
    {0x110A, QUENTA_SERVICE_MEDIA_AUDIO_STREAMER},
    {0x110B, QUENTA_SERVICE_MEDIA_AUDIO},
    {0x1115, QUENTA_SERVICE_NETWORK},
    {0x1116, QUENTA_SERVICE_NETWORK_GATEWAY},
    {0x1117, QUENTA_SERVICE_NETWORK_GATEWAY},
    {0x111E, QUENTA_SERVICE_CALL},
    {0x111F, QUENTA_SERVICE_CALL_GW},
    {0x1124, QUENTA_SERVICE_HID},
    {0x112F, QUENTA_SERVICE_PIM_SERVER},
    {0x1132, QUENTA_SERVICE_MESSAGE_SERVER},
    {0x1133, QUENTA_SERVICE_MESSAGE},
};

// Security-mode bits that ask for secure connections with full-size keys.
constexpr uint32_t kStrongSecurityBits = 0x808;
constexpr uint8_t kFullKeySize = 16;

bool isUuidSize(uint32_t size)
{
    return size == 2 || size == 4 || size == 16;
}

} // namespace
} // namespace quenta::sdp

using namespace quenta;

extern "C" {

uint32_t QJUTILS_ProfileToService(uint16_t uuid)
{
    for (const auto& entry : sdp::kProfileServices) {
        if (entry.uuid == uuid) {
            return entry.service;
        }
    }
    return QUENTA_SERVICE_NOT_SPECIFIED;
}

uint16_t QJUTILS_PatternLength(const uint8_t* pattern, uint16_t maxLen)
{
    if (pattern == nullptr) {
        return 0;
    }
    uint32_t length = 0;
    while (length < maxLen && pattern[length] != 0) {
        uint8_t headerSize = 0;
        uint32_t dataSize = 0;
        // An element that runs past the pattern is as bad as one that is no UUID: reading on
        // would leave the caller's buffer.
        if (!SdpParseElement(pattern + length, maxLen - length, &headerSize, &dataSize) ||
            !sdp::isUuidSize(dataSize) || headerSize + dataSize > maxLen - length) {
            return 0;
        }
        length += headerSize + dataSize;
    }
    return static_cast<uint16_t>(length);
}

int32_t QJUTILS_PatternFind(const uint8_t* uuid, uint8_t uuidType, const uint8_t* pattern, uint16_t patternLen)
{
    if (uuid == nullptr || pattern == nullptr) {
        return -1;
    }
    const uint8_t uuidLen = QJUTILS_UuidLen(uuidType);
    uint32_t offset = 0;
    while (offset < patternLen && pattern[offset] != 0) {
        uint8_t headerSize = 0;
        uint32_t dataSize = 0;
        if (!SdpParseElement(pattern + offset, patternLen - offset, &headerSize, &dataSize) ||
            !sdp::isUuidSize(dataSize) || headerSize + dataSize > patternLen - offset) {
            return -1;
        }
        const uint32_t value = offset + headerSize;
        if (SdpUuidCmp(uuid, uuidLen, pattern + value, static_cast<U16>(dataSize))) {
            return static_cast<int32_t>(value);
        }
        offset = value + dataSize;
    }
    return -1;
}

Boolean QJUTILS_ValidSecurityMode(uint32_t securityMode)
{
    if ((securityMode & sdp::kStrongSecurityBits) == 0) {
        return TRUE;
    }
    return (SEC_GetSecureConnectionMode() == 1 && ME_GetMaximumEncryptKeySize() == sdp::kFullKeySize) ? TRUE : FALSE;
}

} // extern "C"
