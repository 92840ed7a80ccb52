// The profile library's whole-file reads.
#include "service/organizer/libtamber/src/tamber_read.h"

#include "service/organizer/libtamber/include/tamber_lib.h"
#include "service/organizer/libtamber/src/tamber_log.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace tamber {

ssize_t readFull(int fd, void* destination, std::size_t size)
{
    auto* bytes = static_cast<unsigned char*>(destination);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes + done, size - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

} // namespace tamber

extern "C" void xor_construct(uint8_t* mask, const char* phrase)
{
    if (mask == nullptr) {
        return;
    }
    uint8_t value = 0;
    for (const char* c = phrase; c != nullptr && *c != '\0'; ++c) {
        value ^= static_cast<uint8_t>(*c);
    }
    *mask = value;
}

// Only the bytes that were read are stored: the rest of the destination keeps what it held.
extern "C" ssize_t xor_read(uint8_t mask, int fd, void* destination, size_t size)
{
    auto* scrambled = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (scrambled == nullptr) {
        TAMBER_LOG_AS(tamber::kModuleUtil, __func__, tamber::kLevelError, "malloc failed\n");
        return -2;
    }
    const ssize_t got = tamber::readFull(fd, scrambled, size);
    auto* plain = static_cast<uint8_t*>(destination);
    for (ssize_t i = 0; i < got; ++i) {
        plain[i] = scrambled[i] ^ mask;
    }
    std::free(scrambled);
    return got;
}
