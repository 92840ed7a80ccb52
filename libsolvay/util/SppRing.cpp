// A fixed ring of the serial-port byte stream in one direction, with one writer and one reader.
#include "libsolvay/util/SppRing.h"

#include "libsolvay/util/LogModules.h"

#include <cstring>

namespace {

constexpr int32_t kSppRingLimit = kSppRingSize - 1;
constexpr int32_t kSppRingTooSmall = -12;

int32_t storedBytes(const circuit_ring* ring, int32_t writeIndex)
{
    if (ring->readIndex < writeIndex) {
        return writeIndex - ring->readIndex;
    }
    if (writeIndex < ring->readIndex) {
        return writeIndex - ring->readIndex + kSppRingSize;
    }
    return ring->putFlag != 0 ? kSppRingSize : 0;
}

int32_t publishedWriteIndex(circuit_ring* ring)
{
    return __atomic_load_n(&ring->writeIndex, __ATOMIC_ACQUIRE);
}

// Copies the bytes behind the write index; the caller publishes the new index afterwards.
bool copyIn(circuit_ring* ring, const unsigned char* data, uint16_t length)
{
    if (length == 0 || data == nullptr) {
        return false;
    }
    const int32_t writeIndex = publishedWriteIndex(ring);
    if (length + storedBytes(ring, writeIndex) > kSppRingLimit) {
        return false;
    }
    const int32_t tail = kSppRingSize - writeIndex;
    if (length <= tail) {
        std::memcpy(ring->data + writeIndex, data, length);
    } else {
        std::memcpy(ring->data + writeIndex, data, static_cast<size_t>(tail));
        std::memcpy(ring->data, data + tail, static_cast<size_t>(length - tail));
    }
    return true;
}

void publish(circuit_ring* ring, uint16_t length)
{
    ring->putFlag = 1;
    __atomic_store_n(&ring->writeIndex, (ring->writeIndex + length) % kSppRingSize, __ATOMIC_RELEASE);
}

void copyOut(circuit_ring* ring, unsigned char* buffer, int32_t count)
{
    const int32_t tail = kSppRingSize - ring->readIndex;
    if (count <= tail) {
        std::memcpy(buffer, ring->data + ring->readIndex, static_cast<size_t>(count));
    } else {
        std::memcpy(buffer, ring->data + ring->readIndex, static_cast<size_t>(tail));
        std::memcpy(buffer + tail, ring->data, static_cast<size_t>(count - tail));
    }
    ring->putFlag = 0;
    ring->readIndex = (ring->readIndex + count) % kSppRingSize;
}

} // namespace

extern "C" {

void btspp_ring_init(circuit_ring* ring)
{
    pthread_mutex_init(&ring->mutex, nullptr);
    ring->readIndex = 0;
    ring->writeIndex = 0;
    ring->putFlag = 0;
    std::memset(ring->data, 0, sizeof(ring->data));
    SOLVAY_LOG(SOLVAY_LOG_CONN, kSolvayLevelDefault, "btspp_ring_init success");
}

int32_t btspp_ring_get_size(circuit_ring* ring)
{
    return storedBytes(ring, publishedWriteIndex(ring));
}

int32_t btspp_ring_put_rxdata(circuit_ring* ring, const unsigned char* data, uint16_t length)
{
    if (!copyIn(ring, data, length)) {
        return 0;
    }
    publish(ring, length);
    return length;
}

int32_t btspp_ring_put_txdata(circuit_ring* ring, const unsigned char* data, uint16_t length)
{
    if (!copyIn(ring, data, length)) {
        return 0;
    }
    pthread_mutex_lock(&ring->mutex);
    publish(ring, length);
    pthread_mutex_unlock(&ring->mutex);
    return length;
}

int32_t btspp_ring_get_rxbuff(circuit_ring* ring, unsigned char* buffer, int32_t capacity, int32_t* length_out)
{
    pthread_mutex_lock(&ring->mutex);
    int32_t result = 0;
    const int32_t stored = btspp_ring_get_size(ring);
    if (stored > capacity) {
        result = kSppRingTooSmall;
    } else if (stored > 0) {
        copyOut(ring, buffer, stored);
        *length_out = stored;
    }
    pthread_mutex_unlock(&ring->mutex);
    return result;
}

int32_t btspp_ring_get_txbuff(circuit_ring* ring, unsigned char* buffer, int32_t length)
{
    pthread_mutex_lock(&ring->mutex);
    int32_t result = 0;
    if (length > 0 && btspp_ring_get_size(ring) >= length) {
        copyOut(ring, buffer, length);
        result = length;
    }
    pthread_mutex_unlock(&ring->mutex);
    return result;
}

} // extern "C"
