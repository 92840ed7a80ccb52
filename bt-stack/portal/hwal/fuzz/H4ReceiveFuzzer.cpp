// Feeds arbitrary bytes from the controller's side to the H4 transport's receive side: indicators,
// headers and lengths of every kind, a Read Buffer Size answer among them that changes the limits.
// The serial port is a table of our own whose reads hand out the input; each input runs on a
// transport set up afresh, and every packet handed to the kit is taken back.

#include <stackkit/hci.h>
#include <stackkit/kit_control.h>
#include <stackkit/osapi.h>

#include <quenta/qjclock.h>
#include <quenta/qjlog.h>
#include <quenta/qjosal.h>
#include <quenta/qjuart.h>
#include <quenta/qjuarttran.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

struct Feed {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    std::atomic<bool> drained{false};
    QJUART_EventHandler_t handler = nullptr;
};

Feed feed;

uint32_t portInit(QJUART_EventHandler_t handler)
{
    feed.handler = handler;
    return 0;
}

uint32_t portShutdown()
{
    feed.handler = nullptr;
    return 0;
}

uint16_t portRead(uint8_t* buffer, uint16_t length)
{
    const size_t left = feed.size - feed.at;
    const size_t n = left < length ? left : length;
    std::memcpy(buffer, feed.data + feed.at, n);
    feed.at += n;
    if (n == 0 && length > 0) {
        feed.drained = true;
    }
    return static_cast<uint16_t>(n);
}

uint16_t portWrite(const uint8_t*, uint16_t length)
{
    return length;
}

uint32_t portSetSpeed(uint32_t)
{
    return 0;
}

uint32_t portDefaultSpeed()
{
    return 0;
}

const QJUART_Operations_t kPort{portInit, portShutdown, portRead, portWrite, portSetSpeed, portDefaultSpeed};

void quiet(const char*, uint32_t, void*, uint32_t, uint32_t, uint32_t, const char*, const char*, uint32_t) {}

struct Runtime {
    Runtime()
    {
        QJCLOCK_UseManual(5000);
        QJLOG_SetOutputMask(0);
        if (QJOSAL_Init() != QJSTATUS_OK) {
            std::abort();
        }
        QJLOG_Init(quiet, nullptr);
        STACKKIT_Reset();
        STACKKIT_SetRadioPresent(FALSE);
        // Every packet gets a buffer: the harness takes them back after each input.
        STACKKIT_SetRxBufferCount(0xFFFF);
        QJUARTAL_UartPreInit(&kPort);
        if (!OS_Init() || !OS_StartProcessing()) {
            std::abort();
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Runtime runtime;
    feed.data = data;
    feed.size = size;
    feed.at = 0;
    feed.drained = false;
    if (UARTTRAN_Init(nullptr) != 0 || feed.handler == nullptr) {
        std::abort();
    }
    // The port tells of data, as its read thread does, until the transport has read all of it: a
    // receive run that ends at an error leaves the rest to the next notice. A transport that
    // stops reading for good is a fault.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!feed.drained.load()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "the transport stopped reading with %zu of %zu bytes taken\n", feed.at, feed.size);
            std::abort();
        }
        feed.handler(QJUART_EVENT_DATA_AVAILABLE);
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    UARTTRAN_Shutdown();
    U8 type = 0;
    static U8 packet[0xFFFF];
    while (STACKKIT_TakeReceived(&type, packet, sizeof packet) != 0) {
    }
    return 0;
}
