/*
 * Creates and frees ring storage in which one block of memory appears twice in adjacent address
 * ranges. Init checks and rounds the size, maps the memory and fills the record; the header's
 * inline functions then do all reading and writing through that record. Free undoes both mappings.
 */
#include "platform/airplay/RingBuffer.h"

#include "platform/airplay/Logger.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

LogCategory gLogCategory_MirroredRingBuffer = AIRPLAY_LOG_CATEGORY_INIT("MirroredRingBuffer", kLogLevelInfo);

namespace {

// Keeps the rounded size, and the byte counts made from the offsets, within 32 bits.
constexpr size_t kLargestRing = size_t{1} << 30;

// Doubles from the page size: with 4096-byte pages, 10000 gives 16384. Being a power of two makes
// `size - 1` a valid offset mask, and whole pages let the mirror start exactly at `base + size`.
size_t ringSizeFor(size_t minSize)
{
    size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    while (size < minSize) {
        size <<= 1;
    }
    return size;
}

// One anonymous memory file mapped twice into one reserved range of twice its size.
uint8_t* mapMirrored(size_t size)
{
    const int fd = ::memfd_create("airplay-ring", MFD_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    uint8_t* result = nullptr;
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0) {
        // Reserves the double range first, so the two MAP_FIXED mappings replace only addresses
        // that belong to this call.
        void* range = ::mmap(nullptr, 2 * size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (range != MAP_FAILED) {
            auto* base = static_cast<uint8_t*>(range);
            const bool mapped =
                ::mmap(base, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED &&
                ::mmap(base + size, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) != MAP_FAILED;
            if (mapped) {
                result = base;
            } else {
                ::munmap(range, 2 * size);
            }
        }
    }
    ::close(fd);
    // The mappings keep the memory file alive after its descriptor is closed.
    return result;
}

} // namespace

OSStatus MirroredRingBufferInit(MirroredRingBuffer* ring, size_t minSize, bool printErrors)
{
    // A failed Init thus leaves a zeroed record that Free accepts. An old mapping is forgotten
    // here, not unmapped, so a ring in use has to go through Free first.
    std::memset(ring, 0, sizeof(*ring));
    if (minSize == 0 || minSize > kLargestRing) {
        if (printErrors) {
            LogPrintF(&gLogCategory_MirroredRingBuffer, __func__, kLogLevelError,
                      "### ring buffer size %zu is not allowed\n", minSize);
        }
        return kParamErr;
    }
    const size_t size = ringSizeFor(minSize);
    uint8_t* base = mapMirrored(size);
    if (base == nullptr) {
        if (printErrors) {
            LogPrintF(&gLogCategory_MirroredRingBuffer, __func__, kLogLevelError,
                      "### cannot map a ring buffer of %zu bytes: %s\n", size, std::strerror(errno));
        }
        return kNoMemoryErr;
    }
    ring->buffer = base;
    ring->end = base + size;
    ring->size = static_cast<uint32_t>(size);
    ring->mask = static_cast<uint32_t>(size - 1);
    return kNoErr;
}

void MirroredRingBufferFree(MirroredRingBuffer* ring)
{
    if (ring->buffer != nullptr) {
        ::munmap(ring->buffer, 2 * static_cast<size_t>(ring->size));
    }
    // Clearing the record makes a second Free do nothing.
    std::memset(ring, 0, sizeof(*ring));
}
