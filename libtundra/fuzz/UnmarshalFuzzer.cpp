// Reads arbitrary message bodies with the marshalling cursor, as a client of the iAP2 switch
// reads what another client sent. The first byte of an input is the number of reads, the next
// bytes pick each read (one of the integer widths, a byte string, a pointer-sized value); the
// rest is the message body behind a 72-byte header whose totalLength says the body's true size,
// as the switch guarantees for every message it forwards.
#include "libtundra/Sources/UTILS/iAP2Marshal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kTotalLengthOffset = 64;

// Every byte a read answered is looked at, so that the sanitizer sees a read past the body.
uint32_t touch(const void* bytes, uint32_t size)
{
    uint32_t sum = 0;
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (uint32_t i = 0; p != nullptr && i < size; ++i) {
        sum += p[i];
    }
    return sum;
}

} // namespace

// The log lines of refused input would cost most of the time of a run.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("PLUMEX_LOG_LEVEL", "fatal", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t reads = std::min<std::size_t>(data[0] % 64, size - 1);
    const uint8_t* ops = data + 1;
    const uint8_t* body = ops + reads;
    const std::size_t bodySize = size - 1 - reads;
    // Exactly the message, so that any read beyond it is caught.
    std::vector<uint8_t> message(kMarshalIpcHeaderSize + bodySize);
    const auto total = static_cast<uint32_t>(message.size());
    std::memcpy(message.data() + kTotalLengthOffset, &total, sizeof(total));
    if (bodySize > 0) {
        std::memcpy(message.data() + kMarshalIpcHeaderSize, body, bodySize);
    }
    MarshalIo mio{};
    iAp2MarshalInitFromTxn(&mio, message.data());
    volatile uint64_t sink = 0;
    for (std::size_t i = 0; i < reads; ++i) {
        uint32_t length = 0;
        switch (ops[i] % 10) {
        case 0: sink = sink + iAp2MarshalGetUint8(&mio); break;
        case 1: sink = sink + static_cast<uint64_t>(iAp2MarshalGetInt8(&mio)); break;
        case 2: sink = sink + iAp2MarshalGetUint16(&mio); break;
        case 3: sink = sink + static_cast<uint64_t>(iAp2MarshalGetInt16(&mio)); break;
        case 4: sink = sink + iAp2MarshalGetUint32(&mio); break;
        case 5: sink = sink + static_cast<uint64_t>(iAp2MarshalGetInt32(&mio)); break;
        case 6: sink = sink + iAp2MarshalGetUint64(&mio); break;
        case 7: sink = sink + static_cast<uint64_t>(iAp2MarshalGetInt64(&mio)); break;
        case 8: {
            const void* bytes = iAp2MarshalGetBytes(&mio, &length);
            sink = sink + touch(bytes, length);
            break;
        }
        default: {
            const void* bytes = iAp2MarshalGetVoidPointer(&mio, &length);
            sink = sink + touch(bytes, length);
            break;
        }
        }
    }
    // Once overflowed, the cursor stays so and answers nothing more.
    if ((mio.flags & kMarshalFlagOverflow) != 0 && iAp2MarshalGetUint32(&mio) != 0) {
        std::abort();
    }
    return 0;
}
