// Feeds arbitrary OBEX unicode headers, as a phone sends them, to the library's readers of them:
// the name header of a phonebook's data (zero-terminated big-endian UTF-16, converted to UTF-8)
// and the message handle a MAP phone answers a push with (hexadecimal text of up to 32 units).
// Both read a header the kit hands over whole; the harness terminates the input as the kit does,
// and the handle's reader gets at most the 64 bytes the message service copies for it.

#include <quenta/qjosal.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjutils.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = QJOSAL_Init() == QJSTATUS_OK;
    if (!ready) {
        std::abort();
    }
    // Whole units, then the terminator the kit puts behind a header.
    std::vector<uint8_t> header(data, data + (size & ~static_cast<size_t>(1)));
    header.push_back(0);
    header.push_back(0);
    char* utf8 = QJUTILS_CreateUtf8FromGoepStr(header.data());
    if (utf8 != nullptr) {
        // The text ends within the two bytes per unit it was given.
        if (std::memchr(utf8, 0, header.size()) == nullptr) {
            std::fprintf(stderr, "the converted name has no terminator within its buffer\n");
            std::abort();
        }
        QJOSAL_Free(utf8);
    }
    uint8_t handleText[QJUTILS_GOEP_HANDLE_BYTES] = {};
    std::memcpy(handleText, data, size < 64 ? size : 64);
    uint64_t handle[2] = {};
    QJUTILS_GoepHandleToHandle(handle, handleText);
    return 0;
}
