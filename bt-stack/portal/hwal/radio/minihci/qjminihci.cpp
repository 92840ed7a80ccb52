// The bring-up's own HCI: commands written straight to the port, events read back byte by byte
// with a deadline of 1000 ms after the last byte. The waits run on the library's clock: the poll
// between two reads is a short real sleep, and the deadline is taken from the clock, so a test
// that plays a silent controller moves the clock on instead of waiting.

#include <quenta/qjminihci.h>
#include <quenta/qjlog.h>

#include "portal/osal/posix/qjclock_internal.h"
#include "quenta/base/qjcheck.h"

#include <cstring>
#include <ctime>

namespace quenta::minihci {
namespace {

constexpr uint8_t kModule = kModMiniHci;
constexpr uint64_t kByteDeadlineMs = 1000;
constexpr uint32_t kPartialWritePauseMs = 5;
constexpr uint8_t kIndicatorCommand = 0x01;
constexpr uint8_t kIndicatorEvent = 0x04;
constexpr uint8_t kEventCommandComplete = 0x0E;

const QJUART_Operations_t* port = nullptr;
// One command, or the parameters of the event being read.
uint8_t buffer[3 + 1 + 255];

// One byte, or false once no byte came before the deadline.
bool readByte(uint64_t& deadline, uint8_t& out)
{
    for (;;) {
        if (port->Read(&out, 1) == 1) {
            deadline = clock::nowMs() + kByteDeadlineMs;
            return true;
        }
        if (clock::nowMs() >= deadline) {
            return false;
        }
        const timespec poll = clock::sleepBefore(1);
        nanosleep(&poll, nullptr);
    }
}

} // namespace

using namespace quenta::minihci;

extern "C" {

QJ_API uint32_t QJHCI_Init(const QJUART_Operations_t* transport)
{
    port = transport;
    return transport == nullptr ? 1 : 0;
}

QJ_API uint32_t QJHCI_SendCmd(uint16_t opcode, uint8_t length, const uint8_t* params)
{
    if (port == nullptr) {
        return 1;
    }
    buffer[0] = kIndicatorCommand;
    buffer[1] = static_cast<uint8_t>(opcode & 0xFF);
    buffer[2] = static_cast<uint8_t>(opcode >> 8);
    buffer[3] = length;
    if (length > 0 && params != nullptr) {
        memcpy(buffer + 4, params, length);
    }
    const uint16_t total = static_cast<uint16_t>(4 + length);
    uint16_t done = 0;
    while (done < total) {
        const uint16_t written = port->Write(buffer + done, static_cast<uint16_t>(total - done));
        if (written == 0) {
            QJLOG_Log(QJLOG_LEVEL_DEBUG, kModule, __FILE__, __func__, __LINE__, "Failed to write.");
            return 1;
        }
        done = static_cast<uint16_t>(done + written);
        if (done < total) {
            clock::pause(kPartialWritePauseMs);
        }
    }
    return 0;
}

QJ_API uint32_t QJHCI_ReceiveEvent(uint8_t maxLength, uint8_t* eventCode, uint8_t* paramLength, uint8_t* params)
{
    if (port == nullptr) {
        return 1;
    }
    uint64_t deadline = clock::nowMs() + kByteDeadlineMs;
    uint8_t byte = 0;
    do {
        if (!readByte(deadline, byte)) {
            return 1;
        }
    } while (byte != kIndicatorEvent);
    uint8_t code = 0;
    uint8_t length = 0;
    if (!readByte(deadline, code)) {
        return 1;
    }
    *eventCode = code;
    if (!readByte(deadline, length)) {
        return 1;
    }
    *paramLength = length;
    for (uint8_t i = 0; i < length; ++i) {
        if (!readByte(deadline, byte)) {
            return 1;
        }
        if (params != nullptr && i < maxLength) {
            params[i] = byte;
        }
    }
    return 0;
}

QJ_API uint32_t QJHCI_ReceiveCmdComplete(uint16_t opcode, uint8_t length, uint8_t* params)
{
    QJ_CHECK(kModule, length >= 3, "length >= 3");
    uint8_t received[255];
    for (;;) {
        uint8_t code = 0;
        uint8_t paramLength = 0;
        if (QJHCI_ReceiveEvent(sizeof received, &code, &paramLength, received) != 0) {
            return 1;
        }
        if (code != kEventCommandComplete || paramLength < 3 ||
            QJUTILS_LoadLE16(received + 1) != opcode) {
            continue;
        }
        if (params != nullptr) {
            memcpy(params, received, paramLength < length ? paramLength : length);
        }
        return paramLength == length ? 0 : 1;
    }
}

QJ_API int32_t QJHCI_SimpleCmd(uint16_t opcode, uint8_t length, const uint8_t* params)
{
    uint8_t complete[4] = {};
    if (QJHCI_SendCmd(opcode, length, params) != 0 || QJHCI_ReceiveCmdComplete(opcode, sizeof complete, complete) != 0) {
        return -1;
    }
    return complete[3];
}

QJ_API uint32_t QJHCI_SimpleCmdEx(uint16_t opcode, uint8_t length, const uint8_t* params, uint8_t expectedLength,
                           uint8_t* out)
{
    if (QJHCI_SendCmd(opcode, length, params) != 0) {
        return 1;
    }
    return QJHCI_ReceiveCmdComplete(opcode, expectedLength, out);
}

} // extern "C"

} // namespace quenta::minihci
