#pragma once

// The body encoding of iAP2 IPC messages: values in host byte order, each in a slot rounded up
// to a multiple of 4 bytes, byte strings as a u32 length slot followed by the bytes. The cursor
// writes into or reads out of the caller's buffer; an overflow stores or reads nothing, sets
// flag 2 and never touches memory outside the buffer.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MarshalIo {
    uint8_t* data;
    size_t headerSize;
    size_t dataAvail;
    uint8_t* data0;
    uint32_t flags;
} MarshalIo;

enum {
    kMarshalFlagFromTxn = 1,
    kMarshalFlagOverflow = 2,
};

// Size of the IPC header in front of every message body.
enum { kMarshalIpcHeaderSize = 72 };

void iAp2MarshalInit(MarshalIo* mio, void* buffer, size_t maxData, size_t headerSize);
// For reading a received message: the body behind its 72-byte header, up to its totalLength.
void iAp2MarshalInitFromTxn(MarshalIo* mio, const void* message);
void* iAp2MarshalAlloc(MarshalIo* mio, size_t size);
uint32_t iAp2MarshalGetUsedSize(const MarshalIo* mio);

void iAp2MarshalPutUint8(MarshalIo* mio, uint8_t value);
void iAp2MarshalPutInt8(MarshalIo* mio, int8_t value);
void iAp2MarshalPutUint16(MarshalIo* mio, uint16_t value);
void iAp2MarshalPutInt16(MarshalIo* mio, int16_t value);
void iAp2MarshalPutUint32(MarshalIo* mio, uint32_t value);
void iAp2MarshalPutInt32(MarshalIo* mio, int32_t value);
void iAp2MarshalPutUint64(MarshalIo* mio, uint64_t value);
void iAp2MarshalPutInt64(MarshalIo* mio, int64_t value);
void iAp2MarshalPutBytes(MarshalIo* mio, const void* bytes, uint32_t length);

uint8_t iAp2MarshalGetUint8(MarshalIo* mio);
int8_t iAp2MarshalGetInt8(MarshalIo* mio);
uint16_t iAp2MarshalGetUint16(MarshalIo* mio);
int16_t iAp2MarshalGetInt16(MarshalIo* mio);
uint32_t iAp2MarshalGetUint32(MarshalIo* mio);
int32_t iAp2MarshalGetInt32(MarshalIo* mio);
uint64_t iAp2MarshalGetUint64(MarshalIo* mio);
int64_t iAp2MarshalGetInt64(MarshalIo* mio);
// Points into the buffer (no copy); the length goes to *size.
void* iAp2MarshalGetBytes(MarshalIo* mio, uint32_t* size);
void* iAp2MarshalGetVoidPointer(MarshalIo* mio, uint32_t* size);

#ifdef __cplusplus
}
#endif
