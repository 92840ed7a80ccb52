#pragma once

// Low-energy UUID helpers of the library's API: UUIDs as records of a type byte and the value in
// network byte order, and GATT UUIDs as a length and the value in host order.

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

// Type bytes of a UUID record: the SDP data-element types of a 16-bit and of a 128-bit UUID.
#define QUENTALEUTILS_UUID_16 0x19u
#define QUENTALEUTILS_UUID_128 0x1Cu
// The smallest text buffer the string helpers accept.
#define QUENTALEUTILS_MIN_UUID_BUF_LEN 40u

// 18 bytes: the type, the UUID big-endian (2 or 16 bytes), then a 0 byte.
typedef struct {
    uint8_t type;
    uint8_t value[16];
    uint8_t terminator;
} QUENTALEUTILS_Uuid_t;

// A GATT UUID: length 2 with `uuid16`, or length 16 with `uuid128` least significant byte first.
typedef struct {
    uint8_t length;
    union {
        uint16_t uuid16;
        uint8_t uuid128[16];
    } value;
} QUENTALEUTILS_GattUuid_t;

// The value bytes of a UUID type: 2, 16, or 0 (with a warning) for any other type.
QJ_API uint8_t QUENTALEUTILS_UuidLength(uint8_t type);
// The 128-bit form of a 16-bit UUID on the Bluetooth base UUID.
QJ_API void QUENTALEUTILS_UuidCreate16(uint16_t uuid16, QUENTALEUTILS_Uuid_t* out);
QJ_API void QUENTALEUTILS_UuidCreate128(uint64_t msb, uint64_t lsb, QUENTALEUTILS_Uuid_t* out);
// TRUE for the same UUID, a 16-bit one being equal to its 128-bit form.
QJ_API Boolean QUENTALEUTILS_UuidEqual(const QUENTALEUTILS_Uuid_t* a, const QUENTALEUTILS_Uuid_t* b);
QJ_API QJSTATUS_t QUENTALEUTILS_UuidTo128MsbLsb(const QUENTALEUTILS_Uuid_t* uuid, uint64_t* pMsb, uint64_t* pLsb);
// The UUID as text ("110B", or the 36-character form); the text length, -1 for another type.
QJ_API int QUENTALEUTILS_UuidToString(char* buf, size_t size, const QUENTALEUTILS_Uuid_t* uuid);
QJ_API int QUENTALEUTILS_GattUuidToString(char* buf, size_t size, const QUENTALEUTILS_GattUuid_t* gattUuid);
// TRUE for the 16-bit GATT descriptor UUIDs 0x2900 to 0x29FF.
QJ_API Boolean QUENTALEUTILS_IsDescriptor(const QUENTALEUTILS_GattUuid_t* gattUuid);

QJ_EXTERN_C_END
