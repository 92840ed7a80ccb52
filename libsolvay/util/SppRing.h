#pragma once
// A fixed ring of the serial-port byte stream in one direction, with one writer and one reader.

#include <cstdint>
#include <pthread.h>

// It holds at most 4095 bytes, so equal indices always mean an empty ring.
constexpr int kSppRingSize = 4096;

struct circuit_ring {
    unsigned char data[kSppRingSize];
    int32_t readIndex;
    int32_t writeIndex;
    int32_t putFlag;
    // Guards writeIndex and putFlag as the writer publishes what it copied in: taken by the thread
    // that puts data and by the thread that takes it.
    pthread_mutex_t mutex;
};

extern "C" {
void btspp_ring_init(circuit_ring* ring);
int32_t btspp_ring_get_size(circuit_ring* ring);
// Appends the bytes; the length, or 0 (nothing stored) when they do not fit.
int32_t btspp_ring_put_rxdata(circuit_ring* ring, const unsigned char* data, uint16_t length);
int32_t btspp_ring_put_txdata(circuit_ring* ring, const unsigned char* data, uint16_t length);
// Takes everything stored: 0 (also when empty, `length_out` then untouched), or -12 with
// nothing taken when more is stored than `capacity`.
int32_t btspp_ring_get_rxbuff(circuit_ring* ring, unsigned char* buffer, int32_t capacity, int32_t* length_out);
// Takes exactly `length` bytes: the length, or 0 with nothing taken when fewer are stored.
int32_t btspp_ring_get_txbuff(circuit_ring* ring, unsigned char* buffer, int32_t length);
}
