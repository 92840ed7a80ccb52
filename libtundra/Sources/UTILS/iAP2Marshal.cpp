// The message-body encoding: a cursor that writes and reads parameters.

#include "libtundra/Sources/UTILS/iAP2Marshal.h"

#include "libtundra/Sources/LOG/iAP2Log.h"

#include <cstring>

namespace {

// The message's totalLength, at offset 64 of the IPC header.
constexpr std::size_t kTotalLengthOffset = 64;

void* takeForReading(MarshalIo* mio, uint32_t size)
{
    if (mio == nullptr) {
        return nullptr;
    }
    if (size > UINT32_MAX - 3) {
        mio->dataAvail = 0;
        mio->flags |= kMarshalFlagOverflow;
        IAP2_LOG_FAILURE("iAp2MarshalGet", "overflow");
        return nullptr;
    }
    const std::size_t slot = (static_cast<std::size_t>(size) + 3) & ~static_cast<std::size_t>(3);
    if (mio->dataAvail < slot) {
        mio->dataAvail = 0;
        mio->flags |= kMarshalFlagOverflow;
        IAP2_LOGE("ERROR : iAp2MarshalGet() Buffer overflow. dataAvail. mio[%zu] size[%u]", static_cast<std::size_t>(0),
                  static_cast<unsigned>(slot));
        IAP2_LOG_FAILURE("iAp2MarshalGet", "overflow");
        return nullptr;
    }
    void* at = mio->data;
    mio->data += slot;
    mio->dataAvail -= slot;
    return at;
}

template <typename T>
void put(MarshalIo* mio, T value)
{
    void* slot = iAp2MarshalAlloc(mio, sizeof(T));
    if (slot != nullptr) {
        std::memcpy(slot, &value, sizeof(T));
    }
}

template <typename T>
T get(MarshalIo* mio)
{
    T value{};
    const void* slot = takeForReading(mio, sizeof(T));
    if (slot != nullptr) {
        std::memcpy(&value, slot, sizeof(T));
    }
    return value;
}

} // namespace

extern "C" {

void iAp2MarshalInit(MarshalIo* mio, void* buffer, size_t maxData, size_t headerSize)
{
    if (mio == nullptr) {
        return;
    }
    auto* start = static_cast<uint8_t*>(buffer);
    if (headerSize > maxData) {
        IAP2_LOGE("iAp2MarshalInit() buffer over flow. headerSize[%zu] maxdata[%zu]", headerSize, maxData);
        *mio = MarshalIo{start, 0, 0, start, kMarshalFlagOverflow};
        return;
    }
    *mio = MarshalIo{start + headerSize, headerSize, maxData - headerSize, start + headerSize, 0};
}

void iAp2MarshalInitFromTxn(MarshalIo* mio, const void* message)
{
    if (mio == nullptr || message == nullptr) {
        return;
    }
    uint32_t totalLength = 0;
    std::memcpy(&totalLength, static_cast<const uint8_t*>(message) + kTotalLengthOffset, sizeof(totalLength));
    // The cursor only reads, but it shares its type with the writers.
    auto* body = const_cast<uint8_t*>(static_cast<const uint8_t*>(message)) + kMarshalIpcHeaderSize;
    mio->data = body;
    mio->data0 = body;
    mio->dataAvail = totalLength > kMarshalIpcHeaderSize ? totalLength - kMarshalIpcHeaderSize : 0;
    mio->flags = kMarshalFlagFromTxn;
}

void* iAp2MarshalAlloc(MarshalIo* mio, size_t size)
{
    if (mio == nullptr) {
        return nullptr;
    }
    if (size > SIZE_MAX - 3) {
        mio->flags |= kMarshalFlagOverflow;
        IAP2_LOG_FAILURE("iAp2MarshalAlloc", "overflow");
        return nullptr;
    }
    const std::size_t slot = (size + 3) & ~static_cast<std::size_t>(3);
    if (mio->dataAvail < slot) {
        mio->flags |= kMarshalFlagOverflow;
        IAP2_LOGE("ERROR : iAp2MarshalAlloc() overflow size[%zu] dataAvail[%zu]", slot, mio->dataAvail);
        IAP2_LOG_FAILURE("iAp2MarshalAlloc", "overflow");
        return nullptr;
    }
    void* at = mio->data;
    mio->data += slot;
    mio->dataAvail -= slot;
    return at;
}

uint32_t iAp2MarshalGetUsedSize(const MarshalIo* mio)
{
    if (mio == nullptr) {
        IAP2_LOGE("ERROR : iAp2MarshalGetUsedSize() mio is NULL");
        return 0;
    }
    if (mio->data < mio->data0) {
        IAP2_LOGE("ERROR : (mio->data - mio->data0) < 0");
        return 0;
    }
    const std::size_t used = static_cast<std::size_t>(mio->data - mio->data0);
    if (used > UINT32_MAX || mio->headerSize > UINT32_MAX - used) {
        IAP2_LOGE("ERROR : usedSize overflow");
        return 0;
    }
    return static_cast<uint32_t>(mio->headerSize + used);
}

void iAp2MarshalPutUint8(MarshalIo* mio, uint8_t value) { put(mio, value); }
void iAp2MarshalPutInt8(MarshalIo* mio, int8_t value) { put(mio, static_cast<uint8_t>(value)); }
void iAp2MarshalPutUint16(MarshalIo* mio, uint16_t value) { put(mio, value); }
void iAp2MarshalPutInt16(MarshalIo* mio, int16_t value) { put(mio, static_cast<uint16_t>(value)); }
void iAp2MarshalPutUint32(MarshalIo* mio, uint32_t value) { put(mio, value); }
void iAp2MarshalPutInt32(MarshalIo* mio, int32_t value) { put(mio, static_cast<uint32_t>(value)); }
void iAp2MarshalPutUint64(MarshalIo* mio, uint64_t value) { put(mio, value); }
void iAp2MarshalPutInt64(MarshalIo* mio, int64_t value) { put(mio, static_cast<uint64_t>(value)); }

void iAp2MarshalPutBytes(MarshalIo* mio, const void* bytes, uint32_t length)
{
    if (bytes == nullptr) {
        IAP2_LOG_FAILURE("iAp2MarshalPutBytes", "iAp2MarshalPutBytes() bytes is NULL");
        return;
    }
    iAp2MarshalPutUint32(mio, length);
    void* slot = iAp2MarshalAlloc(mio, length);
    if (slot != nullptr && length > 0) {
        std::memset(slot, 0, length);
        std::memcpy(slot, bytes, length);
    }
}

uint8_t iAp2MarshalGetUint8(MarshalIo* mio) { return get<uint8_t>(mio); }
int8_t iAp2MarshalGetInt8(MarshalIo* mio) { return get<int8_t>(mio); }
uint16_t iAp2MarshalGetUint16(MarshalIo* mio) { return get<uint16_t>(mio); }
int16_t iAp2MarshalGetInt16(MarshalIo* mio) { return get<int16_t>(mio); }
uint32_t iAp2MarshalGetUint32(MarshalIo* mio) { return get<uint32_t>(mio); }
int32_t iAp2MarshalGetInt32(MarshalIo* mio) { return static_cast<int32_t>(get<uint32_t>(mio)); }
uint64_t iAp2MarshalGetUint64(MarshalIo* mio) { return get<uint64_t>(mio); }
int64_t iAp2MarshalGetInt64(MarshalIo* mio) { return static_cast<int64_t>(get<uint64_t>(mio)); }

void* iAp2MarshalGetBytes(MarshalIo* mio, uint32_t* size)
{
    if (mio == nullptr) {
        IAP2_LOGE("ERROR : iAp2MarshalGetByte() mio is NULL");
        return nullptr;
    }
    if (size == nullptr) {
        IAP2_LOGE("ERROR : iAp2MarshalGetByte() size is NULL");
        return nullptr;
    }
    *size = iAp2MarshalGetUint32(mio);
    return takeForReading(mio, *size);
}

void* iAp2MarshalGetVoidPointer(MarshalIo* mio, uint32_t* size)
{
    return iAp2MarshalGetBytes(mio, size);
}

} // extern "C"
