// The low-energy UUID helpers. A 16-bit UUID stands for the Bluetooth base UUID
// 00000000-0000-1000-8000-00805F9B34FB with its bytes 2 and 3 replaced, so comparisons across
// sizes expand the short form first.

#include <quenta/qjutils.h>
#include <quenta/quentaleutils.h>

#include "quenta/base/qjcheck.h"

#include <cstring>

namespace {

// This is a macro and not a function so that __func__ and __LINE__ name the place that logs; in a
// helper function they would name the helper.
#define LEUTILS_LOG(level, ...) QJLOG_Log((level), quenta::kModUtils, __FILE__, __func__, __LINE__, __VA_ARGS__)

// Most significant byte first, the order of the printed text. Bytes 2 and 3 are zero here and are
// the slot that QUENTALEUTILS_UuidCreate16 fills.
constexpr uint8_t kBaseUuid[16] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
// The last eight bytes of kBaseUuid as one number; the two must stay equal, or a short UUID would
// give different halves here than after expansion.
constexpr uint64_t kBaseLsb = 0x800000805F9B34FBull;

// The 36-character text of 16 bytes in the order `at` gives them.
template <typename At>
int printLong(char* buf, size_t size, At at)
{
    // `at` maps a printed position to a byte, so one format serves both byte orders. The text is
    // 32 hex digits and 4 dashes, 36 characters, and needs 37 bytes with its terminator.
    return QJUTILS_snprintf(buf, size, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", at(0),
                            at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), at(10), at(11), at(12),
                            at(13), at(14), at(15));
}

bool bufferUsable(const void* uuid, size_t size)
{
    // Both checks run before they are combined, so a call that breaks both rules has both
    // reported; joining the calls with && would skip the second.
    const bool uuidGiven = QJ_CHECK(quenta::kModUtils, uuid != nullptr, "uuid != NULL");
    const bool bigEnough =
        QJ_CHECK(quenta::kModUtils, size >= QUENTALEUTILS_MIN_UUID_BUF_LEN, "size >= QUENTALEUTILS_MIN_UUID_BUF_LEN");
    return uuidGiven && bigEnough;
}

} // namespace

extern "C" {

// The result doubles as the validity test: 0 marks a type the helpers don't handle, and
// QUENTALEUTILS_UuidEqual relies on that.
uint8_t QUENTALEUTILS_UuidLength(uint8_t type)
{
    switch (type) {
    case QUENTALEUTILS_UUID_16:
        return 2;
    case QUENTALEUTILS_UUID_128:
        return 16;
    default:
        LEUTILS_LOG(QJLOG_LEVEL_WARNING, "Illegal UUID size description: %d", type);
        return 0;
    }
}

void QUENTALEUTILS_UuidCreate16(uint16_t uuid16, QUENTALEUTILS_Uuid_t* out)
{
    // The result carries the 128-bit type, though it was made from a short value, because all 16
    // bytes are filled.
    out->type = QUENTALEUTILS_UUID_128;
    memcpy(out->value, kBaseUuid, sizeof kBaseUuid);
    // For 0x110B the value starts 00 00 11 0B and then goes on with the base bytes.
    QJUTILS_StoreBE16(out->value + 2, uuid16);
    out->terminator = 0;
}

void QUENTALEUTILS_UuidCreate128(uint64_t msb, uint64_t lsb, QUENTALEUTILS_Uuid_t* out)
{
    out->type = QUENTALEUTILS_UUID_128;
    QJUTILS_StoreBE64(out->value, msb);
    QJUTILS_StoreBE64(out->value + 8, lsb);
    out->terminator = 0;
}

Boolean QUENTALEUTILS_UuidEqual(const QUENTALEUTILS_Uuid_t* a, const QUENTALEUTILS_Uuid_t* b)
{
    const uint8_t lengthA = QUENTALEUTILS_UuidLength(a->type);
    const uint8_t lengthB = QUENTALEUTILS_UuidLength(b->type);
    // Tested before the lengths are compared: two unknown types would both have length 0, and a
    // memcmp over 0 bytes would call them equal.
    if (lengthA == 0 || lengthB == 0) {
        return FALSE;
    }
    if (lengthA == lengthB) {
        return memcmp(a->value, b->value, lengthA) == 0 ? TRUE : FALSE;
    }
    // The lengths differ and neither is 0, so one is 2 and the other 16; the short one is expanded
    // and all 16 bytes are compared.
    const QUENTALEUTILS_Uuid_t* shortOne = lengthA == 2 ? a : b;
    const QUENTALEUTILS_Uuid_t* longOne = lengthA == 2 ? b : a;
    QUENTALEUTILS_Uuid_t expanded;
    QUENTALEUTILS_UuidCreate16(QJUTILS_LoadBE16(shortOne->value), &expanded);
    return memcmp(expanded.value, longOne->value, sizeof expanded.value) == 0 ? TRUE : FALSE;
}

QJSTATUS_t QUENTALEUTILS_UuidTo128MsbLsb(const QUENTALEUTILS_Uuid_t* uuid, uint64_t* pMsb, uint64_t* pLsb)
{
    if (uuid == nullptr || pMsb == nullptr || pLsb == nullptr) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    switch (uuid->type) {
    // The halves are computed without an expanded copy: 0x110B shifted by 32 and joined with
    // 0x1000 gives 0x0000110B00001000.
    case QUENTALEUTILS_UUID_16:
        QJLOG_LogHex(QJLOG_LEVEL_DEBUG, quenta::kModUtils, __FILE__, __func__, __LINE__, "2 bytes:", uuid->value, 2);
        *pMsb = (static_cast<uint64_t>(QJUTILS_LoadBE16(uuid->value)) << 32) | 0x1000u;
        *pLsb = kBaseLsb;
        return QJSTATUS_OK;
    case QUENTALEUTILS_UUID_128:
        QJLOG_LogHex(QJLOG_LEVEL_DEBUG, quenta::kModUtils, __FILE__, __func__, __LINE__, "16 bytes:", uuid->value, 16);
        *pMsb = QJUTILS_LoadBE64(uuid->value);
        *pLsb = QJUTILS_LoadBE64(uuid->value + 8);
        return QJSTATUS_OK;
    // The two outputs keep their earlier values on this path.
    default:
        LEUTILS_LOG(QJLOG_LEVEL_ERROR, "Invalid UUID");
        return QJSTATUS_INVALID_PARAMETER;
    }
}

// Returns the number of characters without the terminator, 4 or 36, or -1 for a refused argument
// or type. The full minimum size is demanded even for the 4-character form.
int QUENTALEUTILS_UuidToString(char* buf, size_t size, const QUENTALEUTILS_Uuid_t* uuid)
{
    if (!bufferUsable(uuid, size)) {
        return -1;
    }
    switch (uuid->type) {
    case QUENTALEUTILS_UUID_16:
        return QJUTILS_snprintf(buf, size, "%02X%02X", uuid->value[0], uuid->value[1]);
    case QUENTALEUTILS_UUID_128:
        return printLong(buf, size, [uuid](int i) { return uuid->value[i]; });
    default:
        return -1;
    }
}

int QUENTALEUTILS_GattUuidToString(char* buf, size_t size, const QUENTALEUTILS_GattUuid_t* gattUuid)
{
    if (!bufferUsable(gattUuid, size)) {
        return -1;
    }
    switch (gattUuid->length) {
    case 2:
        // The short GATT value is a number in host order, so it is printed whole, unlike the two
        // separate bytes in QUENTALEUTILS_UuidToString.
        return QJUTILS_snprintf(buf, size, "%04X", gattUuid->value.uuid16);
    case 16:
        // The 128-bit GATT value is stored least significant byte first, so printed position 0
        // takes byte 15.
        return printLong(buf, size, [gattUuid](int i) { return gattUuid->value.uuid128[15 - i]; });
    default:
        return -1;
    }
}

Boolean QUENTALEUTILS_IsDescriptor(const QUENTALEUTILS_GattUuid_t* gattUuid)
{
    // Accepts 0x2900 to 0x29FF in the short form; the length is tested first because uuid16 holds
    // the value only when the length is 2.
    return gattUuid->length == 2 && (gattUuid->value.uuid16 >> 8) == 0x29 ? TRUE : FALSE;
}

} // extern "C"
