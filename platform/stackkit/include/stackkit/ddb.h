#pragma once

// The device-record storage the kit expects of its host: it opens it when the radio has started
// (and closes it again when the host's record count is not the kit's), stores and finds link keys
// in it, and closes it when the radio stops. The host library defines these under these names;
// results are 0 for success and 1 for failure unless said otherwise.

#include <stackkit/kit_types.h>
#include <stackkit/me.h>

KIT_EXTERN_C_BEGIN

// The record count the kit is built for.
#define DDB_MAX_ENTRIES 20

// A stored key as the kit hands it over: address and type (0x20 BR/EDR), the trust value, the
// link key, its type as the HCI link key notification numbers it, and two attribute bytes.
typedef struct BtDeviceRecord {
    U8 bdAddr[7];
    U8 unused7;
    U32 trusted;
    U8 linkKey[16];
    U8 keyType;
    U8 attrA;
    U8 attrB;
    U8 unused31;
} BtDeviceRecord;

KIT_API BtStatus DDB_Open(const BD_ADDR* localAddr);
KIT_API BtStatus DDB_Close(void);
KIT_API BtStatus DDB_Flush(void);
KIT_API BtStatus DDB_AddRecord(const BtDeviceRecord* record);
KIT_API BtStatus DDB_FindRecord(const U8* bdAddr7, BtDeviceRecord* record);
KIT_API BtStatus DDB_DeleteRecord(U16 index);
// The record at `index`, or with `filter` the first from `index` on whose address is the
// filter's; its index, 0xFFFF when there is none.
KIT_API U16 DDB_EnumDeviceRecords(U16 index, BtDeviceRecord* record, const U8* filter);
KIT_API U16 DDB_NumRecords(void);

KIT_EXTERN_C_END
