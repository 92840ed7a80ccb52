#pragma once

// The device database: what the library remembers of remote devices between runs. It keeps one
// header record, one device record per known device and one core record per stored link key, in
// the fixed byte layouts below, and has no storage of its own: the application registers three
// callbacks, through which the database loads every record when the stack kit opens it and hands
// back each changed record, one at a time, on the library's worker lane.

#include <quenta/qjtypes.h>
#include <quenta/qjutils.h>

#include <stddef.h>

QJ_EXTERN_C_BEGIN

#define QJDB_RECORD_HEADER 1u
#define QJDB_RECORD_DEVICE 2u
#define QJDB_RECORD_CORE 3u
#define QJDB_VERSION 29u
#define QJDB_GENERIC_SLOTS 5u
#define QJDB_GENERIC_SLOT_BYTES 20u
#define QJDB_NAME_BYTES 249u

// Kind 1, 116 bytes; integers little-endian.
typedef struct {
    uint32_t reserved0;
    uint16_t dbVersion;
    bdAddr localAddr;
    uint8_t genericData[QJDB_GENERIC_SLOTS * QJDB_GENERIC_SLOT_BYTES];
    uint8_t reserved113[3];
} QJDB_HeaderRecord_t;

// Kind 2, 436 bytes.
typedef struct {
    uint32_t reserved0;
    bdAddr bdAddr;
    uint8_t reserved11;
    uint32_t classOfDevice; // 0xFFFFFFFF: not known
    uint32_t services;
    uint16_t nameValid;
    char name[QJDB_NAME_BYTES];
    uint8_t reserved271;
    uint32_t hfAgVersion;
    uint32_t hfAgFeatures;
    uint32_t hfAgHoldFeatures;
    uint32_t hfVersion;
    uint32_t hfFeatures;
    uint8_t mediaCapabilities[36];
    uint32_t pimMethod;
    uint8_t pimRepositoryInfo[16];
    uint8_t pimData[84];
    uint32_t networkValue;
} QJDB_DeviceRecord_t;

// Kind 3, 216 bytes: one stored link key.
typedef struct {
    uint32_t reserved0;
    bdAddr bdAddr;
    uint8_t reserved11;
    uint16_t trusted;
    uint8_t linkKey[16];
    uint8_t keyType;
    uint8_t keyAttrA;
    uint8_t keyAttrB;
    uint8_t reserved33[183];
} QJDB_CoreRecord_t;

// read(kind, record): fill the header, or the record of the key already in its bdAddr; FALSE when
// there is none. write(kind, record, delete): store (delete FALSE) or remove the record of that
// kind and key; the record is a private copy, valid during the call. enumerate(index, key): the
// address of the index-th stored device (device or core record); FALSE past the last.
typedef Boolean (*QJDB_ReadFunc_t)(uint32_t kind, void* record);
typedef Boolean (*QJDB_WriteFunc_t)(uint32_t kind, const void* record, Boolean deleteRecord);
typedef Boolean (*QJDB_EnumerateFunc_t)(uint32_t index, bdAddr* key);

// directWrite TRUE writes each change at once instead of coalescing changes for 1000 ms. When the
// database is open, it is loaded again through the new callbacks.
QJ_API void QJDB_Register(QJDB_ReadFunc_t read, QJDB_WriteFunc_t write, QJDB_EnumerateFunc_t enumerate,
                          Boolean directWrite);
QJ_API Boolean QJDB_IsDBOpen(void);

QJ_API void* QJDB_ReadRecord(uint32_t kind, const bdAddr* address);
QJ_API void* QJDB_ReadRecordIndex(uint32_t kind, uint32_t index);
// The device record with the database's lock held, released by one of the two calls after it;
// NULL (lock released) when there is none.
QJ_API QJDB_DeviceRecord_t* QJDB_ReadRecordLock(const bdAddr* address);
QJ_API void QJDB_UpdateRecordRelease(QJDB_DeviceRecord_t* record);
QJ_API void QJDB_RecordRelease(QJDB_DeviceRecord_t* record);
// 1 when a new device record was created.
QJ_API uint8_t QJDB_RecordCreate(const bdAddr* address);
QJ_API void QJDB_UpdateName(const bdAddr* address, const char* name);
QJ_API uint8_t QJDB_DeleteRecord(uint32_t kind, const bdAddr* address);
// Forgets a device: its keys, its record and the stack kit's knowledge of it; 0 when started.
QJ_API uint8_t QJDB_Delete(const bdAddr* address);
// Copies `length` bytes into application slot `slot` (0 to 4, at most 20 bytes); 0, or 1 for a
// slot or length out of bounds.
QJ_API uint8_t QJDB_WriteGeneric(uint8_t slot, uint8_t length, const uint8_t* data);
QJ_API Boolean QJDB_AddOobDevice(const bdAddr* address, const uint8_t key[16], uint32_t trusted, const char* name);

// Pairing control: the device whose pairing runs has no key for the kit; a blocked device stores
// none for 3000 ms after its last block.
QJ_API void QJDB_SetPendingPairing(const bdAddr* address);
QJ_API void QJDB_BlockPairing(const bdAddr* address);
QJ_API void QJDB_UnblockPairing(const bdAddr* address);
QJ_API Boolean QJDB_CheckBlockedPairing(const bdAddr* address);

QJ_API void QJDB_SetDeinitializing(void);
QJ_API void QJDB_DeInit(void);

// The size of a stored record of `kind` (QJDB_RECORD_...), or 0 for another kind: the library
// and the application's storage agree on it.
static inline size_t QJDB_RecordSize(uint32_t kind)
{
    switch (kind) {
    case QJDB_RECORD_HEADER:
        return sizeof(QJDB_HeaderRecord_t);
    case QJDB_RECORD_DEVICE:
        return sizeof(QJDB_DeviceRecord_t);
    case QJDB_RECORD_CORE:
        return sizeof(QJDB_CoreRecord_t);
    default:
        return 0;
    }
}

QJ_EXTERN_C_END

#ifdef __cplusplus
static_assert(sizeof(QJDB_HeaderRecord_t) == 116 && offsetof(QJDB_HeaderRecord_t, genericData) == 13,
              "header layout");
static_assert(sizeof(QJDB_DeviceRecord_t) == 436 && offsetof(QJDB_DeviceRecord_t, name) == 22 &&
                  offsetof(QJDB_DeviceRecord_t, hfAgVersion) == 272 &&
                  offsetof(QJDB_DeviceRecord_t, mediaCapabilities) == 292 &&
                  offsetof(QJDB_DeviceRecord_t, pimData) == 348 && offsetof(QJDB_DeviceRecord_t, networkValue) == 432,
              "device record layout");
static_assert(sizeof(QJDB_CoreRecord_t) == 216 && offsetof(QJDB_CoreRecord_t, linkKey) == 14 &&
                  offsetof(QJDB_CoreRecord_t, keyType) == 30,
              "core record layout");
#endif
